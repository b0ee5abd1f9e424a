// Makes the photo's PNG with the browser's own encoder, away from the page's
// thread, where the game draws its frames. It gets the photo's pixels (R, G,
// B, A bytes as the GPU read them, or packed R, G, B) and answers with the
// PNG's bytes (opaque: every pixel's alpha is 255), or says why it cannot.
"use strict";

self.onmessage = function (e) {
  var m = e.data || {};
  var ticket = m.ticket >>> 0;
  var width = m.width | 0;
  var height = m.height | 0;
  if (typeof OffscreenCanvas !== "function" || typeof OffscreenCanvas.prototype.convertToBlob !== "function") {
    self.postMessage({ ticket: ticket, cannot: "this browser's workers have no OffscreenCanvas.convertToBlob" });
    return;
  }
  var n = width * height;
  var rgba = null;
  if (m.rgba instanceof ArrayBuffer && m.rgba.byteLength >= n * 4 && n > 0) {
    // As the GPU read it: only made opaque, here, off the game's thread.
    rgba = new Uint8ClampedArray(m.rgba, 0, n * 4);
    for (var k = 3; k < n * 4; k += 4) {
      rgba[k] = 255;
    }
  } else if (m.rgb instanceof ArrayBuffer && m.rgb.byteLength >= n * 3 && n > 0) {
    var rgb = new Uint8Array(m.rgb);
    rgba = new Uint8ClampedArray(n * 4);
    for (var i = 0, j = 0; i < n; i++, j += 3) {
      rgba[i * 4] = rgb[j];
      rgba[i * 4 + 1] = rgb[j + 1];
      rgba[i * 4 + 2] = rgb[j + 2];
      rgba[i * 4 + 3] = 255;
    }
  }
  if (!rgba || width <= 0 || height <= 0) {
    self.postMessage({ ticket: ticket, error: "not a picture: " + width + "x" + height });
    return;
  }
  var canvas = new OffscreenCanvas(width, height);
  var context = canvas.getContext("2d");
  if (!context) {
    self.postMessage({ ticket: ticket, cannot: "this browser's workers have no 2D canvas" });
    return;
  }
  context.putImageData(new ImageData(rgba, width, height), 0, 0);
  canvas.convertToBlob({ type: "image/png" }).then(function (blob) {
    if (blob.type !== "image/png") {
      throw new Error("the browser made " + (blob.type || "no type") + ", not a PNG");
    }
    return blob.arrayBuffer();
  }).then(function (png) {
    self.postMessage({ ticket: ticket, png: png }, [png]);
  }, function (err) {
    self.postMessage({ ticket: ticket, error: "the browser's encoder failed: " + err });
  });
};
