// Browser figures for ./benchmark (not part of ./test): page load to the first
// title frame over loopback (median of several cold loads), the site's sizes
// raw and gzip-compressed, and the studio's frame in the browser: the game's
// work in each animation frame and the time between frames, while sparkles
// play. usage: node browser_bench.js SITE_DIR REFERENCE_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { serve } = require("../../../tools/web/serve.js");
const h = require("./harness.js");

const [siteDir, refDir] = process.argv.slice(2);
h.setReferenceDir(refDir);
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const rows = [];
const row = (name, value, unit) => rows.push([name, value, unit]);

(async () => {
  for (const f of ["dressup.wasm", "dressup.js", "dressup.data"]) {
    const bytes = fs.readFileSync(path.join(siteDir, f));
    row(`${f} raw`, bytes.length / 1024, "KB");
    row(`${f} gzip -9`, zlib.gzipSync(bytes, { level: 9 }).length / 1024, "KB");
  }
  row("whole site", fs.readdirSync(siteDir).reduce((s, f) => s + fs.statSync(path.join(siteDir, f)).size, 0) / 1024,
    "KB");

  const { server, url } = await serve(siteDir);
  const browser = await h.launch();
  try {
    const loads = [];
    for (let i = 0; i < 5; i++) {
      const context = await browser.createBrowserContext(); // cold: no cache, no service worker
      const page = await context.newPage();
      await page.setViewport({ width: h.FRAME_W, height: h.FRAME_H, deviceScaleFactor: 1, hasTouch: true });
      await page.evaluateOnNewDocument(h.audioProbe);
      await page.goto(url);
      await h.waitForPicture(page, h.titleRef(), h.titleMask(), "the title");
      loads.push(await page.evaluate(() => window.__frames.first));
      await context.close();
    }
    row("page load to first title frame (median of 5)", median(loads), "ms");

    const { page, cdp } = await h.watchedPage(browser, url);
    await page.goto(url);
    await h.waitForPicture(page, h.titleRef(), h.titleMask(), "the title");
    for (const [x, y, ms] of [[527, 797, 1000], [384, 606, 1500]]) {
      await h.tap(page, cdp, x, y); // play, pick: the studio
      await h.sleep(ms);
    }
    await page.evaluate(() => { window.__frames.work = []; window.__frames.at = []; });
    await page.evaluate(() => {
      const raf = window.requestAnimationFrame;
      window.__frames.at = [];
      window.requestAnimationFrame = (cb) => raf((t) => { window.__frames.at.push(t); cb(t); });
    });
    for (let i = 0; i < 10; i++) {
      await h.tap(page, cdp, 690, 278); // hair: a sparkle each
      await h.sleep(100);
    }
    await h.sleep(1000);
    const { work, at } = await page.evaluate(() => window.__frames);
    const gaps = at.slice(1).map((t, i) => t - at[i]);
    row("studio frame, game's work per frame (median)", median(work), "ms");
    row("studio frame, game's work per frame (worst)", Math.max(...work), "ms");
    row("studio frame, time between frames (median)", median(gaps), "ms");
    await page.close();
  } finally {
    await browser.close();
    server.close();
    h.cleanUp();
  }
  console.log("browser (headless chromium, WebGL through SwiftShader, loopback):");
  for (const [name, value, unit] of rows) console.log(`  ${name.padEnd(48)} ${value.toFixed(1).padStart(9)} ${unit}`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
