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
      await sleep(60);
      check(await gateShown(page), "the question is asked");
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
