// The resources as the page fetches them: two packs, one record a file
// ([u32 name length][name][u32 size][bytes], little-endian), read as they
// stream in. The title pack holds what the first title frame needs, its
// pictures first (and every effect and particle description, all small);
// the rest pack follows after the first frame in the order the game will
// want it: the carousel, the studio's opening look, then each category's
// variants a number at a time (every second one, then every third...), the
// music last.
"use strict";
const fs = require("fs");
const path = require("path");

// The scenes' picture lists come from the game itself (site_lists.cpp,
// run at build time): { title, carousel, studio }. (The window's icon is
// not shown in a page: it comes with the rest.)
const MUSIC = "BG.mp3";

// Pictures the particle descriptions name.
function particlePictures(dir, names) {
  const out = new Set();
  for (const n of names.filter((f) => f.endsWith(".plist"))) {
    const m = fs.readFileSync(path.join(dir, n), "utf8").match(/<key>textureFileName<\/key>\s*<string>([^<]+)<\/string>/);
    if (m) out.add(m[1]);
  }
  return out;
}

// Which pack a resource goes in, and where in it; `lists` as site_lists prints them.
function plan(dir, lists) {
  for (const kind of ["title", "carousel", "studio"]) {
    if (!Array.isArray(lists[kind]) || lists[kind].length === 0) throw new Error(`picture lists: no ${kind} list`);
  }
  const names = fs.readdirSync(dir).filter((f) => fs.statSync(path.join(dir, f)).isFile()).sort();
  for (const n of [...lists.title, ...lists.carousel, ...lists.studio]) {
    if (!names.includes(n)) throw new Error(`picture lists: ${n} is not among the resources`);
  }
  const particles = particlePictures(dir, names);
  const inTitle = (n) => lists.title.includes(n) || particles.has(n) || n.endsWith(".plist") ||
    (n.endsWith(".mp3") && n !== MUSIC);
  const rank = (n) => {
    if (n === MUSIC) return 1000;
    const c = lists.carousel.indexOf(n);
    if (c >= 0) return c / 100;
    const variant = n.match(/_(\d+)\.png$/);
    if (lists.studio.includes(n)) return 1; // the studio's first look
    return variant ? Number(variant[1]) : 1;
  };
  // The title's own pictures lead its pack, in the scene's order: the page
  // has them decoded as they arrive, while the program still downloads.
  const title = [...lists.title, ...names.filter((n) => inTitle(n) && !lists.title.includes(n))];
  const rest = names.filter((n) => !inTitle(n)).sort((a, b) => rank(a) - rank(b) || (a < b ? -1 : 1));
  return { title, rest, shown: [...lists.title] };
}

// `fileOf` says where a resource's bytes are (the site's pictures are WebP files of their own).
function writePack(dir, names, fileOf = (n) => path.join(dir, n)) {
  const parts = [];
  for (const n of names) {
    const name = Buffer.from(n, "utf8");
    const bytes = fs.readFileSync(fileOf(n));
    const head = Buffer.alloc(4);
    head.writeUInt32LE(name.length);
    const size = Buffer.alloc(4);
    size.writeUInt32LE(bytes.length);
    parts.push(head, name, size, bytes);
  }
  return Buffer.concat(parts);
}

// The records of a pack: { name: { start, end } } (byte offsets of the file's contents).
function readPack(bytes) {
  const out = {};
  let at = 0;
  while (at + 4 <= bytes.length) {
    const nameLength = bytes.readUInt32LE(at);
    const name = bytes.toString("utf8", at + 4, at + 4 + nameLength);
    const size = bytes.readUInt32LE(at + 4 + nameLength);
    const start = at + 8 + nameLength;
    out[name] = { start, end: start + size };
    at = start + size;
  }
  return out;
}

// The file names of a built site's two packs, from the list in its page.
function sitePacks(siteDir) {
  const site = siteList(siteDir);
  return { title: site.title.file, rest: site.rest.file };
}

// The list of what the page fetches, as make_site.js wrote it into the page.
function siteList(siteDir) {
  const page = fs.readFileSync(path.join(siteDir, "index.html"), "utf8");
  return JSON.parse(page.match(/<script id="site" type="application\/json">([^<]*)<\/script>/)[1]);
}

// The program's two forms in a built site: the plain wasm, and the packed
// copy a browser that inflates gzip fetches instead.
function siteProgram(siteDir) {
  return { plain: "dressup.wasm", packed: siteList(siteDir).program.packed.file };
}

module.exports = { plan, writePack, readPack, sitePacks, siteList, siteProgram, MUSIC };
