// Browser figures for ./benchmark (not part of ./test), in three parts:
//   loopback  page load to the first title frame over loopback (median of
//             several cold loads), the site's sizes raw and gzip-compressed,
//             and the studio's frame: the game's work in each animation frame
//             and the time between frames, while sparkles play;
//   phone     the same page as a phone meets it, against floors (below);
//   webp      the pictures as WebP against the PNGs, in the three engines;
//   photo     the photo's worst frame in the three engines (the browser cases' walks);
//   taps      the studio's first taps in a fresh WebKit and in Chromium at 4x (taps_bench.js).
// usage: node browser_bench.js SITE_DIR REFERENCE_DIR
//   DRESSUP_BENCH_WEB_ONLY=phone,webp   some parts only
//   DRESSUP_BENCH_WEB_RUNS=N            runs of the phone part (default 2)
//   DRESSUP_WEB_ENGINES=chromium,...    the engines of the webp part
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const h = require("./harness.js");
const packs = require("../../../host/web/packs.js");
const { sitePictures, OPTIONS } = require("../../../host/web/site_pictures.js");
const { SUFFIX } = require("../../../host/web/packed_program.js");

const [siteDir, refDir] = process.argv.slice(2);
h.setReferenceDir(refDir);
const rows = [];
const row = (name, value, unit) => rows.push([name, value, unit]);

// --- as a phone meets the site: slowed CPU, a 10 Mbit/s, 80 ms link ----------------
// Every figure beside the same figure of a floor built in the same run with
// the same emscripten and libraries (build-web/floors, benchsuite/floor/web):
// "libraries", the three libraries started and one coloured frame (also with
// its wasm packed and inflated in its page, as the game's is), and "studio",
// the studio's pictures loaded the plain way and drawn each frame.

const LINK = { offline: false, latency: 80, downloadThroughput: 10e6 / 8, uploadThroughput: 10e6 / 8 };
const CONDITIONS = [{ name: "1x CPU", rate: 1 }, { name: "4x CPU", rate: 4 }];
const RUNS = Number(process.env.DRESSUP_BENCH_WEB_RUNS || 2);
const FRAME_BUDGET = 1000 / 60;
// The studio's places (play, the first character, the panel's rows), its
// categories, its first taps, and medians: as the taps part has them.
const { tapsFigures, categoryTaps, median, PLAY, PICK, ROWS, CATEGORIES } = require("./taps_bench.js");

async function throttled(engine, rate, options = {}) {
  const s = await engine.open(undefined, { cold: true });
  await s.cdp.send("Network.enable");
  await s.cdp.send("Network.emulateNetworkConditions", LINK);
  if (!options.keepWorker) await s.cdp.send("Network.setBypassServiceWorker", { bypass: true });
  await s.cdp.send("Emulation.setCPUThrottlingRate", { rate });
  // Bytes as they arrive (CDP's clock), and the clock's offset from the page's.
  s.arrivals = [];
  s.cdp.on("Network.requestWillBeSent", (e) => { if (s.clockOffset === undefined) s.clockOffset = e.wallTime - e.timestamp; });
  s.cdp.on("Network.dataReceived", (e) => s.arrivals.push([e.timestamp, e.dataLength]));
  s.visit = async (url) => {
    await s.goto(url);
    await s.allowScripts("figures are timed, nothing waits for a touch");
  };
  return s;
}

// The first draw (ms from navigation) and the bytes that had come by then.
async function firstFrame(s) {
  await s.until(() => window.__probe && window.__probe.frames.first > 0, "the first frame", 120000);
  const { first, origin } = await s.evaluate(() => ({ first: window.__probe.frames.first, origin: performance.timeOrigin }));
  const at = (origin + first) / 1000 - s.clockOffset;
  return { ms: first, bytes: s.arrivals.filter(([t]) => t <= at).reduce((sum, [, n]) => sum + n, 0) };
}

// CPU seconds of the whole browser (page, GPU process, network) per second
// of wall time: with one page open, the page's cost and the browser's own floor.
function browserCpuSeconds(pid) {
  const ticks = 100; // USER_HZ
  let total = 0;
  const tree = new Set([pid]);
  const procs = fs.readdirSync("/proc").filter((d) => /^\d+$/.test(d)).map((d) => {
    try {
      const f = fs.readFileSync(`/proc/${d}/stat`, "utf8").split(") ")[1].split(" ");
      return { pid: Number(d), ppid: Number(f[1]), cpu: Number(f[11]) + Number(f[12]) };
    } catch (e) {
      return null;
    }
  }).filter(Boolean);
  for (let grown = true; grown;) {
    grown = false;
    for (const p of procs) if (!tree.has(p.pid) && tree.has(p.ppid)) { tree.add(p.pid); grown = true; }
  }
  for (const p of procs) if (tree.has(p.pid)) total += p.cpu;
  return total / ticks;
}

// Also the page's own main thread: its busy time (CDP's TaskDuration).
async function idleCost(engine, s, seconds = 4) {
  await h.sleep(1500); // what the last step started settles
  const pid = engine.browser.process().pid;
  const busy = async () => (await s.cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  await s.cdp.send("Performance.enable");
  const a = browserCpuSeconds(pid), b = await busy(), t = Date.now();
  await h.sleep(seconds * 1000);
  const wall = (Date.now() - t) / 1000;
  return { browser: ((browserCpuSeconds(pid) - a) / wall) * 1000, page: (((await busy()) - b) / wall) * 1000 };
}

// The worst work of any animation frame while `act` runs and settleMs after.
async function worstFrameOver(s, act, settleMs) {
  const from = await s.evaluate(() => window.__probe.frames.work.length);
  await act();
  await h.sleep(settleMs);
  return Math.max(0, ...(await s.evaluate((i) => window.__probe.frames.work.slice(i), from)));
}

// Everything a first visit fetches, the offline copy included (the service
// worker's own fetches too: counted at the server), until nothing more comes.
async function firstVisitBytes(engine, siteDir) {
  let bytes = 0, last = Date.now();
  const site = await h.serveSite(siteDir);
  site.server.on("request", (req, res) => {
    const end = res.end;
    res.end = function (chunk, ...rest) {
      if (chunk) bytes += chunk.length;
      last = Date.now();
      return end.call(this, chunk, ...rest);
    };
  });
  try {
    const s = await throttled(engine, 1, { keepWorker: true });
    await s.visit(site.url);
    await firstFrame(s);
    const end = Date.now() + 60000;
    while (Date.now() - last < 4000 && Date.now() < end) await h.sleep(250);
    await engine.closeSessions();
  } finally {
    site.close();
  }
  return bytes;
}

async function phoneRun(engine, siteDir, floorDir, rate, into) {
  const put = (name, v) => (into[name] = into[name] || []).push(v);
  const putIdle = (name, cost) => {
    put(`${name}, page`, cost.page);
    put(`${name}, browser`, cost.browser);
  };
  const site = await h.serveSite(siteDir), floors = await h.serveSite(floorDir);
  try {
    // The first frame, the game's title against the bare libraries'; the
    // title and the coloured frame doing nothing.
    let s = await throttled(engine, rate);
    await s.visit(site.url);
    const game = await firstFrame(s);
    put("first title frame", game.ms);
    put("bytes before the first title frame", game.bytes / 1024);
    await s.waitForTitle();
    putIdle("idle on the title", await idleCost(engine, s));
    // The studio, once the rest has come, then its first taps and its idle.
    const rest = packs.sitePacks(siteDir).rest;
    await s.until((name) => performance.getEntriesByType("resource").some((e) => e.name.endsWith(name)),
      "the rest of the pictures", 120000, rest);
    await s.tap(...PLAY);
    await h.sleep(1500);
    put("studio's build, worst frame work", await worstFrameOver(s, () => s.tap(...PICK), 2500));
    const taps = await categoryTaps(s, 2, 700);
    put("first taps, worst frame work", Math.max(...taps));
    taps.forEach((w, i) => put(`first tap: ${CATEGORIES[i]}`, w));
    put("first taps over 16.7 ms", taps.filter((w) => w > FRAME_BUDGET).length);
    // Ten taps a tenth of a second apart on one row: ten sparkles at once.
    put("ten sparkles, worst frame work", await worstFrameOver(s, async () => {
      for (let i = 0; i < 10; i++) {
        await s.tap(690, ROWS[0]);
        await h.sleep(100);
      }
    }, 1500));
    putIdle("idle in the studio", await idleCost(engine, s));
    await engine.closeSessions();

    s = await throttled(engine, rate);
    await s.visit(`${floors.url}floor.html?libraries`);
    const bare = await firstFrame(s);
    put("floor: first frame", bare.ms);
    put("floor: bytes before the first frame", bare.bytes / 1024);
    putIdle("floor: idle, coloured frame", await idleCost(engine, s));
    await engine.closeSessions();

    // The same floor with its wasm shipped as the game's is: packed, inflated in its page.
    s = await throttled(engine, rate);
    await s.visit(`${floors.url}floor.html?libraries&packed`);
    const packed = await firstFrame(s);
    put("packed floor: first frame", packed.ms);
    put("packed floor: bytes before the first frame", packed.bytes / 1024);
    await engine.closeSessions();

    s = await throttled(engine, rate);
    await s.visit(`${floors.url}floor.html?studio`);
    await firstFrame(s);
    await h.sleep(1000);
    const floorTaps = await categoryTaps(s, 2, 700);
    put("floor: first taps, worst frame work", Math.max(...floorTaps));
    floorTaps.forEach((w, i) => put(`floor: first tap: ${CATEGORIES[i]}`, w));
    putIdle("floor: idle in the studio", await idleCost(engine, s));
    await engine.closeSessions();
  } finally {
    site.close();
    floors.close();
  }
}

async function phoneFigures(siteDir) {
  const floorDir = path.join(siteDir, "..", "floors");
  const siteBytes = fs.readdirSync(siteDir).reduce((s, f) => s + fs.statSync(path.join(siteDir, f)).size, 0);
  // What Chromium's visit uses: with the program packed, the plain wasm is neither fetched nor kept.
  const hasPacked = fs.existsSync(path.join(siteDir, "dressup.wasm" + SUFFIX));
  const usedBytes = siteBytes - (hasPacked ? fs.statSync(path.join(siteDir, "dressup.wasm")).size : 0);
  const engine = new h.Engine("chromium");
  await engine.start();
  const figures = CONDITIONS.map(() => ({}));
  const visits = [];
  try {
    for (let run = 0; run < RUNS; run++) {
      visits.push(await firstVisitBytes(engine, siteDir));
      for (let c = 0; c < CONDITIONS.length; c++) await phoneRun(engine, siteDir, floorDir, CONDITIONS[c].rate, figures[c]);
    }
  } finally {
    await engine.stop();
    h.removeTempDirs();
  }
  const line = (name, value, unit) => console.log(`  ${name.padEnd(56)} ${value.toFixed(value < 10 ? 2 : 1).padStart(9)} ${unit}`);
  console.log(`browser as a phone meets it (headless chromium, ${LINK.downloadThroughput * 8 / 1e6} Mbit/s, ` +
    `${LINK.latency} ms, service worker bypassed, cold cache; medians of ${RUNS} runs; floors of the same run):`);
  line("first visit, bytes fetched (offline copy included)", median(visits) / 1024, "KB");
  line("site's size, every file", siteBytes / 1024, "KB");
  line(`site's size, the files a visit uses${hasPacked ? " (not the plain wasm)" : ""}`, usedBytes / 1024, "KB");
  line("first visit / the files a visit uses (goal <= 1.05)", median(visits) / usedBytes, "x");
  CONDITIONS.forEach((c, i) => {
    const f = figures[i], m = (name) => median(f[name]);
    const ratio = (a, b) => median(f[a].map((v, k) => v / f[b][k]));
    console.log(`  at ${c.name}:`);
    line("first title frame", m("first title frame"), "ms");
    line("floor (libraries): first frame", m("floor: first frame"), "ms");
    line(`first title frame / floor${c.rate === 4 ? " (goal <= 1.1)" : ""}`, ratio("first title frame", "floor: first frame"), "x");
    line("floor (libraries, wasm packed as the game's): first frame", m("packed floor: first frame"), "ms");
    line("first title frame / packed floor", ratio("first title frame", "packed floor: first frame"), "x");
    line("bytes before the first title frame", m("bytes before the first title frame"), "KB");
    line("floor (libraries): bytes before its first frame", m("floor: bytes before the first frame"), "KB");
    line("floor (libraries, packed): bytes before its first frame", m("packed floor: bytes before the first frame"), "KB");
    line(`first taps of the 10 categories, worst frame work${c.rate === 4 ? " (goal <= 16.7)" : ""}`,
      m("first taps, worst frame work"), "ms");
    line("floor (studio): first taps, worst frame work", m("floor: first taps, worst frame work"), "ms");
    line(`studio's build (the character's tap to 2.5 s on), worst frame work`, m("studio's build, worst frame work"), "ms");
    line("ten sparkles (ten taps 0.1 s apart), worst frame work", m("ten sparkles, worst frame work"), "ms");
    line("first taps with a frame over 16.7 ms", m("first taps over 16.7 ms"), "of 10");
    for (const [who, prefix] of [["game", ""], ["floor", "floor: "]]) {
      console.log(`    ${who}, each category's first tap (ms): ` +
        CATEGORIES.map((c) => `${c} ${m(`${prefix}first tap: ${c}`).toFixed(1)}`).join(", "));
    }
    for (const [what, ours, floor] of [["on the title", "idle on the title", "floor: idle, coloured frame"],
      ["in the studio", "idle in the studio", "floor: idle in the studio"]]) {
      line(`idle ${what}: page's main thread busy`, m(`${ours}, page`), "ms/s");
      line(`  floor (${what === "on the title" ? "libraries" : "studio"})`, m(`${floor}, page`), "ms/s");
      line(`idle ${what}: whole browser's CPU (GPU process too)`, m(`${ours}, browser`), "ms/s");
      line(`  floor (${what === "on the title" ? "libraries" : "studio"})`, m(`${floor}, browser`), "ms/s");
    }
  });
}

// --- WebP against PNG: the bytes, and the browsers' decode ---------------------------
// The site's own lossless WebP pictures (host/web/site_pictures.js) and the
// same as lossy WebP (quality 90 with lossless alpha, tools/web/webp.sh)
// against the PNGs of the resources: the bytes of the whole set and of the
// title pack, and in each engine the time to decode every picture of a set
// (createImageBitmap, drawn once on a canvas), one after another; the median
// of several passes, the sets taking turns.

const KINDS = ["png", "lossless", "lossy"];
const DECODE_PASSES = 7;

// Runs `fn(arg)` (async) in the page and waits for its result by asking
// again, as a string: WebKit's WebDriver cannot hand back what an async
// script returns, nor parse an object this page's script gives it.
async function inPage(s, fn, arg) {
  await s.run((source, a) => {
    window.__result = null;
    // eslint-disable-next-line no-new-func
    new Function(`return (${source})`)()(a).then((value) => { window.__result = { value }; },
      (e) => { window.__result = { error: String(e) }; });
  }, fn.toString(), arg);
  for (;;) {
    const r = JSON.parse(await s.run(() => JSON.stringify(window.__result)));
    if (r && r.error) throw new Error(`in the page: ${r.error}`);
    if (r) return r.value;
    await h.sleep(20);
  }
}

async function decodeFigures(engineName, dir, names) {
  const engine = new h.Engine(engineName);
  await engine.start();
  const served = await h.serveSite(dir, { noProbe: true });
  const times = Object.fromEntries(KINDS.map((k) => [k, []]));
  try {
    const s = await engine.open();
    await s.goto(`${served.url}decode.html`);
    // A page of pictures and nothing else: no sound, no probe, nothing a script could unlock.
    await inPage(s, async (sets) => {
      window.blobs = {};
      for (const [kind, files] of Object.entries(sets)) {
        window.blobs[kind] = await Promise.all(files.map((f) => fetch(f).then((r) => r.blob())));
      }
      return true;
    }, Object.fromEntries(KINDS.map((k) => [k, names.map((n) => `${k}/${k === "png" ? n : n.replace(/\.png$/, ".webp")}`)])));
    for (let pass = 0; pass < DECODE_PASSES; pass++) {
      for (const kind of pass % 2 ? [...KINDS].reverse() : KINDS) {
        times[kind].push(await inPage(s, async (k) => {
          const canvas = document.getElementById("c"), ctx = canvas.getContext("2d");
          const t = performance.now();
          for (const blob of window.blobs[k]) {
            const picture = await createImageBitmap(blob);
            ctx.drawImage(picture, 0, 0);
            picture.close();
          }
          ctx.getImageData(0, 0, 1, 1); // the draws done
          return performance.now() - t;
        }, kind));
      }
    }
  } finally {
    await engine.stop();
    served.close();
  }
  return Object.fromEntries(KINDS.map((k) => [k, median(times[k])]));
}

async function webpFigures(siteDir) {
  const resources = path.join(__dirname, "../../../resources");
  const dir = require("child_process").execFileSync(path.join(__dirname, "../../../tools/web/webp.sh"),
    [resources, path.join(siteDir, "..", "webp")], { encoding: "utf8" }).trim();
  const names = fs.readdirSync(resources).filter((f) => f.endsWith(".png")).sort();
  // Every picture in its lossless form (the site ships the title's lossy where that wins).
  const shipped = await sitePictures(resources, path.join(siteDir, "..", "site-pictures"), { clean: false });
  for (const kind of ["png", "lossless"]) fs.mkdirSync(path.join(dir, kind), { recursive: true });
  for (const n of names) {
    fs.copyFileSync(path.join(resources, n), path.join(dir, "png", n));
    fs.copyFileSync(shipped[n], path.join(dir, "lossless", n.replace(/\.png$/, ".webp")));
  }
  fs.writeFileSync(path.join(dir, "decode.html"),
    '<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>decode</title></head>' +
    '<body><canvas id="c" width="1024" height="1024"></canvas></body></html>\n');
  const file = (kind, n) => path.join(dir, kind, kind === "png" ? n : n.replace(/\.png$/, ".webp"));
  const bytes = (kind, list) => list.reduce((sum, n) => sum + fs.statSync(file(kind, n)).size, 0);
  const lists = JSON.parse(fs.readFileSync(path.join(siteDir, "..", "picture_lists.json"), "utf8"));
  const title = packs.plan(resources, lists).title.filter((n) => n.endsWith(".png"));
  const line = (name, value, unit) => console.log(`  ${name.padEnd(56)} ${value.toFixed(value < 10 ? 2 : 1).padStart(9)} ${unit}`);
  console.log(`WebP against PNG (cwebp; lossless as the site ships it: ${OPTIONS.join(" ")}; ${names.length} pictures, ${title.length} of them in the title pack; ` +
    `decode: median of ${DECODE_PASSES} passes over each set):`);
  for (const kind of KINDS) {
    line(`${kind}: every picture`, bytes(kind, names) / 1024, "KB");
    line(`${kind}: the title pack's pictures`, bytes(kind, title) / 1024, "KB");
  }
  const engines = (process.env.DRESSUP_WEB_ENGINES || h.ENGINES.join(",")).split(",").filter(Boolean);
  const display = engines.some((n) => n !== "chromium") ? await h.startDisplay() : null;
  if (display) process.env.DISPLAY = display.display;
  try {
    for (const engineName of engines) {
      const t = await decodeFigures(engineName, dir, names);
      for (const kind of KINDS) line(`${engineName}: decode every picture, ${kind}`, t[kind], "ms");
      line(`${engineName}: lossy / png`, t.lossy / t.png, "x");
      line(`${engineName}: lossless / png`, t.lossless / t.png, "x");
    }
  } finally {
    if (display) display.stop();
    h.removeTempDirs();
  }
}

async function loopbackFigures() {
  const pack = packs.sitePacks(siteDir);
  for (const f of ["dressup.wasm", "dressup.js", pack.title, pack.rest]) {
    if (f === "dressup.wasm" && fs.existsSync(path.join(siteDir, f + SUFFIX))) {
      row(`${f + SUFFIX} (what the page fetches)`, fs.statSync(path.join(siteDir, f + SUFFIX)).size / 1024, "KB");
    }
    const bytes = fs.readFileSync(path.join(siteDir, f));
    row(`${f} raw`, bytes.length / 1024, "KB");
    row(`${f} gzip -9`, zlib.gzipSync(bytes, { level: 9 }).length / 1024, "KB");
  }
  row("whole site", fs.readdirSync(siteDir).reduce((s, f) => s + fs.statSync(path.join(siteDir, f)).size, 0) / 1024,
    "KB");

  const site = await h.serveSite(siteDir);
  const engine = new h.Engine("chromium");
  await engine.start();
  try {
    const loads = [];
    for (let i = 0; i < 5; i++) {
      const s = await engine.open(undefined, { cold: true });
      await s.goto(site.url);
      await s.waitForTitle();
      await s.allowScripts("a load is timed, nothing waits for a touch");
      loads.push((await s.probe()).frames.first);
      await engine.closeSessions();
    }
    row("page load to first title frame (median of 5)", median(loads), "ms");

    // The title while the rest of the game arrives, at 4x CPU: the longest
    // task of the page's main thread from the first frame on (a long one is
    // a frame the title's animation misses).
    const longest = [];
    for (let i = 0; i < 3; i++) {
      const s = await engine.open(undefined, { cold: true });
      await s.cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
      await s.goto(site.url);
      await s.allowScripts("figures are timed, nothing waits for a touch");
      await s.evaluate(() => {
        window.__longTasks = [];
        new PerformanceObserver((list) => list.getEntries().forEach((e) => window.__longTasks.push([e.startTime, e.duration])))
          .observe({ type: "longtask" });
      });
      await s.until((name) => performance.getEntriesByType("resource").some((e) => e.name.endsWith(name) && e.responseEnd > 0),
        "the rest of the game", 60000, pack.rest);
      await h.sleep(2000);
      longest.push(await s.evaluate(() => Math.max(0, ...window.__longTasks
        .filter(([start]) => start >= window.__probe.frames.first).map(([, d]) => d))));
      await engine.closeSessions();
    }
    row("4x CPU: title while the rest arrives, longest task of 50 ms or more (0: none)", median(longest), "ms");

    const s = await engine.open();
    await s.goto(site.url);
    await s.waitForTitle();
    for (const [x, y, ms] of [[527, 797, 1000], [384, 606, 1500]]) {
      await s.tap(x, y); // play, pick: the studio
      await h.sleep(ms);
    }
    await s.evaluate(() => {
      const raf = window.requestAnimationFrame;
      window.__probe.frames.work = [];
      window.__probe.frames.at = [];
      window.requestAnimationFrame = (cb) => raf((t) => { window.__probe.frames.at.push(t); cb(t); });
    });
    for (let i = 0; i < 10; i++) {
      await s.tap(690, 278); // hair: a sparkle each
      await h.sleep(100);
    }
    await h.sleep(1000);
    const { work, at } = await s.evaluate(() => window.__probe.frames);
    const gaps = at.slice(1).map((t, i) => t - at[i]);
    row("studio frame, game's work per frame (median)", median(work), "ms");
    row("studio frame, game's work per frame (worst)", Math.max(...work), "ms");
    row("studio frame, time between frames (median)", median(gaps), "ms");
  } finally {
    await engine.stop();
    site.close();
    h.removeTempDirs();
  }
  console.log("browser (headless chromium, WebGL through SwiftShader, loopback):");
  for (const [name, value, unit] of rows) console.log(`  ${name.padEnd(48)} ${value.toFixed(1).padStart(9)} ${unit}`);
}

// --- the photo: the game's worst frame from the camera's tap to the host call ---------
// The browser cases' own photo walks, in every engine side by side, recording
// the figure the walk keeps (DRESSUP_WEB_FIGURES); two runs, medians.
async function photoFigures() {
  const { spawnSync } = require("child_process");
  const runs = Number(process.env.DRESSUP_BENCH_WEB_RUNS || 2);
  const seen = {};
  // Every engine at its own speed, then Chromium with its CPU slowed 4x.
  const passes = [{}, { DRESSUP_WEB_ENGINES: "chromium", DRESSUP_WEB_CPU: "4" }];
  for (let run = 0; run < runs; run++) {
    for (const pass of passes) {
      const out = spawnSync(process.execPath, [path.join(__dirname, "browser_test.js"), siteDir, refDir], {
        env: { ...process.env, ...pass, DRESSUP_WEB_ONLY: "photo is made beside the game", DRESSUP_WEB_FIGURES: "1" },
        encoding: "utf8", maxBuffer: 64 << 20,
      }).stdout || "";
      for (const m of out.matchAll(/^(photo, worst frame work \(.+\) ms \((\w+)\))\s+([\d.]+)$/gm)) {
        (seen[m[1]] = seen[m[1]] || []).push(Number(m[3]));
      }
    }
  }
  if (Object.keys(seen).length === 0) throw new Error("the photo walks recorded no figures");
  console.log(`browser photo (the browser cases' photo walks, median of ${runs} runs; goal: under 16.7 ms, at 4x CPU too; WebKit under 33 ms):`);
  for (const [name, v] of Object.entries(seen).sort()) {
    console.log(`  ${name.padEnd(72)} ${median(v).toFixed(1).padStart(9)} ms  (${v.map((x) => x.toFixed(1)).join(", ")})`);
  }
}

(async () => {
  const parts = { loopback: loopbackFigures, phone: () => phoneFigures(siteDir), webp: () => webpFigures(siteDir),
    photo: photoFigures, taps: () => tapsFigures(siteDir) };
  const only = (process.env.DRESSUP_BENCH_WEB_ONLY || Object.keys(parts).join(",")).split(",");
  for (const name of only) {
    if (!parts[name]) throw new Error(`no part of the browser figures called ${name} (${Object.keys(parts).join(", ")})`);
    await parts[name]();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
