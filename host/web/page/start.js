// Starts the downloads the first title frame waits for, the program (its
// packed form) and the title's pack, while the page is still being read:
// host.js arrives and runs a good while later on a slow phone, and until
// then the link would carry nothing but the page. host.js takes these very
// responses over (window.twirlEarly, by file name) and fetches anything else
// itself. Browsers that cannot inflate the packed program (those may also
// be sent to the page's older copy) leave it all to host.js.
"use strict";
(function () {
  if (window.twirlEarly) {
    return; // run twice
  }
  var early = {};
  window.twirlEarly = early;
  if (typeof fetch !== "function" || typeof DecompressionStream !== "function") {
    return;
  }
  var site = null;
  try {
    site = JSON.parse(document.getElementById("site").textContent);
  } catch (e) {
    return; // host.js says so
  }
  [site.program && site.program.packed && site.program.packed.file, site.title && site.title.file].forEach(function (file) {
    if (file) {
      early[file] = fetch(file);
      early[file].catch(function () {}); // a failure is host.js's to report, once it takes the response
    }
  });
})();
