// Playing the browser version: loading, a whole playthrough by touch, the
// photo, sharing, Back and the grown-up question, resizing, phones, bad
// resources and offline play, in every engine.
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const { decodePng, opaqueColour } = require("./png.js");
const { FRAME_W, FRAME_H, sleep, check, ref, stableMask, frameDifference, sameRect, canvasRect, test } = require("./harness.js");

const repo = path.resolve(__dirname, "../../..");
const { readPack, sitePacks, siteProgram } = require("../../../host/web/packs.js");

const foreign = (requests, url) => requests.filter((u) => !u.startsWith(url) && !/^(blob|data):/.test(u));

test("the site is within its budgets and has every file the page names", async (t) => {
  const siteDir = t.site;
  const files = fs.readdirSync(siteDir);
  const packs = sitePacks(siteDir);
  const program = siteProgram(siteDir);
  for (const f of ["index.html", "legacy.html", "host.js", "host.css", "dressup.js", "dressup.wasm", program.packed, packs.title, packs.rest,
    "manifest.webmanifest", "sw.js", "icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png"]) {
    check(files.includes(f), `the site has no ${f}`);
  }
  const size = (f) => fs.statSync(path.join(siteDir, f)).size;
  const gz = (f) => zlib.gzipSync(fs.readFileSync(path.join(siteDir, f)), { level: 9 }).length;
  const total = files.reduce((s, f) => s + size(f), 0);
  t.figure("wasm gzip KB", gz("dressup.wasm") / 1024);
  t.figure("site KB", total / 1024);
  check(gz("dressup.wasm") <= 450 * 1024, `wasm is ${(gz("dressup.wasm") / 1024).toFixed(0)} KB gzip, over 450 KB`);
  // The plain copy, for browsers that cannot inflate gzip.
  check(size("dressup.wasm") <= 1100 * 1024, `wasm is ${(size("dressup.wasm") / 1024).toFixed(0)} KB, over 1100 KB`);
  // The packed copy most browsers fetch: this very program, in fewer bytes.
  t.figure("wasm packed KB", size(program.packed) / 1024);
  check(size(program.packed) <= 430 * 1024, `the packed wasm is ${(size(program.packed) / 1024).toFixed(0)} KB, over 430 KB`);
  check(zlib.gunzipSync(fs.readFileSync(path.join(siteDir, program.packed))).equals(fs.readFileSync(path.join(siteDir, "dressup.wasm"))),
    `${program.packed} is not dressup.wasm packed`);
  check(size("dressup.js") <= 150 * 1024, `the program's script is ${(size("dressup.js") / 1024).toFixed(0)} KB, over 150 KB`);
  check(total <= 6 * 1024 * 1024, `the site is ${(total / 1048576).toFixed(2)} MB, over 6 MB`);

  const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, "manifest.webmanifest"), "utf8"));
  check(manifest.name === "Twirl & Twinkle" && manifest.display === "standalone" && manifest.orientation === "portrait",
    "the manifest names the game, standalone, portrait");
  for (const icon of manifest.icons) {
    const png = decodePng(fs.readFileSync(path.join(siteDir, icon.src)));
    check(`${png.width}x${png.height}` === icon.sizes, `${icon.src} is ${png.width}x${png.height}, not ${icon.sizes}`);
  }
  // The icons are the game's own (the desktop's, the title girl's head); the
  // ones a home screen masks or iOS shows are opaque to their corners.
  const desktop = decodePng(fs.readFileSync(path.join(repo, "assets/icon/twirl-and-twinkle-512.png")));
  const web = decodePng(fs.readFileSync(path.join(siteDir, "icon-512.png")));
  const d = frameDifference(web, { x: 0, y: 0, w: 512, h: 512 }, desktop, stableMask(desktop, desktop, 4));
  check(d < 3, `the web icon differs from the desktop's by ${d.toFixed(1)}`);
  for (const [name, size] of [["apple-touch-icon.png", 180], ["icon-maskable-512.png", 512]]) {
    const png = decodePng(fs.readFileSync(path.join(siteDir, name)));
    check(png.width === size && png.height === size, `${name} is ${png.width}x${png.height}`);
    const corners = [[0, 0], [size - 1, 0], [0, size - 1], [size - 1, size - 1]];
    check(png.colorType === 2 || corners.every(([x, y]) => png.alpha(x, y) === 255), `${name} has see-through corners`);
  }
  check(/<link rel="apple-touch-icon" href="apple-touch-icon.png">/.test(fs.readFileSync(path.join(siteDir, "index.html"), "utf8")),
    "the page names its iOS icon");
  // The older browsers' page differs only in its policy's word for the
  // program's compile, and nothing of the site's scripts evaluates strings,
  // so 'unsafe-eval' there lets in nothing else.
  const html = fs.readFileSync(path.join(siteDir, "index.html"), "utf8");
  const legacy = fs.readFileSync(path.join(siteDir, "legacy.html"), "utf8");
  check(legacy === html.replace("'wasm-unsafe-eval'", "'unsafe-eval'").replace('<html lang="en">', '<html lang="en" data-policy="legacy">'),
    "legacy.html is index.html with 'unsafe-eval' in its policy");
  check(/script-src 'self' 'unsafe-eval';/.test(legacy) && !/<script>|<script (?!id="(settings|site)" type="application\/json"|src="host\.js"|src="start\.js")/.test(legacy),
    "legacy.html's policy and scripts");
  for (const f of files.filter((f) => f.endsWith(".js"))) {
    const evals = fs.readFileSync(path.join(siteDir, f), "utf8").match(/\beval\s*\(|\bnew\s+Function\b|\bFunction\s*\(|set(Timeout|Interval)\s*\(\s*["'`]/g);
    check(!evals, `${f} evaluates strings: ${evals}`);
  }
  // The service worker keeps every file of the site.
  const sw = fs.readFileSync(path.join(siteDir, "sw.js"), "utf8");
  for (const f of files.filter((f) => f !== "sw.js")) check(sw.includes(JSON.stringify(f)), `sw.js does not keep ${f}`);
});

test("the page loads with a clean console and the first frame is the title", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  const t0 = Date.now();
  await s.goto(site.url);
  const diff = await s.waitForTitle();
  await s.allowScripts("nothing here waits for a touch");
  await sleep(500);
  const p = await s.probe();
  t.figure("page load to first title frame ms", p.frames.first);
  t.figure("title mean difference", diff);
  check(p.frames.first > 0 && Date.now() - t0 < 15000, "a first frame was drawn");
  check(p.bad.length === 0, "console not clean:\n" + p.bad.join("\n"));
  check(foreign(p.requests, site.url).length === 0, "requests elsewhere: " + foreign(p.requests, site.url));
  // Nothing the page says about missing files or failures at start.
  const complaints = p.log.filter((l) => /cannot|failed|not found|error/i.test(l));
  check(complaints.length === 0, "the start logged trouble:\n" + complaints.join("\n"));
});

// The studio walk of the desktop's play scripts, as touches in real time.
function scriptSteps(file) {
  return fs.readFileSync(path.join(repo, file), "utf8").split("\n").map((l) => l.trim())
    .filter((l) => l && !l.startsWith("#")).map((l) => l.split(/\s+/));
}

test("a whole playthrough by touch: the photo arrives as a file, music plays after the first touch", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  if (t.engine === "webkit") t.note("no touchscreen in desktop WebKit: the taps are mouse clicks");
  if (!s.savedFiles()) t.note("this engine keeps no downloads under automation: the photo is the file behind the page's link");
  await s.goto(site.url);
  await s.waitForTitle();

  const frameWork = [];
  let inStudio = false, first = true;
  for (const [what, a, b] of scriptSteps("play-scripts/studio.script")) {
    if (what === "tap") {
      await s.tap(Number(a), Number(b));
      await sleep(30);
      if (first) {
        first = false;
        // Silent until touched: at most the few blocks queued ahead were filled.
        const before = (await s.probe()).firstInput;
        check(before && before.state !== "running" && before.frames <= 4096,
          `sound before the first touch: ${JSON.stringify(before)}`);
      }
    } else if (what === "wait") {
      await sleep(Number(a) * 1000 + 20);
    } else if (what === "key") {
      await s.key("Escape");
    } else if (what === "shot" && a === "studio_01_start.png") {
      inStudio = true;
      await s.evaluate(() => { window.__probe.frames.work = []; });
    } else if (what === "shot" && a === "studio_16_look.png" && inStudio) {
      frameWork.push(...(await s.probe()).frames.work);
      inStudio = false;
    }
    if (what === "shot" && a === "studio_17_finished.png") {
      const sound = (await s.probe()).sound;
      check(sound.state === "running", `the audio context is ${sound.state} after touches`);
      check(sound.frames > 44100 && sound.peak > 0.01, `music is not playing: ${JSON.stringify(sound)}`);
    }
  }
  frameWork.sort((x, y) => x - y);
  t.figure("studio frame work ms (median)", frameWork[Math.floor(frameWork.length / 2)]);

  // The photo and the share both came down as files named like the desktop's copies.
  const files = await s.downloads(2);
  check(files.length >= 1, "no photo was downloaded");
  for (const f of files) check(/^TwirlAndTwinkle-\d{8}-\d{6}( ?\(\d+\))?\.png$/.test(f.name), `download named ${f.name}`);
  const photo = decodePng(files[0].bytes);
  check(photo.width === 768 && photo.height === 1024, `photo is ${photo.width}x${photo.height}`);
  check(opaqueColour(photo), `photo colour type ${photo.colorType}, not opaque RGB(A)`);
  // The character and no controls: what the desktop's photo of the same walk shows.
  const desk = ref("photo.png");
  const d = frameDifference(photo, { x: 0, y: 0, w: 768, h: 1024 }, desk, stableMask(desk, desk, 8));
  t.figure("photo mean difference to the desktop's", d);
  check(d < 8, `the photo differs from the desktop's by ${d.toFixed(1)}`);
  const p = await s.probe();
  const hosted = p.log.filter((l) => /host: photo offered as the download/.test(l));
  check(hosted.length === 2, `save and share each offered the photo once, not ${hosted.length} times:\n` +
    p.log.filter((l) => /^host:/.test(l)).join("\n"));
  check(p.log.some((l) => /interstitial ad was asked/.test(l)), "the interstitial call reached the page");
  check(p.bad.length === 0, "console not clean:\n" + p.bad.join("\n"));
  check(foreign(p.requests, site.url).length === 0, "requests elsewhere: " + foreign(p.requests, site.url));
});

test("share uses the system share sheet with the photo file where the browser has one", async (t) => {
  const site = await t.serve({
    prelude: `window.__shared = [];
      navigator.canShare = function (d) { return !!(d && d.files && d.files.length); };
      navigator.share = function (d) {
        var f = d.files[0];
        // As base64, as the downloads are: a plain array of the PNG's bytes is
        // too big for one answer of Firefox's driver.
        return f.arrayBuffer().then(function (b) {
          var s = "", u = new Uint8Array(b);
          for (var i = 0; i < u.length; i += 0x8000) s += String.fromCharCode.apply(null, u.subarray(i, i + 0x8000));
          window.__shared.push({ name: f.name, type: f.type, bytes: btoa(s) });
        });
      };`,
  });
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle();
  await s.playToFinish();
  await s.tap(700, 344); // share
  // The page offers the photo once its PNG is made, some frames after the tap.
  await s.until(() => window.__shared.length > 0, "the photo to be shared", 8000).catch(() => {});
  await sleep(300); // a second, unwanted share too
  const shared = await s.evaluate(() => window.__shared);
  check(Array.isArray(shared) && shared.length === 1, `one share, got ${JSON.stringify(shared && shared.length)}`);
  check(/^TwirlAndTwinkle-\d{8}-\d{6}\.png$/.test(shared[0].name) && shared[0].type === "image/png", "shared file name and type");
  const png = decodePng(Buffer.from(shared[0].bytes, "base64"));
  check(png.width === 768 && png.height === 1024 && opaqueColour(png), "the shared file is the 768x1024 opaque photo");
  check((await s.probe()).log.some((l) => /photo shared through the share sheet/.test(l)), "the page logged the share");
});

const withSettings = (settings) => ({
  override: (p, bytes) => p === "/index.html"
    ? Buffer.from(bytes.toString().replace(/<script id="settings"[^<]*<\/script>/,
      `<script id="settings" type="application/json">${JSON.stringify(settings)}</script>`)) : null,
});

test("Back: Escape and the back gesture ask to leave at the title; the grown-up question guards the way out", async (t) => {
  const site = await t.serve(withSettings({ moreGamesUrl: "/more-games-here", rateUrl: "" }));
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle();
  const hidden = (id) => s.evaluate((i) => document.getElementById(i).hidden, id);
  for (const how of ["Escape", "back gesture"]) {
    if (how === "Escape") await s.key("Escape");
    else await s.back();
    await sleep(400);
    check(!(await hidden("leave")), `${how} at the title asks to leave`);
    await s.click("#leave-no");
    check(await hidden("leave"), "No closes the question");
  }
  // Rate has no address: nothing but a line.
  await s.tap(700, 954);
  await sleep(400);
  check(await hidden("gate"), "rate without an address asks nothing");
  check((await s.probe()).log.some((l) => /rate: no address is set/.test(l)), "rate without an address logs");
  // More games: the question first; a wrong answer stays (a new sum after a
  // pause), the right one opens the address.
  const opened = () => site.requests.filter((p) => p === "/more-games-here").length;
  for (const right of [false, true]) {
    if (await hidden("gate")) {
      await s.tap(70, 954);
      await sleep(400);
    }
    check(!(await hidden("gate")), "more games asks the grown-up question");
    await s.until(() => !document.getElementById("gate-ok").disabled, "the question to take an answer", 6000);
    const q = await s.evaluate(() => document.getElementById("gate-question").textContent);
    const [, a, b] = q.match(/(\d+) \+ (\d+)/);
    await s.type("#gate-answer", String(Number(a) + Number(b) + (right ? 0 : 1)));
    await s.click("#gate-ok");
    await sleep(800);
    check((await hidden("gate")) === right, right ? "the right answer closes the question" : "a wrong one keeps it");
    check(opened() === (right ? 1 : 0), `${right ? "right" : "wrong"} answer: the address was asked for ${opened()} times`);
  }
});

// The bridge's two ways a page host can fail: a method it lacks and a method
// that throws. Each is one line, and the game plays on.
test("a host without a method or with one that throws costs a line each and the game goes on", async (t) => {
  const site = await t.serve(withSettings({ moreGamesUrl: "/more-games-here", rateUrl: "/rate-here" }));
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle();
  await s.allowScripts("the host is changed before anything that a touch would change is checked");
  await s.evaluate(() => {
    delete Module.host.OpenMoreGame;
    Module.host.openRateGame = () => { throw new Error("the host broke"); };
  });
  await s.tap(70, 954); // more games
  await s.tap(700, 954); // rate
  await sleep(600);
  const p = await s.probe();
  const lines = (re) => p.log.filter((l) => re.test(l)).length;
  check(lines(/host: the page has no OpenMoreGame; nothing done/) === 1, "a missing method is one line:\n" + p.log.join("\n"));
  check(lines(/host: openRateGame failed: .*the host broke/) === 1, "a throwing method is one line:\n" + p.log.join("\n"));
  check(await s.evaluate(() => document.getElementById("gate").hidden), "neither asked the grown-up question");
  check(site.requests.filter((r) => r === "/more-games-here" || r === "/rate-here").length === 0, "no page was opened");
  await s.tap(527, 797); // play
  await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel after play", 8000);
});

test("a resize from portrait to landscape and back keeps touches on the buttons", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle();
  await s.setViewport({ width: 1024, height: 768 });
  await sleep(300);
  const side = await s.shot();
  const k = side.width / 1024;
  check(side.rgb(100 * k, 384 * k).every((v) => v === 0) && side.rgb(924 * k, 384 * k).every((v) => v === 0),
    "the backdrop colour beside the frame");
  await s.waitForTitle("the title, re-fitted");
  await s.tap(527, 797); // play
  await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel after play", 8000);
  const f = await s.evaluate(canvasRect);
  check(sameRect(f, { x: 224, y: 0, w: 576, h: 768 }), `landscape frame ${JSON.stringify(f)}`);
  await s.setViewport({ width: FRAME_W, height: FRAME_H });
  await sleep(300);
  await s.tap(690, 729); // next
  await s.waitForScene("carousel_second.png", "carousel_second_b.png", "the second character after next", 8000);
  const p = await s.probe();
  check(p.bad.length === 0, "console not clean:\n" + p.bad.join("\n"));
});

test("on phones of other shapes and pixel densities the 3:4 frame fits, is drawn sharp and takes touches", async (t) => {
  // viewport (CSS pixels) and device pixels per CSS pixel
  let phones = [
    { name: "9:19.5 phone", width: 390, height: 844, scale: 3 },
    { name: "3:4 tablet", width: 768, height: 1024, scale: 2 },
    { name: "tablet on its side", width: 1024, height: 768, scale: 2 },
  ];
  if (t.engine === "webkit") {
    t.note("a WebKitGTK window is at least 447 CSS pixels wide: the narrow phone is 450 wide here");
    phones = phones.map((p) => (p.width < 447 ? { ...p, width: 450, height: 975 } : p));
  }
  const site = await t.serve();
  for (const phone of phones) {
    const s = await t.open({ width: phone.width, height: phone.height, scale: phone.scale, mobile: true });
    await s.goto(site.url);
    await s.waitForTitle(`${phone.name}: the title`);
    await s.tap(527, 797); // play
    await s.waitForScene("carousel_a.png", "carousel_b.png", `${phone.name}: the carousel`, 4000, 10);
    const f = await s.evaluate(canvasRect), pixels = f.pixels;
    const want = s.frame();
    check(sameRect(f, want), `${phone.name}: frame ${JSON.stringify(f)}, not ${JSON.stringify(want)}`);
    check(pixels[0] === Math.round(want.w * phone.scale) && pixels[1] === Math.round(want.h * phone.scale),
      `${phone.name}: the canvas has ${pixels} pixels, not the frame's device pixels`);
    await s.end();
  }
});

test("a broken picture and a missing sound each give one line and the game goes on", async (t) => {
  const titlePack = sitePacks(t.site).title;
  const files = readPack(fs.readFileSync(path.join(t.site, titlePack)));
  const picture = "mainscreen_charector.png", sound = "Button.mp3";
  check(files[picture] && files[sound], "the title's pack holds the title's character and the play sound");
  const site = await t.serve({
    override: (p, bytes) => {
      if (p !== `/${titlePack}`) return null;
      const copy = Buffer.from(bytes);
      copy.fill(0x5a, files[picture].start + 16, files[picture].end); // a header and then nonsense
      copy.write("X", files[sound].start - 4 - Buffer.byteLength(sound), "latin1"); // the sound's record renamed
      return copy;
    },
  });
  const s = await t.open();
  await s.goto(site.url);
  await sleep(1500);
  await s.tap(527, 797); // play: the missing sound, then the carousel
  await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel", 5000);
  const p = await s.probe();
  const aboutPicture = p.log.filter((l) => l.includes("mainscreen_charector.png"));
  const aboutSound = p.log.filter((l) => l.includes("Button.mp3"));
  check(aboutPicture.length === 1, `one line for the broken picture, not ${aboutPicture.length}; the page said:\n` +
    p.log.join("\n"));
  check(aboutSound.length === 1, "one line for the missing sound:\n" + aboutSound.join("\n"));
  check(!p.bad.some((l) => /page error/.test(l)), "no script error:\n" + p.bad.join("\n"));
});

test("after one visit the game plays offline", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle();
  await s.allowScripts("only the offline copy is checked here");
  const state = await s.evaluate(async () => {
    const reg = await navigator.serviceWorker.ready;
    for (let i = 0; i < 100 && !(navigator.serviceWorker.controller && reg.active.state === "activated"); i++) {
      await new Promise((r) => setTimeout(r, 50));
    }
    return navigator.serviceWorker.controller ? reg.active.state : "not in control";
  });
  check(state === "activated", `the offline copy is ${state}`);
  site.close();
  await sleep(200);
  await s.reload();
  await s.waitForTitle("the title, offline");
  await s.tap(527, 797);
  await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel, offline", 8000);
});

test("a phone on its side is asked to turn upright, and upright it plays", async (t) => {
  const site = await t.serve();
  const s = await t.open({ width: 844, height: 390, scale: 2, mobile: true });
  await s.goto(site.url);
  await sleep(1500);
  await s.allowScripts("only the layout is checked while the phone is on its side");
  const coarse = await s.evaluate(() => matchMedia("(pointer: coarse)").matches);
  const asked = await s.evaluate(() => !document.getElementById("turn").hidden);
  if (!coarse) {
    t.note("this engine has no touch screen here (a fine pointer): a window on its side shows the frame, as on a desktop");
    check(!asked, "a desktop window on its side is not asked to turn");
    return;
  }
  check(asked, "a phone on its side asks to be turned upright");
  const picture = await s.shot();
  const [r, g] = picture.rgb(Math.floor(picture.width / 2), 4);
  check(r > 150 && g < 140, `the question is in the game's colours, not (${r}, ${g})`);
  await s.setViewport({ width: 390, height: 844, scale: 2, mobile: true });
  await sleep(400);
  check(!(await s.evaluate(() => !document.getElementById("turn").hidden)), "upright, the question goes");
  await s.waitForTitle("the title, upright");
  await s.tap(527, 797);
  await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel, upright", 4000, 10);
});
