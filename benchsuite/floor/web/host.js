// The floors' page script: the canvas, then the program the address names
// (floor.html?libraries or floor.html?studio), with nothing else around it.
// With "&packed" (floor.html?libraries&packed) its wasm comes as the game's
// does: the gzip-compressed copy beside it, inflated as it streams in.
"use strict";
var Module = { canvas: document.getElementById("canvas") };
(function () {
  var words = location.search.slice(1).split("&");
  var name = words[0] || "libraries";
  if (words.indexOf("packed") >= 0) {
    Module.instantiateWasm = function (imports, receive) {
      fetch(name + ".wasm-gz.bin").then(function (response) {
        if (!response.ok) {
          throw new Error(name + ".wasm-gz.bin: " + response.status);
        }
        var wasm = response.body.pipeThrough(new DecompressionStream("gzip"));
        return WebAssembly.instantiateStreaming(new Response(wasm, { headers: { "Content-Type": "application/wasm" } }), imports);
      }).then(function (made) {
        receive(made.instance, made.module);
      }, function (e) {
        console.log("floor: the packed program did not start: " + e);
      });
      return {};
    };
  }
  var script = document.createElement("script");
  script.src = name + ".js";
  document.body.appendChild(script);
})();
