// Shrinks a linked program's script in place: emscripten here only strips
// its whitespace (Debian's has no closure compiler), so the names of its
// runtime stay long. Terser (Debian's node-terser) renames everything the
// script declares but `Module`, the one name the page and the program share;
// what the page reaches is Module's properties, which keep their names.
//   usage: node minify.js PROGRAM.js
"use strict";
const fs = require("fs");

let terser;
try {
  terser = require("terser");
} catch (e) {
  console.error("minify.js: terser is missing (Debian's node-terser; tools/bootstrap.sh installs it), NODE_PATH=/usr/share/nodejs");
  process.exit(1);
}

const file = process.argv[2];
if (!file) {
  console.error("usage: node minify.js PROGRAM.js");
  process.exit(2);
}

(async () => {
  const code = fs.readFileSync(file, "utf8");
  const out = await terser.minify(code, {
    toplevel: true,
    compress: { passes: 2 },
    mangle: { toplevel: true, reserved: ["Module"] },
  });
  // Through a temporary name: a failed run leaves the linked script whole.
  fs.writeFileSync(`${file}.min`, out.code);
  fs.renameSync(`${file}.min`, file);
})().catch((e) => {
  console.error(`minify.js: ${file}: ${e.message || e}`);
  process.exit(1);
});
