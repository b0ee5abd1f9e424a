// The browser version in a real headless Chromium, played by touch events
// against the site served on 127.0.0.1. The desktop build's headless
// launcher renders the reference pictures (testsuite/host/web/run.sh makes them).
//
// usage: node browser_test.js SITE_DIR REFERENCE_DIR
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { serve } = require("../../../tools/web/serve.js");
const { decodePng } = require("./png.js");
const {
  FRAME_W, FRAME_H, sleep, check, ref, setReferenceDir, stableMask, frameDifference, titleRef, titleMask, shot,
  canvasFrame, waitForPicture, tap, launch, watchedPage: watchedPageIn, foreignRequests, cleanUp,
} = require("./harness.js");

const [siteDir, refDir] = process.argv.slice(2);
setReferenceDir(refDir);
const repo = path.resolve(__dirname, "../../..");

let browser;
const watchedPage = (...args) => watchedPageIn(browser, ...args);

// --- the cases ---------------------------------------------------------------------

const cases = [];
const test = (name, fn) => cases.push({ name, fn });
const figures = {};

test("the site is within its budgets and has every file the page names", async () => {
  const files = fs.readdirSync(siteDir);
  for (const f of ["index.html", "host.js", "host.css", "dressup.js", "dressup.wasm", "dressup.data",
    "manifest.webmanifest", "sw.js", "icon-192.png", "icon-512.png", "icon-maskable-512.png"]) {
    check(files.includes(f), `the site has no ${f}`);
  }
  const size = (f) => fs.statSync(path.join(siteDir, f)).size;
  const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(siteDir, f)), { level: 9 }).length;
  const total = files.reduce((s, f) => s + size(f), 0);
  Object.assign(figures, {
    "wasm raw KB": size("dressup.wasm") / 1024, "wasm gzip KB": gz("dressup.wasm") / 1024,
    "script raw KB": size("dressup.js") / 1024, "script gzip KB": gz("dressup.js") / 1024,
    "data raw KB": size("dressup.data") / 1024, "data gzip KB": gz("dressup.data") / 1024,
    "site KB": total / 1024,
  });
  check(gz("dressup.wasm") <= 600 * 1024, `wasm is ${(gz("dressup.wasm") / 1024).toFixed(0)} KB gzip, over 600 KB`);
  check(total <= 6 * 1024 * 1024, `the site is ${(total / 1048576).toFixed(2)} MB, over 6 MB`);

  const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, "manifest.webmanifest"), "utf8"));
  check(manifest.name === "Twirl & Twinkle" && manifest.display === "standalone" && manifest.orientation === "portrait",
    "the manifest names the game, standalone, portrait");
  for (const icon of manifest.icons) {
    const png = decodePng(fs.readFileSync(path.join(siteDir, icon.src)));
    check(`${png.width}x${png.height}` === icon.sizes, `${icon.src} is ${png.width}x${png.height}, not ${icon.sizes}`);
  }
  // The service worker keeps every file of the site.
  const sw = fs.readFileSync(path.join(siteDir, "sw.js"), "utf8");
  for (const f of files.filter((f) => f !== "sw.js")) check(sw.includes(JSON.stringify(f)), `sw.js does not keep ${f}`);
});

test("the page loads with a clean console and the first frame is the title", async () => {
  const { server, url } = await serve(siteDir);
  try {
    const { page, log, origin } = await watchedPage(url);
    const t0 = Date.now();
    await page.goto(url);
    const diff = await waitForPicture(page, titleRef(), titleMask(), "the title");
    const first = await page.evaluate(() => window.__frames.first);
    figures["page load to first title frame ms"] = first;
    figures["title mean difference"] = diff;
    check(first > 0 && Date.now() - t0 < 15000, "a first frame was drawn");
    await sleep(500);
    check(log.bad.length === 0, "console not clean:\n" + log.bad.join("\n"));
    check(foreignRequests(log, origin).length === 0, "requests elsewhere: " + foreignRequests(log, origin));
    // Nothing the page says about missing files or failures at start.
    const complaints = log.lines.filter((l) => /cannot|failed|not found|error/i.test(l));
    check(complaints.length === 0, "the start logged trouble:\n" + complaints.join("\n"));
    await page.close();
  } finally {
    server.close();
  }
});

// The studio walk of the desktop's play scripts, as touches in real time.
function scriptSteps(file) {
  return fs.readFileSync(path.join(repo, file), "utf8").split("\n").map((l) => l.trim())
    .filter((l) => l && !l.startsWith("#")).map((l) => l.split(/\s+/));
}

test("a whole playthrough by touch: the photo arrives as a file, music plays after the first touch", async () => {
  const { server, url } = await serve(siteDir);
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-downloads-"));
  try {
    const { page, cdp, log, origin } = await watchedPage(url);
    const browserCdp = await browser.target().createCDPSession();
    await browserCdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads, eventsEnabled: true });
    const done = [];
    browserCdp.on("Browser.downloadProgress", (e) => { if (e.state === "completed") done.push(e.guid); });
    await page.goto(url);
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    const before = await page.evaluate(() => ({ state: Module.SDL2.audioContext.state, ...window.__audio }));
    // Silent until touched: at most the few blocks queued ahead are filled.
    check(before.state === "suspended" && before.frames <= 4096, `sound before any touch: ${JSON.stringify(before)}`);

    const frameWork = [];
    let inStudio = false;
    for (const [what, a, b] of scriptSteps("play-scripts/studio.script")) {
      if (what === "tap") {
        await tap(page, cdp, Number(a), Number(b));
        await sleep(30);
      } else if (what === "wait") {
        await sleep(Number(a) * 1000 + 20);
      } else if (what === "key") {
        await page.keyboard.press("Escape");
      } else if (what === "shot" && a === "studio_01_start.png") {
        inStudio = true;
        await page.evaluate(() => { window.__frames.work = []; });
      } else if (what === "shot" && a === "studio_16_look.png" && inStudio) {
        frameWork.push(...(await page.evaluate(() => window.__frames.work)));
        inStudio = false;
      }
      if (what === "shot" && a === "studio_17_finished.png") {
        const sound = await page.evaluate(() => ({ state: Module.SDL2.audioContext.state, ...window.__audio }));
        check(sound.state === "running", `the audio context is ${sound.state} after touches`);
        check(sound.frames > 44100 && sound.peak > 0.01, `music is not playing: ${JSON.stringify(sound)}`);
      }
    }
    frameWork.sort((x, y) => x - y);
    figures["studio frame work in the browser ms (median)"] = frameWork[Math.floor(frameWork.length / 2)];

    // The photo and the share both came down as files named like the desktop's copies.
    const end = Date.now() + 5000;
    while (done.length < 2 && Date.now() < end) await sleep(100);
    const files = fs.readdirSync(downloads).filter((f) => f.endsWith(".png"));
    check(files.length >= 1, "no photo was downloaded");
    for (const f of files) check(/^TwirlAndTwinkle-\d{8}-\d{6}( \(\d+\))?\.png$/.test(f), `download named ${f}`);
    const photo = decodePng(fs.readFileSync(path.join(downloads, files[0])));
    check(photo.width === 768 && photo.height === 1024, `photo is ${photo.width}x${photo.height}`);
    check(photo.colorType === 2, `photo colour type ${photo.colorType}, not RGB`);
    // The character and no controls: what the desktop's photo of the same walk shows.
    const desk = ref("photo.png");
    const all = stableMask(desk, desk, 8);
    const d = frameDifference(photo, { x: 0, y: 0, w: 768, h: 1024 }, desk, all);
    figures["photo mean difference to the desktop's"] = d;
    check(d < 8, `the photo differs from the desktop's by ${d.toFixed(1)}`);
    const hosted = log.lines.filter((l) => /host: photo offered as the download/.test(l));
    check(hosted.length === 2, `save and share each offered the photo once: ${hosted.length}`);
    check(log.lines.some((l) => /interstitial ad was asked/.test(l)), "the interstitial call reached the page");
    check(log.bad.length === 0, "console not clean:\n" + log.bad.join("\n"));
    check(foreignRequests(log, origin).length === 0, "requests elsewhere: " + foreignRequests(log, origin));
    await page.close();
  } finally {
    server.close();
    fs.rmSync(downloads, { recursive: true, force: true });
  }
});

test("share uses the system share sheet with the photo file where the browser has one", async () => {
  const { server, url } = await serve(siteDir);
  try {
    const { page, cdp, log } = await watchedPage(url);
    await page.evaluateOnNewDocument(() => {
      window.__shared = [];
      navigator.canShare = (d) => !!(d && d.files && d.files.length);
      navigator.share = async (d) => {
        const f = d.files[0];
        window.__shared.push({ name: f.name, type: f.type, bytes: Array.from(new Uint8Array(await f.arrayBuffer())) });
      };
    });
    await page.goto(url);
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    for (const [x, y, wait] of [[527, 797, 1000], [384, 606, 1000], [68, 964, 600], [700, 344, 800]]) {
      await tap(page, cdp, x, y); // play, pick, finish, share
      await sleep(wait);
    }
    const shared = await page.evaluate(() => window.__shared);
    check(shared.length === 1, `one share, got ${shared.length}`);
    check(/^TwirlAndTwinkle-\d{8}-\d{6}\.png$/.test(shared[0].name) && shared[0].type === "image/png", "shared file name and type");
    const png = decodePng(Buffer.from(shared[0].bytes));
    check(png.width === 768 && png.height === 1024 && png.colorType === 2, "the shared file is the 768x1024 RGB photo");
    check(log.lines.some((l) => /photo shared through the share sheet/.test(l)), "the page logged the share");
    await page.close();
  } finally {
    server.close();
  }
});

test("Back: Escape and the back gesture ask to leave at the title; the grown-up question guards the way out", async () => {
  const settings = '{"moreGamesUrl": "/more-games-here", "rateUrl": ""}';
  const { server, url } = await serve(siteDir, {
    override: (p, bytes) => p === "/index.html"
      ? Buffer.from(bytes.toString().replace(/<script id="settings"[^<]*<\/script>/,
        `<script id="settings" type="application/json">${settings}</script>`)) : null,
  });
  try {
    const { page, cdp, log } = await watchedPage(url);
    await page.goto(url);
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    const hidden = (id) => page.evaluate((i) => document.getElementById(i).hidden, id);
    for (const how of ["Escape", "back gesture"]) {
      if (how === "Escape") await page.keyboard.press("Escape");
      else await page.evaluate(() => history.back());
      await sleep(400);
      check(!(await hidden("leave")), `${how} at the title asks to leave`);
      await page.click("#leave-no");
      check(await hidden("leave"), "No closes the question");
    }
    // Rate has no address: nothing but a line.
    await tap(page, cdp, 700, 954);
    await sleep(400);
    check(await hidden("gate"), "rate without an address asks nothing");
    check(log.lines.some((l) => /rate: no address is set/.test(l)), "rate without an address logs");
    // More games: the question first; a wrong answer stays (a new sum after a
    // pause), the right one opens the address.
    const opened = () => browser.targets().filter((t) => t.type() === "page" && t.url().endsWith("/more-games-here"));
    for (const right of [false, true]) {
      if (await hidden("gate")) {
        await tap(page, cdp, 70, 954);
        await sleep(400);
      }
      check(!(await hidden("gate")), "more games asks the grown-up question");
      await page.waitForSelector("#gate-ok:not([disabled])", { timeout: 6000 });
      const q = await page.$eval("#gate-question", (e) => e.textContent);
      const [, a, b] = q.match(/(\d+) \+ (\d+)/);
      await page.type("#gate-answer", String(Number(a) + Number(b) + (right ? 0 : 1)));
      await page.click("#gate-ok");
      await sleep(600);
      check((await hidden("gate")) === right, right ? "the right answer closes the question" : "a wrong one keeps it");
      const wanted = opened();
      check(wanted.length === (right ? 1 : 0), `${right ? "right" : "wrong"} answer: ${wanted.length} pages opened`);
    }
    await page.close();
  } finally {
    server.close();
  }
});

test("a resize from portrait to landscape and back keeps touches on the buttons", async () => {
  const { server, url } = await serve(siteDir);
  try {
    const { page, cdp, log } = await watchedPage(url);
    await page.goto(url);
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    await page.setViewport({ width: 1024, height: 768, hasTouch: true, deviceScaleFactor: 1 });
    await sleep(300);
    const f = await canvasFrame(page);
    check(f.w === 576 && f.h === 768 && f.x === 224 && f.y === 0, `landscape frame ${JSON.stringify(f)}`);
    const side = await shot(page);
    check(side.rgb(100, 384).every((v) => v === 0) && side.rgb(924, 384).every((v) => v === 0),
      "the backdrop colour beside the frame");
    await waitForPicture(page, titleRef(), titleMask(), "the title, re-fitted");
    await tap(page, cdp, 527, 797); // play
    const carousel = ref("carousel_a.png");
    await waitForPicture(page, carousel, stableMask(carousel, ref("carousel_b.png")), "the carousel after play", 4000, 8);
    await page.setViewport({ width: FRAME_W, height: FRAME_H, hasTouch: true, deviceScaleFactor: 1 });
    await sleep(300);
    await tap(page, cdp, 690, 729); // next
    const second = ref("carousel_second.png");
    await waitForPicture(page, second, stableMask(second, ref("carousel_second_b.png")), "the second character after next",
      4000, 8);
    check(log.bad.length === 0, "console not clean:\n" + log.bad.join("\n"));
    await page.close();
  } finally {
    server.close();
  }
});

test("on phones of other shapes and pixel densities the 3:4 frame fits, is drawn sharp and takes touches", async () => {
  const phones = [
    // viewport (CSS pixels), device pixels per CSS pixel, the frame expected
    { name: "9:19.5 phone", width: 390, height: 844, scale: 3, frame: { x: 0, y: 162, w: 390, h: 520 } },
    { name: "3:4 tablet", width: 768, height: 1024, scale: 2, frame: { x: 0, y: 0, w: 768, h: 1024 } },
    { name: "wide phone on its side", width: 844, height: 390, scale: 2, frame: { x: 276, y: 0, w: 292, h: 389 } },
  ];
  const { server, url } = await serve(siteDir);
  try {
    for (const phone of phones) {
      const page = await browser.newPage();
      await page.setViewport({ width: phone.width, height: phone.height, deviceScaleFactor: phone.scale, hasTouch: true,
        isMobile: true });
      const cdp = await page.createCDPSession();
      await page.goto(url);
      await sleep(1500);
      const f = await canvasFrame(page);
      check(JSON.stringify(f) === JSON.stringify(phone.frame), `${phone.name}: frame ${JSON.stringify(f)}`);
      const pixels = await page.evaluate(() => [canvas.width, canvas.height]);
      check(pixels[0] === phone.frame.w * phone.scale && pixels[1] === phone.frame.h * phone.scale,
        `${phone.name}: the canvas has ${pixels} pixels, not the frame's device pixels`);
      await tap(page, cdp, 527, 797); // play
      const carousel = ref("carousel_a.png");
      await waitForPicture(page, carousel, stableMask(carousel, ref("carousel_b.png")), `${phone.name}: the carousel`,
        4000, 10);
      await page.close();
    }
  } finally {
    server.close();
  }
});

// Byte ranges of the preloaded files, from the package's list in the script.
function packageFiles(script) {
  const out = {};
  const re = /"filename":\s*"([^"]+)",\s*"start":\s*(\d+),\s*"end":\s*(\d+)/g;
  let m;
  while ((m = re.exec(script))) out[m[1]] = { start: Number(m[2]), end: Number(m[3]) };
  return out;
}

test("a broken picture and a missing sound each give one line and the game goes on", async () => {
  const script = fs.readFileSync(path.join(siteDir, "dressup.js"), "utf8");
  const files = packageFiles(script);
  const picture = "/resources/mainscreen_charector.png", sound = "/resources/Button.mp3";
  check(files[picture] && files[sound], "the package lists the title's character and the play sound");
  const { server, url } = await serve(siteDir, {
    override: (p, bytes) => {
      if (p === "/dressup.data") {
        const copy = Buffer.from(bytes);
        copy.fill(0x5a, files[picture].start + 16, files[picture].end); // a header and then nonsense
        return copy;
      }
      if (p === "/dressup.js") return Buffer.from(bytes.toString().replace(`"${sound}"`, `"${sound}.gone"`));
      return null;
    },
  });
  try {
    const { page, cdp, log } = await watchedPage(url);
    await page.goto(url);
    await sleep(1500);
    await tap(page, cdp, 527, 797); // play: the missing sound, then the carousel
    const carousel = ref("carousel_a.png");
    await waitForPicture(page, carousel, stableMask(carousel, ref("carousel_b.png")), "the carousel", 5000, 8);
    const aboutPicture = log.lines.filter((l) => l.includes("mainscreen_charector.png"));
    const aboutSound = log.lines.filter((l) => l.includes("Button.mp3"));
    check(aboutPicture.length === 1, "one line for the broken picture:\n" + aboutPicture.join("\n"));
    check(aboutSound.length === 1, "one line for the missing sound:\n" + aboutSound.join("\n"));
    check(!log.bad.some((l) => /page error/.test(l)), "no script error:\n" + log.bad.join("\n"));
    await page.close();
  } finally {
    server.close();
  }
});

test("after one visit the game plays offline", async () => {
  let { server, url } = await serve(siteDir);
  const { page, cdp } = await watchedPage(url);
  try {
    await page.goto(url);
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    await page.evaluate(async () => {
      const reg = await navigator.serviceWorker.ready;
      if (!navigator.serviceWorker.controller) {
        await new Promise((r) => navigator.serviceWorker.addEventListener("controllerchange", r, { once: true }));
      }
      return reg.active.state;
    });
  } finally {
    server.close();
    server.closeAllConnections();
  }
  await sleep(200);
  await page.reload();
  await waitForPicture(page, titleRef(), titleMask(), "the title, offline");
  await tap(page, cdp, 527, 797);
  const carousel = ref("carousel_a.png");
  await waitForPicture(page, carousel, stableMask(carousel, ref("carousel_b.png")), "the carousel, offline", 4000, 8);
  await page.close();
});

// --- run -----------------------------------------------------------------------------

(async () => {
  let failed = 0, ran = 0;
  browser = await launch();
  try {
    // DRESSUP_WEB_ONLY=word runs only the cases whose names have the word.
    const chosen = cases.filter((k) => !process.env.DRESSUP_WEB_ONLY || k.name.includes(process.env.DRESSUP_WEB_ONLY));
    ran = chosen.length;
    for (const c of chosen) {
      const t = Date.now();
      try {
        await c.fn();
        console.log(`ok    ${c.name} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
      } catch (e) {
        failed++;
        console.log(`FAIL  ${c.name}\n      ${String(e && e.stack || e).split("\n").join("\n      ")}`);
      }
    }
  } finally {
    await browser.close();
    cleanUp();
  }
  if (process.env.DRESSUP_WEB_FIGURES) {
    for (const [k, v] of Object.entries(figures)) console.log(`${k.padEnd(48)} ${Number(v).toFixed(1)}`);
  }
  console.log(failed ? `${failed} of ${ran} browser tests failed` : `all ${ran} browser tests passed`);
  process.exit(failed ? 1 : 0);
})();
