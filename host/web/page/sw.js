// Keeps every file of the site so the game plays offline after one visit.
// make_site.js fills in the list and the version (a hash of every file), so
// a new build replaces the old copy whole.
//
// The page registers this worker once the game and all its resources have
// arrived. On a first visit the page has already put every file into the
// copy (what it fetched itself as it came, the rest from the browser's HTTP
// cache, which a worker does not share in every browser), so nothing is
// downloaded twice; this worker fetches only what is missing. (A browser
// without an HTTP cache, as in a private window, downloads what the markup
// loaded once more for the copy: the page holds no response of those.) The
// site's address and index.html are one page, one download. A new version
// fetches its files from the site itself (revalidated, never an old cached
// copy), and takes over only with its whole copy made; the old copies are
// then deleted. The packs are named by their contents, so a page of the old
// version never gets the new version's resources.
//
// Of the program's two forms it keeps the one the page fetches: the packed
// copy where the browser can inflate it (this worker's scope has the same
// DecompressionStream as the page's), the plain wasm elsewhere.
"use strict";
var VERSION = "@VERSION@";
var PROGRAM = @PROGRAM@;
var UNUSED = typeof DecompressionStream === "function" ? PROGRAM.plain : PROGRAM.packed;
var FILES = @FILES@.filter(function (f) { return f !== UNUSED; });
var PREFIX = "@PREFIX@";
var CACHE = PREFIX + VERSION;
// The site's address itself is its page: one download kept under both names.
var ROOT = "./", PAGE = "index.html";

self.addEventListener("install", function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    var update = keys.some(function (k) { return k.indexOf(PREFIX) === 0 && k !== CACHE; });
    return caches.open(CACHE).then(function (cache) {
      return Promise.all(FILES.filter(function (f) { return f !== ROOT; }).map(function (f) {
        var names = f === PAGE && FILES.indexOf(ROOT) >= 0 ? [f, ROOT] : [f];
        // A first visit's page has put what it fetched into this copy (whole
        // responses of this version only): those are not fetched again.
        var had = update ? Promise.resolve([]) : Promise.all(names.map(function (n) { return cache.match(n); }));
        return had.then(function (hits) {
          if (hits.length === names.length && hits.every(Boolean)) {
            return null;
          }
          var request = new Request(f, { cache: update ? "no-cache" : "force-cache" });
          return fetch(request).then(function (response) {
            if (!response.ok) {
              throw new Error(f + ": " + response.status);
            }
            return Promise.all(names.map(function (n, i) {
              return cache.put(n, i === names.length - 1 ? response : response.clone());
            }));
          });
        });
      }));
    });
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener("activate", function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (k) {
      return k.indexOf(PREFIX) === 0 && k !== CACHE;
    }).map(function (k) { return caches.delete(k); }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// Our own files come from the copy; anything else goes to the network as
// the page asked (the page asks for nothing else).
self.addEventListener("fetch", function (event) {
  if (event.request.method !== "GET" || new URL(event.request.url).origin !== self.location.origin) {
    return;
  }
  event.respondWith(caches.open(CACHE).then(function (cache) {
    return cache.match(event.request, { ignoreSearch: true }).then(function (hit) {
      return hit || fetch(event.request);
    });
  }));
});
