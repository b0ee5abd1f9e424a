// Assembles the site: copies the page's files next to the program, packs
// the resources (packs.js), tells the page what it will fetch, draws the
// icons, and writes the service worker with the list of every file and a
// version made from their contents.
// usage: node make_site.js PAGE_DIR SITE_DIR RESOURCE_DIR FILE...
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");
const crypto = require("crypto");
const packs = require("./packs.js");

const [pageDir, siteDir, resourceDir, ...pageFiles] = process.argv.slice(2);

for (const f of pageFiles) {
  fs.copyFileSync(path.join(pageDir, f), path.join(siteDir, f));
}

// --- the resources: the title's pack before the program starts, the rest after --

// Packs are named by their contents: a page of one version never reads another's.
for (const f of fs.readdirSync(siteDir)) {
  if (f === "dressup.data" || f.endsWith(".pack")) fs.rmSync(path.join(siteDir, f)); // earlier builds'
}
const { title, rest } = packs.plan(resourceDir);
function writeNamed(kind, names) {
  const bytes = packs.writePack(resourceDir, names);
  const file = `${kind}-${crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 12)}.pack`;
  fs.writeFileSync(path.join(siteDir, file), bytes);
  return { file, bytes: bytes.length };
}
const size = (f) => fs.statSync(path.join(siteDir, f)).size;
const site = {
  program: { script: size("dressup.js"), wasm: size("dressup.wasm") },
  title: writeNamed("title", title),
  rest: { ...writeNamed("rest", rest), files: rest },
};
const page = path.join(siteDir, "index.html");
fs.writeFileSync(page, fs.readFileSync(page, "utf8").replace("@SITE@", () => JSON.stringify(site)));

// --- icons: a gold star on a pink disc, drawn here so no picture is kept twice --

function crc32(buf) {
  let c = ~0;
  for (const b of buf) {
    c ^= b;
    for (let k = 0; k < 8; k++) c = (c >>> 1) ^ (0xedb88320 & -(c & 1));
  }
  return ~c >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, "ascii"), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

function png(size, rgba) {
  const head = Buffer.alloc(13);
  head.writeUInt32BE(size, 0);
  head.writeUInt32BE(size, 4);
  head[8] = 8; // bits per channel
  head[9] = 6; // RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; y++) {
    rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);
  }
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk("IHDR", head),
    chunk("IDAT", zlib.deflateSync(rows, { level: 9 })), chunk("IEND", Buffer.alloc(0))]);
}

function insideStar(x, y, r) {
  // A five-pointed star: inside when the angle's edge radius is beyond the point.
  const a = Math.atan2(x, -y);
  const d = Math.hypot(x, y);
  const sector = (2 * Math.PI) / 5;
  const t = ((a % sector) + sector) % sector - sector / 2;
  const inner = r * 0.45;
  // The edge from a point (angle 0, radius r) to a valley (angle sector/2, inner).
  const px = 0, py = r, vx = Math.sin(sector / 2) * inner, vy = Math.cos(sector / 2) * inner;
  const qx = Math.sin(Math.abs(t)) * d, qy = Math.cos(Math.abs(t)) * d;
  return (vx - px) * (qy - py) - (vy - py) * (qx - px) <= 0;
}

function icon(size, fullBleed) {
  const rgba = Buffer.alloc(size * size * 4);
  const n = 4; // samples per side, for smooth edges
  const disc = fullBleed ? Infinity : 0.5;
  const star = fullBleed ? 0.3 : 0.38;
  for (let y = 0; y < size; y++) {
    for (let x = 0; x < size; x++) {
      let pink = 0, gold = 0;
      for (let sy = 0; sy < n; sy++) {
        for (let sx = 0; sx < n; sx++) {
          const u = (x + (sx + 0.5) / n) / size - 0.5;
          const v = (y + (sy + 0.5) / n) / size - 0.5;
          if (Math.hypot(u, v) > disc) continue;
          if (insideStar(u, v + 0.02, star)) gold++;
          else pink++;
        }
      }
      const cover = (pink + gold) / (n * n);
      const i = (y * size + x) * 4;
      const g = pink + gold > 0 ? gold / (pink + gold) : 0;
      rgba[i] = Math.round(236 * (1 - g) + 255 * g);
      rgba[i + 1] = Math.round(96 * (1 - g) + 200 * g);
      rgba[i + 2] = Math.round(160 * (1 - g) + 40 * g);
      rgba[i + 3] = Math.round(255 * cover);
    }
  }
  return png(size, rgba);
}

const icons = { "icon-192.png": icon(192, false), "icon-512.png": icon(512, false),
  "icon-maskable-512.png": icon(512, true) };
for (const [name, bytes] of Object.entries(icons)) {
  fs.writeFileSync(path.join(siteDir, name), bytes);
}

// --- the service worker ------------------------------------------------------------

const files = fs.readdirSync(siteDir).filter((f) => f !== "sw.js" && fs.statSync(path.join(siteDir, f)).isFile()).sort();
const hash = crypto.createHash("sha256");
for (const f of files) {
  hash.update(f);
  hash.update(fs.readFileSync(path.join(siteDir, f)));
}
const list = ["./"].concat(files);
const sw = fs.readFileSync(path.join(pageDir, "sw.js"), "utf8")
  .replace("@VERSION@", hash.digest("hex").slice(0, 16))
  .replace("@FILES@", JSON.stringify(list));
fs.writeFileSync(path.join(siteDir, "sw.js"), sw);
