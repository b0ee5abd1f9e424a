// The page's pictures: decoded by the browser's own decoder away from the
// game thread, with the pixels the desktop's decoder gives; a picture still
// on its way is waited for; a broken one is one line and the game plays on.
"use strict";
const fs = require("fs");
const path = require("path");
const { sleep, check, ref, stableMask, test } = require("./harness.js");
const { readPack, sitePacks } = require("../../../host/web/packs.js");
const { OPTIONS } = require("../../../host/web/site_pictures.js");

// The first tap of every category of the studio's two pages.
const pageOne = [[690, 278], [690, 398], [690, 517], [690, 641], [690, 764]];
const pageTwo = [[690, 278], [690, 398], [690, 517], [690, 641], [690, 764]];

// Until the decoder has nothing left to decode: what a player's pause gives it.
async function settled(s) {
  await s.until(() => /busy 0/.test(Module.ccall("dressup_web_picture_decodes", "string", [], [])),
    "the pictures asked for to be decoded", 8000);
}

// `settle`, when given, waits for the pictures asked for ahead before each
// step (a busy machine's slower decoder otherwise leaves some to the build).
async function toStudio(s, settle = null) {
  await s.waitForTitle();
  await (settle ? settle() : sleep(1200));
  await s.tap(527, 797); // play
  await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel", 8000);
  await (settle ? settle() : sleep(1200));
  await s.tap(690, 729); // the second character
  await sleep(1200);
  if (settle) await settle();
  await s.tap(384, 606); // into the studio
}

test("pictures are decoded by the browser off the game thread, and the studio is whole", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  await s.goto(site.url);
  await s.allowScripts("the decoder's count is read; nothing here waits for a touch");
  await toStudio(s, () => settled(s));
  const start = ref("studio/studio_01_start.png");
  const diff = await s.waitForPicture(start, stableMask(start, start, 8), "the studio as the desktop draws it", 8000, 4);
  t.figure("studio start mean difference to the desktop's", diff);
  const atStart = await s.pictureDecodes();
  await settled(s);
  for (const [x, y] of pageOne) {
    await s.tap(x, y);
    await settled(s);
  }
  await s.tap(689, 857); // down to the second page
  await sleep(800);
  for (const [x, y] of pageTwo) {
    await s.tap(x, y);
    await settled(s);
  }
  const after = await s.pictureDecodes();
  const p = await s.probe();
  check(!after.inPage, "this browser decodes in the page: " + p.log.filter((l) => /pictures:/.test(l)).join("\n"));
  // Each tap asks for its category's next picture: the browser decodes them.
  check(after.browser >= atStart.browser + pageOne.length,
    `the browser decoded ${after.browser - atStart.browser} pictures for ${pageOne.length + pageTwo.length} first taps`);
  // The title's build decodes only those of its pictures the worker has not
  // given back yet (over loopback the program can be first); once what was
  // asked for ahead is decoded, everything comes from the browser.
  check(after.game === atStart.game && atStart.game <= 6,
    `the game thread decoded ${atStart.game} pictures up to the studio and ${after.game - atStart.game} in its first taps`);
  check(!p.bad.some((l) => /page error/.test(l)), "no script error:\n" + p.bad.join("\n"));
  const complaints = p.log.filter((l) => /texture:|cannot|failed/i.test(l));
  check(complaints.length === 0, "the pictures logged trouble:\n" + complaints.join("\n"));
});

// The pictures the title shows, as the built page lists them.
function titlePictures(siteDir) {
  const page = fs.readFileSync(path.join(siteDir, "index.html"), "utf8");
  return JSON.parse(page.match(/<script id="site" type="application\/json">([^<]*)<\/script>/)[1]).title.pictures;
}

test("the title's pictures are decoded by a worker started with the page, before the program runs", async (t) => {
  const shown = titlePictures(t.site);
  check(shown.length >= 5 && shown.includes("mainscreen_bg.png"), `the page lists the title's pictures: ${shown}`);
  // Every worker the page makes, and each picture handed to one before the
  // program's own first request (ids below 0), with whether the program ran
  // yet. The program's start is held back a second and a half, as a slow
  // link holds it (over loopback it would be ready before the worker).
  const site = await t.serve({
    prelude: `(function () {
      var instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = function () {
        var args = arguments;
        return new Promise(function (resolve) { setTimeout(resolve, 1500); }).then(function () {
          return instantiate.apply(WebAssembly, args);
        });
      };
      var Base = window.Worker;
      var ran = function () { return !!(window.Module && window.Module.calledRun); };
      window.__early = { made: [], posts: [] };
      window.Worker = function (url, options) {
        var w = new Base(url, options);
        window.__early.made.push({ url: String(url), ran: ran() });
        var post = w.postMessage;
        w.postMessage = function (m) {
          if (m && m.id < 0) window.__early.posts.push({ id: m.id, bytes: m.bytes.byteLength, ran: ran() });
          return post.apply(w, arguments);
        };
        return w;
      };
    })();`,
  });
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle("the title from the worker's pixels");
  await s.allowScripts("the page's workers and the decoder's count are read; nothing here waits for a touch");
  const early = await s.evaluate(() => window.__early);
  const made = early.made.filter((w) => /picture-worker\.js$/.test(w.url));
  check(made.length === 1 && !made[0].ran, `one picture worker, made before the program ran: ${JSON.stringify(early.made)}`);
  check(early.posts.length === shown.length && early.posts.every((m) => !m.ran && m.bytes > 0),
    `each of the ${shown.length} title pictures went to it before the program ran: ${JSON.stringify(early.posts)}`);
  const d = await s.pictureDecodes();
  check(d.game === 0 && d.browser >= shown.length && !d.inPage, `the title's build decoded nothing itself: ${d.line}`);
  const p = await s.probe();
  check(!p.bad.some((l) => /page error/.test(l)), "no script error:\n" + p.bad.join("\n"));
});

// A worker that cannot be had, in two ways: its script fails as it starts,
// or it runs and never answers. The title does not wait for it; the game
// decodes.
for (const [how, script, why] of [
  ["fails as it starts", "throw new Error('no decoder in this worker');", /\(the picture worker failed/],
  ["never answers", "onmessage = function () {};", /\(its worker did not start\)/],
]) {
  test(`a picture worker that ${how}: the game decodes the title itself, says so once, and plays on`, async (t) => {
    const site = await t.serve({ override: (p) => (p === "/picture-worker.js" ? Buffer.from(script) : null) });
    const s = await t.open();
    await s.goto(site.url);
    await s.waitForTitle(`the title with a picture worker that ${how}`);
    await s.allowScripts("the decoder's lines are read; nothing here waits for a touch");
    await s.until(() => window.__probe.log.some((l) => /pictures: the browser cannot decode/.test(l)),
      "the decoder to say it decodes in the page", 10000);
    await s.tap(527, 797); // play
    await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel decoded by the game", 8000);
    const d = await s.pictureDecodes();
    check(d.inPage && d.browser === 0 && d.game >= 6, `the game thread decoded them: ${d.line}`);
    const p = await s.probe();
    const lines = p.log.filter((l) => /pictures:/.test(l));
    check(lines.length === 1 && why.test(lines[0]), "one line says why:\n" + lines.join("\n"));
    check(!p.bad.some((l) => /page error/.test(l)), "no script error:\n" + p.bad.join("\n"));
  });
}

// The carousel's table, decoded ahead while the title shows, made bad in
// the rest of the game's pack, three ways: its data nonsense after its
// header (the worker's decoder refuses it; without workers, the game's own),
// and cut short (refused from its header before any decode).
function spoilTable(how) {
  return (bytes, at) => {
    const copy = Buffer.from(bytes);
    if (how === "see-through") {
      // A good file of the table's size, every pixel see-through.
      const bits = copy.readUInt32LE(at.start + 21);
      const width = (bits & 0x3fff) + 1, height = ((bits >> 14) & 0x3fff) + 1;
      const webp = webpOf(pngOf(width, height, new Uint8Array(width * height * 4)));
      const size = Buffer.alloc(4);
      size.writeUInt32LE(webp.length);
      return Buffer.concat([copy.subarray(0, at.start - 4), size, webp, copy.subarray(at.end)]);
    }
    if (how === "cut") {
      // The record holds half the file, its size field saying so.
      const half = Math.floor((at.end - at.start) / 2);
      copy.writeUInt32LE(half, at.start - 4);
      return Buffer.concat([copy.subarray(0, at.start + half), copy.subarray(at.end)]);
    }
    copy.fill(0x5a, at.start + 40, at.end); // its header, then nonsense
    return copy;
  };
}
for (const [how, spoil, prelude, line] of [
  // (WebKit hands the worker see-through pixels for it: the game decodes it then.)
  ["a broken WebP the browser cannot decode", spoilTable("nonsense"), "", /browser cannot decode|a broken WebP/],
  ["a WebP cut short", spoilTable("cut"), "", /a WebP cut short/],
  ["a broken WebP, without workers", spoilTable("nonsense"), "window.Worker = undefined;", /a broken WebP/],
  // Nothing but see-through pixels: the game's decoder finds it good, and nothing is said.
  ["a good WebP of see-through pixels", spoilTable("see-through"), "", null],
]) {
  test(`a picture that is ${how} is ${line ? "one line" : "shown"}, and the game plays on`, async (t) => {
    const restPack = sitePacks(t.site).rest;
    const files = readPack(fs.readFileSync(path.join(t.site, restPack)));
    const picture = "table.png";
    const at = files[picture];
    check(at, "the rest of the game holds the carousel's table");
    const head = fs.readFileSync(path.join(t.site, restPack)).subarray(at.start, at.start + 16).toString("latin1");
    check(/^RIFF....WEBPVP8L/s.test(head), `the site ships ${picture} as a lossless WebP, not ${JSON.stringify(head)}`);
    const site = await t.serve({ prelude, override: (p, bytes) => (p === `/${restPack}` ? spoil(bytes, at) : null) });
    const s = await t.open();
    await s.goto(site.url);
    await s.waitForTitle();
    await sleep(1500); // the rest arrives and the carousel's pictures are decoded ahead
    await s.tap(527, 797); // play
    await sleep(1500);
    await s.tap(690, 729); // the second character
    await sleep(1200);
    await s.tap(384, 606); // into the studio
    const start = ref("studio/studio_01_start.png");
    await s.waitForPicture(start, stableMask(start, start, 8), "the studio after the broken carousel", 8000, 4);
    const p = await s.probe();
    const about = p.log.filter((l) => l.includes(picture));
    if (line) {
      check(about.length === 1 && line.test(about[0]), `one line for the broken picture, ${line}, not:\n${about.join("\n")}`);
    } else {
      check(about.length === 0, `nothing said of the good picture, not:\n${about.join("\n")}`);
    }
    const d = await s.pictureDecodes();
    check(d.inPage === Boolean(prelude), prelude ? "the game decoded it" : `the browser decoded the rest: ${d.line}`);
    check(!p.bad.some((l) => /page error/.test(l)), "no script error:\n" + p.bad.join("\n"));
  });
}

// A small PNG made here: straight RGBA, every alpha from see-through to
// opaque under colours a premultiplied canvas would round.
function pngOf(width, height, rgba) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (buf) => {
    let c = 0xffffffff;
    for (const b of buf) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, "latin1");
    const tail = Buffer.alloc(4);
    tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])), 0);
    return Buffer.concat([head, data, tail]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8; // bits
  ihdr[9] = 6; // RGBA
  const rows = [];
  for (let y = 0; y < height; y++) rows.push(Buffer.from([0]), Buffer.from(rgba.subarray(y * width * 4, (y + 1) * width * 4)));
  const zlib = require("zlib");
  return Buffer.concat([Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]), chunk("IHDR", ihdr),
    chunk("IDAT", zlib.deflateSync(Buffer.concat(rows))), chunk("IEND", Buffer.alloc(0))]);
}

// The same pixels as the site's lossless WebP (site_pictures.js's options).
function webpOf(png) {
  const dir = fs.mkdtempSync(path.join(require("os").tmpdir(), "twirl-webp-"));
  try {
    fs.writeFileSync(path.join(dir, "p.png"), png);
    require("child_process").execFileSync("cwebp", [...OPTIONS, path.join(dir, "p.png"), "-o", path.join(dir, "p.webp")]);
    return fs.readFileSync(path.join(dir, "p.webp"));
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

for (const [form, encode] of [["PNG", (png) => png], ["lossless WebP", webpOf]]) {
  test(`the browser's decoder gives the file's own pixels, half-transparent ones too: ${form}`, async (t) => {
    const width = 16, height = 16;
    const rgba = new Uint8Array(width * height * 4);
    const alphas = [0, 1, 2, 3, 7, 16, 31, 64, 100, 127, 128, 129, 200, 250, 254, 255];
    for (let y = 0; y < height; y++) {
      for (let x = 0; x < width; x++) {
        const i = (y * width + x) * 4;
        rgba.set([(x * 37 + y * 11) & 255, (x * 5 + y * 71 + 3) & 255, (255 - x * 13 - y) & 255, alphas[x]], i);
      }
    }
    const png = encode(pngOf(width, height, rgba));
    const site = await t.serve();
    const s = await t.open();
    await s.goto(site.url);
    await s.waitForTitle();
    await s.allowScripts("the worker is asked directly; nothing here waits for a touch");
    const got = await s.evaluate((bytes) => new Promise((resolve) => {
      const w = new Worker("picture-worker.js");
      let rounded = "";
      w.onmessage = (e) => {
        if (e.data.ready !== undefined) {
          rounded = e.data.rounded || "";
          if (!e.data.ready) resolve({ error: e.data.why });
          const b = new Uint8Array(bytes).buffer;
          w.postMessage({ id: 7, bytes: b }, [b]);
        } else {
          w.terminate();
          resolve({ id: e.data.id, width: e.data.width, height: e.data.height, error: e.data.error, rounded,
            pixels: e.data.pixels ? Array.from(new Uint8Array(e.data.pixels)) : null });
        }
      };
    }), Array.from(png));
    check(!got.error && got.id === 7 && got.width === width && got.height === height,
      `the worker decoded the picture: ${JSON.stringify({ ...got, pixels: undefined })}`);
    let worst = 0, differing = 0, opaqueOrAlpha = 0;
    for (let i = 0; i < rgba.length; i += 4) {
      const a = rgba[i + 3];
      for (let c = 0; c < 4; c++) {
        if (got.pixels[i + c] === rgba[i + c]) continue;
        differing++;
        if (c === 3 || a === 255) opaqueOrAlpha++;
        // What the pixel adds once blended over anything: colour times alpha.
        worst = Math.max(worst, c === 3 ? 255 : (Math.abs(got.pixels[i + c] - rgba[i + c]) * a) / 255);
      }
    }
    if (got.rounded) {
      // Through 8-bit premultiplied values and back: a level and a half at most,
      // and never in an opaque pixel or an alpha.
      t.note(`this engine's worker rounds: ${got.rounded}`);
      check(opaqueOrAlpha === 0 && worst <= 1.5,
        `rounded: ${opaqueOrAlpha} opaque or alpha channels differ; blended, off by ${worst.toFixed(2)} levels`);
    } else {
      check(differing === 0, `${differing} of ${rgba.length} channels differ from the file's (worst ${worst.toFixed(2)} once blended)`);
    }
  });
}

test("without workers the game decodes its pictures itself, says so once, and the studio is whole", async (t) => {
  const site = await t.serve({ prelude: "window.Worker = undefined;" });
  const s = await t.open();
  await s.goto(site.url);
  await toStudio(s);
  const start = ref("studio/studio_01_start.png");
  await s.waitForPicture(start, stableMask(start, start, 8), "the studio decoded in the page", 8000, 4);
  await s.tap(690, 278); // hair
  await sleep(300);
  const d = await s.pictureDecodes();
  check(d.inPage && d.browser === 0 && d.game > 20, `the game thread decoded them: ${d.line}`);
  const p = await s.probe();
  const lines = p.log.filter((l) => /pictures: the browser cannot decode them off the game thread/.test(l));
  check(lines.length === 1, "one line says why:\n" + p.log.filter((l) => /pictures:/.test(l)).join("\n"));
  check(!p.bad.some((l) => /page error/.test(l)), "no script error:\n" + p.bad.join("\n"));
});
