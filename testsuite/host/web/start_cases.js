// The start of the browser version: what comes before the first title frame
// (the title's pack, its pictures in their smaller form where that wins) and
// the program's start held for the worker's pixels of the title, not longer.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const { check, test } = require("./harness.js");
const { decodePng } = require("./png.js");
const { readPack, sitePacks, siteList } = require("../../../host/web/packs.js");
const { OPTIONS, LOSSY_WINS } = require("../../../host/web/site_pictures.js");

const resources = path.resolve(__dirname, "../../../resources");
// The title's pack: what the first frame waits for besides the program.
const TITLE_PACK_BUDGET = 205 * 1024;

// What kind of WebP a file is: lossless (VP8L), or lossy (VP8, or VP8X with a VP8 picture inside).
function webpKind(bytes) {
  if (bytes.toString("latin1", 0, 4) !== "RIFF" || bytes.toString("latin1", 8, 12) !== "WEBP") return "not WebP";
  for (let at = 12; at + 8 <= bytes.length;) {
    const chunk = bytes.toString("latin1", at, at + 4);
    if (chunk === "VP8L") return "lossless";
    if (chunk === "VP8 ") return "lossy";
    at += 8 + bytes.readUInt32LE(at + 4) + (bytes.readUInt32LE(at + 4) & 1);
  }
  return "no picture";
}

// Runs a command of Debian's webp package on `input` (bytes) in a folder of its own: the output's bytes.
function webpTool(tool, input, inName, outName, args) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-start-"));
  try {
    fs.writeFileSync(path.join(dir, inName), input);
    execFileSync(tool, [...args, path.join(dir, inName), "-o", path.join(dir, outName)], { stdio: "ignore" });
    return fs.readFileSync(path.join(dir, outName));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

// The mean difference per channel of two decoded pictures of one size as
// they show once drawn (each pixel's colour weighted by its alpha in the
// first), and whether any alpha differs.
function pictureDifference(a, b) {
  check(a.width === b.width && a.height === b.height, `sizes ${a.width}x${a.height} and ${b.width}x${b.height}`);
  let sum = 0, n = 0, alphaDiffers = false;
  for (let y = 0; y < a.height; y++) {
    for (let x = 0; x < a.width; x++) {
      if (a.alpha(x, y) !== b.alpha(x, y)) alphaDiffers = true;
      const shown = a.alpha(x, y) / 255;
      const p = a.rgb(x, y), q = b.rgb(x, y);
      sum += shown * (Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]));
      n += 3 * shown;
    }
  }
  return { mean: n ? sum / n : 0, alphaDiffers };
}

test("the title's pack is within its budget, its pictures lossy only where that wins and looking the same, the rest lossless", async (t) => {
  if (t.engine !== "chromium") {
    t.note("the site's files are the same for every engine: checked in the Chromium run");
    return;
  }
  const files = sitePacks(t.site);
  const title = fs.readFileSync(path.join(t.site, files.title));
  check(title.length <= TITLE_PACK_BUDGET, `the title's pack is ${(title.length / 1024).toFixed(0)} KB, over ${TITLE_PACK_BUDGET / 1024} KB`);
  t.figure("title pack KB", title.length / 1024);
  const shown = siteList(t.site).title.pictures;
  const records = readPack(title);
  let lossy = 0;
  for (const name of shown) {
    check(records[name], `the title's pack has ${name}`);
    const bytes = title.subarray(records[name].start, records[name].end);
    const png = fs.readFileSync(path.join(resources, name));
    const kind = webpKind(bytes);
    const lossless = webpTool("cwebp", png, "p.png", "p.webp", OPTIONS);
    if (kind === "lossless") {
      check(bytes.equals(lossless), `${name}: the lossless form is the site's own encoding`);
      continue;
    }
    check(kind === "lossy", `${name} is a WebP picture (${kind})`);
    lossy++;
    check(bytes.length <= LOSSY_WINS * lossless.length,
      `${name}: lossy in ${bytes.length} bytes against ${lossless.length} lossless, not enough of a win`);
    // Decoded, it shows what the PNG shows: the same alpha, the colours a few
    // levels off (the drawn pictures' sharp colour edges, through lossy
    // WebP's half-resolution colour; the frame against the desktop's shot
    // may differ by 6).
    const decoded = decodePng(webpTool("dwebp", bytes, "p.webp", "p.png", ["-quiet"]));
    const d = pictureDifference(decodePng(png), decoded);
    check(!d.alphaDiffers, `${name}: its alpha is not the PNG's`);
    t.figure(`${name}: mean difference from the PNG`, d.mean);
    check(d.mean <= 4, `${name}: its colours differ from the PNG's by ${d.mean.toFixed(2)} a channel`);
  }
  // The painted background is most of the pack: it is the one that wins most.
  check(lossy >= 1 && webpKind(title.subarray(records["mainscreen_bg.png"].start, records["mainscreen_bg.png"].end)) === "lossy",
    "the title's background goes lossy");
  // Everything else keeps the very pixels of its PNG.
  const rest = fs.readFileSync(path.join(t.site, files.rest));
  for (const [name, r] of Object.entries(readPack(rest))) {
    if (name.endsWith(".png")) check(webpKind(rest.subarray(r.start, r.end)) === "lossless", `${name} in the rest is lossless`);
  }
});

// The worker's answers slowed by `ms` (each one posted that much later).
const slowWorker = (ms) => (p, bytes) => (p === "/picture-worker.js"
  ? Buffer.concat([Buffer.from(`(function () {
      var post = self.postMessage;
      self.postMessage = function (m, moved) {
        if (m && m.ready !== undefined) return post.call(self, m, moved);
        setTimeout(function () { post.call(self, m, moved); }, ${ms});
      };
    })();\n`), bytes])
  : null);

// The decoder's count (browser / game) and when the program started against
// when the worker's last answer for the title came, from the page.
const starts = `(function () {
  var Base = window.Worker;
  window.__start = { answers: 0, lastAnswer: 0, ran: 0 };
  window.Worker = function (url, options) {
    var w = new Base(url, options);
    w.addEventListener("message", function (e) {
      if (e.data && e.data.id < 0) {
        window.__start.answers++;
        window.__start.lastAnswer = performance.now();
      }
    });
    return w;
  };
  var wait = setInterval(function () {
    if (window.Module && window.Module.calledRun) {
      window.__start.ran = performance.now();
      clearInterval(wait);
    }
  }, 5);
})();`;

// How long the worker's answers are held back, and what the start must be
// then: slowed (after the program could have run over loopback), the program
// waits for them; far slower than its wait, it starts without them.
const slowed = [
  {
    name: "the program starts once the worker has given back the title's pictures, which the title's build then takes",
    holdMs: 600,
    title: "the title from the slowed worker's pixels",
    expect: (start, d, shown) => {
      check(start.answers === shown.length && start.ran >= start.lastAnswer,
        `the program ran after the worker's ${shown.length} answers: ${JSON.stringify(start)}`);
      check(d.game === 0 && d.browser >= shown.length, `the title's build decoded nothing itself: ${d.line}`);
    },
  },
  {
    name: "a worker far slower than its wait: the program starts without its answers and decodes the title itself",
    holdMs: 6000,
    title: "the title decoded by the game",
    expect: (start, d) => {
      check(start.ran > 0 && start.answers === 0, `the program ran before any answer: ${JSON.stringify(start)}`);
      check(d.game >= 1, `the game decoded the title's pictures: ${d.line}`);
    },
  },
];

for (const way of slowed) {
  test(way.name, async (t) => {
    const shown = siteList(t.site).title.pictures;
    const site = await t.serve({ prelude: starts, override: slowWorker(way.holdMs) });
    const s = await t.open();
    await s.goto(site.url);
    await s.waitForTitle(way.title);
    await s.allowScripts("the decoder's count and the start's times are read; nothing here waits for a touch");
    const start = await s.evaluate(() => window.__start);
    way.expect(start, await s.pictureDecodes(), shown);
    const p = await s.probe();
    check(!p.bad.some((l) => /page error/.test(l)), "no script error:\n" + p.bad.join("\n"));
  });
}

test("the program's and the title's pack's downloads start from the page's head, each fetched once, host.js taking them over", async (t) => {
  const list = siteList(t.site);
  const files = [list.program.packed.file, list.title.file];
  // What the head's script had started by the time host.js runs (this runs first in it).
  const site = await t.serve({ prelude: "window.__earlyAtHost = Object.keys(window.twirlEarly || {});" });
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle("the title from the head's downloads");
  await s.allowScripts("what the head's script started is read; nothing here waits for a touch");
  const seen = await s.evaluate(() => ({ atHost: window.__earlyAtHost, left: Object.keys(window.twirlEarly || {}) }));
  check(files.every((f) => seen.atHost.includes(f)), `the head started ${files.join(" and ")} before host.js ran: ${JSON.stringify(seen)}`);
  check(seen.left.length === 0, `host.js took over every download the head started: ${JSON.stringify(seen)}`);
  const rest = site.requests.indexOf(`/${sitePacks(t.site).rest}`);
  const before = rest < 0 ? site.requests : site.requests.slice(0, rest);
  for (const f of files) {
    check(before.filter((r) => r === `/${f}`).length === 1, `/${f} fetched once: ${before.join(" ")}`);
  }
  const p = await s.probe();
  check(p.bad.length === 0, "console not clean:\n" + p.bad.join("\n"));
});
