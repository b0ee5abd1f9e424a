// Runs in the page ahead of host.js (the tests' server puts it there), in
// every engine alike: it records what the tests read afterwards, so that
// nothing has to run a script in the page before the first touch (a script
// from a driver can give the page user activation and unlock its sound).
//   __probe.log         console lines and errors, in order
//   __probe.audio       blocks the mixer filled, their peak, the contexts
//   __probe.firstInput  the sound as it was when the first input arrived
//   __probe.early       user activation seen before any input (a driver fault)
//   __probe.frames      the first draw and each animation frame's work
//   __probe.downloads   files the page offered through a download link
"use strict";
(function () {
  if (window.__probe) {
    return; // put in twice: once is enough
  }
  var probe = {
    log: [], bad: [], audio: { peak: 0, frames: 0, contexts: [] }, firstInput: null, early: false,
    frames: { first: 0, work: [] }, downloads: [], violations: []
  };
  window.__probe = probe;
  window.__audio = probe.audio; // the names of the Chromium-only page API
  window.__frames = probe.frames;

  // --- console and errors ---------------------------------------------------------
  ["log", "info", "warn", "error"].forEach(function (kind) {
    var original = console[kind];
    console[kind] = function () {
      var line = Array.prototype.map.call(arguments, String).join(" ");
      probe.log.push(line);
      if (kind === "warn" || kind === "error") probe.bad.push(kind + ": " + line);
      return original.apply(console, arguments);
    };
  });
  window.addEventListener("error", function (e) {
    probe.bad.push("page error: " + (e.message || (e.target && (e.target.src || e.target.href)) || "?"));
  }, true);
  window.addEventListener("unhandledrejection", function (e) {
    probe.bad.push("page error: unhandled rejection " + (e.reason && (e.reason.message || e.reason)));
  });
  document.addEventListener("securitypolicyviolation", function (e) {
    probe.violations.push(e.violatedDirective + " " + e.blockedURI);
    probe.bad.push("security policy: " + e.violatedDirective + " blocked " + e.blockedURI);
  });

  // --- sound: every block the mixer fills, and the contexts made ------------------
  var post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (data) {
    if (Array.isArray(data) && data[0] instanceof Float32Array) {
      var peak = 0;
      for (var c = 0; c < data.length; c++) {
        for (var i = 0; i < data[c].length; i++) peak = Math.max(peak, Math.abs(data[c][i]));
      }
      probe.audio.peak = Math.max(probe.audio.peak, peak);
      probe.audio.frames += data[0].length;
    }
    return post.apply(this, arguments);
  };
  var Base = window.AudioContext || window.webkitAudioContext;
  if (Base) {
    var Probed = function (options) {
      var ctx = options === undefined ? new Base() : new Base(options);
      probe.audio.contexts.push(ctx);
      return ctx;
    };
    Probed.prototype = Base.prototype;
    window.AudioContext = Probed;
    if (window.webkitAudioContext) window.webkitAudioContext = Probed;
  }
  probe.sound = function () {
    var last = probe.audio.contexts[probe.audio.contexts.length - 1];
    return { state: last ? last.state : "none", frames: probe.audio.frames, peak: probe.audio.peak };
  };

  // --- the first input, and activation that came before it ------------------------
  var seen = false;
  ["pointerdown", "touchstart", "mousedown", "keydown"].forEach(function (name) {
    window.addEventListener(name, function () {
      if (seen) return;
      seen = true;
      probe.firstInput = probe.sound();
    }, true);
  });
  var watch = setInterval(function () {
    if (seen) {
      clearInterval(watch);
    } else if (navigator.userActivation && navigator.userActivation.hasBeenActive) {
      probe.early = true;
    }
  }, 50);

  // --- frames: the first draw and each animation frame's work ---------------------
  var getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (kind) {
    var ctx = getContext.apply(this, arguments);
    if (ctx && !ctx.__probed && /webgl/.test(kind)) {
      ctx.__probed = true;
      ["drawArrays", "drawElements"].forEach(function (name) {
        var draw = ctx[name];
        ctx[name] = function () {
          if (!probe.frames.first) probe.frames.first = performance.now();
          return draw.apply(ctx, arguments);
        };
      });
    }
    return ctx;
  };
  var raf = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = function (cb) {
    return raf(function (t) {
      var s = performance.now();
      cb(t);
      probe.frames.work.push(performance.now() - s);
    });
  };

  // --- downloads: the file behind a download link, as the page made it ------------
  var click = HTMLAnchorElement.prototype.click;
  HTMLAnchorElement.prototype.click = function () {
    if (this.download && /^blob:/.test(this.href)) {
      var record = { name: this.download, bytes: null };
      probe.downloads.push(record);
      fetch(this.href).then(function (r) { return r.arrayBuffer(); }).then(function (b) {
        var s = "", u = new Uint8Array(b);
        for (var i = 0; i < u.length; i += 0x8000) s += String.fromCharCode.apply(null, u.subarray(i, i + 0x8000));
        record.bytes = btoa(s);
      });
    }
    return click.apply(this, arguments);
  };

  // Every address the page fetched, this origin's or not.
  probe.requests = function () {
    return performance.getEntriesByType("resource").map(function (e) { return e.name; });
  };
})();
