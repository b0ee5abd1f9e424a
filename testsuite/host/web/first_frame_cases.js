// What a first visit asks for before the first title frame, in every engine:
// the page, its style and scripts, the program and the title's pack, and the
// tab's icon (small: every browser loads it at once); the manifest and the
// home screen's icon only after that frame.
"use strict";
const fs = require("fs");
const path = require("path");
const { check, test } = require("./harness.js");
const { siteList } = require("../../../host/web/packs.js");

test("before the first title frame the page asks only for what the title needs and a small tab icon; the manifest and the home screen's icon come after", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle("the title on a first visit");
  await s.allowScripts("the first frame's time is read after it; nothing here waits for a touch");
  // The page's clock and the server's are the machine's.
  const firstFrame = await s.evaluate(() => performance.timeOrigin + window.__probe.frames.first);
  await s.until(() => !!document.querySelector('head link[rel="manifest"]'), "the manifest in the page", 5000);
  const list = siteList(t.site);
  const needed = ["/", "/index.html", "/host.css", "/start.js", "/host.js", "/dressup.js", "/dressup.wasm",
    `/${list.program.packed.file}`, `/${list.title.file}`, "/picture-worker.js", "/mixer-worklet.js",
    "/icon-32.png"]; // (the tab's icon: browsers load it at once, so it is a small one)
  const before = Object.entries(site.counted).filter(([, c]) => c.at[0] < firstFrame).map(([p]) => p);
  const extra = before.filter((p) => !needed.includes(p));
  check(extra.length === 0, `asked for before the first title frame: ${extra.join(", ")} (all before it: ${before.join(" ")})`);
  check(before.includes(`/${list.title.file}`), `the title's pack before the first frame: ${before.join(" ")}`);
  const icon = fs.statSync(path.join(t.site, "icon-32.png")).size;
  check(icon <= 4096, `the tab's icon is ${icon} bytes`);
  const links = await s.evaluate(() => [...document.head.querySelectorAll("link")].map((l) => `${l.rel} ${l.getAttribute("href")}`));
  for (const want of ["manifest manifest.webmanifest", "icon icon-32.png", "apple-touch-icon apple-touch-icon.png"]) {
    check(links.includes(want), `after the first frame the head has ${want}: ${links.join(", ")}`);
  }
});
