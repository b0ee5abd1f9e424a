// The studio's first taps, for ./benchmark's browser figures (part `taps`):
//   - WebKitGTK with a fresh browser process per run (its own driver, home and
//     caches: what a child meets opening the game), the worst frame work of
//     the first studio tap (the hair) and of the first taps of page one;
//   - Chromium with its CPU slowed 4x, a cold page per run, the worst frame
//     work over the first tap of each of the ten categories.
// Each beside the studio floor (benchsuite/floor/web) in the same runs, the
// two taking turns; medians and worst of DRESSUP_BENCH_WEB_TAP_RUNS runs
// (DRESSUP_BENCH_WEB_TAP_ENGINES=webkit or chromium: one of the two only).
"use strict";
const path = require("path");
const h = require("./harness.js");

const RUNS = Number(process.env.DRESSUP_BENCH_WEB_TAP_RUNS || 5);
const ENGINES = (process.env.DRESSUP_BENCH_WEB_TAP_ENGINES || "webkit,chromium").split(",");
const PLAY = [527, 797], PICK = [384, 606], ROWS = [278, 398, 517, 641, 764], DOWN = [689, 857];
const CATEGORIES = ["hair", "dress", "coat", "top-and-bottom", "cap", "necklace", "earrings", "bag", "bottom", "shoes"];

// Of an even count, the mean of the middle two (of two runs, not the larger).
const median = (v) => {
  const o = [...v].sort((a, b) => a - b), m = o.length >> 1;
  return o.length % 2 ? o[m] : (o[m - 1] + o[m]) / 2;
};

// The worst frame work from each category tap to the next (the down arrow
// between the pages is not counted); `pages` 1 or 2.
async function categoryTaps(s, pages, settleMs) {
  const worst = [];
  const taps = ROWS.map((y) => [690, y]);
  const all = pages === 2 ? [...taps, DOWN, ...taps] : taps;
  for (const [x, y] of all) {
    const from = await s.evaluate(() => window.__probe.frames.work.length);
    await s.tap(x, y);
    await h.sleep(settleMs);
    const work = await s.evaluate((i) => window.__probe.frames.work.slice(i), from);
    if (x === 690) worst.push(Math.max(0, ...work));
  }
  return worst;
}

// Title, play, the first character: the studio, left to settle as a child's
// first look at it would. No script runs in the page before the first tap.
async function toStudio(s, url) {
  await s.goto(url);
  await s.waitForTitle();
  await h.sleep(1500);
  await s.tap(...PLAY);
  await h.sleep(1500);
  await s.tap(...PICK);
  await h.sleep(3000);
}

async function floorStudio(s, url) {
  await s.goto(`${url}floor.html?studio`);
  await s.allowScripts("the floor plays no sound; its frames are timed");
  await s.until(() => window.__probe && window.__probe.frames.first > 0, "the floor's first frame", 30000);
  await h.sleep(2000);
}

async function webkitRuns(site, floors, into) {
  for (let run = 0; run < RUNS; run++) {
    for (const which of run % 2 ? ["floor", "game"] : ["game", "floor"]) {
      const engine = new h.Engine("webkit"); // a driver of its own: a fresh browser process and caches
      await engine.start();
      try {
        const s = await engine.open();
        if (which === "game") await toStudio(s, site.url);
        else await floorStudio(s, floors.url);
        const taps = await categoryTaps(s, 1, 900);
        (into[`${which} first tap`] = into[`${which} first tap`] || []).push(taps[0]);
        (into[`${which} page one`] = into[`${which} page one`] || []).push(Math.max(...taps));
      } finally {
        await engine.stop();
        h.removeTempDirs();
      }
    }
  }
}

async function chromiumRuns(site, floors, into) {
  const engine = new h.Engine("chromium");
  await engine.start();
  try {
    for (let run = 0; run < RUNS; run++) {
      for (const which of run % 2 ? ["floor", "game"] : ["game", "floor"]) {
        const s = await engine.open(undefined, { cold: true });
        await s.cdp.send("Emulation.setCPUThrottlingRate", { rate: 4 });
        if (which === "game") await toStudio(s, site.url);
        else await floorStudio(s, floors.url);
        const taps = await categoryTaps(s, 2, 700);
        (into[`${which} worst`] = into[`${which} worst`] || []).push(Math.max(...taps));
        taps.forEach((w, i) => (into[`${which} ${CATEGORIES[i]}`] = into[`${which} ${CATEGORIES[i]}`] || []).push(w));
        await engine.closeSessions();
      }
    }
  } finally {
    await engine.stop();
    h.removeTempDirs();
  }
}

async function tapsFigures(siteDir) {
  const site = await h.serveSite(siteDir), floors = await h.serveSite(path.join(siteDir, "..", "floors"));
  const display = await h.startDisplay();
  const sound = await h.startSound();
  const env = { DISPLAY: process.env.DISPLAY, PULSE_SERVER: process.env.PULSE_SERVER };
  process.env.DISPLAY = display.display;
  if (sound) process.env.PULSE_SERVER = sound.server;
  const webkit = {}, chromium = {};
  try {
    if (ENGINES.includes("webkit")) await webkitRuns(site, floors, webkit);
    if (ENGINES.includes("chromium")) await chromiumRuns(site, floors, chromium);
  } finally {
    for (const [k, v] of Object.entries(env)) {
      if (v === undefined) delete process.env[k];
      else process.env[k] = v;
    }
    display.stop();
    if (sound) sound.stop();
    site.close();
    floors.close();
  }
  const line = (name, v, unit = "ms") => console.log(`  ${name.padEnd(56)} ${median(v).toFixed(1).padStart(7)} ${unit}` +
    `  (worst ${Math.max(...v).toFixed(1)}; ${v.map((x) => x.toFixed(1)).join(", ")})`);
  console.log(`browser first taps (loopback; medians of ${RUNS} runs, the studio floor in the same runs):`);
  if (ENGINES.includes("webkit")) {
    console.log("  WebKitGTK, a fresh browser process per run (goal: under 33 ms):");
    line("first studio tap (hair), worst frame work", webkit["game first tap"]);
    line("floor (studio): its first tap", webkit["floor first tap"]);
    line("first taps of page one, worst frame work", webkit["game page one"]);
    line("floor (studio): first taps of page one", webkit["floor page one"]);
  }
  if (!ENGINES.includes("chromium")) return;
  console.log("  Chromium at 4x CPU, a cold page per run (goal: under 16.7 ms):");
  line("first taps of the 10 categories, worst frame work", chromium["game worst"]);
  line("floor (studio): first taps, worst frame work", chromium["floor worst"]);
  console.log("    game, each category's first tap (ms, median): " +
    CATEGORIES.map((c) => `${c} ${median(chromium[`game ${c}`]).toFixed(1)}`).join(", "));
}

module.exports = { tapsFigures, categoryTaps, median, PLAY, PICK, ROWS, DOWN, CATEGORIES };
