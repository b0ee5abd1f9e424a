// Decodes the game's pictures with the browser's own decoder, away from the
// page's thread, and sends back their pixels exactly as the file has them:
// straight (not premultiplied) RGBA, no colour conversion. A 2D canvas
// would premultiply and round the half-transparent edges, so the pixels
// are read back from a WebGL texture, which keeps the bytes it was given.
// Where a worker has no WebGL (WebKit), a 2D canvas it is: its rounding
// moves a half-transparent pixel's colour by at most half a level once
// blended, and a fully transparent one loses a colour nothing shows.
//   in:  {id, bytes: ArrayBuffer}       (one message per picture)
//   out: {id, width, height, pixels}    or {id, error} (with unsure: true
//        when the browser's decoder may have hidden a failure)
//        once, as the worker starts: {ready: true, rounded: why} (rounded
//        empty when exact) or {ready: false, why}
"use strict";

var gl = null;
var flat = null; // the 2D canvas where there is no WebGL
var rounded = "";
var frame = null;
var texture = null;

function startGl() {
  if (typeof OffscreenCanvas !== "function" || typeof createImageBitmap !== "function") {
    return "this browser has no OffscreenCanvas or createImageBitmap in its workers";
  }
  var canvas = new OffscreenCanvas(1, 1);
  var options = { antialias: false, depth: false, stencil: false, alpha: true, premultipliedAlpha: false };
  gl = canvas.getContext("webgl", options) || canvas.getContext("webgl2", options);
  if (!gl) {
    flat = canvas.getContext("2d", { willReadFrequently: true });
    if (!flat) {
      return "this browser has neither WebGL nor a 2D canvas in its workers";
    }
    rounded = "no WebGL in its workers: half-transparent pixels are rounded through a 2D canvas";
    return "";
  }
  texture = gl.createTexture();
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
  gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
  gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
  gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
  gl.pixelStorei(gl.PACK_ALIGNMENT, 1);
  frame = gl.createFramebuffer();
  gl.bindFramebuffer(gl.FRAMEBUFFER, frame);
  return "";
}

function pixelsOf(bitmap) {
  var w = bitmap.width, h = bitmap.height;
  if (flat) {
    flat.canvas.width = w;
    flat.canvas.height = h;
    flat.clearRect(0, 0, w, h);
    flat.drawImage(bitmap, 0, 0);
    var data = flat.getImageData(0, 0, w, h).data;
    flat.canvas.width = 1;
    flat.canvas.height = 1;
    return new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  }
  gl.bindTexture(gl.TEXTURE_2D, texture);
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
  gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, texture, 0);
  if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) {
    throw new Error("its pixels cannot be read back");
  }
  var pixels = new Uint8Array(w * h * 4);
  gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, pixels);
  // Leave the big texture behind: the next picture sizes it anew.
  gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 1, 1, 0, gl.RGBA, gl.UNSIGNED_BYTE, null);
  return pixels;
}

// The image decoder of WebCodecs, where there is one and it keeps straight
// pixels when asked to, hands them over itself: no canvas at all.
function typeOf(bytes) {
  var b = new Uint8Array(bytes, 0, Math.min(12, bytes.byteLength));
  if (b[0] === 0x89 && b[1] === 0x50) return "image/png";
  if (b[0] === 0x52 && b[1] === 0x49 && b[8] === 0x57 && b[9] === 0x45) return "image/webp";
  return "";
}
var direct = false; // set once the decoder has shown it keeps straight pixels

// One pixel of colour (200, 100, 50) at alpha 64: a decoder that
// premultiplies (some do, whatever they are asked) gives (50, 25, 13).
var CHECK_PNG = "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR4nGM4kWLkAAAE9QGfhM72PAAAAABJRU5ErkJggg==";

function checkDirect() {
  if (typeof ImageDecoder !== "function" || typeof VideoFrame !== "function") {
    return Promise.resolve(false);
  }
  var bytes = Uint8Array.from(atob(CHECK_PNG), function (c) { return c.charCodeAt(0); });
  var answer = null;
  return new Promise(function (resolve) {
    decodeDirect(0, bytes.buffer, "image/png", function (m) { answer = m; }).then(function () {
      var p = answer && answer.pixels ? new Uint8Array(answer.pixels) : [];
      resolve(p[0] === 200 && p[1] === 100 && p[2] === 50 && p[3] === 64);
    }, function () { resolve(false); });
  });
}

function decodeDirect(id, bytes, type, answer) {
  var decoder = new ImageDecoder({ data: bytes, type: type, premultiplyAlpha: "none", colorSpaceConversion: "none" });
  return decoder.decode({ frameIndex: 0 }).then(function (result) {
    var frame = result.image;
    var w = frame.displayWidth, h = frame.displayHeight;
    var format = frame.format;
    var pixels = new Uint8Array(w * h * 4);
    var swap = format === "BGRA" || format === "BGRX";
    var opaque = format === "RGBX" || format === "BGRX";
    if (!swap && !opaque && format !== "RGBA") {
      frame.close();
      decoder.close();
      throw new Error("frames of " + format);
    }
    return frame.copyTo(pixels, { rect: { x: 0, y: 0, width: w, height: h }, layout: [{ offset: 0, stride: w * 4 }] })
      .then(function () {
        frame.close();
        decoder.close();
        if (swap || opaque) {
          for (var i = 0; i < pixels.length; i += 4) {
            if (swap) { var t = pixels[i]; pixels[i] = pixels[i + 2]; pixels[i + 2] = t; }
            if (opaque) pixels[i + 3] = 255;
          }
        }
        var m = { id: id, width: w, height: h, pixels: pixels.buffer };
        if (answer) answer(m); else send(m, type);
      });
  });
}

onmessage = function (e) {
  started.then(function () { decode(e); });
};

function decode(e) {
  var id = e.data.id;
  var type = typeOf(e.data.bytes);
  if (direct && type) {
    decodeDirect(id, e.data.bytes, type).catch(function () {
      decodeBitmap(id, e.data.bytes);
    });
    return;
  }
  decodeBitmap(id, e.data.bytes);
}

// A WebP has no checksums, and some browsers (WebKit) hand back a broken one
// as a picture of see-through pixels without a word. The game has none such:
// those pixels are left to the game's own decoder to judge.
function send(m, type) {
  if (type === "image/webp") {
    var p = new Uint8Array(m.pixels);
    var seen = false;
    for (var i = 3; i < p.length && !seen; i += 4) seen = p[i] !== 0;
    if (!seen) {
      postMessage({ id: m.id, error: "the browser decoded it to nothing but see-through pixels", unsure: true });
      return;
    }
  }
  postMessage(m, [m.pixels]);
}

function decodeBitmap(id, bytes) {
  startCanvas();
  if (why) {
    postMessage({ id: id, error: why });
    return;
  }
  createImageBitmap(new Blob([bytes]), { premultiplyAlpha: "none", colorSpaceConversion: "none" })
    .then(function (bitmap) {
      var w = bitmap.width, h = bitmap.height;
      var pixels = pixelsOf(bitmap);
      bitmap.close();
      send({ id: id, width: w, height: h, pixels: pixels.buffer }, typeOf(bytes));
    })
    .catch(function (err) {
      postMessage({ id: id, error: "the browser cannot decode it (" + (err && err.message || err) + ")" });
    });
}

// The canvas is made only where it is needed: a WebGL context costs a slow
// phone tens of milliseconds and a round trip to its GPU process, while the
// page makes its own.
var why = "";
var canvasTried = false;
function startCanvas() {
  if (canvasTried) {
    return;
  }
  canvasTried = true;
  try {
    why = startGl();
  } catch (e) {
    why = "WebGL in a worker failed: " + e;
  }
}

// The worker starts: a decoder that keeps straight pixels, else a canvas.
var started = checkDirect().then(function (ok) {
  direct = ok;
  if (!direct) {
    startCanvas();
  }
  postMessage(why ? { ready: false, why: why } : { ready: true, rounded: direct ? "" : rounded });
});
