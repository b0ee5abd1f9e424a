// The page around the game, in every engine: leaving, the photo's size at
// any pixel density, a program that cannot start, what a screen reader and a
// keyboard find, sound that comes back after the system took it, a policy
// that refuses the program's compile (older Safari), and what the page gets
// ready for the program while it downloads.
"use strict";
const { decodePng } = require("./png.js");
const { sleep, check, test } = require("./harness.js");
const { sitePacks, siteProgram } = require("../../../host/web/packs.js");

const shown = (id) => !document.getElementById(id).hidden;

// Play, pick, finish, photo: the studio's photo as the page offers it.
async function takePhoto(s) {
  await s.playToFinish();
  await s.tap(700, 224);
  const files = await s.downloads(1);
  check(files.length >= 1, "no photo was offered");
  return decodePng(files[0].bytes);
}

test("the photo is 768x1024 at every pixel density", async (t) => {
  // viewport in CSS pixels and device pixels per CSS pixel; a frame of
  // 412 x 549 is a device pixel off 3:4 at 2.625 and at 2.
  let screens = [
    { width: 412, height: 915, scale: 2.625 },
    { width: 412, height: 915, scale: 2 },
    { width: 768, height: 1024, scale: 1 },
  ];
  if (t.engine === "webkit") {
    t.note("WebKitGTK has whole pixel ratios and windows at least 447 wide: 448 x 975 at 2 and 3 is off 3:4 here");
    screens = [{ width: 448, height: 975, scale: 2 }, { width: 448, height: 975, scale: 3 }];
  }
  const site = await t.serve();
  for (const screen of screens) {
    const s = await t.open({ ...screen, mobile: true });
    await s.goto(site.url);
    await s.waitForTitle(`the title at ${screen.width}x${screen.height}, ${screen.scale}`);
    const photo = await takePhoto(s);
    check(photo.width === 768 && photo.height === 1024,
      `at ${screen.width}x${screen.height} and ${screen.scale} the photo is ${photo.width}x${photo.height}`);
    await s.end();
  }
});

test("Yes or Back again leaves: back past the game when a page came before, else an end view", async (t) => {
  const ways = [
    // a page before the game, how the player leaves
    { before: false, how: "yes" },
    { before: true, how: "yes" },
    { before: false, how: "Escape twice" },
    { before: true, how: "back twice" },
    // the same with the offline copy in control of the page
    { before: true, how: "yes", offline: true },
    { before: true, how: "back twice", offline: true },
  ];
  for (const way of ways) {
    const site = await t.serve(); // a first visit each time: no offline copy yet
    const s = await t.open();
    const what = `${way.before ? "after a page" : "first page"}, ${way.how}${way.offline ? ", offline copy" : ""}`;
    if (way.before) await s.goto(`${site.url}before.html`);
    await s.goto(site.url);
    await s.waitForTitle(`${what}: the title`);
    if (way.offline) {
      await s.allowScripts("the offline copy is waited for before the first touch; leaving is what is checked");
      const inControl = await s.evaluate(async () => {
        await navigator.serviceWorker.ready;
        for (let i = 0; i < 200 && !navigator.serviceWorker.controller; i++) {
          await new Promise((r) => setTimeout(r, 50));
        }
        return !!navigator.serviceWorker.controller;
      });
      check(inControl, `${what}: the offline copy takes control`);
    }
    await s.tap(384, 120); // the sky above the title: a first touch that does nothing
    await sleep(200);
    // Reloads add no history of their own.
    const entries = await s.evaluate(() => history.length);
    for (let i = 0; i < 2; i++) {
      await s.reload();
      await s.waitForTitle(`${what}: the title after a reload`);
    }
    const after = await s.evaluate(() => history.length);
    check(after === entries, `${what}: two reloads made ${entries} history entries ${after}`);
    const pageBefore = entries > 2;
    if (t.engine === "firefox") check(pageBefore === way.before, `${what}: ${entries} history entries`);
    else if (!way.before && pageBefore) t.note("a new page here starts on a blank page, so a page always came before");

    // The question comes within a frame or two; a loaded machine may take longer.
    if (way.how === "yes") {
      await s.key("Escape");
      await s.until(shown, `${what}: Escape asks to leave`, 5000, "leave");
      await s.click("#leave-yes");
    } else if (way.how === "Escape twice") {
      await s.key("Escape");
      await s.until(shown, `${what}: Escape asks to leave`, 5000, "leave");
      await s.key("Escape");
    } else {
      await s.back();
      await s.until(shown, `${what}: Back asks to leave`, 5000, "leave");
      await s.back();
    }
    await sleep(1000);
    if (pageBefore) {
      const end = Date.now() + 4000;
      while (!/before\.html$|about:blank$/.test(await s.url()) && Date.now() < end) await sleep(100);
      const url = await s.url();
      check(/before\.html$|about:blank$/.test(url), `${what}: the page before is shown, not ${url}`);
    } else {
      await s.until(shown, `${what}: the end view`, 5000, "ended");
      const p = await s.probe();
      check(await s.evaluate(() => document.getElementById("canvas").hidden), `${what}: the frame is gone`);
      check(p.log.filter((l) => l === "host: the game has ended").length === 1, `${what}: one line says the game ended`);
      // Play again starts over.
      await s.click("#ended-again");
      await s.waitForTitle(`${what}: the title after Play again`);
    }
    await s.end();
  }
});

test("the program and the title's pack are each fetched once, and the program makes the one WebGL context it draws on", async (t) => {
  const packs = sitePacks(t.site);
  // Every WebGL context asked of the game's canvas: the attributes, whether
  // the program ran yet, and whether it is the first one made.
  const site = await t.serve({
    prelude: `(function () {
      var get = HTMLCanvasElement.prototype.getContext;
      window.__gl = [];
      var first = null;
      HTMLCanvasElement.prototype.getContext = function (kind, attributes) {
        var made = get.apply(this, arguments);
        if (this.id === "canvas" && /webgl/.test(kind)) {
          first = first || made;
          window.__gl.push({ kind: kind, attributes: JSON.stringify(attributes || {}), same: made === first && !!made,
            ran: !!(window.Module && window.Module.calledRun) });
        }
        return made;
      };
    })();`,
  });
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle("the title drawn on the page's context");
  await s.allowScripts("what the page asked of the canvas is read; nothing here waits for a touch");
  // What came before the rest of the game: the program and the title's pack
  // once each (a preload a browser does not match to the page's own fetch
  // would fetch them twice: WebKit does so).
  const rest = site.requests.indexOf(`/${packs.rest}`);
  const before = rest < 0 ? site.requests : site.requests.slice(0, rest);
  const count = (f) => before.filter((r) => r === f).length;
  const program = siteProgram(t.site);
  check(count(`/${program.packed}`) === 1 && count(`/${program.plain}`) === 0 && count(`/${packs.title}`) === 1,
    `the program (packed) and the title's pack each fetched once: ${before.join(" ")}`);
  const gl = await s.evaluate(() => window.__gl);
  // The page makes none ahead of the program: on a slow phone that held its
  // thread while the program's bytes waited to be inflated and compiled.
  check(gl.length >= 1 && gl.every((g) => g.ran), `only the program asked for a context: ${JSON.stringify(gl)}`);
  check(gl.every((g) => g.same && g.kind === gl[0].kind && g.attributes === gl[0].attributes),
    `the program asked for one context, always the same: ${JSON.stringify(gl)}`);
  const p = await s.probe();
  check(p.bad.length === 0, "console not clean:\n" + p.bad.join("\n"));
});

test("the program comes packed and is inflated in the page, plain where the browser cannot, either way from a host that inflates it", async (t) => {
  const program = siteProgram(t.site);
  const ways = [
    { what: "packed", fetched: program.packed },
    // (Apache's AddEncoding does so for a .gz name: the browser hands the page the wasm itself.)
    { what: "packed, the host marking it gzip-encoded", fetched: program.packed,
      headers: (p) => (p === `/${program.packed}` ? { "Content-Encoding": "gzip" } : {}) },
    { what: "plain, no gzip inflate in the browser", fetched: program.plain, prelude: "window.DecompressionStream = undefined;" },
  ];
  for (const w of ways) {
    // The browser's lack goes ahead of the page's first script too (the head's start.js).
    const ahead = w.prelude ? (p, bytes) => (p === "/start.js" ? Buffer.concat([Buffer.from(`${w.prelude}\n`), bytes]) : null) : undefined;
    const site = await t.serve({ headers: w.headers, prelude: w.prelude, override: ahead });
    const s = await t.open();
    await s.goto(site.url);
    await s.waitForTitle(`${w.what}: the title`);
    const other = w.fetched === program.plain ? program.packed : program.plain;
    // The page's own requests: the offline copy's come after its worker's script.
    const worker = site.requests.indexOf("/sw.js");
    const page = worker < 0 ? site.requests : site.requests.slice(0, worker);
    check(page.includes(`/${w.fetched}`) && !page.includes(`/${other}`),
      `${w.what}: fetched ${w.fetched} and not ${other}: ${page.join(" ")}`);
    await s.allowScripts("the console is read once the title is drawn; nothing here waits for a touch");
    const p = await s.probe();
    check(p.bad.length === 0, `${w.what}: console not clean:\n` + p.bad.join("\n"));
    await s.end();
    site.close();
  }
});

test("when the program cannot start the page says so, and trying again starts it", async (t) => {
  const packed = `/${siteProgram(t.site).packed}`;
  // A browser that cannot inflate gzip (Safari before 16.4) fetches the plain wasm.
  const noInflate = "window.DecompressionStream = undefined;";
  const broken = [
    // what fails, how, and whether it mends for the try again
    { file: packed, status: 404 },
    { file: packed, status: 500 },
    { file: packed, what: "cut short", override: (b) => b.subarray(0, Math.floor(b.length / 2)) },
    { file: packed, what: "corrupt", override: (b) => {
      const c = Buffer.from(b);
      for (let i = Math.floor(c.length / 2); i < Math.floor(c.length / 2) + 64; i++) c[i] ^= 0x5a;
      return c;
    } },
    { file: "/dressup.wasm", status: 404, prelude: noInflate },
    { file: "/dressup.wasm", status: 500, prelude: noInflate },
    { file: `/${sitePacks(t.site).title}`, status: 404 },
    { file: `/${sitePacks(t.site).title}`, status: 500 },
    { file: "/dressup.js", status: 404 },
    { file: "WebAssembly", prelude: "window.WebAssembly = undefined;", mends: false },
  ];
  for (const b of broken) {
    let failing = true;
    const site = await t.serve({
      status: (p) => (failing && p === b.file && b.status ? b.status : 0),
      override: (p, bytes) => (failing && p === b.file && b.override ? b.override(bytes) : null),
      prelude: b.prelude,
    });
    const s = await t.open();
    await s.goto(site.url);
    const what = (b.status ? `${b.file} answering ${b.status}` : b.what ? `${b.file} ${b.what}` : `no ${b.file}`) +
      (b.prelude === noInflate ? " (no gzip inflate)" : "");
    // The words are on the screen, in the game's colours, not on black.
    const end = Date.now() + 8000;
    let pink = false;
    while (!pink && Date.now() < end) {
      const picture = await s.shot();
      const [r, g] = picture.rgb(Math.floor(picture.width / 2), 4);
      pink = r > 150 && g < 140;
      if (!pink) await sleep(200);
    }
    check(pink, `${what}: the page is not showing the trouble view`);
    await s.allowScripts("the program did not start; there is no sound to keep");
    const view = await s.evaluate(() => ({
      shown: !document.getElementById("trouble").hidden, words: document.getElementById("trouble").textContent,
      focused: document.activeElement && document.activeElement.id,
    }));
    check(view.shown && /could not start/.test(view.words) && /Try again/.test(view.words), `${what}: ${JSON.stringify(view)}`);
    check(view.focused === "trouble-again", `${what}: Try again has the focus, not ${view.focused}`);
    const lines = (await s.probe()).log.filter((l) => /host: the game could not start/.test(l));
    check(lines.length === 1, `${what}: one line in the console, not ${lines.length}`);
    if (b.mends !== false) {
      failing = false;
      await s.clickReloading("#trouble-again");
      await s.waitForTitle(`${what}: the title after trying again`);
    }
    await s.end();
    site.close();
  }
});

test("without scripts the page says the game needs them; without WebGL the whole frame is drawn", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  if (await s.disableScripts()) {
    await s.goto(site.url);
    await sleep(500);
    const picture = await s.shot();
    const [r, g] = picture.rgb(Math.floor(picture.width / 2), 4);
    check(r > 150 && g < 140, `no scripts: the page is not showing its words (${r}, ${g})`);
  } else {
    t.note("this driver cannot turn scripts off: the words the page has for that are checked as served");
    const html = await (await fetch(site.url)).text();
    check(/<noscript>[\s\S]*needs JavaScript[\s\S]*Try again[\s\S]*<\/noscript>/.test(html), "the page has words for no scripts");
  }
  await s.end();

  const noGl = await t.serve({
    prelude: `(function () {
      var get = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind) {
        return /webgl/.test(kind) ? null : get.apply(this, arguments);
      };
    })();`,
  });
  const w = await t.open();
  await w.goto(noGl.url);
  await w.waitForTitle("the title without WebGL");
  await w.tap(527, 797);
  await w.waitForScene("carousel_a.png", "carousel_b.png", "the carousel without WebGL", 5000);
});

test("a screen reader finds the game's name, the questions are labelled dialogs, and a keyboard reaches them", async (t) => {
  const site = await t.serve({
    override: (p, bytes) => p === "/index.html"
      ? Buffer.from(bytes.toString().replace(/<script id="settings"[^<]*<\/script>/,
        '<script id="settings" type="application/json">{"moreGamesUrl": "/more-games-here", "rateUrl": ""}</script>'))
      : null,
  });
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle();
  await s.key("Escape"); // Back at the title asks, and the question has the keyboard
  await sleep(400);
  const found = await s.evaluate(() => {
    const text = (id) => (document.getElementById(id) || {}).textContent || "";
    const canvas = document.getElementById("canvas");
    const dialogs = ["gate", "leave", "ended", "trouble"].map((id) => {
      const d = document.getElementById(id);
      return { id, role: d.getAttribute("role"), modal: d.getAttribute("aria-modal"),
        name: text(d.getAttribute("aria-labelledby")) };
    });
    const inputs = Array.from(document.querySelectorAll("input")).map((i) => ({
      id: i.id, label: Array.from(i.labels || []).map((l) => l.textContent.trim()).join(" ") }));
    const buttons = Array.from(document.querySelectorAll("button")).map((b) => b.textContent.trim());
    return { name: canvas.getAttribute("aria-label"), role: canvas.getAttribute("role"), title: document.title,
      lang: document.documentElement.lang, dialogs, inputs, buttons, focused: document.activeElement.id };
  });
  check(/Twirl & Twinkle/.test(found.name || "") && found.role, `the game's canvas is named: ${JSON.stringify(found)}`);
  check(found.title === "Twirl & Twinkle" && found.lang === "en", "the page's title and language");
  for (const d of found.dialogs) {
    check(/dialog/.test(d.role) && d.modal === "true" && d.name.trim(), `the question ${d.id}: ${JSON.stringify(d)}`);
  }
  for (const i of found.inputs) check(i.label, `the field ${i.id} has no label`);
  check(found.buttons.every(Boolean), "every button has words");
  check(found.focused === "leave-no", `the leave question has the keyboard on No, not ${found.focused}`);
  // Tab goes round the question's own buttons; Enter on No stays in the game.
  const ring = [];
  for (let i = 0; i < 3; i++) {
    await s.key("Tab");
    ring.push(await s.evaluate(() => document.activeElement.id));
  }
  check(ring.join(",") === "leave-yes,leave-no,leave-yes", `Tab in the question goes to ${ring}`);
  await s.key("Tab");
  await s.key("Enter");
  await sleep(300);
  check(!(await s.evaluate(shown, "leave")), "Enter on No closes the question");

  // The grown-up question: the keyboard is in its labelled field; Escape closes it.
  await s.tap(70, 954);
  await sleep(400);
  check(await s.evaluate(shown, "gate"), "more games asks the grown-up question");
  check((await s.evaluate(() => document.activeElement.id)) === "gate-answer", "the answer field has the keyboard");
  await s.key("Escape");
  await sleep(200);
  check(!(await s.evaluate(shown, "gate")), "Escape closes the grown-up question");
});

test("sound the system interrupted comes back at the next touch", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle();
  await s.tap(384, 120); // a first touch: the music starts
  await sleep(1500);
  for (let i = 0; i < 20 && (await s.probe()).sound.state !== "running"; i++) await sleep(250);
  check((await s.probe()).sound.state === "running", "the music runs after the first touch");
  // What iOS does on a call or a lock: the context stops and says "interrupted".
  await s.evaluate(async () => {
    const ctx = window.__probe.audio.contexts[window.__probe.audio.contexts.length - 1];
    await ctx.suspend();
    Object.defineProperty(ctx, "state", { configurable: true, get: () => "interrupted" });
    const resume = ctx.resume;
    ctx.resume = function () {
      delete ctx.state;
      delete ctx.resume;
      return resume.apply(ctx, arguments);
    };
  });
  await sleep(300);
  const before = (await s.probe()).sound;
  await s.tap(384, 120);
  await sleep(1500);
  // A browser may report the resumed state a little after the sound is back.
  let after = (await s.probe()).sound;
  for (let i = 0; i < 20 && (after.state !== "running" || after.frames - before.frames <= 22050); i++) {
    await sleep(250);
    after = (await s.probe()).sound;
  }
  check(before.state === "interrupted" && after.state === "running", `the sound after the touch: ${JSON.stringify(after)}`);
  check(after.frames - before.frames > 22050, `the mixer plays again: ${after.frames - before.frames} frames`);
});

test("where the page's policy refuses the program's compile the game plays from the older browsers' page, and only there", async (t) => {
  // The policy as a Safari before 16 enforces it: it does not know
  // 'wasm-unsafe-eval', so no word lets the program compile.
  const refused = (from) => (bytes) => Buffer.from(String(bytes).replace(from, ""));
  const ways = [
    { what: "a browser that knows 'wasm-unsafe-eval'", plays: "/" },
    { what: "a browser without 'wasm-unsafe-eval'", index: refused(" 'wasm-unsafe-eval'"), plays: "/legacy.html" },
    // Should the older page's policy refuse too, it says so and stays.
    { what: "a browser refusing both", index: refused(" 'wasm-unsafe-eval'"), legacy: refused(" 'unsafe-eval'") },
  ];
  for (const w of ways) {
    const site = await t.serve({
      override: (p, bytes) => (p === "/index.html" && w.index ? w.index(bytes) : p === "/legacy.html" && w.legacy ? w.legacy(bytes) : null),
    });
    const s = await t.open();
    await s.goto(site.url);
    if (w.plays) {
      await s.waitForTitle(`${w.what}: the title`);
    } else {
      await sleep(3000); // room for a page that would move on again
    }
    await s.allowScripts("the title is up (or the trouble view); nothing here depends on a touch");
    const page = await s.evaluate(() => ({
      path: location.pathname, trouble: !document.getElementById("trouble").hidden,
      policy: document.querySelector('meta[http-equiv="Content-Security-Policy"]').content,
    }));
    const p = await s.probe();
    const count = (f) => site.requests.filter((r) => r === f).length;
    if (w.plays) {
      check(page.path === w.plays && !page.trouble, `${w.what}: plays at ${page.path}, trouble view ${page.trouble}`);
      // What plays is clean: no refusal on the page the game is on (the
      // first page's refusal may still be in an engine's own console).
      const refusal = (l) => /WebAssembly|refuses to compile/.test(l);
      check(!p.log.some(refusal), `${w.what}: ${p.log.filter(refusal).join("; ")}`);
      check(p.bad.every((l) => w.index && refusal(l)), `${w.what}: ${p.bad.join("; ")}`);
      check(/script-src 'self' '(wasm-)?unsafe-eval';/.test(page.policy), `${w.what}: policy ${page.policy}`);
    } else {
      check(page.path === "/legacy.html" && page.trouble, `${w.what}: at ${page.path}, trouble view ${page.trouble}`);
      check(count("/legacy.html") === 1 && count("/index.html") + count("/") === 1, `${w.what}: asked ${site.requests.join(" ")}`);
    }
    await s.end();
    site.close();
  }
});

test("console lines wait for the end of the game's frame, keep their order, and are written at once when the page goes away or fails", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle();
  await s.tap(527, 797); // play
  await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel", 15000);
  await s.tap(384, 990); // on no button of the carousel: the game's own line of a touch
  await sleep(300);
  await s.allowScripts("the lines below are the test's own, written after the first touch");
  const seen = await s.evaluate(() => new Promise((resolve) => {
    const log = window.__probe.log;
    requestAnimationFrame(() => {
      const from = log.length;
      Module.print("game: one");
      Module.host.showInterstitial(); // the page's own line, from a call of the game's
      Module.printErr("game: two");
      const inFrame = log.slice(from);
      setTimeout(() => {
        const after = log.slice(from);
        Module.print("game: three");
        window.dispatchEvent(new Event("pagehide"));
        const onHide = log.slice(from + after.length);
        Module.print("game: four");
        window.dispatchEvent(new ErrorEvent("error", { message: "a test's error" }));
        resolve({ inFrame, after, onHide, onError: log.slice(from + after.length + onHide.length) });
      }, 100);
    });
  }));
  check(seen.inFrame.length === 0, `written inside the frame: ${seen.inFrame}`);
  const order = ["game: one", "host: an interstitial ad was asked for (the web shows none)", "game: two"];
  check(seen.after.join("|") === order.join("|"), `after the frame, in this order: ${seen.after.join(" | ")}`);
  check(seen.onHide.join() === "game: three", `a page going away wrote ${seen.onHide}`);
  check(seen.onError.join() === "game: four", `an error wrote ${seen.onError}`);
  const p = await s.probe();
  check(p.log.some((l) => /x==>[\d.-]+,y==>[\d.-]+/.test(l)), "the game's touch line did not come:\n" + p.log.join("\n"));
});
