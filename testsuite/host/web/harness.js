// What the browser tests and the browser benchmark share: Debian's chromium
// headless, a page whose console, errors and requests are recorded, probes
// for sound and frames, screenshots compared with reference pictures, and
// taps by touch events.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const puppeteer = require("puppeteer-core");
const { decodePng } = require("./png.js");

const FRAME_W = 768, FRAME_H = 1024; // the portrait test viewport: frame = design points
let refDir = "";
const setReferenceDir = (dir) => { refDir = dir; };

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function check(cond, what) {
  if (!cond) throw new Error(what);
}

function ref(name) {
  return decodePng(fs.readFileSync(path.join(refDir, name)));
}

// Pixels that are the same in two reference shots taken apart in time: the
// parts of a scene that do not move (pulsing buttons do).
function stableMask(a, b, step = 8) {
  const points = [];
  for (let y = step / 2; y < a.height; y += step) {
    for (let x = step / 2; x < a.width; x += step) {
      const p = a.rgb(x, y), q = b.rgb(x, y);
      if (Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]) < 6) points.push([x, y]);
    }
  }
  return points;
}

// Mean difference per channel between a reference (frame pixels) and the
// frame as shown at `frame` {x, y, w, h} in a screenshot.
function frameDifference(shot, frame, reference, points) {
  let sum = 0;
  for (const [x, y] of points) {
    const sx = Math.min(shot.width - 1, Math.floor(frame.x + ((x + 0.5) * frame.w) / reference.width));
    const sy = Math.min(shot.height - 1, Math.floor(frame.y + ((y + 0.5) * frame.h) / reference.height));
    const p = shot.rgb(sx, sy), q = reference.rgb(x, y);
    sum += Math.abs(p[0] - q[0]) + Math.abs(p[1] - q[1]) + Math.abs(p[2] - q[2]);
  }
  return sum / (3 * points.length);
}

const titleRef = () => ref("title_a.png");
const titleMask = () => stableMask(ref("title_a.png"), ref("title_b.png"));

async function shot(page) {
  return decodePng(Buffer.from(await page.screenshot({ type: "png" })));
}

async function canvasFrame(page) {
  return page.evaluate(() => {
    const r = document.getElementById("canvas").getBoundingClientRect();
    return { x: r.left, y: r.top, w: r.width, h: r.height };
  });
}

// Waits until the frame shows the reference (mean difference under `limit`).
async function waitForPicture(page, reference, points, what, timeoutMs = 15000, limit = 6) {
  const end = Date.now() + timeoutMs;
  let diff = Infinity;
  while (Date.now() < end) {
    const picture = await shot(page);
    const f = await canvasFrame(page);
    const k = picture.width / (await page.evaluate(() => window.innerWidth)); // device pixels per CSS pixel
    diff = frameDifference(picture, { x: f.x * k, y: f.y * k, w: f.w * k, h: f.h * k }, reference, points);
    if (diff < limit) return diff;
    await sleep(100);
  }
  throw new Error(`${what} did not show (mean difference ${diff.toFixed(1)})`);
}

// A tap by touch events at frame pixel (x, y) of a frame drawn for
// FRAME_W x FRAME_H, wherever and however large the frame is now.
async function tap(page, cdp, x, y) {
  const f = await canvasFrame(page);
  const p = { x: f.x + (x * f.w) / FRAME_W, y: f.y + (y * f.h) / FRAME_H, id: 1, radiusX: 2, radiusY: 2 };
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [p] });
  await sleep(40);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

// Sound: every block the game's mixer fills is measured as it goes to the
// audio thread.
function audioProbe() {
  window.__audio = { peak: 0, frames: 0 };
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (data, ...rest) {
    if (Array.isArray(data) && data[0] instanceof Float32Array) {
      let peak = 0;
      for (const d of data) for (let i = 0; i < d.length; i++) peak = Math.max(peak, Math.abs(d[i]));
      window.__audio.peak = Math.max(window.__audio.peak, peak);
      window.__audio.frames += data[0].length;
    }
    return post.call(this, data, ...rest);
  };
  // The time of the first draw (the first frame) and of each frame's work.
  window.__frames = { first: 0, work: [] };
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (...args) {
    const ctx = getContext.apply(this, args);
    if (ctx && !ctx.__probed && /webgl/.test(args[0])) {
      ctx.__probed = true;
      for (const name of ["drawArrays", "drawElements"]) {
        const draw = ctx[name].bind(ctx);
        ctx[name] = (...a) => {
          if (!window.__frames.first) window.__frames.first = performance.now();
          return draw(...a);
        };
      }
    }
    return ctx;
  };
  const raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (cb) => raf((t) => {
    const s = performance.now();
    cb(t);
    window.__frames.work.push(performance.now() - s);
  });
}

// --- the browser and a watched page --------------------------------------------

const userDataDirs = [];

async function launch() {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-chromium-"));
  userDataDirs.push(userDataDir);
  const args = [
    "--disable-background-networking", "--disable-component-update", "--disable-default-apps",
    "--disable-sync", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
    "--disable-features=Translate,MediaRouter,OptimizationHints", "--metrics-recording-only",
    "--password-store=basic",
  ];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox"); // root: chromium refuses its sandbox
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir,
    args,
  });
}

// A page whose console, errors and requests are all recorded.
async function watchedPage(browser, origin, viewport = { width: FRAME_W, height: FRAME_H }) {
  const page = await browser.newPage();
  await page.setViewport({ ...viewport, hasTouch: true, deviceScaleFactor: 1 });
  const log = { lines: [], bad: [], requests: [] };
  page.on("console", (m) => {
    log.lines.push(m.text());
    if (m.type() === "error" || m.type() === "warn" || m.type() === "warning") log.bad.push(`${m.type()}: ${m.text()}`);
  });
  page.on("pageerror", (e) => log.bad.push(`page error: ${e.message}`));
  page.on("requestfailed", (r) => log.bad.push(`request failed: ${r.url()} ${r.failure() && r.failure().errorText}`));
  page.on("request", (r) => log.requests.push(r.url()));
  await page.evaluateOnNewDocument(audioProbe);
  const cdp = await page.createCDPSession();
  return { page, cdp, log, origin };
}

function foreignRequests(log, origin) {
  return log.requests.filter((u) => !u.startsWith(origin) && !u.startsWith("blob:") && !u.startsWith("data:"));
}

function cleanUp() {
  for (const d of userDataDirs) fs.rmSync(d, { recursive: true, force: true });
}

module.exports = {
  FRAME_W, FRAME_H, sleep, check, ref, setReferenceDir, stableMask, frameDifference, titleRef, titleMask, shot,
  canvasFrame, waitForPicture, tap, audioProbe, launch, watchedPage, foreignRequests, cleanUp,
};
