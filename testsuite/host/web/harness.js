// What the browser tests and the browser benchmark share: the three engines
// (Chromium and Firefox through puppeteer-core, WebKitGTK through its own
// WebDriver), one kind of session over each, the site served with the
// probe (probe.js) ahead of the page's script, and pictures compared with
// the desktop build's reference shots.
//
// A case is   test(name, async (t) => { ... })   in any *_cases.js file
// next to this one. t.engine names the engine; t.open(options) gives a
// session, t.serve(options) a served site (options.root: another site's
// folder, options.port: an origin served before); t.note(text) says what an
// engine could not do here and what ran in its place. Sessions and servers
// close by themselves when the case ends.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn, execFileSync } = require("child_process");
const { serve } = require("../../../tools/web/serve.js");
const { decodePng } = require("./png.js");

// How long a screenshot may take before the page is looked at (a busy page
// still makes a frame within a few seconds).
const kShotSeconds = 30;

const FRAME_W = 768, FRAME_H = 1024; // the portrait test viewport: frame = design points
const ENGINES = ["chromium", "firefox", "webkit"];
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

// The same {x, y, w, h} rectangle, whatever the order of its fields.
const sameRect = (a, b) => ["x", "y", "w", "h"].every((k) => a[k] === b[k]);

// The canvas's place in CSS pixels and its size in canvas pixels.
const canvasRect = () => {
  const c = document.getElementById("canvas");
  const r = c.getBoundingClientRect();
  return { x: r.left, y: r.top, w: r.width, h: r.height, pixels: [c.width, c.height] };
};

const titleRef = () => ref("title_a.png");
const titleMask = () => stableMask(ref("title_a.png"), ref("title_b.png"));

// Where the page puts the 3:4 frame in a viewport of this size: the largest
// one that fits, centred (the harness needs it before it may ask the page).
function frameIn(width, height) {
  const w = Math.max(1, Math.min(width, Math.floor((height * 3) / 4)));
  const h = Math.max(1, Math.floor((w * 4) / 3));
  return { x: Math.floor((width - w) / 2), y: Math.floor((height - h) / 2), w, h };
}

// --- the site as the tests serve it: the probe ahead of the page's script -----

const probeSource = fs.readFileSync(path.join(__dirname, "probe.js"));

// Each case's site at an origin no earlier case had: a browser keeps an
// origin's service worker and offline copy across the pages of one profile,
// and an earlier case's worker would serve its own copy of the site.
const originsServed = new Set();

// serve() of tools/web/serve.js with the probe put into host.js (and
// options.prelude, a case's own script, after it), keeping every request
// the server saw; options.override still applies first.
async function serveSite(siteDir, options = {}) {
  const requests = [];
  const taken = [];
  let served;
  do {
    if (served) taken.push(served.server); // held open, so the next port differs
    served = await serveOnce(siteDir, options, requests);
  } while (!options.port && originsServed.has(served.url) && taken.length < 50); // (a port asked for: that origin again)
  for (const server of taken) server.close();
  originsServed.add(served.url);
  const counted = countServed(served.server);
  return { ...served, requests, counted, close: () => { served.server.close(); served.server.closeAllConnections(); } };
}

// What the server sent for each path: { "/host.js": { requests, bytes, at } },
// the bytes being the bodies as sent (an error page's too), `at` the time
// (Date.now()) of each request. Counted at the server, so every engine's
// fetches are seen alike, a worker's own included.
function countServed(server) {
  const counted = {};
  server.prependListener("request", (req, res) => {
    let p;
    try {
      p = decodeURIComponent(new URL(req.url, "http://127.0.0.1").pathname);
    } catch (e) {
      p = req.url;
    }
    const c = counted[p] = counted[p] || { requests: 0, bytes: 0, at: [] };
    c.requests++;
    c.at.push(Date.now());
    const body = (chunk) => { if (chunk && typeof chunk !== "function") c.bytes += Buffer.byteLength(chunk); };
    const write = res.write, end = res.end;
    res.write = function (chunk, ...rest) { body(chunk); return write.call(this, chunk, ...rest); };
    res.end = function (chunk, ...rest) { body(chunk); return end.call(this, chunk, ...rest); };
  });
  return counted;
}

function serveOnce(siteDir, options, requests) {
  return serve(siteDir, {
    ...options,
    onRequest: (p) => {
      requests.push(p);
      if (options.onRequest) options.onRequest(p);
    },
    override: (p, bytes) => {
      const mine = options.override ? options.override(p, bytes) : null;
      if (p === "/host.js" && !options.noProbe) {
        return Buffer.concat([probeSource, Buffer.from(`\n${options.prelude || ""}\n`), mine || bytes]);
      }
      return mine;
    },
  });
}

// --- sessions -----------------------------------------------------------------------
// One page in one engine. Before the first input (tap, key, click) a session
// runs no script in the page: evaluate() refuses until then, unless the case
// says why it may (allowScripts), so a case cannot unlock the sound by
// accident. Everything reads the probe, the screenshots or the server.

class Session {
  constructor(engine, viewport) {
    this.engine = engine;
    this.viewport = viewport;
    this.touched = false;
    this.scriptsAllowed = "";
  }

  // From here on the case may run scripts in the page before any input (it
  // checks nothing that a gesture would change); what the page had until now
  // is still checked at the end.
  async allowScripts(why) {
    if (!this.touched && !this.scriptsAllowed) this.earlyActivation = await this.run(() => window.__probe.early);
    this.scriptsAllowed = why;
  }

  async evaluate(fn, ...args) {
    if (!this.touched && !this.scriptsAllowed) {
      throw new Error("a script in the page before the first input would give it user activation");
    }
    return this.run(fn, ...args);
  }

  // Waits until `fn` (run in the page) gives a true value.
  async until(fn, what, timeoutMs = 5000, ...args) {
    const end = Date.now() + timeoutMs;
    while (Date.now() < end) {
      if (await this.evaluate(fn, ...args)) return;
      await sleep(50);
    }
    throw new Error(`${this.engine}: timed out waiting for ${what}`);
  }

  // The frame where the page should have put it in this viewport.
  frame() {
    return frameIn(this.viewport.width, this.viewport.height);
  }

  // The frame in the viewport as it is now: once scripts may run, the
  // page's own size is read (WebKit's MiniBrowser shortens its view by a bar
  // for each download, and the page lays the frame out again).
  async frameNow() {
    if (this.touched || this.scriptsAllowed) {
      const [width, height] = await this.run(() => [innerWidth, innerHeight]);
      if (width !== this.viewport.width || height !== this.viewport.height) this.viewport = { ...this.viewport, width, height };
    }
    return this.frame();
  }

  // Waits until the frame shows the reference (mean difference under `limit`).
  async waitForPicture(reference, points, what, timeoutMs = 15000, limit = 6) {
    const end = Date.now() + timeoutMs;
    let diff = Infinity, unread = "";
    while (Date.now() < end) {
      let picture;
      try {
        picture = await this.shot(what);
      } catch (e) {
        throw new Error(`${what}: ${e.message}`);
      }
      let f;
      try {
        f = await this.frameNow();
      } catch (e) {
        // A page between documents (a reload, Try again) answers no script yet.
        unread = `; the page's size unread: ${e.message}`;
        await sleep(100);
        continue;
      }
      const k = picture.width / this.viewport.width; // device pixels per CSS pixel
      diff = frameDifference(picture, { x: f.x * k, y: f.y * k, w: f.w * k, h: f.h * k }, reference, points);
      if (diff < limit) return diff;
      await sleep(100);
    }
    throw new Error(`${what} did not show in ${this.engine} (mean difference ${diff.toFixed(1)}${unread})`);
  }

  waitForTitle(what = "the title") {
    return this.waitForPicture(titleRef(), titleMask(), what);
  }

  // A reference pair (name_a.png, name_b.png, or two names) shown in the frame.
  waitForScene(a, b, what, timeoutMs = 5000, limit = 8) {
    const first = ref(a);
    return this.waitForPicture(first, stableMask(first, ref(b)), what, timeoutMs, limit);
  }

  // Play, the first character, the finish: each tap once the scene before it
  // rests whole on the screen (a tap in a fade is not the player's, and a
  // loaded machine stretches fades past any fixed wait).
  async playToFinish(timeoutMs = 15000) {
    await this.tap(527, 797);
    await this.waitForScene("carousel_a.png", "carousel_b.png", "the carousel", timeoutMs);
    await this.tap(384, 606);
    await this.waitForScene("studio_first_a.png", "studio_first_b.png", "the studio", timeoutMs);
    await this.tap(68, 964);
    await this.waitForScene("finished_a.png", "finished_b.png", "the finished look", timeoutMs);
  }

  // The browser build's count of pictures decoded by the browser and by the
  // game, and whether the game decodes in the page from now on.
  async pictureDecodes() {
    const line = await this.evaluate(() => Module.ccall("dressup_web_picture_decodes", "string", [], []));
    const m = /^browser (\d+) game (\d+) busy (\d+)( in page)?$/.exec(line);
    check(m, `the decoder's count reads "${line}"`);
    return { browser: Number(m[1]), game: Number(m[2]), busy: Number(m[3]), inPage: Boolean(m[4]), line };
  }

  // Every input goes through here. Right after the first one, what the
  // probe saw before it is read and kept: later scripts of the harness (which
  // some drivers run with user activation) and reloads cannot count as
  // activation before the first input.
  async input(act) {
    const first = !this.touched;
    this.touched = true;
    await act();
    if (first && this.earlyActivation === undefined) {
      this.earlyActivation = await this.run(() => window.__probe && window.__probe.early).catch(() => false);
    }
  }

  // A tap at frame pixel (x, y) of a frame drawn for FRAME_W x FRAME_H.
  async tap(x, y) {
    const f = await this.frameNow();
    await this.input(() => this.tapAt(f.x + (x * f.w) / FRAME_W, f.y + (y * f.h) / FRAME_H));
  }
  key(name) { return this.input(() => this.pressKey(name)); }
  click(selector) { return this.input(() => this.clickOn(selector)); }
  type(selector, text) { return this.input(() => this.typeInto(selector, text)); }

  // A click that makes the page load itself again (Try again).
  clickReloading(selector) { return this.click(selector); }

  // What the probe saw (console lines, errors, sound, downloads, requests).
  async probe() {
    return this.evaluate(() => {
      const p = window.__probe;
      return {
        log: p.log.slice(), bad: p.bad.slice(), sound: p.sound(), firstInput: p.firstInput, early: p.early,
        frames: { first: p.frames.first, work: p.frames.work.slice() }, requests: p.requests(),
        downloads: p.downloads.map((d) => ({ name: d.name, bytes: d.bytes })), violations: p.violations.slice(),
      };
    });
  }

  // The photo files the page offered, as decoded or raw: the engine's own
  // downloads where it saves them here, else the files behind the links.
  async downloads(count, timeoutMs = 8000) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      const saved = this.savedFiles();
      if (saved && saved.length >= count) return saved;
      const offered = (await this.probe()).downloads.filter((d) => d.bytes);
      if (!saved && offered.length >= count) {
        return offered.map((d) => ({ name: d.name, bytes: Buffer.from(d.bytes, "base64") }));
      }
      if (Date.now() > end) return saved || offered.map((d) => ({ name: d.name, bytes: Buffer.from(d.bytes, "base64") }));
      await sleep(150);
    }
  }

  // Checks what holds for every session at its end: no user activation came
  // before the first input.
  async finish() {
    check(!this.earlyActivation, `${this.engine}: the page had user activation before any input`);
  }
}

// Chromium over CDP and Firefox over WebDriver BiDi, both through puppeteer-core.
class PuppeteerSession extends Session {
  static async open(browser, engine, viewport, downloadDir, cold) {
    const context = cold ? await browser.createBrowserContext() : null; // no cache, no service worker
    const page = await (context || browser).newPage();
    const s = new PuppeteerSession(engine, viewport);
    s.page = page;
    s.context = context;
    s.downloadDir = downloadDir;
    s.lines = [];
    s.bad = [];
    page.on("console", (m) => {
      s.lines.push(m.text());
      const type = m.type();
      if (type === "error" || type === "warn" || type === "warning") s.bad.push(`${type}: ${m.text()}`);
    });
    page.on("pageerror", (e) => s.bad.push(`page error: ${e.message}`));
    page.on("error", (e) => { s.crashed = `the page's renderer: ${e.message}`; });
    await s.setViewport(viewport);
    if (engine === "chromium") {
      s.cdp = await page.createCDPSession();
      if (downloadDir) {
        s.browserCdp = await browser.target().createCDPSession();
        await s.browserCdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloadDir });
      }
    }
    return s;
  }

  async setViewport(viewport) {
    this.viewport = { scale: 1, ...viewport };
    await this.page.setViewport({
      width: this.viewport.width, height: this.viewport.height, deviceScaleFactor: this.viewport.scale,
      hasTouch: true, isMobile: !!this.viewport.mobile, isLandscape: this.viewport.width > this.viewport.height,
    });
  }

  // Turns the page's scripts off, where the driver can: true when it did.
  async disableScripts() {
    if (this.engine !== "chromium") return false;
    await this.page.setJavaScriptEnabled(false);
    return true;
  }

  goto(url) { return this.page.goto(url); }
  async url() { return this.page.url(); }
  reload() { return this.page.reload(); }
  run(fn, ...args) { return this.page.evaluate(fn, ...args); }

  // Chromium's capture waits for the page's next frame; one that never comes
  // held a case for the protocol's whole 180 s. Asked as puppeteer asks it, on
  // the page's first session (its emulated screen applies there), but past
  // puppeteer's one capture at a time, which would queue a retry behind the
  // stuck one; with a limit of our own, one retry with the page brought to
  // the front, and what the page was doing in the message.
  async shot(what = "a screenshot") {
    const client = this.cdp && typeof this.page._client === "function" ? this.page._client() : null;
    if (!client) return decodePng(Buffer.from(await this.page.screenshot({ type: "png" })));
    const ask = { format: "png", fromSurface: true, captureBeyondViewport: false, optimizeForSpeed: false };
    for (let attempt = 1; ; attempt++) {
      const taken = client.send("Page.captureScreenshot", ask);
      taken.catch(() => {});
      const answer = await Promise.race([taken, sleep(kShotSeconds * 1000).then(() => null)]);
      if (answer) return decodePng(Buffer.from(answer.data, "base64"));
      const state = await this.pageState();
      if (attempt === 2) throw new Error(`chromium made no screenshot in twice ${kShotSeconds} s (${state})`);
      process.stderr.write(`[harness] chromium, ${what}: no screenshot in ${kShotSeconds} s (${state}); ` +
        "the page to the front, once more\n");
      await this.cdp.send("Page.bringToFront").catch(() => {});
    }
  }

  // What the page is doing, for a message: its document, whether it is shown,
  // whether its thread answers at all, whether its renderer is gone.
  async pageState() {
    const asked = this.cdp.send("Runtime.evaluate", {
      expression: `JSON.stringify({ url: location.pathname + location.search, ready: document.readyState,
        shown: document.visibilityState, ms: Math.round(performance.now()),
        trouble: !!document.getElementById("trouble") && !document.getElementById("trouble").hidden })`,
      returnByValue: true,
    }).then((r) => r.result.value, (e) => `no answer: ${e.message}`);
    const said = await Promise.race([asked, sleep(3000).then(() => "the page's thread did not answer in 3 s")]);
    return `${said}${this.crashed ? `; ${this.crashed}` : ""}`;
  }

  async tapAt(x, y) {
    if (this.cdp) {
      const p = { x, y, id: 1, radiusX: 2, radiusY: 2 };
      await this.cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [p] });
      await sleep(40);
      await this.cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    } else {
      await this.page.touchscreen.touchStart(x, y);
      await sleep(40);
      await this.page.touchscreen.touchEnd();
    }
  }

  async pressKey(name) { await this.page.keyboard.press(name); }
  async clickOn(selector) { await this.page.click(selector); }
  async typeInto(selector, text) { await this.page.type(selector, text); }

  // Back once the new document has loaded: headless Chromium can lose a
  // screenshot asked while the page swaps documents.
  async clickReloading(selector) {
    await Promise.all([this.page.waitForNavigation({ waitUntil: "load", timeout: 15000 }), this.click(selector)]);
  }

  async back() {
    await Promise.race([this.page.goBack().catch(() => null), sleep(1500)]);
  }

  // Puppeteer also hears the browser's own warnings, which the page cannot.
  async probe() {
    const p = await super.probe();
    return { ...p, bad: this.bad.concat(p.bad) };
  }

  // Firefox makes the file at once and fills it in later: only a whole PNG
  // (its last chunk IEND) counts as saved.
  savedFiles() {
    if (!this.downloadDir) return null;
    const whole = (b) => b.length > 12 && b.subarray(b.length - 8, b.length - 4).toString("latin1") === "IEND";
    return fs.readdirSync(this.downloadDir).filter((f) => f.endsWith(".png"))
      .map((f) => ({ name: f, bytes: fs.readFileSync(path.join(this.downloadDir, f)) })).filter((f) => whole(f.bytes));
  }

  async close() {
    await this.page.close().catch(() => {});
    if (this.context) await this.context.close().catch(() => {});
  }
}

// WebKitGTK's MiniBrowser through WebKitWebDriver (classic WebDriver). Taps
// arrive as mouse input (there is no touchscreen here); the window's
// toolbar is measured once and added to the asked viewport.
class WebKitSession extends Session {
  async setViewport(viewport) {
    this.viewport = { scale: 1, ...viewport };
    const want = this.viewport;
    for (let tries = 0; tries < 4; tries++) {
      const [w, h] = await this.driver.executeScript("return [innerWidth, innerHeight]");
      if (w === want.width && h === want.height) return;
      const rect = await this.driver.manage().window().getRect();
      await this.driver.manage().window().setRect({ width: rect.width + want.width - w, height: rect.height + want.height - h });
      await sleep(150);
    }
    const [w, h] = await this.driver.executeScript("return [innerWidth, innerHeight]");
    check(w === want.width && h === want.height, `webkit: the viewport is ${w}x${h}, not ${want.width}x${want.height}`);
  }

  async goto(url) { await this.driver.get(url); }
  url() { return this.driver.getCurrentUrl(); }
  async reload() { await this.driver.navigate().refresh(); }
  run(fn, ...args) {
    return this.driver.executeScript(`return (${fn}).apply(null, arguments)`, ...args);
  }

  async shot() {
    return decodePng(Buffer.from(await this.driver.takeScreenshot(), "base64"));
  }

  async tapAt(x, y) {
    const { Origin } = this.webdriver;
    await this.driver.actions({ async: true }).move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT })
      .press().pause(40).release().perform();
  }

  async pressKey(name) {
    const { Key } = this.webdriver;
    const k = { Escape: Key.ESCAPE, Enter: Key.ENTER, Tab: Key.TAB }[name] || name;
    await this.driver.actions({ async: true }).keyDown(k).keyUp(k).perform();
  }

  async clickOn(selector) {
    const { By } = this.webdriver;
    await this.driver.findElement(By.css(selector)).click();
  }

  async typeInto(selector, text) {
    const { By } = this.webdriver;
    await this.driver.findElement(By.css(selector)).sendKeys(text);
  }

  async back() {
    await this.driver.navigate().back();
  }

  savedFiles() { return null; } // MiniBrowser keeps no downloads under automation

  async disableScripts() { return false; }

  async close() {
    await this.driver.quit().catch(() => {});
  }
}

// --- engines ------------------------------------------------------------------------

const tempDirs = [];
function tempDir(what) {
  const d = fs.mkdtempSync(path.join(os.tmpdir(), `twirl-${what}-`));
  tempDirs.push(d);
  return d;
}

// A browser that has just ended may still be writing its caches there: retried
// for a few seconds, then left behind with a line (a folder in /tmp is no fault
// of the game's).
function removeTempDirs() {
  for (const d of tempDirs.splice(0)) {
    try {
      fs.rmSync(d, { recursive: true, force: true, maxRetries: 25, retryDelay: 200 });
    } catch (e) {
      console.log(`      note: ${d} is left behind, a browser process still writes there (${e.code})`);
    }
  }
}

const asRoot = process.getuid && process.getuid() === 0;

async function launchChromium() {
  const puppeteer = require("puppeteer-core");
  const args = [
    "--disable-background-networking", "--disable-component-update", "--disable-default-apps",
    "--disable-sync", "--no-first-run", "--no-default-browser-check", "--disable-extensions",
    "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--mute-audio",
    "--disable-features=Translate,MediaRouter,OptimizationHints", "--metrics-recording-only",
    "--password-store=basic",
  ];
  if (asRoot) args.push("--no-sandbox"); // root: chromium refuses its sandbox
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || "/usr/bin/chromium", headless: true,
    userDataDir: tempDir("chromium"), args,
  });
}

async function launchFirefox(downloadDir) {
  const puppeteer = require("puppeteer-core");
  return puppeteer.launch({
    browser: "firefox", executablePath: process.env.FIREFOX || "/usr/bin/firefox-esr", headless: true,
    userDataDir: tempDir("firefox"),
    extraPrefsFirefox: {
      "dom.w3c_touch_events.enabled": 1, // desktop Firefox sends touch events only with this
      // No calls home: updates, telemetry, safe browsing lists, captive portal checks.
      "app.update.enabled": false, "app.update.auto": false, "browser.safebrowsing.malware.enabled": false,
      "browser.safebrowsing.phishing.enabled": false, "browser.safebrowsing.downloads.enabled": false,
      "datareporting.policy.dataSubmissionEnabled": false, "toolkit.telemetry.enabled": false,
      "network.captive-portal-service.enabled": false, "network.connectivity-service.enabled": false,
      "extensions.update.enabled": false, "browser.region.network.url": "", "browser.search.update": false,
      "media.autoplay.default": 1, // sound waits for a touch, as on a phone
      "browser.download.folderList": 2, "browser.download.dir": downloadDir, "browser.download.useDownloadDir": true,
      "browser.download.always_ask_before_handling_new_types": false,
      "browser.helperApps.neverAsk.saveToDisk": "image/png", "browser.download.manager.showWhenStarting": false,
      "browser.download.start_downloads_in_tmp_dir": false,
    },
  });
}

// The processes a process started: [{pid, name}].
function childrenOf(pid) {
  try {
    return execFileSync("ps", ["--ppid", String(pid), "-o", "pid=,comm="]).toString()
      .trim().split("\n").map((l) => l.trim().split(/\s+/)).map(([p, name]) => ({ pid: Number(p), name }));
  } catch (e) {
    return []; // none (ps exits 1)
  }
}

// One WebKitWebDriver per device-pixel scale (GDK_SCALE is fixed per process).
async function startWebKitDriver(scale) {
  const home = tempDir("webkit");
  const log = path.join(home, "driver.log");
  const net = require("net");
  const port = await new Promise((resolve) => {
    const srv = net.createServer().listen(0, "127.0.0.1", () => { const p = srv.address().port; srv.close(() => resolve(p)); });
  });
  const child = spawn(process.env.WEBKIT_DRIVER || "/usr/bin/WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
    env: { ...process.env, HOME: home, XDG_DATA_HOME: `${home}/data`, XDG_CACHE_HOME: `${home}/cache`,
      XDG_CONFIG_HOME: `${home}/config`, GDK_SCALE: String(scale), GDK_BACKEND: "x11" },
    stdio: ["ignore", fs.openSync(log, "a"), fs.openSync(log, "a")], // the browser's own lines too
  });
  const end = Date.now() + 10000;
  for (;;) {
    const up = await new Promise((resolve) => {
      const sock = net.connect(port, "127.0.0.1", () => { sock.end(); resolve(true); }).on("error", () => resolve(false));
    });
    if (up) break;
    if (Date.now() > end) throw new Error("WebKitWebDriver did not start");
    await sleep(100);
  }
  return { child, url: `http://127.0.0.1:${port}`, log };
}

class Engine {
  constructor(name) {
    this.name = name;
    this.sessions = [];
    this.drivers = {};
  }

  async start() {
    if (this.name === "chromium") {
      this.browser = await launchChromium();
    } else if (this.name === "firefox") {
      this.downloadRoot = tempDir("firefox-downloads");
      this.browser = await launchFirefox(this.downloadRoot);
    } else if (this.name !== "webkit") {
      throw new Error(`no engine called ${this.name} (${ENGINES.join(", ")})`);
    }
  }

  // A new page: viewport {width, height, scale, mobile}; options.cold: with
  // nothing kept from other pages (WebKit's sessions always are).
  async open(viewport = { width: FRAME_W, height: FRAME_H }, options = {}) {
    viewport = { scale: 1, ...viewport };
    let s;
    if (this.name === "chromium") {
      s = await PuppeteerSession.open(this.browser, this.name, viewport, tempDir("downloads"), options.cold);
    } else if (this.name === "firefox") {
      // Firefox saves into one folder per browser: emptied for each page.
      for (const f of fs.readdirSync(this.downloadRoot)) fs.rmSync(path.join(this.downloadRoot, f), { force: true });
      s = await PuppeteerSession.open(this.browser, this.name, viewport, this.downloadRoot, options.cold);
    } else {
      const scale = Math.max(1, Math.round(viewport.scale));
      if (!this.drivers[scale]) this.drivers[scale] = await startWebKitDriver(scale);
      const webdriver = require("selenium-webdriver");
      const driver = await new webdriver.Builder().usingServer(this.drivers[scale].url).withCapabilities({
        browserName: "MiniBrowser",
        "webkitgtk:browserOptions": {
          binary: process.env.MINIBROWSER || "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
          // Sound waits for a touch, as on an iPhone.
          args: ["--automation", "--media-playback-requires-user-gesture=true"],
        },
      }).build();
      s = new WebKitSession(this.name, viewport);
      // The command on its way, for a case that gets stuck.
      const execute = driver.execute.bind(driver);
      driver.execute = (command, ...rest) => {
        const doing = { what: command.getName(), since: Date.now() };
        s.doing = doing;
        return execute(command, ...rest).finally(() => { if (s.doing === doing) s.doing = null; });
      };
      s.driver = driver;
      s.webdriver = webdriver;
      await driver.get("about:blank");
      await s.setViewport({ ...viewport, scale });
    }
    s.end = () => this.closeSession(s);
    this.sessions.push(s);
    return s;
  }

  // Ends one session before the case does (WebKit's driver has one at a time).
  async closeSession(s) {
    this.sessions = this.sessions.filter((o) => o !== s);
    try {
      await s.finish();
    } finally {
      await s.close();
    }
  }

  async closeSessions() {
    const open = this.sessions.splice(0);
    let error = null;
    for (const s of open) {
      try {
        await s.finish();
      } catch (e) {
        error = error || e;
      }
      await s.close();
    }
    if (error) throw error;
  }

  async stop() {
    await this.closeSessions().catch(() => {});
    if (this.browser) await this.browser.close().catch(() => {});
    for (const d of Object.values(this.drivers)) d.child.kill();
  }

  // What its pages wait for, and the last lines of WebKit's drivers (with
  // whether a browser still runs under each), for a case that got stuck.
  describe() {
    const said = this.sessions.filter((s) => s.doing)
      .map((s) => `waiting for "${s.doing.what}" for ${Math.round((Date.now() - s.doing.since) / 1000)} s`);
    for (const [scale, d] of Object.entries(this.drivers)) {
      const under = childrenOf(d.child.pid).map((c) => c.name).join(", ") || "no browser";
      const lines = fs.existsSync(d.log) ? fs.readFileSync(d.log, "utf8").trim().split("\n").slice(-6) : [];
      said.push(`the driver at scale ${scale}, running ${under}; its last lines:\n${lines.join("\n")}`);
    }
    return said.join("\n");
  }

  // For a browser that answers nothing any more.
  kill() {
    const p = this.browser && this.browser.process();
    if (p) p.kill("SIGKILL");
    for (const d of Object.values(this.drivers)) {
      for (const c of childrenOf(d.child.pid)) {
        try { process.kill(c.pid, "SIGKILL"); } catch (e) { /* gone already */ }
      }
      d.child.kill("SIGKILL");
    }
  }
}

// --- cases ----------------------------------------------------------------------------

const cases = [];
const test = (name, fn) => cases.push({ name, fn });
const figures = {};

// A case that has not ended in this long is stuck (the longest take about a
// minute on a loaded machine): it fails, and the engine starts afresh.
const kCaseMinutes = 5;

// Rejects after `ms` with a stuck error; `.cancel()` stops the clock.
function stuckAfter(ms, what) {
  let timer;
  const p = new Promise((_, reject) => {
    timer = setTimeout(() => reject(Object.assign(new Error(what), { stuck: true })), ms);
  });
  p.cancel = () => clearTimeout(timer);
  return p;
}

// Runs every case (or those whose names have `only`) in one engine.
async function runCases(engineName, siteDir, only) {
  let engine = new Engine(engineName);
  await engine.start();
  let failed = 0, ran = 0;
  try {
    for (const c of cases.filter((k) => !only || k.name.includes(only))) {
      ran++;
      const servers = [];
      const notes = [];
      const t = {
        engine: engineName, site: siteDir,
        open: (viewport, options) => engine.open(viewport, options),
        serve: async (options = {}) => { const s = await serveSite(options.root || siteDir, options); servers.push(s); return s; },
        note: (text) => notes.push(text),
        figure: (name, value) => { figures[`${name} (${engineName})`] = value; },
      };
      const start = Date.now();
      let error = null;
      const limit = stuckAfter(kCaseMinutes * 60000, `the case did not end in ${kCaseMinutes} minutes`);
      try {
        await Promise.race([c.fn(t), limit]);
      } catch (e) {
        error = e;
        if (e.stuck) {
          const state = engine.describe();
          if (state) e.message += `\n${state}`;
        }
      } finally {
        limit.cancel();
      }
      const closing = stuckAfter(30000, "its pages did not close in 30 s");
      try {
        await Promise.race([engine.closeSessions(), closing]);
      } catch (e) {
        error = error || e;
      } finally {
        closing.cancel();
      }
      if (error && error.stuck) {
        // The browser or its driver no longer answers: the next case gets new ones.
        await Promise.race([engine.stop(), sleep(10000)]);
        engine.kill();
        engine = new Engine(engineName);
        await engine.start();
      }
      for (const s of servers) s.close();
      const time = `${((Date.now() - start) / 1000).toFixed(1)} s`;
      if (error) {
        failed++;
        console.log(`FAIL  [${engineName}] ${c.name} (${time})\n      ${String(error.stack || error).split("\n").join("\n      ")}`);
      } else {
        console.log(`ok    [${engineName}] ${c.name} (${time})`);
      }
      for (const n of notes) console.log(`      note: ${n}`);
    }
  } finally {
    await engine.stop();
    removeTempDirs();
  }
  return { failed, ran };
}

// --- the display and the sound the engines need here ----------------------------
// Firefox and WebKitGTK draw WebGL only on an X display, and play sound only
// with a sound server: an Xvfb and a PulseAudio null sink, both private.

async function startDisplay() {
  const { spawn: sp } = require("child_process");
  // -noreset: without it the server resets whenever its last client leaves (a
  // case's browser closed, an engine's run ended), and a browser opening the
  // display in that moment cannot open it and never starts.
  const child = sp("Xvfb", ["-displayfd", "3", "-screen", "0", "3840x3200x24", "-nolisten", "tcp", "-noreset"], {
    stdio: ["ignore", "ignore", "ignore", "pipe"],
  });
  const number = await new Promise((resolve, reject) => {
    let out = "";
    child.stdio[3].on("data", (d) => {
      out += d;
      if (out.includes("\n")) resolve(out.trim());
    });
    child.on("exit", (code) => reject(new Error(`Xvfb ended (${code})`)));
    setTimeout(() => reject(new Error("Xvfb did not start")), 10000);
  });
  return { display: `:${number}`, stop: () => child.kill() };
}

async function startSound() {
  const dir = tempDir("pulse");
  const socket = path.join(dir, "native");
  const config = path.join(dir, "default.pa");
  fs.writeFileSync(config, [
    "load-module module-null-sink sink_name=silent",
    "set-default-sink silent",
    `load-module module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    "",
  ].join("\n"));
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, XDG_CONFIG_HOME: dir };
  const child = spawn("pulseaudio", ["-n", "-F", config, "--exit-idle-time=-1", "--daemonize=no",
    "--use-pid-file=no", "--disable-shm=yes", "--log-target=stderr"], { env, stdio: "ignore" });
  const end = Date.now() + 10000;
  while (!fs.existsSync(socket)) {
    if (Date.now() > end || child.exitCode !== null) {
      child.kill();
      return null;
    }
    await sleep(50);
  }
  return { server: `unix:${socket}`, stop: () => child.kill() };
}

// --- a Chromium page driven straight through puppeteer ----------------------------
// For suites that need Chromium's own controls (tabs brought to the front,
// scripts before the page's): launch(), watchedPage(browser, url), then
// waitForPicture(page, ...) and tap(page, cdp, x, y). The probe is there too.

const launch = launchChromium;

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
  await page.evaluateOnNewDocument(probeSource.toString());
  const cdp = await page.createCDPSession();
  return { page, cdp, log, origin };
}

const pageFrame = (page) => frameIn(page.viewport().width, page.viewport().height);

async function waitForPicture(page, reference, points, what, timeoutMs = 15000, limit = 6) {
  const end = Date.now() + timeoutMs;
  let diff = Infinity;
  while (Date.now() < end) {
    const picture = decodePng(Buffer.from(await page.screenshot({ type: "png" })));
    const k = picture.width / page.viewport().width, f = pageFrame(page);
    diff = frameDifference(picture, { x: f.x * k, y: f.y * k, w: f.w * k, h: f.h * k }, reference, points);
    if (diff < limit) return diff;
    await sleep(100);
  }
  throw new Error(`${what} did not show (mean difference ${diff.toFixed(1)})`);
}

async function tap(page, cdp, x, y) {
  const f = pageFrame(page);
  const p = { x: f.x + (x * f.w) / FRAME_W, y: f.y + (y * f.h) / FRAME_H, id: 1, radiusX: 2, radiusY: 2 };
  await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: [p] });
  await sleep(40);
  await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
}

module.exports = {
  launch, watchedPage, waitForPicture, tap, cleanUp: removeTempDirs,
  FRAME_W, FRAME_H, ENGINES, sleep, check, ref, setReferenceDir, stableMask, frameDifference, titleRef, titleMask,
  frameIn, sameRect, canvasRect, serveSite, Engine, test, cases, figures, runCases, startDisplay, startSound, tempDir, removeTempDirs,
};
