// The browser version as a phone meets it: a hidden tab, a fast display, the
// page's own questions and addresses. Run like browser_test.js (run.sh runs
// both): node phone_test.js SITE_DIR REFERENCE_DIR
"use strict";
const { serve } = require("../../../tools/web/serve.js");
const { siteProgram } = require("../../../host/web/packs.js");
const { sleep, check, ref, stableMask, setReferenceDir, titleRef, titleMask, waitForPicture, tap, launch,
  watchedPage: watchedPageIn, cleanUp } = require("./harness.js");

const [siteDir, refDir] = process.argv.slice(2);
setReferenceDir(refDir);

let browser;
const watchedPage = (...args) => watchedPageIn(browser, ...args);
const cases = [];
const test = (name, fn) => cases.push({ name, fn });

// Waits until `probe` (run in the page) gives a true value.
async function until(page, probe, what, timeoutMs = 5000, arg = undefined) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    // (A page navigating meanwhile has no context to ask: ask again.)
    if (await page.evaluate(probe, arg).catch(() => false)) return;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// The loudest sample the mixer handed the audio thread over `ms`, and how
// many it handed over.
async function soundOver(page, ms) {
  await page.evaluate(() => { window.__audio.peak = 0; window.__audio.frames = 0; });
  await sleep(ms);
  return page.evaluate(() => ({ peak: window.__audio.peak, frames: window.__audio.frames }));
}

test("a hidden tab is silent at once, a shown one plays on, and game time does not jump", async () => {
  const { server, url } = await serve(siteDir);
  try {
    const { page, cdp, log } = await watchedPage(url);
    await page.goto(url);
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    await tap(page, cdp, 384, 200); // a touch on nothing: sound may start
    await sleep(1500);
    const playing = await soundOver(page, 500);
    check(playing.peak > 0.01, `music plays after a touch: ${JSON.stringify(playing)}`);

    // Every animation frame from now on records the game time it advanced.
    await page.evaluate(() => {
      window.__steps = [];
      const raf = window.requestAnimationFrame;
      window.requestAnimationFrame = (cb) => raf((t) => { cb(t); window.__steps.push(Module._dressup_web_last_step()); });
    });
    const other = await browser.newPage();
    await other.bringToFront();
    await until(page, () => document.hidden, "the game's tab to be hidden");
    await sleep(150); // the blocks queued before the switch play out
    const hidden = await soundOver(page, 1500);
    check(hidden.frames > 0, "the mixer still runs in a hidden tab (silence comes from the pause)");
    check(hidden.peak === 0, `a hidden tab is silent: peak ${hidden.peak}`);
    const framesHidden = await page.evaluate(() => window.__steps.length);

    await page.bringToFront();
    await until(page, () => !document.hidden, "the game's tab to be shown");
    const back = await soundOver(page, 1000);
    check(back.peak > 0.01, `music plays again once shown: ${JSON.stringify(back)}`);
    const steps = await page.evaluate((n) => window.__steps.slice(n), framesHidden);
    check(steps.length > 20, `frames run again once shown: ${steps.length}`);
    const longest = Math.max(...steps);
    // A jump is the time away (seconds here), cut to the loop's longest step
    // (250 ms); a busy machine's slow frame is well under that.
    check(longest < 150, `the first frames back advance the game by a frame, not the time away: ${longest.toFixed(1)} ms`);
    check(log.bad.length === 0, "console not clean:\n" + log.bad.join("\n"));
    await other.close();
    await page.close();
  } finally {
    server.close();
  }
});

// A display refreshing at `hz`: animation frames on that grid, and a count
// of those in which the game drew anything.
function fastDisplay(hz) {
  const period = 1000 / hz;
  window.__display = { refreshes: 0, drawn: 0, draws: 0 };
  for (const proto of [WebGLRenderingContext.prototype, WebGL2RenderingContext.prototype]) {
    for (const name of ["clear", "drawArrays", "drawElements"]) {
      const f = proto[name];
      proto[name] = function (...a) { window.__display.draws++; return f.apply(this, a); };
    }
  }
  window.requestAnimationFrame = (cb) => {
    const now = performance.now();
    const next = Math.ceil((now + 0.5) / period) * period;
    return setTimeout(() => {
      const before = window.__display.draws;
      window.__display.refreshes++;
      cb(performance.now());
      if (window.__display.draws > before) window.__display.drawn++;
    }, next - now);
  };
}

test("on 90 and 120 Hz displays at most 60 frames a second are drawn", async () => {
  const { server, url } = await serve(siteDir);
  try {
    for (const hz of [90, 120]) {
      const { page } = await watchedPage(url);
      await page.evaluateOnNewDocument(fastDisplay, hz);
      await page.goto(url);
      await waitForPicture(page, titleRef(), titleMask(), `the title at ${hz} Hz`);
      const a = await page.evaluate(() => ({ ...window.__display, t: performance.now() }));
      await sleep(3000);
      const b = await page.evaluate(() => ({ ...window.__display, t: performance.now() }));
      const seconds = (b.t - a.t) / 1000;
      const refreshes = (b.refreshes - a.refreshes) / seconds, drawn = (b.drawn - a.drawn) / seconds;
      check(refreshes > hz * 0.8, `the display refreshed ${refreshes.toFixed(1)} times a second, not about ${hz}`);
      check(drawn <= 61, `${hz} Hz: ${drawn.toFixed(1)} frames drawn a second`);
      check(drawn >= 50, `${hz} Hz: only ${drawn.toFixed(1)} frames drawn a second (the title moves)`);
      await page.close();
    }
  } finally {
    server.close();
  }
});

// A site whose page names these addresses for More Games and Rate, with
// window.open recorded instead of opening anything.
async function pageWithSettings(settings) {
  const { server, url } = await serve(siteDir, {
    override: (p, bytes) => p === "/index.html"
      ? Buffer.from(bytes.toString().replace(/<script id="settings"[^<]*<\/script>/,
        `<script id="settings" type="application/json">${JSON.stringify(settings)}</script>`)) : null,
  });
  const watched = await watchedPage(url);
  await watched.page.evaluateOnNewDocument(() => {
    window.__opened = [];
    window.open = (...a) => { window.__opened.push(a[0]); return null; };
  });
  await watched.page.goto(url);
  await waitForPicture(watched.page, titleRef(), titleMask(), "the title");
  return { ...watched, server, url };
}

const MORE_GAMES = [70, 954], RATE = [700, 954];
const gateShown = (page) => page.evaluate(() => !document.getElementById("gate").hidden);
// A tap reaches the game in its next frame, which a busy machine (or pictures
// still being decoded) can put off: the question is waited for, briefly.
async function gateAsked(page, ms = 3000) {
  const end = Date.now() + ms;
  while (!(await gateShown(page)) && Date.now() < end) await sleep(30);
  return gateShown(page);
}

async function gateQuestion(page) {
  const q = await page.$eval("#gate-question", (e) => e.textContent);
  const m = q.match(/^What is (\d+) \+ (\d+)\?$/);
  check(m, `the question reads "${q}"`);
  return [Number(m[1]), Number(m[2])];
}

async function answer(page, text) {
  await page.$eval("#gate-answer", (e, t) => { e.value = t; }, text);
  await page.click("#gate-ok");
  await sleep(100);
}

test("only http and https addresses from the page's settings are offered, and only behind the question", async () => {
  const cases = [
    // address as set, whether More Games may open it
    ["javascript:alert(1)", false],
    ["  JavaScript:alert(1)", false],
    ["data:text/html,<b>hi</b>", false],
    ["file:///etc/passwd", false],
    ["blob:http://127.0.0.1/x", false],
    ["ftp://127.0.0.1/games", false],
    ["http://127.0.0.1:9/more", true],
    ["https://example.invalid/rate?x=1", true],
    ["/more-games-here", true], // relative to the page: the page's own host
  ];
  for (const [address, allowed] of cases) {
    const { page, cdp, log, server, url } = await pageWithSettings({ moreGamesUrl: address, rateUrl: "" });
    try {
      await tap(page, cdp, ...MORE_GAMES);
      await sleep(400);
      check((await gateShown(page)) === allowed, `${address}: the question ${allowed ? "is" : "is not"} asked`);
      if (allowed) {
        const [a, b] = await gateQuestion(page);
        await answer(page, String(a + b));
        const opened = await page.evaluate(() => window.__opened);
        check(opened.length === 1 && opened[0] === new URL(address.trim(), url).href,
          `${address}: the right answer opens it: ${JSON.stringify(opened)}`);
      } else {
        check(log.lines.some((l) => /more games: the address is not http or https; nothing done/.test(l)),
          `${address}: one line says why nothing opens`);
        check((await page.evaluate(() => window.__opened)).length === 0, `${address}: nothing opened`);
      }
      await page.close();
    } finally {
      server.close();
    }
  }
});

test("the grown-up question: two two-digit numbers that carry, digits only, a pause after a wrong answer", async () => {
  const { page, cdp, log, server } = await pageWithSettings({ moreGamesUrl: "/more", rateUrl: "https://example.invalid/rate" });
  try {
    // Many sums, each of two two-digit numbers whose ones carry.
    for (let i = 0; i < 40; i++) {
      await tap(page, cdp, ...(i % 2 ? RATE : MORE_GAMES));
      check(await gateAsked(page), "the question is asked");
      const [a, b] = await gateQuestion(page);
      check(a >= 10 && a <= 99 && b >= 10 && b <= 99, `${a} + ${b}: two two-digit numbers`);
      check((a % 10) + (b % 10) >= 10, `${a} + ${b}: the ones carry`);
      await page.click("#gate-cancel");
      check(!(await gateShown(page)), "Cancel closes the question");
    }
    // Answers that are not the number, though they start with it or mean it.
    const sumNow = async () => (await gateQuestion(page)).reduce((x, y) => x + y);
    await tap(page, cdp, ...MORE_GAMES);
    await sleep(200);
    for (const wrong of [(s) => `${s}abc`, (s) => `${s}.0`, (s) => `+${s}`, (s) => `${s}e0`, (s) => `${s + 1}`,
      () => "", (s) => `${s} ${s}`]) {
      await page.waitForSelector("#gate-ok:not([disabled])", { timeout: 6000 });
      const typed = wrong(await sumNow());
      const t = Date.now();
      await answer(page, typed);
      check(await gateShown(page), `"${typed}" is not an answer: the question stays`);
      check((await page.evaluate(() => window.__opened)).length === 0, `"${typed}" opened nothing`);
      // The pause: nothing can be typed or sent for a while.
      const held = await page.evaluate(() => [document.getElementById("gate-ok").disabled,
        document.getElementById("gate-answer").disabled, !document.getElementById("gate-note").hidden]);
      check(held.every(Boolean), `after "${typed}" the question pauses: ${held}`);
      // Closing and asking again does not end the pause.
      await page.click("#gate-cancel");
      await tap(page, cdp, ...MORE_GAMES);
      await sleep(100);
      check(await page.evaluate(() => document.getElementById("gate-ok").disabled), "asking again keeps the pause");
      await page.waitForSelector("#gate-ok:not([disabled])", { timeout: 6000 });
      check(Date.now() - t >= 2500, `the pause after "${typed}" lasted ${Date.now() - t} ms`);
    }
    check(log.lines.filter((l) => /grown-up answer was wrong/.test(l)).length === 7, "each wrong answer is logged");
    // Spaces around the digits are still the answer.
    await answer(page, ` ${await sumNow()} `);
    check(!(await gateShown(page)), "the right answer closes the question");
    check((await page.evaluate(() => window.__opened)).length === 1, "and opens the address");
    await page.close();
  } finally {
    server.close();
  }
});

// Requests for the packs held (or failed) by the test: `hold(pattern)`
// keeps them waiting until `release()`; `fail(pattern)` fails the next one.
async function packControl(cdp) {
  const held = [];
  let failing = null, holding = null;
  await cdp.send("Fetch.enable", { patterns: [{ urlPattern: "*.pack" }] });
  cdp.on("Fetch.requestPaused", (e) => {
    if (failing && e.request.url.includes(failing)) {
      failing = null;
      cdp.send("Fetch.failRequest", { requestId: e.requestId, errorReason: "ConnectionReset" }).catch(() => {});
    } else if (holding && e.request.url.includes(holding)) {
      held.push(e.requestId);
    } else {
      cdp.send("Fetch.continueRequest", { requestId: e.requestId }).catch(() => {});
    }
  });
  return {
    hold: (p) => { holding = p; },
    fail: (p) => { failing = p; },
    release: async () => {
      holding = null;
      for (const id of held.splice(0)) await cdp.send("Fetch.continueRequest", { requestId: id });
    },
  };
}

const shownNow = (page, id) => page.evaluate((i) => !document.getElementById(i).hidden, id);

test("the first title frame needs only the program and the title's pack; the rest comes after it", async () => {
  const { server, url } = await serve(siteDir);
  try {
    const { page, log } = await watchedPage(url);
    await page.evaluateOnNewDocument(() => {
      window.__before = null;
      // Seen at the first paint of the whole page: on loopback the game may
      // already be drawing by the time goto returns.
      document.addEventListener("DOMContentLoaded", () => requestAnimationFrame(() => {
        window.__loadingAtFirstPaint = !document.getElementById("loading").hidden;
      }));
      new MutationObserver(() => {
        if (document.getElementById("loading") && document.getElementById("loading").hidden && !window.__before) {
          window.__before = performance.getEntriesByType("resource").map((r) => r.name.split("/").pop());
        }
      }).observe(document, { attributes: true, subtree: true });
    });
    await page.goto(url);
    await until(page, () => window.__loadingAtFirstPaint !== undefined, "the first paint");
    check(await page.evaluate(() => window.__loadingAtFirstPaint), "the loading view shows from the first paint");
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    await until(page, () => window.__before, "the loading view to go");
    const before = await page.evaluate(() => window.__before);
    check(before.some((f) => /^title-.*\.pack$/.test(f)) && before.includes(siteProgram(siteDir).packed), `fetched before: ${before}`);
    check(!before.some((f) => /^rest-/.test(f)), `the rest waits for the first frame: ${before}`);
    await until(page, () => performance.getEntriesByType("resource").some((r) => /rest-.*\.pack$/.test(r.name)),
      "the rest to be fetched");
    const end = Date.now() + 10000;
    while (!log.lines.some((l) => /every resource is here/.test(l)) && Date.now() < end) await sleep(100);
    check(log.lines.some((l) => /every resource is here/.test(l)), "the rest arrived");
    check(log.bad.length === 0, "console not clean:\n" + log.bad.join("\n"));
    await page.close();
  } finally {
    server.close();
  }
});

test("a touch while the next scene's pictures are on their way waits for them; the game keeps drawing", async () => {
  const { server, url } = await serve(siteDir);
  try {
    const { page, cdp, log } = await watchedPage(url);
    const packs = await packControl(cdp);
    packs.hold("/rest-");
    await page.goto(url);
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    await tap(page, cdp, 527, 797); // play, while the carousel's pictures are held back
    const framesBefore = await page.evaluate(() => window.__frames.work.length);
    await sleep(1500);
    await waitForPicture(page, titleRef(), titleMask(), "still the title", 2000);
    const framesAfter = await page.evaluate(() => window.__frames.work.length);
    check(framesAfter - framesBefore > 30, `frames go on while it waits: ${framesAfter - framesBefore}`);
    const waiting = log.lines.filter((l) => /waiting for \d+ pictures still on their way/.test(l));
    check(waiting.length === 1, "one line says what the touch waits for:\n" + waiting.join("\n"));
    await packs.release();
    const carousel = ref("carousel_a.png");
    await waitForPicture(page, carousel, stableMask(carousel, ref("carousel_b.png")), "the carousel once here", 8000, 8);
    check(log.lines.filter((l) => /waiting for/.test(l)).length === 1, "said once");
    check(!log.lines.some((l) => /cannot|failed|not found/i.test(l)), "nothing reported missing:\n" + log.lines.join("\n"));
    await page.close();
  } finally {
    server.close();
  }
});

test("a network failure part way says so plainly and Try again gets the rest", async () => {
  const { server, url } = await serve(siteDir);
  try {
    // Before the program starts: the loading view says so, Try again loads it.
    const { page, cdp, log } = await watchedPage(url);
    const packs = await packControl(cdp);
    packs.fail("/title-");
    await page.goto(url);
    await until(page, () => !document.getElementById("trouble").hidden, "the failure to show");
    const text = await page.$eval("#trouble", (e) => e.textContent);
    check(/did not arrive/.test(text) && /Try again/.test(text), `it says so: ${text}`);
    packs.fail("/rest-"); // and, once playing, the rest
    await page.click("#trouble-again");
    await until(page, () => document.getElementById("loading").hidden, "the game to start after trying again", 10000);
    await until(page, () => !document.getElementById("rest-failed").hidden, "the rest's failure to show");
    check(/did not arrive/.test(await page.$eval("#rest-failed", (e) => e.textContent)), "the banner says so");
    await page.click("#rest-retry");
    const end = Date.now() + 10000;
    while (!log.lines.some((l) => /every resource is here/.test(l)) && Date.now() < end) await sleep(100);
    check(log.lines.some((l) => /every resource is here/.test(l)), "the rest arrived on the second try");
    check(!(await shownNow(page, "rest-failed")), "the banner went");
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    await tap(page, cdp, 527, 797);
    const carousel = ref("carousel_a.png");
    await waitForPicture(page, carousel, stableMask(carousel, ref("carousel_b.png")), "the carousel", 6000, 8);
    await page.close();
  } finally {
    server.close();
  }
});

// What a first visit fetched from the network, in bytes (the service
// worker's own fetches included: they are the second download to avoid).
async function networkBytes(browser, page) {
  let total = 0;
  const seen = (r) => {
    const h = r.headers()["content-length"];
    if (!r.fromCache() && !r.fromServiceWorker() && h) total += Number(h);
  };
  page.on("response", seen);
  browser.on("targetcreated", async (t) => {
    if (t.type() === "service_worker") {
      const cdp = await t.createCDPSession();
      await cdp.send("Network.enable");
      cdp.on("Network.responseReceived", (e) => {
        if (!e.response.fromDiskCache && e.response.headers["Content-Length"]) total += Number(e.response.headers["Content-Length"]);
      });
    }
  });
  return () => total;
}

test("a first visit downloads each file once; a new version replaces the offline copy whole", async () => {
  const fs = require("fs"), os = require("os"), path = require("path");
  // The site as this browser uses it: it inflates the packed program, so the
  // plain wasm is neither fetched nor kept.
  const plain = siteProgram(siteDir).plain;
  const used = (f) => f !== plain;
  const siteSize = fs.readdirSync(siteDir).filter(used).reduce((n, f) => n + fs.statSync(path.join(siteDir, f)).size, 0);
  // Version two: another page and another worker version, the rest the same.
  const second = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-site-"));
  for (const f of fs.readdirSync(siteDir)) fs.copyFileSync(path.join(siteDir, f), path.join(second, f));
  const page2 = fs.readFileSync(path.join(second, "index.html"), "utf8").replace("<title>", "<!-- second -->\n<title>");
  fs.writeFileSync(path.join(second, "index.html"), page2);
  const sw2 = fs.readFileSync(path.join(second, "sw.js"), "utf8").replace(/var VERSION = "([^"]+)"/, 'var VERSION = "second"');
  fs.writeFileSync(path.join(second, "sw.js"), sw2);

  const port = 20000 + Math.floor(Math.random() * 20000);
  let { server, url } = await serve(siteDir, { port });
  const { page } = await watchedPage(url);
  const bytes = await networkBytes(browser, page);
  try {
    await page.goto(url);
    await waitForPicture(page, titleRef(), titleMask(), "the title");
    await until(page, async () => !!(await navigator.serviceWorker.getRegistration()) &&
      !!navigator.serviceWorker.controller, "the offline copy", 20000);
    await sleep(500);
    const first = bytes();
    console.log(`      a first visit: ${first} bytes from the network for a site of ${siteSize}`);
    check(first <= siteSize * 1.05, `a first visit downloaded ${first} bytes for a site of ${siteSize}`);
    const keys = await page.evaluate(() => caches.keys());
    check(keys.length === 1, `one offline copy: ${keys}`);

    server.close();
    server.closeAllConnections();
    ({ server } = await serve(second, { port }));
    await page.reload(); // the old copy plays; the new version is fetched beside it
    await waitForPicture(page, titleRef(), titleMask(), "the title, second visit");
    await until(page, () => caches.keys().then((k) => k.length === 1 && k[0] === "twirl-and-twinkle-second"),
      "the new copy to replace the old", 20000);
    // The new copy is the second version whole.
    const copy = await page.evaluate(async () => {
      const cache = await caches.open("twirl-and-twinkle-second");
      const out = {};
      for (const r of await cache.keys()) out[new URL(r.url).pathname] = (await (await cache.match(r)).arrayBuffer()).byteLength;
      out.page = await (await cache.match("./")).text();
      return out;
    });
    check(copy.page.includes("<!-- second -->"), "the new copy has the new page");
    for (const f of fs.readdirSync(second).filter((n) => n !== "sw.js" && used(n))) {
      check(copy["/" + f] === fs.statSync(path.join(second, f)).size, `the new copy's ${f} is the new version's`);
    }
    check(!(`/${plain}` in copy), `the new copy keeps only the program's form the page fetches, not ${plain}`);
    await page.reload();
    check((await page.content()).includes("<!-- second -->"), "the next visit shows the new version");
    await page.close();
  } finally {
    server.close();
    fs.rmSync(second, { recursive: true, force: true });
  }
});

// --- run -----------------------------------------------------------------------------

(async () => {
  let failed = 0;
  browser = await launch();
  const chosen = cases.filter((k) => !process.env.DRESSUP_WEB_ONLY || k.name.includes(process.env.DRESSUP_WEB_ONLY));
  try {
    for (const c of chosen) {
      const t = Date.now();
      try {
        await c.fn();
        console.log(`ok    ${c.name} (${((Date.now() - t) / 1000).toFixed(1)} s)`);
      } catch (e) {
        failed++;
        console.log(`FAIL  ${c.name}\n      ${String((e && e.stack) || e).split("\n").join("\n      ")}`);
      }
    }
  } finally {
    await browser.close();
    cleanUp();
  }
  console.log(failed ? `${failed} of ${chosen.length} phone tests failed` : `all ${chosen.length} phone tests passed`);
  process.exit(failed ? 1 : 0);
})();
