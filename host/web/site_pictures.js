// The site's pictures: every PNG of the resources as a lossless WebP (the
// same pixels, transparent ones' colours too, in about two thirds of the
// bytes; the title's, which the first frame waits for, lossy where that
// wins), under its own name in the packs; the game and the page tell the
// form by the file's first bytes. Made with cwebp (Debian's webp package)
// into a cache folder, keyed by the PNG's bytes and the encoder's options,
// so a rebuild encodes only pictures that changed.
"use strict";
const fs = require("fs");
const path = require("path");
const os = require("os");
const crypto = require("crypto");
const { execFileSync, spawn } = require("child_process");

// Level 8 of 9: level 9 takes eight times as long for 3% fewer bytes.
const OPTIONS = ["-quiet", "-lossless", "-exact", "-z", "8"];
// The title's pictures, which come before the first frame, may go lossy:
// quality 90 (a mean difference of one to three levels a channel), the alpha
// and the colours of see-through pixels kept exactly, where that saves at
// least a tenth of the lossless bytes (the painted ones: a third; the
// title's lettering, mostly edges, hardly any).
const LOSSY_OPTIONS = ["-quiet", "-q", "90", "-alpha_q", "100", "-m", "6", "-sharp_yuv", "-exact"];
const LOSSY_WINS = 0.9;

function encoderVersion() {
  try {
    return execFileSync("cwebp", ["-version"], { encoding: "utf8" }).trim();
  } catch (e) {
    throw new Error("site pictures: cwebp is missing (Debian's webp package; tools/bootstrap.sh web installs it)");
  }
}

function run(args) {
  return new Promise((resolve, reject) => {
    const p = spawn("cwebp", args, { stdio: ["ignore", "ignore", "pipe"] });
    let err = "";
    p.stderr.on("data", (d) => (err += d));
    p.on("error", reject);
    p.on("close", (code) => {
      if (code === 0) resolve();
      else reject(new Error(`cwebp ${args.join(" ")}: ${err.trim() || code}`));
    });
  });
}

// { name: WebP file } for every .png of `resourceDir`, encoding those not in
// `cacheDir` yet, `jobs` at a time; the pictures named in `lossy` also in
// the lossy form, taken where it wins. With `clean`, the folder's pictures
// no longer made go (a caller asking for fewer forms leaves them be).
async function sitePictures(resourceDir, cacheDir, { lossy = [], clean = true } = {},
  jobs = Number(process.env.DRESSUP_JOBS) || Math.min(6, os.cpus().length)) {
  const version = encoderVersion();
  fs.mkdirSync(cacheDir, { recursive: true });
  const names = fs.readdirSync(resourceDir).filter((n) => n.endsWith(".png")).sort();
  const forms = {}; // name: [lossless file, lossy file or null]
  const todo = [];
  const encoded = (png, options) => {
    const key = crypto.createHash("sha256").update(`${version} ${options.join(" ")}\n`)
      .update(fs.readFileSync(png)).digest("hex").slice(0, 24);
    const webp = path.join(cacheDir, `${key}.webp`);
    if (!fs.existsSync(webp)) todo.push([png, webp, options]);
    return webp;
  };
  for (const n of names) {
    const png = path.join(resourceDir, n);
    forms[n] = [encoded(png, OPTIONS), lossy.includes(n) ? encoded(png, LOSSY_OPTIONS) : null];
  }
  // Pictures of earlier versions go.
  const kept = new Set([].concat(...Object.values(forms)).filter(Boolean).map((f) => path.basename(f)));
  for (const f of clean ? fs.readdirSync(cacheDir) : []) {
    if (!kept.has(f)) fs.rmSync(path.join(cacheDir, f), { force: true });
  }
  let next = 0;
  const worker = async () => {
    while (next < todo.length) {
      const [png, webp, options] = todo[next++];
      const part = `${webp}.${process.pid}.part`;
      await run([...options, png, "-o", part]);
      fs.renameSync(part, webp); // whole or not at all
    }
  };
  await Promise.all(Array.from({ length: Math.max(1, Math.min(jobs, todo.length)) }, worker));
  const out = {};
  for (const [n, [plain, small]] of Object.entries(forms)) {
    out[n] = small && fs.statSync(small).size <= LOSSY_WINS * fs.statSync(plain).size ? small : plain;
  }
  return out;
}

module.exports = { sitePictures, OPTIONS, LOSSY_OPTIONS, LOSSY_WINS };
