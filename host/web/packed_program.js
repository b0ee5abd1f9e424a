// A program's wasm gzip-compressed beside it (NAME.wasm -> NAME.wasm-gz.bin,
// about 40% of the bytes), for pages that inflate it as it streams in.
// Plain static hosts serve the wasm as it is, and at a phone's 10 Mbit/s
// every 100 KB is 80 ms.
// The name ends in ".bin", which every host's type table knows as plain
// bytes: none marks it as gzip-encoded (Apache's mod_mime would do so for a
// ".gz" anywhere in the name) nor compresses it again. Should one do either,
// the page still tells the form by the file's first bytes.
// As a program (the floors' build):  node packed_program.js FILE.wasm
"use strict";
const fs = require("fs");
const zlib = require("zlib");

const SUFFIX = "-gz.bin";

function packedName(wasmName) {
  return wasmName + SUFFIX;
}

// Writes the packed copy beside `wasmFile`; returns its path. The same bytes
// for the same program (no time in the header), so a site's version changes
// only with the program.
function packProgram(wasmFile) {
  const out = packedName(wasmFile);
  const bytes = zlib.gzipSync(fs.readFileSync(wasmFile), { level: 9, memLevel: 9 });
  fs.writeFileSync(out, bytes);
  return out;
}

module.exports = { packedName, packProgram, SUFFIX };

if (require.main === module) {
  if (process.argv.length !== 3) {
    console.error("usage: node packed_program.js FILE.wasm");
    process.exit(2);
  }
  packProgram(process.argv[2]);
}
