// The browser version as a phone meets it, for ./benchmark: cold loads to
// the first title frame at normal speed and with the CPU slowed 4x over a
// 10 Mbit/s, 80 ms link (the service worker bypassed: its own fetches are
// not throttled), the bytes fetched before that frame, and the worst frame
// work of ten sparkles in the studio at 4x. usage: node phone_bench.js SITE_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const { serve } = require("../../../tools/web/serve.js");
const h = require("./harness.js");

const [siteDir] = process.argv.slice(2);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const PHONE = { cpu: 4, latency: 80, bytesPerSecond: 10e6 / 8 };

// The first frame: the first WebGL draw after the page started.
function firstDraw() {
  window.__first = 0;
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const ctx = getContext.apply(this, args);
    if (ctx && !ctx.__timed && /webgl/.test(args[0])) {
      ctx.__timed = true;
      const draw = ctx.drawElements.bind(ctx);
      ctx.drawElements = (...a) => {
        if (!window.__first) window.__first = performance.now();
        return draw(...a);
      };
    }
    return ctx;
  };
  window.__work = [];
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const s = performance.now();
    cb(t);
    window.__work.push(performance.now() - s);
  });
}

async function coldLoad(browser, url, phone) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 768, height: 1024, deviceScaleFactor: 1, hasTouch: true });
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.setBypassServiceWorker", { bypass: true });
  if (phone) {
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: phone.cpu });
    await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: phone.latency,
      downloadThroughput: phone.bytesPerSecond, uploadThroughput: phone.bytesPerSecond });
  }
  const finished = [];
  cdp.on("Network.loadingFinished", (e) => finished.push({ at: e.timestamp, bytes: e.encodedDataLength }));
  let navStart = 0;
  cdp.on("Network.requestWillBeSent", (e) => { if (!navStart) navStart = e.timestamp; });
  await page.evaluateOnNewDocument(firstDraw);
  await page.goto(url);
  const end = Date.now() + 60000;
  while (!(await page.evaluate(() => window.__first)) && Date.now() < end) await h.sleep(50);
  const first = await page.evaluate(() => window.__first);
  const firstAt = navStart + first / 1000; // approximately: navigation start is the first request
  const before = finished.filter((f) => f.at <= firstAt).reduce((n, f) => n + f.bytes, 0);
  return { page, context, cdp, first, before };
}

(async () => {
  const { server, url } = await serve(siteDir);
  const browser = await h.launch();
  const rows = [];
  const row = (name, value, unit) => rows.push([name, value, unit]);
  try {
    for (const [label, phone] of [["normal speed, loopback", null], ["4x CPU, 10 Mbit/s, 80 ms", PHONE]]) {
      const firsts = [], befores = [];
      for (let i = 0; i < 3; i++) {
        const load = await coldLoad(browser, url, phone);
        firsts.push(load.first);
        befores.push(load.before);
        await load.context.close();
      }
      row(`first title frame, ${label} (median of 3)`, median(firsts), "ms");
      row(`bytes before it, ${label}`, median(befores) / 1024, "KB");
    }
    // The studio at 4x: the worst frame's work over ten sparkles.
    const load = await coldLoad(browser, url, PHONE);
    const cdp = load.cdp;
    const tap = async (x, y) => {
      await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [{ x, y, id: 1 }] });
      await h.sleep(40);
      await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    };
    await h.sleep(6000); // the rest arrives
    await tap(527, 797);
    await h.sleep(2000);
    await tap(384, 606);
    await h.sleep(3000);
    await load.page.evaluate(() => { window.__work = []; });
    for (let i = 0; i < 10; i++) {
      await tap(690, 278);
      await h.sleep(150);
    }
    await h.sleep(1000);
    const work = await load.page.evaluate(() => window.__work);
    row("studio, ten sparkles at 4x CPU: work per frame (median)", median(work), "ms");
    row("studio, ten sparkles at 4x CPU: worst frame's work", Math.max(...work), "ms");
    await load.page.evaluate(() => { window.__work = []; });
    await h.sleep(2000);
    const idle = await load.page.evaluate(() => window.__work.reduce((a, b) => a + b, 0));
    row("studio idle at 4x CPU: work per second", idle / 2, "ms");
    await load.context.close();
    const size = fs.readdirSync(siteDir).reduce((n, f) => n + fs.statSync(path.join(siteDir, f)).size, 0);
    row("whole site", size / 1024, "KB");
  } finally {
    await browser.close();
    server.close();
    h.cleanUp();
  }
  console.log("browser as a phone meets it (headless chromium):");
  for (const [name, value, unit] of rows) console.log(`  ${name.padEnd(60)} ${value.toFixed(1).padStart(9)} ${unit}`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
