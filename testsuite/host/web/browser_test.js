// The browser version in real engines (Chromium, Firefox ESR, WebKitGTK),
// played against the site served on 127.0.0.1: the cases of every
// *_cases.js file here, the same cases in each engine, the engines side by
// side. The desktop build's headless launcher renders the reference
// pictures (testsuite/host/web/run.sh makes them).
//
// usage: node browser_test.js SITE_DIR REFERENCE_DIR [ENGINE]
//   DRESSUP_WEB_ENGINES=chromium,firefox  the engines to run (default all three)
//   DRESSUP_WEB_ONLY=word                 only the cases whose names have the word
"use strict";
const fs = require("fs");
const path = require("path");
const { spawn } = require("child_process");
const h = require("./harness.js");

const [siteDir, refDir, engineName] = process.argv.slice(2);
h.setReferenceDir(refDir);

for (const f of fs.readdirSync(__dirname).filter((f) => f.endsWith("_cases.js")).sort()) {
  require(path.join(__dirname, f));
}

async function oneEngine(name) {
  const { failed, ran } = await h.runCases(name, siteDir, process.env.DRESSUP_WEB_ONLY);
  if (process.env.DRESSUP_WEB_FIGURES) {
    for (const [k, v] of Object.entries(h.figures)) console.log(`${k.padEnd(64)} ${Number(v).toFixed(1)}`);
  }
  console.log(failed ? `[${name}] ${failed} of ${ran} browser tests failed` : `[${name}] all ${ran} browser tests passed`);
  return failed;
}

// Each engine in a process of its own, all at once, sharing one display and
// one sound server; each one's lines are printed when it ends.
async function allEngines() {
  const names = (process.env.DRESSUP_WEB_ENGINES || h.ENGINES.join(",")).split(",").map((s) => s.trim()).filter(Boolean);
  const display = names.some((n) => n !== "chromium") ? await h.startDisplay() : null;
  const sound = names.some((n) => n !== "chromium") ? await h.startSound() : null;
  if (names.some((n) => n !== "chromium") && !sound) console.log("note: no sound server could start; sound cases will fail");
  const env = { ...process.env };
  if (display) env.DISPLAY = display.display;
  if (sound) env.PULSE_SERVER = sound.server;
  const start = Date.now();
  try {
    const results = await Promise.all(names.map((name) => new Promise((resolve) => {
      const child = spawn(process.execPath, [__filename, siteDir, refDir, name], { env, stdio: ["ignore", "pipe", "pipe"] });
      let out = "";
      child.stdout.on("data", (d) => { out += d; });
      child.stderr.on("data", (d) => { out += d; });
      child.on("close", (code) => {
        const seconds = (Date.now() - start) / 1000;
        process.stdout.write(out);
        console.log(`[${name}] ${seconds.toFixed(0)} s`);
        resolve({ name, code, seconds });
      });
    })));
    console.log("browser suite time per engine: " + results.map((r) => `${r.name} ${r.seconds.toFixed(0)} s`).join(", ") +
      ` (all ${((Date.now() - start) / 1000).toFixed(0)} s)`);
    const bad = results.filter((r) => r.code !== 0).map((r) => r.name);
    console.log(bad.length ? `browser tests failed in ${bad.join(", ")}` : "all browser tests passed in every engine");
    return bad.length;
  } finally {
    if (display) display.stop();
    if (sound) sound.stop();
  }
}

(engineName ? oneEngine(engineName) : allEngines()).then((failed) => {
  h.removeTempDirs();
  process.exit(failed ? 1 : 0);
}, (e) => {
  console.log(`the browser tests could not run: ${e && e.stack || e}`);
  process.exit(1);
});
