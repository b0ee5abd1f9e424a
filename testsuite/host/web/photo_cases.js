// The photo made by the browser's own encoder beside the game: the host hears
// of it only once Image_Save.png is whole, a second tap while one is being
// made is offered too, in order, and leaving the studio meanwhile loses no
// photo. The worker's answers are held back a while here, so each tap
// surely lands while its photo is still being made.
"use strict";
const { test, check, sleep } = require("./harness.js");
const { decodePng, opaqueColour } = require("./png.js");

const HOLD_MS = 1500;

// Page script that makes the page's workers through a subclass with these
// members; `this.photos` tells the photo worker from the others.
const photoWorker = (members) => `(function () {
    var Base = window.Worker;
    if (typeof Base !== "function") return;
    window.Worker = class extends Base {
      constructor(url, options) {
        super(url, options);
        this.photos = /photo-worker\\.js$/.test(String(url));
      }${members}
    };
  })();`;

// Before the page's own script: the photo worker's answers wait HOLD_MS,
// and each one is noted as it reaches the page; each offer of the file (a
// download's click, the share sheet) notes whether it came inside one of the
// game's animation frames, whose time a slow phone has none of to spare.
const prelude = `window.__photo = { events: [], saw: [], offers: [], reads: [] };
  (function () {
    var inFrame = false;
    window.__photo.inFrame = function () { return inFrame; };
    var raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = function (cb) {
      return raf(function (t) {
        inFrame = true;
        try { cb(t); } finally { inFrame = false; }
      });
    };
    var click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function () {
      if (this.download) window.__photo.offers.push({ how: "download", inFrame: inFrame });
      return click.apply(this, arguments);
    };
    if (navigator.share) {
      var share = navigator.share.bind(navigator);
      navigator.share = function (data) {
        window.__photo.offers.push({ how: "share", inFrame: inFrame });
        return share(data);
      };
    }
  })();
  ${photoWorker(`
      set onmessage(f) {
        if (!this.photos) {
          super.onmessage = f; // the page's other workers as they are
          return;
        }
        super.onmessage = function (e) {
          setTimeout(function () { window.__photo.events.push("png"); f(e); }, ${HOLD_MS});
        };
      }`)}`;

// Wraps the page's host: each photo call notes what Image_Save.png held then;
// each time the page reads the photo notes whether it was in the game's frame.
function watchHost() {
  const readFile = Module.FS.readFile;
  Module.FS.readFile = function (name) {
    if (/Image_Save\.png$/.test(String(name))) window.__photo.reads.push({ inFrame: window.__photo.inFrame() });
    return readFile.apply(this, arguments);
  };
  for (const name of ["SaveImageAndroidJNI", "shareGame"]) {
    const call = Module.host[name];
    Module.host[name] = function () {
      const seen = { name };
      try {
        // The file's bytes as they are now, without a copy in the game's
        // frame (the copy is the watcher's work, not the game's): a saved
        // file is never written again, only replaced by a rename.
        const node = Module.FS.lookupPath("/photos/Image_Save.png").node;
        const b = node.contents && node.contents.subarray ? node.contents.subarray(0, node.usedBytes)
          : readFile.call(Module.FS, "/photos/Image_Save.png");
        seen.size = b.length;
        seen.raw = b; // made a list only when read: not the game's frame work
      } catch (e) {
        seen.missing = String(e);
      }
      seen.folder = Module.FS.readdir("/photos").filter((f) => f !== "." && f !== "..");
      window.__photo.events.push(name);
      window.__photo.saw.push(seen);
      return call.apply(this, arguments);
    };
  }
}

const CAMERA = [700, 224], SHARE = [700, 344], HOME = [74, 212];

const walks = [
  { name: "one photo", taps: [CAMERA], calls: ["SaveImageAndroidJNI"] },
  { name: "share while the photo is made", taps: [CAMERA, SHARE], calls: ["SaveImageAndroidJNI", "shareGame"] },
  { name: "home while the photo is made", taps: [CAMERA, HOME], calls: ["SaveImageAndroidJNI"] },
];

for (const walk of walks) {
  test(`the photo is made beside the game and the host hears of it once the file is whole: ${walk.name}`, async (t) => {
    const site = await t.serve({ prelude });
    const s = await t.open();
    if (t.engine === "webkit") t.note("no touchscreen in desktop WebKit: the taps are mouse clicks");
    await s.goto(site.url);
    await s.waitForTitle();
    // The benchmark's slow phone: Chromium's CPU slowed (DRESSUP_WEB_CPU=4).
    const slowed = t.engine === "chromium" && Number(process.env.DRESSUP_WEB_CPU) > 1 ? Number(process.env.DRESSUP_WEB_CPU) : 1;
    if (slowed > 1) await s.cdp.send("Emulation.setCPUThrottlingRate", { rate: slowed });
    await s.playToFinish();
    if (slowed > 1) await sleep(4000); // the slowed studio settles first: the figure is the photo's frames
    await s.evaluate(watchHost);
    await s.evaluate(() => { window.__probe.frames.work = []; });
    for (const [x, y] of walk.taps) {
      await s.tap(x, y);
      await sleep(150);
    }
    // Nothing reached the host while the worker's answer was held back.
    const early = await s.evaluate(() => window.__photo.events.slice());
    check(early.length === 0, `the host was called before the PNG came back: ${early}`);
    await s.until((n) => window.__photo.events.length >= n, "the photos to be offered", HOLD_MS * 4 + 3000,
      2 * walk.calls.length).catch(() => {});
    await sleep(HOLD_MS + 500); // any late, unwanted call too
    const { events, saw, offers, reads } = await s.evaluate(() => ({
      events: window.__photo.events, offers: window.__photo.offers, reads: window.__photo.reads,
      saw: window.__photo.saw.map(({ raw, ...c }) => ({ ...c, bytes: raw ? Array.from(raw) : undefined })),
    }));
    const p = await s.probe();
    check(saw.map((c) => c.name).join() === walk.calls.join(), `host calls ${saw.map((c) => c.name)}, not ${walk.calls}`);
    // Each call came after a PNG arrived, one PNG a call.
    check(events.join() === walk.calls.map((c) => `png,${c}`).join(), `events in order: ${events}`);
    for (const c of saw) {
      check(!c.missing, `${c.name}: no file when the host was called (${c.missing})`);
      check(c.folder.join() === "Image_Save.png", `${c.name}: the folder held ${c.folder}`);
      const png = decodePng(Buffer.from(c.bytes)); // throws on a cut file
      check(png.width === 768 && png.height === 1024, `${c.name}: the photo is ${png.width}x${png.height}`);
      check(opaqueColour(png), `${c.name}: colour type ${png.colorType}, or see-through pixels`);
    }
    check(offers.length >= walk.calls.length, `${offers.length} offers of the file for ${walk.calls.length} host calls`);
    check(offers.every((o) => !o.inFrame), `offered inside the game's frame: ${JSON.stringify(offers)}`);
    check(reads.length >= walk.calls.length && reads.every((r) => !r.inFrame),
      `the page read the photo inside the game's frame: ${JSON.stringify(reads)}`);
    check(!p.log.some((l) => /no PNG encoder off the game thread/.test(l)), "the page fell back to encoding in the frame:\n" +
      p.log.filter((l) => /capture|photo/.test(l)).join("\n"));
    check(p.bad.length === 0, "console not clean:\n" + p.bad.join("\n"));
    // A figure, not a limit: the game's worst frame from the tap to the last offer.
    t.figure(`photo, worst frame work (${walk.name}${slowed > 1 ? `, ${slowed}x CPU` : ""}) ms`, Math.max(...p.frames.work));
  });
}

// Browsers without the encoder off the game thread: the photo is made in the
// game, whole, with one line saying why, and still reaches the host.
//   a worker that takes the rows and then finds it cannot encode (its workers
//     have no OffscreenCanvas): the picture is read again from its target;
//   a page with no OffscreenCanvas at all (Safari before 16.4): no worker is
//     made and no rows are gathered for one.
const noted = `window.__photo = { handed: [], events: [], saw: [], reads: [], inFrame: function () { return false; } };`;
const withoutEncoder = [
  {
    name: "a worker that cannot encode after it took the rows",
    prelude: `${noted}
  ${photoWorker(`
      set onmessage(f) {
        this.answer = f;
        super.onmessage = f;
      }
      postMessage(m, transfer) {
        if (!this.photos) return super.postMessage(m, transfer);
        window.__photo.handed.push(Object.keys(m).sort().join());
        var answer = this.answer;
        setTimeout(function () { answer({ data: { ticket: m.ticket, cannot: "no OffscreenCanvas in this worker" } }); }, 50);
      }`)}`,
    handed: "height,rgba,ticket,width",
    why: /no OffscreenCanvas in this worker/,
  },
  {
    name: "a page without OffscreenCanvas",
    prelude: `${noted}
  window.OffscreenCanvas = undefined;
  ${photoWorker(`
      postMessage(m, transfer) {
        if (this.photos) window.__photo.handed.push(Object.keys(m).sort().join());
        return super.postMessage(m, transfer);
      }`)}`,
    handed: "",
    why: /no OffscreenCanvas/,
  },
];

for (const way of withoutEncoder) {
  test(`${way.name}: the photo is made in the game, whole`, async (t) => {
    const site = await t.serve({ prelude: way.prelude });
    const s = await t.open();
    await s.goto(site.url);
    await s.waitForTitle();
    await s.playToFinish();
    await s.evaluate(watchHost);
    await s.tap(...CAMERA);
    await s.until(() => window.__photo.saw && window.__photo.saw.length >= 1, "the photo to reach the host", 8000);
    await sleep(500);
    const { handed, saw } = await s.evaluate(() => ({
      handed: window.__photo.handed,
      saw: window.__photo.saw.map(({ raw, ...c }) => ({ ...c, bytes: raw ? Array.from(raw) : undefined })),
    }));
    const p = await s.probe();
    check(handed.join(";") === way.handed, `handed to the worker: ${handed.join(";")}`);
    check(saw.length === 1 && saw[0].name === "SaveImageAndroidJNI", `host calls ${saw.map((c) => c.name)}`);
    check(saw[0].folder.join() === "Image_Save.png", `the folder held ${saw[0].folder}`);
    const png = decodePng(Buffer.from(saw[0].bytes));
    check(png.width === 768 && png.height === 1024, `the photo is ${png.width}x${png.height}`);
    check(opaqueColour(png), `colour type ${png.colorType}, or see-through pixels`);
    const colours = new Set();
    for (let y = 0; y < png.height; y += 16) for (let x = 0; x < png.width; x += 16) colours.add(png.rgb(x, y).join());
    check(colours.size > 50, `the photo holds ${colours.size} colours: not the studio's picture`);
    const fallback = p.log.filter((l) => /no PNG encoder off the game thread/.test(l));
    const about = p.log.filter((l) => /capture|photo/.test(l)).join("\n");
    check(fallback.length === 1 && way.why.test(fallback[0]), "one line for the fallback, saying why:\n" + about);
    check(p.bad.length === 0, "console not clean:\n" + p.bad.join("\n"));
  });
}
