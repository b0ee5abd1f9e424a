// The offline copy in every engine: a first visit downloads each file once,
// the copy included, and the copy is the site whole, each file as served.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { sleep, check, test } = require("./harness.js");
const { sitePacks, siteProgram } = require("../../../host/web/packs.js");

// Every file of the copy and its size, read in the page.
const copied = () => caches.keys().then((keys) => Promise.all(keys.map(async (k) => {
  const cache = await caches.open(k);
  const files = {};
  for (const r of await cache.keys()) files[new URL(r.url).pathname] = (await (await cache.match(r)).arrayBuffer()).byteLength;
  return { name: k, files };
})));

// The files of a built site a visit uses: all but the program's form this
// browser does not fetch. The site's address is its page.
const fileOf = (p) => (p.endsWith("/") ? "index.html" : p.slice(1));
function siteFiles(siteDir, unused) {
  const size = {};
  for (const f of fs.readdirSync(siteDir).filter((f) => f !== unused)) size[f] = fs.statSync(path.join(siteDir, f)).size;
  return size;
}

// Waits until the server has answered nothing for `quietMs` (the worker
// done with its own fetches), at most `timeoutMs`.
async function quiet(site, quietMs, timeoutMs) {
  const total = () => Object.values(site.counted).reduce((n, c) => n + c.requests, 0);
  const end = Date.now() + timeoutMs;
  let seen = total(), since = Date.now();
  while (Date.now() - since < quietMs && Date.now() < end) {
    await sleep(100);
    if (total() !== seen) [seen, since] = [total(), Date.now()];
  }
}

// WebKitGTK under automation browses without an HTTP cache (a private
// session's): a fetch of a file it has just loaded, even with "force-cache"
// or "only-if-cached", goes to the network again. What the markup and the
// scripts loaded (the page, its style, its scripts, the workers; not the
// program and the packs, whose responses the page puts into the copy as
// they arrive) has no response the page holds, so its copy is downloaded a
// second time there. A browser with an HTTP cache gives the copy those
// files from it. (The tab's icon is the browser's own load, not the page's.)
const LOADED_BY_MARKUP = ["index.html", "host.css", "start.js", "host.js", "dressup.js", "picture-worker.js", "mixer-worklet.js",
  "icon-32.png"];
// Chromium fetches the manifest's icon itself once the manifest is in, at a
// moment of its own: after the copy has taken the icon, it asks again, and
// this server's answers (no-cache, no validators) make that a whole second
// download; a host that sends an ETag or a date answers it with a 304.
const FETCHED_BY_THE_BROWSER = { chromium: ["icon-192.png"] };

test("a first visit serves each file once, the offline copy included, and the copy is the site whole and plays offline", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle("the title on a first visit");
  await s.allowScripts("the offline copy is waited for; nothing here waits for a touch");
  await s.until(() => !!navigator.serviceWorker.controller, "the offline copy in control", 30000);
  await quiet(site, 1000, 10000);

  const program = siteProgram(t.site);
  const inflates = await s.evaluate(() => typeof DecompressionStream === "function");
  const unused = inflates ? program.plain : program.packed;
  const size = siteFiles(t.site, unused);
  // Times the server sent each file (whole: it sends no ranges), whatever
  // the address it was asked by.
  const sent = {}, strays = [];
  for (const [p, c] of Object.entries(site.counted)) {
    const f = fileOf(p);
    if (f in size) sent[f] = (sent[f] || 0) + c.requests;
    else strays.push(`${p} x${c.requests}`);
  }
  check(strays.length === 0, `asked for what the site does not have: ${strays.join(", ")}`);
  const allowed = (f) => ((t.engine === "webkit" && LOADED_BY_MARKUP.includes(f)) ||
    (FETCHED_BY_THE_BROWSER[t.engine] || []).includes(f) ? 2 : 1);
  const over = Object.keys(sent).filter((f) => sent[f] > allowed(f)).map((f) => `${f} x${sent[f]}`);
  check(over.length === 0, `served more than once on a first visit: ${over.join(", ")} (${JSON.stringify(site.counted)})`);
  const siteBytes = Object.values(size).reduce((n, b) => n + b, 0);
  const sentBytes = Object.values(site.counted).reduce((n, c) => n + c.bytes, 0);
  t.figure("first visit, bytes served / the files a visit uses, %", (100 * sentBytes) / siteBytes);
  t.note(`a first visit: ${(sentBytes / 1024).toFixed(0)} KB served for ${(siteBytes / 1024).toFixed(0)} KB of files it uses ` +
    `(${(sentBytes / siteBytes).toFixed(3)}x)`);
  const again = Object.keys(size).reduce((n, f) => n + (allowed(f) - 1) * size[f], 0);
  check(sentBytes <= (siteBytes + again) * 1.05, `a first visit: ${sentBytes} bytes served for ${siteBytes}`);

  // The copy: one, holding every file of the site but the program's form
  // this browser does not use (and the worker itself), each as big as the
  // file served; the site's address is its page.
  const copies = await s.evaluate(copied);
  check(copies.length === 1, `one offline copy: ${copies.map((c) => c.name).join(", ")}`);
  const files = copies[0].files;
  check(files["/"] === size["index.html"], `the copy's page: ${files["/"]} bytes of ${size["index.html"]}`);
  for (const f of Object.keys(size).filter((f) => f !== "sw.js")) {
    // (host.js as served carries the tests' probe: only its presence is checked.)
    const want = f === "host.js" ? files["/host.js"] > size[f] : files[`/${f}`] === size[f];
    check(want, `the copy's ${f}: ${files[`/${f}`]} bytes of ${size[f]}`);
  }
  check(!(`/${unused}` in files), `the copy keeps only the program's form the page fetches, not ${unused}`);
  const p = await s.probe();
  check(p.bad.length === 0, "console not clean:\n" + p.bad.join("\n"));

  // With the site gone, the game starts and plays from the copy.
  site.close();
  await sleep(200);
  await s.reload();
  await s.waitForTitle("the title, offline");
  await s.tap(527, 797);
  await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel, offline", 8000);
});

test("a new version of the site replaces the offline copy whole on the next visit, and the old copy goes", async (t) => {
  // Version two: another page and another worker version, the rest the same.
  const second = fs.mkdtempSync(path.join(os.tmpdir(), "twirl-second-"));
  try {
    for (const f of fs.readdirSync(t.site)) fs.copyFileSync(path.join(t.site, f), path.join(second, f));
    const page = (f) => fs.readFileSync(path.join(second, f), "utf8").replace("<title>", "<!-- second -->\n<title>");
    for (const f of ["index.html", "legacy.html"]) fs.writeFileSync(path.join(second, f), page(f));
    const sw = fs.readFileSync(path.join(second, "sw.js"), "utf8").replace(/var VERSION = "([^"]+)"/, 'var VERSION = "second"');
    fs.writeFileSync(path.join(second, "sw.js"), sw);

    let site = await t.serve();
    const s = await t.open();
    await s.goto(site.url);
    await s.waitForTitle("the title, first version");
    await s.allowScripts("the offline copies are read; nothing here waits for a touch");
    await s.until(() => !!navigator.serviceWorker.controller, "the first version's copy in control", 30000);
    const [old] = (await s.evaluate(copied)).map((c) => c.name);
    site.close();
    site = await t.serve({ root: second, port: Number(new URL(site.url).port) });
    await s.reload(); // the old copy plays; the new version is fetched beside it
    await s.waitForTitle("the title from the first version's copy");
    await s.until(() => caches.keys().then((k) => k.length === 1 && k[0] === "twirl-and-twinkle-second"),
      `the new copy to replace ${old}`, 30000);
    const copies = await s.evaluate(copied);
    const files = copies[0].files;
    const program = siteProgram(second);
    const unused = (await s.evaluate(() => typeof DecompressionStream === "function")) ? program.plain : program.packed;
    const size = siteFiles(second, unused);
    check(files["/"] === size["index.html"], `the new copy's page: ${files["/"]} bytes of ${size["index.html"]}`);
    for (const f of Object.keys(size).filter((f) => f !== "sw.js")) {
      const want = f === "host.js" ? files["/host.js"] > size[f] : files[`/${f}`] === size[f];
      check(want, `the new copy's ${f}: ${files[`/${f}`]} bytes of ${size[f]}`);
    }
    const pages = await s.evaluate(() => caches.open("twirl-and-twinkle-second").then((c) =>
      Promise.all(["./", "index.html"].map((n) => c.match(n).then((r) => r.text())))));
    check(pages.every((text) => text.includes("<!-- second -->")), "the new copy has the new page, at both its names");
    // Each file of the new version fetched once for its copy.
    const twice = Object.entries(site.counted).filter(([p, c]) => c.requests > 1 && !(p === "/" || p === "/index.html"));
    check(twice.length === 0, `the new copy fetched a file twice: ${JSON.stringify(site.counted)}`);
    await s.reload();
    await s.waitForTitle("the title, second version");
    check(await s.evaluate(() => document.documentElement.outerHTML.includes("<!-- second -->")), "the next visit shows the new version");
  } finally {
    fs.rmSync(second, { recursive: true, force: true });
  }
});

test("a first visit keeps in the copy only what arrived whole, and makes the copy once everything did", async (t) => {
  const packs = sitePacks(t.site);
  const rest = `/${packs.rest}`;
  // The rest's pack cut in half, as a host whose connection drops would
  // send it, until the case lets it through whole.
  let cut = true;
  const site = await t.serve({ override: (p, bytes) => (p === rest && cut ? bytes.subarray(0, bytes.length >> 1) : null) });
  const s = await t.open();
  await s.goto(site.url);
  await s.allowScripts("the copy is read; nothing here waits for a touch");
  await s.until(() => !document.getElementById("rest-failed").hidden, "the page to say the rest did not arrive", 20000);
  await sleep(1000);
  let kept = (await s.evaluate(copied)).flatMap((c) => Object.keys(c.files));
  check(!kept.includes(rest), `the copy keeps the cut pack: ${kept.join(" ")}`);
  check(kept.includes(`/${packs.title}`), `the copy keeps what arrived whole: ${kept.join(" ")}`);
  const registered = await s.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => !!r));
  check(!registered, "the offline copy's worker came before everything arrived");

  // Trying again gets the rest whole, and the copy with it.
  cut = false;
  await s.evaluate(() => document.getElementById("rest-retry").click());
  await s.until(() => !!navigator.serviceWorker.controller, "the offline copy in control", 30000);
  const copies = await s.evaluate(copied);
  check(copies.length === 1, `one offline copy: ${copies.map((c) => c.name).join(", ")}`);
  const size = fs.statSync(path.join(t.site, packs.rest)).size;
  check(copies[0].files[rest] === size, `the copy's rest: ${copies[0].files[rest]} bytes of ${size}`);
  check(site.requests.filter((r) => r === rest).length === 2, `the rest fetched once a try: ${site.requests.join(" ")}`);
});
