// The page's pictures: decoded by the browser's own decoder away from the
// game thread, with the pixels the desktop's decoder gives; a picture still
// on its way is waited for; a broken one is one line and the game plays on.
"use strict";
const fs = require("fs");
const path = require("path");
const { sleep, check, ref, stableMask, test } = require("./harness.js");
const { readPack, sitePacks } = require("../../../host/web/packs.js");

// What the page's decoder counted: pictures the browser decoded, and those
// the game thread had to decode itself.
async function decodes(s) {
  const line = await s.evaluate(() => Module.ccall("dressup_web_picture_decodes", "string", [], []));
  const m = /^browser (\d+) game (\d+)( in page)?$/.exec(line);
  check(m, `the decoder's count reads "${line}"`);
  return { browser: Number(m[1]), game: Number(m[2]), inPage: Boolean(m[3]), line };
}

// The first tap of every category of the studio's two pages.
const pageOne = [[690, 278], [690, 398], [690, 517], [690, 641], [690, 764]];
const pageTwo = [[690, 278], [690, 398], [690, 517], [690, 641], [690, 764]];

async function toStudio(s) {
  await s.waitForTitle();
  await s.tap(527, 797); // play
  await s.waitForScene("carousel_a.png", "carousel_b.png", "the carousel", 8000);
  await s.tap(690, 729); // the second character
  await sleep(1200);
  await s.tap(384, 606); // into the studio
}

test("pictures are decoded by the browser off the game thread, and the studio is whole", async (t) => {
  const site = await t.serve();
  const s = await t.open();
  await s.goto(site.url);
  await toStudio(s);
  const start = ref("studio/studio_01_start.png");
  const diff = await s.waitForPicture(start, stableMask(start, start, 8), "the studio as the desktop draws it", 8000, 4);
  t.figure("studio start mean difference to the desktop's", diff);
  const atStart = await decodes(s);
  for (const [x, y] of pageOne) {
    await s.tap(x, y);
    await sleep(250);
  }
  await s.tap(689, 857); // down to the second page
  await sleep(800);
  for (const [x, y] of pageTwo) {
    await s.tap(x, y);
    await sleep(250);
  }
  await sleep(500);
  const after = await decodes(s);
  const p = await s.probe();
  check(!after.inPage, "this browser decodes in the page: " + p.log.filter((l) => /pictures:/.test(l)).join("\n"));
  check(after.browser >= atStart.browser + pageOne.length + pageTwo.length,
    `the browser decoded ${after.browser - atStart.browser} pictures for ${pageOne.length + pageTwo.length} first taps`);
  // The title is built before anything could be decoded ahead; everything after it comes from the browser.
  check(after.game === atStart.game && atStart.game <= 6,
    `the game thread decoded ${atStart.game} pictures up to the studio and ${after.game - atStart.game} in its first taps`);
  check(!p.bad.some((l) => /page error/.test(l)), "no script error:\n" + p.bad.join("\n"));
  const complaints = p.log.filter((l) => /texture:|cannot|failed/i.test(l));
  check(complaints.length === 0, "the pictures logged trouble:\n" + complaints.join("\n"));
});

test("a picture the browser cannot decode is one line, and the game plays on", async (t) => {
  const restPack = sitePacks(t.site).rest;
  const files = readPack(fs.readFileSync(path.join(t.site, restPack)));
  const picture = "table.png"; // the carousel's, decoded ahead while the title shows
  check(files[picture], "the rest of the game holds the carousel's table");
  const site = await t.serve({
    override: (p, bytes) => {
      if (p !== `/${restPack}`) return null;
      const copy = Buffer.from(bytes);
      copy.fill(0x5a, files[picture].start + 40, files[picture].end); // its header, then nonsense
      return copy;
    },
  });
  const s = await t.open();
  await s.goto(site.url);
  await s.waitForTitle();
  await sleep(1500); // the rest arrives and the carousel's pictures are decoded ahead
  await s.tap(527, 797); // play
  await sleep(1500);
  await s.tap(690, 729); // the second character
  await sleep(1200);
  await s.tap(384, 606); // into the studio
  const start = ref("studio/studio_01_start.png");
  await s.waitForPicture(start, stableMask(start, start, 8), "the studio after the broken carousel", 8000, 4);
  const p = await s.probe();
  const about = p.log.filter((l) => l.includes(picture));
  check(about.length === 1 && /browser cannot decode/.test(about[0]),
    `one line for the broken picture, from the browser's decoder, not:\n${about.join("\n")}`);
  check(!(await decodes(s)).inPage, "the browser decoded it");
  check(!p.bad.some((l) => /page error/.test(l)), "no script error:\n" + p.bad.join("\n"));
});
