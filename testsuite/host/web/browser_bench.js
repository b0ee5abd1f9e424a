// Browser figures for ./benchmark (not part of ./test): page load to the first
// title frame over loopback (median of several cold loads), the site's sizes
// raw and gzip-compressed, and the studio's frame in the browser: the game's
// work in each animation frame and the time between frames, while sparkles
// play. usage: node browser_bench.js SITE_DIR REFERENCE_DIR
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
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
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
