// The floors' page script: the canvas, then the program the address names
// (floor.html?libraries or floor.html?studio), with nothing else around it.
"use strict";
var Module = { canvas: document.getElementById("canvas") };
(function () {
  var script = document.createElement("script");
  script.src = (location.search.slice(1) || "libraries") + ".js";
  document.body.appendChild(script);
})();
