// Assembles the site: copies the page's files and the icons next to the
// program, packs the resources (packs.js; the pictures as WebP, made by
// site_pictures.js), tells the page what it will fetch, writes the page's
// copy for older browsers (legacy.html), and writes the service worker with
// the list of every file and a version made from their contents. Beside the
// program's wasm goes its gzip-compressed copy (packed_program.js), which the
// page fetches where the browser can inflate it.
// usage: node make_site.js PAGE_DIR SITE_DIR RESOURCE_DIR PICTURE_LISTS_JSON FILE...
"use strict";
const fs = require("fs");
const path = require("path");
const crypto = require("crypto");
const packs = require("./packs.js");
const { packProgram } = require("./packed_program.js");
const { sitePictures } = require("./site_pictures.js");

// The offline copies' names: this prefix and the version.
const CACHE_PREFIX = "twirl-and-twinkle-";
const OFFLINE = "@OFFLINE@";

const [pageDir, siteDir, resourceDir, listsFile, ...pageFiles] = process.argv.slice(2);

const lists = JSON.parse(fs.readFileSync(listsFile, "utf8"));
sitePictures(resourceDir, path.join(siteDir, "..", "site-pictures"), { lossy: lists.title || [] }).then(makeSite).catch((e) => {
  console.error(`make_site: ${e.message}`);
  process.exit(1);
});

function makeSite(pictures) {
  for (const f of pageFiles) {
    fs.copyFileSync(path.join(pageDir, f), path.join(siteDir, f));
  }

  // --- the resources: the title's pack before the program starts, the rest after --

  // Packs are named by their contents: a page of one version never reads another's.
  for (const f of fs.readdirSync(siteDir)) {
    if (f === "dressup.data" || f.endsWith(".pack")) fs.rmSync(path.join(siteDir, f)); // earlier builds'
  }
  const { title, rest, shown } = packs.plan(resourceDir, lists);
  function writeNamed(kind, names) {
    const bytes = packs.writePack(resourceDir, names, (n) => pictures[n] || path.join(resourceDir, n));
    const file = `${kind}-${crypto.createHash("sha256").update(bytes).digest("hex").slice(0, 12)}.pack`;
    fs.writeFileSync(path.join(siteDir, file), bytes);
    return { file, bytes: bytes.length };
  }
  const size = (f) => fs.statSync(path.join(siteDir, f)).size;
  const packed = path.basename(packProgram(path.join(siteDir, "dressup.wasm"), path.join(siteDir, "..", "packed-programs")));
  const site = {
    program: { script: size("dressup.js"), wasm: size("dressup.wasm"), packed: { file: packed, bytes: size(packed) } },
    title: { ...writeNamed("title", title), pictures: shown },
    rest: { ...writeNamed("rest", rest), files: rest },
    // The offline copy's name and files, filled in below once every file is
    // there: a first visit puts what it fetched into that copy itself.
    offline: OFFLINE,
  };
  const page = path.join(siteDir, "index.html");
  const html = fs.readFileSync(page, "utf8").replace("@SITE@", () => JSON.stringify(site));
  fs.writeFileSync(page, html);

  // The same page for browsers that do not know 'wasm-unsafe-eval' (Safari
  // before 16), which host.js moves to when the program's compile is refused:
  // 'unsafe-eval' in its place, everything else of the policy as it is.
  const wasmWord = "'wasm-unsafe-eval'";
  if (html.split(wasmWord).length !== 2 || !html.includes('<html lang="en">')) {
    throw new Error("index.html: expected one policy with 'wasm-unsafe-eval' and <html lang=\"en\">");
  }
  fs.writeFileSync(path.join(siteDir, "legacy.html"), html.replace(wasmWord, "'unsafe-eval'")
    .replace('<html lang="en">', '<html lang="en" data-policy="legacy">'));

  // --- icons: the game's own, as assets/icon/build.py draws them ----------------------

  const iconDir = path.join(__dirname, "../../assets/icon/web");
  for (const name of ["icon-32.png", "icon-192.png", "icon-512.png", "icon-maskable-512.png", "apple-touch-icon.png"]) {
    fs.copyFileSync(path.join(iconDir, name), path.join(siteDir, name));
  }

  // --- the service worker ------------------------------------------------------------

  const files = fs.readdirSync(siteDir)
    .filter((f) => f !== "sw.js" && fs.statSync(path.join(siteDir, f)).isFile()).sort();
  // The version covers the pages as they are before the copy's name goes in.
  const hash = crypto.createHash("sha256");
  for (const f of files) {
    hash.update(f);
    hash.update(fs.readFileSync(path.join(siteDir, f)));
  }
  const version = hash.digest("hex").slice(0, 16);
  const list = ["./"].concat(files);
  const offline = JSON.stringify({ cache: CACHE_PREFIX + version, files: list });
  for (const f of ["index.html", "legacy.html"]) {
    const named = path.join(siteDir, f);
    fs.writeFileSync(named, fs.readFileSync(named, "utf8").replace(JSON.stringify(OFFLINE), () => offline));
  }
  const sw = fs.readFileSync(path.join(pageDir, "sw.js"), "utf8")
    .replace("@PREFIX@", CACHE_PREFIX)
    .replace("@VERSION@", version)
    .replace("@FILES@", JSON.stringify(list))
    .replace("@PROGRAM@", JSON.stringify({ plain: "dressup.wasm", packed }));
  fs.writeFileSync(path.join(siteDir, "sw.js"), sw);
}
