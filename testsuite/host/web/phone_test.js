// The browser version as a phone meets it: a hidden tab, a fast display, the
// page's own questions and addresses. Run like browser_test.js (run.sh runs
// both): node phone_test.js SITE_DIR REFERENCE_DIR
"use strict";
const { serve } = require("../../../tools/web/serve.js");
const { sleep, check, setReferenceDir, titleRef, titleMask, waitForPicture, tap, launch, watchedPage: watchedPageIn,
  cleanUp } = require("./harness.js");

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
    if (await page.evaluate(probe, arg)) return;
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
    check(longest < 40, `the first frames back advance the game by a frame, not the time away: ${longest.toFixed(1)} ms`);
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
