// The page's side of Twirl & Twinkle: it fits the 3:4 frame into the window,
// starts the program, and is the game's host (the six calls a phone app's
// host answers: ads, save, share, more games, rate, Back on the title).
// Nothing here loads from or sends to any other host; the only way out of
// the page is a link behind the grown-up question.
"use strict";

(function () {
  var canvas = document.getElementById("canvas");
  var PHOTO_DIR = "/photos";
  var PHOTO = PHOTO_DIR + "/Image_Save.png";

  var settings = {};
  try {
    settings = JSON.parse(document.getElementById("settings").textContent) || {};
  } catch (e) {
    console.log("host: the page's settings are not JSON; no addresses set");
  }

  // --- the frame: the largest 3:4 box that fits, centred ----------------------

  function frameFor(width, height) {
    var w = Math.min(width, Math.floor((height * 3) / 4));
    var h = Math.floor((w * 4) / 3);
    return { w: Math.max(1, w), h: Math.max(1, h) };
  }

  function fit() {
    var vw = document.documentElement.clientWidth || window.innerWidth;
    var vh = document.documentElement.clientHeight || window.innerHeight;
    var f = frameFor(vw, vh);
    canvas.style.width = f.w + "px";
    canvas.style.height = f.h + "px";
    canvas.style.left = Math.floor((vw - f.w) / 2) + "px";
    canvas.style.top = Math.floor((vh - f.h) / 2) + "px";
    return f;
  }

  var started = false;
  var fitted = fit();
  function refit() {
    var f = fit();
    if (started && (f.w !== fitted.w || f.h !== fitted.h)) {
      Module._dressup_web_resize(f.w, f.h);
    }
    fitted = f;
  }
  window.addEventListener("resize", refit);
  window.addEventListener("orientationchange", refit);

  // A hidden tab is an app sent to the background: the game hears it here,
  // at once, since a hidden tab gets no animation frames to notice it in.
  function visibility() {
    if (started) {
      Module._dressup_web_visibility(document.hidden ? 1 : 0);
    }
  }
  document.addEventListener("visibilitychange", visibility);

  // --- sound: browsers start it only after a first touch ----------------------

  // The mixer asks the browser for a ScriptProcessorNode, which browsers are
  // retiring; it gets one that looks the same to it but plays through an
  // AudioWorklet (mixer-worklet.js), the blocks still filled on this thread.
  function PulledNode(ctx, block, channels) {
    var self = this;
    var data = [];
    for (var c = 0; c < channels; c++) {
      data.push(new Float32Array(block));
    }
    var outputBuffer = {
      numberOfChannels: channels,
      length: block,
      sampleRate: ctx.sampleRate,
      duration: block / ctx.sampleRate,
      getChannelData: function (i) { return data[i]; }
    };
    this.context = ctx;
    this.bufferSize = block;
    this.onaudioprocess = null;
    this.node = null;
    this.destination = null;
    ctx.audioWorklet.addModule("mixer-worklet.js").then(function () {
      self.node = new AudioWorkletNode(ctx, "twirl-mixer", {
        numberOfInputs: 0,
        outputChannelCount: [channels],
        processorOptions: { block: block }
      });
      self.node.port.onmessage = function () {
        if (self.onaudioprocess) {
          self.onaudioprocess({ outputBuffer: outputBuffer, playbackTime: ctx.currentTime });
        } else {
          data.forEach(function (d) { d.fill(0); });
        }
        var copies = data.map(function (d) { return d.slice(); });
        self.node.port.postMessage(copies, copies.map(function (d) { return d.buffer; }));
      };
      if (self.destination) {
        self.node.connect(self.destination);
      }
    }, function (e) {
      console.log("host: no sound: " + e);
    });
  }
  PulledNode.prototype.connect = function (destination) {
    this.destination = destination;
    if (this.node) {
      this.node.connect(destination);
    }
  };
  PulledNode.prototype.disconnect = function () {
    this.destination = null;
    if (this.node) {
      this.node.disconnect();
    }
  };
  if (window.AudioContext && window.AudioWorkletNode && AudioContext.prototype.createScriptProcessor) {
    AudioContext.prototype.createScriptProcessor = function (block, inputs, outputs) {
      return new PulledNode(this, block, outputs);
    };
  }

  function unlockAudio() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === "suspended") {
      ctx.resume();
    }
  }
  ["pointerup", "touchend", "mousedown", "keydown", "click"].forEach(function (name) {
    document.addEventListener(name, unlockAudio, true);
  });

  // A touch is the game's: no page scroll, zoom or long-press menu.
  ["touchstart", "touchmove", "touchend"].forEach(function (name) {
    canvas.addEventListener(name, function (e) { e.preventDefault(); }, { passive: false });
  });
  canvas.addEventListener("contextmenu", function (e) { e.preventDefault(); });

  // --- the photo ------------------------------------------------------------------

  function two(n) {
    return (n < 10 ? "0" : "") + n;
  }

  // Named like the desktop's copies: TwirlAndTwinkle-yyyyMMdd-HHmmss.png.
  function photoName(now) {
    return "TwirlAndTwinkle-" + now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + "-" +
      two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds()) + ".png";
  }

  function photoFile() {
    var bytes;
    try {
      bytes = Module.FS.readFile(PHOTO);
    } catch (e) {
      console.log("host: there is no photo to offer");
      return null;
    }
    return new File([bytes], photoName(new Date()), { type: "image/png" });
  }

  function download(file) {
    var url = URL.createObjectURL(file);
    var a = document.createElement("a");
    a.href = url;
    a.download = file.name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function () { URL.revokeObjectURL(url); }, 10000);
    console.log("host: photo offered as the download " + file.name);
  }

  // The system share sheet with the file where the browser has one (a phone:
  // the gallery is one of its targets), else a download.
  function offerPhoto(why) {
    var file = photoFile();
    if (!file) {
      return;
    }
    var data = { files: [file], title: "Twirl & Twinkle" };
    if (navigator.canShare && navigator.share && navigator.canShare(data)) {
      navigator.share(data).then(function () {
        console.log("host: photo " + why + " through the share sheet");
      }, function (e) {
        if (e && e.name === "AbortError") {
          console.log("host: the share sheet was closed");
        } else {
          download(file);
        }
      });
    } else {
      download(file);
    }
  }

  // --- the grown-up question before anything leaves the page ---------------------

  var gate = document.getElementById("gate");
  var gateAnswer = document.getElementById("gate-answer");
  var gateOk = document.getElementById("gate-ok");
  var gateNote = document.getElementById("gate-note");
  var gateTarget = null;
  var gateSum = 0;
  var WRONG_PAUSE_MS = 3000; // after a wrong answer, before the next one is taken
  var pausedUntil = 0;
  var pauseTimer = 0;

  function digit(from, to) {
    return from + Math.floor(Math.random() * (to - from + 1));
  }

  // Two two-digit numbers whose ones carry (27 + 35): beyond counting on
  // fingers, as on the desktop; the sum stays under 100.
  function newSum() {
    var ua = digit(1, 9);
    var ub = digit(10 - ua, 9);
    var a = 10 * digit(1, 4) + ua;
    var b = 10 * digit(1, 4) + ub;
    gateSum = a + b;
    document.getElementById("gate-question").textContent = "What is " + a + " + " + b + "?";
    gateAnswer.value = "";
  }

  // Only digits are an answer ("25abc", "25.0" or "+25" are not), spaces
  // around them aside.
  function answerOf(text) {
    var t = String(text).trim();
    return /^[0-9]{1,3}$/.test(t) ? Number(t) : NaN;
  }

  // While a pause after a wrong answer lasts nothing can be typed or sent;
  // closing and asking again does not end it.
  function holdForPause() {
    var rest = pausedUntil - Date.now();
    var held = rest > 0;
    gateAnswer.disabled = held;
    gateOk.disabled = held;
    gateNote.hidden = !held;
    clearTimeout(pauseTimer);
    if (held) {
      pauseTimer = setTimeout(holdForPause, rest);
    } else if (!gate.hidden) {
      gateAnswer.focus();
    }
  }

  function askGrownUp(url) {
    gateTarget = url;
    newSum();
    gate.hidden = false;
    holdForPause();
  }

  function closeGate() {
    gate.hidden = true;
    gateTarget = null;
    clearTimeout(pauseTimer);
    canvas.focus();
  }

  document.getElementById("gate-cancel").addEventListener("click", closeGate);
  gateOk.addEventListener("click", function () {
    if (gateOk.disabled || gate.hidden) {
      return;
    }
    var url = gateTarget;
    if (answerOf(gateAnswer.value) === gateSum) {
      closeGate();
      openAddress(url);
      return;
    }
    console.log("host: the grown-up answer was wrong; a new question in " + WRONG_PAUSE_MS / 1000 + " s");
    pausedUntil = Date.now() + WRONG_PAUSE_MS;
    newSum();
    holdForPause();
  });
  // Typing in the page's questions is not playing: the keys stay out of the game.
  [gate, document.getElementById("leave")].forEach(function (dialog) {
    ["keydown", "keypress", "keyup"].forEach(function (name) {
      dialog.addEventListener(name, function (e) { e.stopPropagation(); });
    });
  });
  gateAnswer.addEventListener("keydown", function (e) {
    if (e.key === "Enter") {
      document.getElementById("gate-ok").click();
    } else if (e.key === "Escape") {
      closeGate();
    }
  });

  // A page address from the settings, resolved against the page, when it is
  // http or https; null for anything else (javascript:, data:, file:...).
  function webAddress(text) {
    try {
      var url = new URL(text, location.href);
      return url.protocol === "http:" || url.protocol === "https:" ? url.href : null;
    } catch (e) {
      return null;
    }
  }

  function openAddress(url) {
    if (webAddress(url) === null) {
      return; // checked before the question; never anything else
    }
    window.open(url, "_blank", "noopener");
  }

  function openSetting(key, what) {
    var text = typeof settings[key] === "string" ? settings[key].trim() : "";
    if (!text) {
      console.log("host: " + what + ": no address is set; nothing done");
      return;
    }
    var url = webAddress(text);
    if (url === null) {
      console.log("host: " + what + ": the address is not http or https; nothing done");
      return;
    }
    askGrownUp(url);
  }

  // --- Back: Escape arrives as a key; the phone's back gesture as history -------

  var leave = document.getElementById("leave");
  document.getElementById("leave-no").addEventListener("click", function () {
    leave.hidden = true;
    canvas.focus();
  });
  document.getElementById("leave-yes").addEventListener("click", function () {
    leave.hidden = true;
    // A page cannot close its tab; going back past the game is all it can do.
    if (history.length > 2) {
      history.go(-2);
    }
  });

  history.replaceState({ twirl: "base" }, "");
  history.pushState({ twirl: "game" }, "");
  window.addEventListener("popstate", function () {
    history.pushState({ twirl: "game" }, "");
    if (!gate.hidden) {
      closeGate();
    } else if (!leave.hidden) {
      leave.hidden = true;
    } else if (started) {
      Module._dressup_web_back();
    }
  });

  var host = {
    showInterstitial: function () {
      console.log("host: an interstitial ad was asked for (the web shows none)");
    },
    SaveImageAndroidJNI: function () {
      offerPhoto("saved");
    },
    shareGame: function () {
      offerPhoto("shared");
    },
    OpenMoreGame: function () {
      openSetting("moreGamesUrl", "more games");
    },
    openRateGame: function () {
      openSetting("rateUrl", "rate");
    },
    BackButtonClicked: function () {
      leave.hidden = false;
    }
  };

  // --- the program ------------------------------------------------------------------

  var Module = {
    canvas: canvas,
    host: host,
    arguments: ["--resources", "/resources", "--writable-dir", PHOTO_DIR, "--size", fitted.w + "x" + fitted.h],
    print: function (line) { console.log(line); },
    printErr: function (line) { console.log(line); },
    onRuntimeInitialized: function () {
      started = true;
      refit();
    }
  };
  window.Module = Module;

  // --- offline: the service worker keeps every file of the site -----------------

  if ("serviceWorker" in navigator && location.protocol !== "file:") {
    navigator.serviceWorker.register("sw.js").catch(function (e) {
      console.log("host: no offline copy: " + e);
    });
  }
})();
