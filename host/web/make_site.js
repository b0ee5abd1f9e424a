// Assembles the site: copies the page's files and the icons next to the
// program, and writes the service worker with the list of every file and a
// version made from their contents.
// usage: node make_site.js PAGE_DIR SITE_DIR FILE...
"use strict";
const fs = require("fs");
const path = require("path");
const crypto = require("crypto");

const [pageDir, siteDir, ...pageFiles] = process.argv.slice(2);

for (const f of pageFiles) {
  fs.copyFileSync(path.join(pageDir, f), path.join(siteDir, f));
}

// --- icons: the game's own, as assets/icon/build.py draws them ----------------------

const iconDir = path.join(__dirname, "../../assets/icon/web");
for (const name of ["icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png"]) {
  fs.copyFileSync(path.join(iconDir, name), path.join(siteDir, name));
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
