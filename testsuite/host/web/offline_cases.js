// The offline copy in every engine: a first visit downloads each file once,
// the copy included, and the copy is the site whole, each file as served.
"use strict";
const fs = require("fs");
const path = require("path");
const { sleep, check, test } = require("./harness.js");
const { siteProgram } = require("../../../host/web/packs.js");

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
  // that one file may come twice. WebKit here answers the page's own fetch
  // of what its markup and scripts loaded (the page, its style, its
  // scripts: 180 KB) from the network, not its HTTP cache, so those come
  // twice there too; the program and the packs never do.
  const loadedByMarkup = ["/", "/host.css", "/host.js", "/dressup.js", "/picture-worker.js", "/mixer-worklet.js"];
  const allowed = (f) => (f === "/icon-192.png" || (t.engine === "webkit" && loadedByMarkup.includes(f)) ? 2 : 1);
  const twice = Object.keys(seen).filter((f) => seen[f] > allowed(f)).map((f) => `${f} x${seen[f]}`);
  check(twice.length === 0, `files fetched more than once on a first visit: ${twice.join(", ")} (all: ${site.requests.join(" ")})`);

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
