// The offline copy in every engine: a first visit downloads each file once,
// the copy included, and the copy is the site whole, each file as served.
"use strict";
const fs = require("fs");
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

test("a first visit fetches each file once until the offline copy is in control, and the copy is the site whole", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle("the title on a first visit");
  await s.allowScripts("the offline copy is waited for; nothing here waits for a touch");
  await s.until(() => !!navigator.serviceWorker.controller, "the offline copy in control", 30000);
  await sleep(500); // anything the worker still asks for after taking control
  const seen = {};
  for (const r of site.requests) seen[r] = (seen[r] || 0) + 1;
  // The tab's icon is also a picture on the page: a browser may fetch a
  // tab's icon on its own, apart from the page's loads (Chromium does), so
  // that one file may come twice. WebKitGTK under automation here answers
  // no fetch from its HTTP cache (not even "force-cache" of a file it has
  // just fetched), so what the page's markup and scripts loaded (the page,
  // its style, its scripts, the tab's icon: 210 KB) comes twice there too;
  // the program and the packs, which the page puts into the copy as they
  // arrive, never do.
  const loadedByMarkup = ["/", "/host.css", "/start.js", "/host.js", "/dressup.js", "/picture-worker.js", "/mixer-worklet.js"];
  const allowed = (f) => (f === "/icon-192.png" || (t.engine === "webkit" && loadedByMarkup.includes(f)) ? 2 : 1);
  const twice = Object.keys(seen).filter((f) => seen[f] > allowed(f)).map((f) => `${f} x${seen[f]}`);
  check(twice.length === 0, `files fetched more than once on a first visit: ${twice.join(", ")} (all: ${site.requests.join(" ")})`);

  // (A request for no file of the site counts nothing.)
  const served = (f) => { try { return fs.statSync(path.join(t.site, f === "/" ? "index.html" : f)).size; } catch (e) { return 0; } };
  const siteBytes = fs.readdirSync(t.site).filter((f) => f !== "sw.js" && f !== siteProgram(t.site).plain).reduce((n, f) => n + served(f), 0);
  t.figure("first visit, bytes served, % of the site's", (100 * site.requests.reduce((n, r) => n + served(r), 0)) / siteBytes);

  // The copy: one, holding every file of the site but the program's form
  // this browser does not use, each as big as the file served.
  const program = siteProgram(t.site);
  const inflates = await s.evaluate(() => typeof DecompressionStream === "function");
  const unused = inflates ? program.plain : program.packed;
  const copies = await s.evaluate(copied);
  check(copies.length === 1, `one offline copy: ${copies.map((c) => c.name).join(", ")}`);
  const files = copies[0].files;
  const size = (f) => fs.statSync(path.join(t.site, f)).size;
  check(files["/"] === size("index.html"), `the copy's page: ${files["/"]} bytes of ${size("index.html")}`);
  for (const f of fs.readdirSync(t.site).filter((f) => f !== "sw.js" && f !== unused)) {
    // (host.js as served carries the tests' probe: only its presence is checked.)
    const want = f === "host.js" ? files["/host.js"] > size(f) : files[`/${f}`] === size(f);
    check(want, `the copy's ${f}: ${files[`/${f}`]} bytes of ${size(f)}`);
  }
  check(!(`/${unused}` in files), `the copy keeps only the program's form the page fetches, not ${unused}`);
  const p = await s.probe();
  check(p.bad.length === 0, "console not clean:\n" + p.bad.join("\n"));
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
