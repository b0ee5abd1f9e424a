// A program's wasm gzip-compressed beside it (NAME.wasm -> NAME.wasm-gz.bin,
// about 40% of the bytes), for pages that inflate it as it streams in:
// plain static hosts serve the wasm as it is, and at a phone's 10 Mbit/s
// every 100 KB is 80 ms. Packed by zopfli (Debian's zopfli), whose gzip is
// 6% smaller than zlib's best and inflates the same; a copy is kept by the
// wasm's contents, so a rebuild that did not change the program does not
// pack it again (4-5 s).
// The name ends in ".bin", which every host's type table knows as plain
// bytes: none marks it as gzip-encoded (Apache's mod_mime would do so for a
// ".gz" anywhere in the name) nor compresses it again. Should one do either,
// the page still tells the form by the file's first bytes.
// As a program (the floors' build):  node packed_program.js FILE.wasm [CACHE_DIR]
"use strict";
const fs = require("fs");
const path = require("path");
const crypto = require("crypto");
const { execFileSync } = require("child_process");

const SUFFIX = "-gz.bin";

function packedName(wasmName) {
  return wasmName + SUFFIX;
}

// Writes the packed copy beside `wasmFile`; returns its path. The same bytes
// for the same program (zopfli writes no time or name in the header), so a
// site's version changes only with the program.
function packProgram(wasmFile, cacheDir) {
  const out = packedName(wasmFile);
  const wasm = fs.readFileSync(wasmFile);
  const kept = cacheDir && path.join(cacheDir, crypto.createHash("sha256").update(wasm).digest("hex").slice(0, 24) + ".gz");
  if (kept && fs.existsSync(kept)) {
    fs.copyFileSync(kept, out);
    return out;
  }
  let bytes;
  try {
    bytes = execFileSync("zopfli", ["-c", "--gzip", wasmFile], { maxBuffer: 64 << 20 });
  } catch (e) {
    throw new Error(`packing ${wasmFile}: zopfli failed or is missing (Debian's zopfli; tools/bootstrap.sh web installs it): ${e.message}`);
  }
  fs.writeFileSync(out, bytes);
  if (kept) {
    fs.mkdirSync(cacheDir, { recursive: true });
    fs.writeFileSync(kept, bytes);
  }
  return out;
}

module.exports = { packedName, packProgram, SUFFIX };

if (require.main === module) {
  if (process.argv.length < 3 || process.argv.length > 4) {
    console.error("usage: node packed_program.js FILE.wasm [CACHE_DIR]");
    process.exit(2);
  }
  try {
    packProgram(process.argv[2], process.argv[3]);
  } catch (e) {
    console.error(e.message);
    process.exit(1);
  }
}
