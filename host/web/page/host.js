// The page's side of Twirl & Twinkle: it fits the 3:4 frame into the window,
// starts the program, and is the game's host (the six calls a phone app's
// host answers: ads, save, share, more games, rate, Back on the title).
// Nothing here loads from or sends to any other host; the only way out of
// the page is a link behind the grown-up question.
"use strict";

(function () {
  // --- console lines: written after the frame that wrote them ---------------------
  // A console line costs a slow phone's frame where a console is watched, so
  // the game's lines and the page's own (this file's `console` is the one
  // below) wait, in order, for a task of their own after the frame. A page
  // going away and errors write what waits at once: no line is lost.
  var pageConsole = window.console;
  var waiting = [];
  var writeDue = false;
  function writeWaiting() {
    writeDue = false;
    var lines = waiting;
    waiting = [];
    for (var i = 0; i < lines.length; i++) {
      pageConsole[lines[i][0]].apply(pageConsole, lines[i][1]);
    }
  }
  function writeLater(kind, args) {
    waiting.push([kind, args]);
    if (!writeDue) {
      writeDue = true;
      setTimeout(writeWaiting, 0);
    }
  }
  function printLater(line) {
    writeLater("log", [line]);
  }
  var console = {};
  ["log", "info", "warn", "error"].forEach(function (kind) {
    console[kind] = function () {
      writeLater(kind, Array.prototype.slice.call(arguments));
    };
  });
  window.addEventListener("pagehide", writeWaiting);
  window.addEventListener("error", writeWaiting, true);
  window.addEventListener("unhandledrejection", writeWaiting);
  document.addEventListener("visibilitychange", writeWaiting);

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

  // A phone (a touch screen, not tall enough on its side for a tablet's
  // frame) held sideways is asked to turn upright.
  var turn = document.getElementById("turn");
  var touchScreen = window.matchMedia ? window.matchMedia("(pointer: coarse)") : null;
  function askToTurn(vw, vh) {
    var sideways = !!(touchScreen && touchScreen.matches) && vw > vh && vh < 600;
    if (turn.hidden === sideways) {
      turn.hidden = !sideways;
    }
  }

  function fit() {
    var vw = document.documentElement.clientWidth || window.innerWidth;
    var vh = document.documentElement.clientHeight || window.innerHeight;
    askToTurn(vw, vh);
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

  // A resume before the page has ever had a user gesture cannot start the
  // sound and makes the browser warn: the runtime tries one on touchstart,
  // which is not a gesture yet; the touch's end (below) is.
  if (window.AudioContext && navigator.userActivation) {
    var resume = AudioContext.prototype.resume;
    AudioContext.prototype.resume = function () {
      return navigator.userActivation.hasBeenActive ? resume.apply(this, arguments) : Promise.resolve();
    };
  }

  // "interrupted" is what iOS reports after a call, an alarm or a lock: the
  // next touch brings the sound back as it does the first time.
  function unlockAudio() {
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && (ctx.state === "suspended" || ctx.state === "interrupted")) {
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

  function photoBytes() {
    try {
      return Module.FS.readFile(PHOTO);
    } catch (e) {
      console.log("host: there is no photo to offer");
      return null;
    }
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
  // the gallery is one of its targets), else a download. The file is read and
  // offered in a task of its own right after the game's frame (on a slow
  // phone reading it took a frame's time), still within the tap's user
  // activation, which the share sheet needs. It is whole then too: the game
  // only ever renames a finished file into place.
  function offerPhoto(why) {
    nextTask().then(function () {
      var bytes = photoBytes();
      if (bytes) {
        offerFile(new File([bytes], photoName(new Date()), { type: "image/png" }), why);
      }
    });
  }

  function offerFile(file, why) {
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
  // Tab stays inside an open question: what is behind it cannot be reached.
  function keepFocusIn(dialog, e) {
    if (e.key !== "Tab") {
      return;
    }
    var all = Array.prototype.filter.call(dialog.querySelectorAll("button, input"), function (el) {
      return !el.disabled && !el.hidden;
    });
    if (!all.length) {
      return;
    }
    var at = all.indexOf(document.activeElement);
    var next = e.shiftKey ? (at <= 0 ? all.length - 1 : at - 1) : (at + 1) % all.length;
    all[next].focus();
    e.preventDefault();
  }
  // Typing in the page's questions is not playing: the keys stay out of the game.
  [gate, document.getElementById("leave"), document.getElementById("ended"),
    document.getElementById("trouble")].forEach(function (dialog) {
    ["keydown", "keypress", "keyup"].forEach(function (name) {
      dialog.addEventListener(name, function (e) {
        e.stopPropagation();
        if (name === "keydown") {
          keepFocusIn(dialog, e);
        }
      });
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
  // The game keeps one entry of its own above the page's ("base" under
  // "game"), so the back gesture arrives here as a popstate. Browsers skip,
  // on Back, an entry that added history without a user gesture, so the
  // game's entry is added on the first input, not at load; a reload finds
  // it there already and adds none.

  var leave = document.getElementById("leave");
  var ended = document.getElementById("ended");
  var guarded = !!(history.state && history.state.twirl === "game");
  var leaving = false;

  function guardBack() {
    if (guarded) {
      return;
    }
    guarded = true;
    history.replaceState({ twirl: "base" }, "");
    history.pushState({ twirl: "game" }, "");
  }
  ["pointerup", "touchend", "keydown", "click"].forEach(function (name) {
    document.addEventListener(name, guardBack, true);
  });

  function askToLeave() {
    leave.hidden = false;
    document.getElementById("leave-no").focus();
  }

  function stayInGame() {
    leave.hidden = true;
    canvas.focus();
  }

  // A page cannot close its tab: it goes back past the game when there is a
  // page before it, else it ends the game in a view of its own.
  function leaveGame(atBase) {
    leave.hidden = true;
    var ours = guarded ? 2 : 1; // the entries of this page in the tab's history
    if (history.length > ours && !leaving) {
      leaving = true;
      history.go(atBase || !guarded ? -1 : -2);
      // Still here a moment later: the way back was not ours to take.
      setTimeout(function () {
        if (!document.hidden) {
          endGame();
        }
      }, 1500);
    } else {
      endGame();
    }
  }

  function endGame() {
    leaving = false;
    if (!ended.hidden) {
      return;
    }
    ended.hidden = false;
    canvas.hidden = true;
    if (window.Module && Module.pauseMainLoop) {
      Module.pauseMainLoop();
    }
    var ctx = Module.SDL2 && Module.SDL2.audioContext;
    if (ctx && ctx.state === "running") {
      ctx.suspend();
    }
    document.getElementById("ended-again").focus();
    console.log("host: the game has ended");
  }
  window.addEventListener("pageshow", function (e) {
    if (e.persisted) {
      leaving = false; // back again from the page before
    }
  });

  document.getElementById("leave-no").addEventListener("click", stayInGame);
  document.getElementById("leave-yes").addEventListener("click", function () {
    leaveGame(false);
  });
  leave.addEventListener("keydown", function (e) {
    if (e.key === "Escape") {
      leaveGame(false); // Back again
    }
  });
  document.getElementById("ended-again").addEventListener("click", function () {
    location.reload();
  });

  window.addEventListener("popstate", function (e) {
    if (!guarded || !(e.state && e.state.twirl === "base")) {
      return; // forward again onto the game's entry, or not ours
    }
    if (!leave.hidden || !ended.hidden) {
      leaveGame(true);
      return;
    }
    history.pushState({ twirl: "game" }, "");
    if (!gate.hidden) {
      closeGate();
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
      if (leave.hidden) {
        askToLeave();
      } else {
        leaveGame(false);
      }
    }
  };

  // --- loading: the program and the title's pack first, the rest after the first frame --

  var RESOURCES = "/resources";
  var ON_THE_WAY = "/resources-on-the-way"; // read by the program at its start
  var site = { program: { script: 0, wasm: 0, packed: null }, title: { file: "", bytes: 0 }, rest: null };
  try {
    site = JSON.parse(document.getElementById("site").textContent);
  } catch (e) {
    console.log("host: the page's list of packs is not JSON; everything waits for the title's pack");
  }

  var loading = document.getElementById("loading");
  var loadingFill = document.getElementById("loading-fill");
  var restFailed = document.getElementById("rest-failed");
  var got = { wasm: 0, title: 0, script: 0 };
  var wasmBytes = site.program.wasm; // of the program's form on its way
  var firstFrame = false;

  // The star fills with the bytes that arrived of what the title needs, in
  // steps of a fiftieth: each change restyles and repaints the page, which
  // a slow phone's thread, busy with the program's bytes, feels at every
  // piece of the download.
  var FILL_STEPS = 50;
  var filled = -1;
  function showProgress() {
    var total = wasmBytes + site.title.bytes + site.program.script;
    var done = got.wasm + got.title + got.script;
    var share = total > 0 ? Math.min(1, done / total) : 0;
    var step = Math.floor(share * FILL_STEPS);
    if (step === filled) {
      return;
    }
    filled = step;
    var full = 100; // the star's height in its own units
    loadingFill.setAttribute("y", String(full * (1 - step / FILL_STEPS)));
    loadingFill.setAttribute("height", String((full * step) / FILL_STEPS));
  }

  // Reads a response's body as it streams in, `counted(bytes)` for each piece.
  function streamed(response, counted) {
    var reader = response.body.getReader();
    return new ReadableStream({
      pull: function (controller) {
        return reader.read().then(function (r) {
          if (r.done) {
            controller.close();
          } else {
            counted(r.value.length);
            controller.enqueue(r.value);
          }
        });
      }
    });
  }

  // `url` fetched and read by `use(response)`; on a first visit the response
  // also goes into the offline copy as it streams in (see keepOffline).
  function fetched(url, use) {
    var early = window.twirlEarly && window.twirlEarly[url]; // started by start.js
    if (early) {
      delete window.twirlEarly[url];
    }
    return (early || fetch(url)).then(function (response) {
      if (!response.ok) {
        throw new Error(url + ": " + response.status);
      }
      var kept = keptAsFetched(url, response);
      return Promise.resolve().then(function () { return use(response); }).then(function (v) {
        kept.whole();
        return v;
      }, function (e) {
        kept.broken();
        throw e;
      });
    });
  }

  // A pack's records ([u32 name length][name][u32 size][bytes]) handed to
  // `onFile(name, bytes)` as each one is complete, while the pack streams in.
  // A chunk can hold megabytes (loopback, the offline copy): once the game
  // runs (`paced`), its files are handed over a few milliseconds at a time,
  // each slice a task of its own, so the title's frames run between them.
  var PACK_SLICE_MS = 4;
  function readPack(url, onBytes, onFile, paced) {
    return fetched(url, function (response) {
      var reader = response.body.getReader();
      var head = new Uint8Array(0); // a record's start, until its contents begin
      var name = null, body = null, filled = 0;
      function take(chunk, at) {
        var sliceStart = performance.now();
        while (at < chunk.length) {
          if (body === null) {
            var more = chunk.subarray(at, Math.min(chunk.length, at + 4096));
            var joined = new Uint8Array(head.length + more.length);
            joined.set(head);
            joined.set(more, head.length);
            var view = new DataView(joined.buffer);
            var nameLength = joined.length >= 4 ? view.getUint32(0, true) : -1;
            if (nameLength < 0 || joined.length < 8 + nameLength) {
              head = joined;
              at += more.length;
              continue;
            }
            name = new TextDecoder().decode(joined.subarray(4, 4 + nameLength));
            body = new Uint8Array(view.getUint32(4 + nameLength, true));
            filled = 0;
            at += 8 + nameLength - head.length;
            head = new Uint8Array(0);
          }
          var n = Math.min(body.length - filled, chunk.length - at);
          body.set(chunk.subarray(at, at + n), filled);
          filled += n;
          at += n;
          if (filled === body.length) {
            onFile(name, body);
            body = null;
            if (paced && at < chunk.length && performance.now() - sliceStart >= PACK_SLICE_MS) {
              return nextTask().then(take.bind(null, chunk, at));
            }
          }
        }
      }
      function next() {
        return reader.read().then(function (r) {
          if (r.done) {
            if (body !== null || head.length > 0) {
              throw new Error(url + ": cut short");
            }
            return;
          }
          onBytes(r.value.length);
          return Promise.resolve(take(r.value, 0)).then(next);
        });
      }
      return next();
    });
  }

  // A promise kept in a task of its own (a message to ourselves: a timer's
  // nesting clamp would add 4 ms a slice).
  var taskChannel = new MessageChannel(), tasksDue = [];
  taskChannel.port1.onmessage = function () { tasksDue.shift()(); };
  function nextTask() {
    return new Promise(function (resolve) {
      tasksDue.push(resolve);
      taskChannel.port2.postMessage(0);
    });
  }

  function putResource(name, bytes) {
    Module.FS.writeFile(RESOURCES + "/" + name, bytes);
  }

  // The picture worker (picture-worker.js) starts with the page, not when the
  // program first asks: its script arrives beside the program, and the
  // title's pictures are decoded in it while the program still downloads
  // and compiles. The program's picture decoder (picture_decoder_web.cpp)
  // takes it over: state 0 starting, 1 decoding, 2 not usable (why); its
  // answers wait in `done`, those of the title's pictures named.
  // The program does not wait for them: on a slow link they are decoded
  // long before it has arrived, and on a fast one the game decodes those
  // not done yet itself, as it would without the worker.
  var pictures = { state: 0, why: "", rounded: "", done: [], worker: null };
  var earlyNames = {}; // the ids of the title's pictures (below 0) and their names
  var earlyId = 0;
  function startPictureWorker() {
    var fail = function (why) {
      if (pictures.state !== 2) {
        pictures.state = 2;
        pictures.why = why;
      }
      earlyAnswered();
    };
    try {
      pictures.worker = new Worker("picture-worker.js");
    } catch (e) {
      fail("the picture worker cannot start (" + e + ")");
      return;
    }
    pictures.worker.onmessage = function (e) {
      var m = e.data;
      if (m.ready !== undefined) {
        if (!m.ready) {
          fail(m.why);
        } else if (pictures.state === 0) {
          pictures.state = 1;
          pictures.rounded = m.rounded || "";
        }
        return;
      }
      if (m.id < 0) {
        m.name = earlyNames[m.id];
        delete earlyNames[m.id];
      }
      pictures.done.push(m);
      earlyAnswered();
    };
    pictures.worker.onerror = function (e) {
      e.preventDefault(); // said once, by the program's decoder
      fail("the picture worker failed (" + (e.message || "no reason given") + ")");
    };
  }

  // A picture the title shows, as its record arrives: a copy goes to the
  // worker (the file itself goes into the program's files as before).
  function decodeEarly(name, bytes) {
    if (!pictures.worker || pictures.state === 2 || (site.title.pictures || []).indexOf(name) < 0) {
      return;
    }
    var copy = bytes.slice().buffer;
    var id = --earlyId;
    earlyNames[id] = name;
    pictures.worker.postMessage({ id: id, bytes: copy }, [copy]);
  }

  // The sound's context, made while the program downloads (making it cost
  // the mixer's start tens of milliseconds on a slow phone): the runtime
  // takes the one it finds in Module.SDL2. It stays suspended until the
  // first touch, as before.
  function makeSoundEarly() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || (Module.SDL2 && Module.SDL2.audioContext)) {
      return;
    }
    try {
      Module.SDL2 = Module.SDL2 || {};
      Module.SDL2.audioContext = new Context();
    } catch (e) {
      // The mixer tries again, or plays without sound.
    }
  }

  // Before the first frame only the title's pack; its files go in before the program starts.
  var titleFiles = [];
  var titlePack = null;
  function fetchTitle() {
    got.title = 0;
    titleFiles = [];
    titlePack = readPack(site.title.file, function (n) { got.title += n; showProgress(); }, function (name, bytes) {
      titleFiles.push([name, bytes]);
      decodeEarly(name, bytes);
    });
    titlePack.catch(failedBeforeStart);
    return titlePack;
  }

  // Before the program starts, a part that does not arrive ends the start:
  // the page says so (the trouble view) and trying again loads it anew.
  function failedBeforeStart(e) {
    cannotStart(MISSING, String(e));
  }

  function waitForTitle() {
    Module.addRunDependency("title pack");
    titlePack.then(function () {
      Module.FS.mkdirTree(RESOURCES);
      titleFiles.forEach(function (f) { putResource(f[0], f[1]); });
      titleFiles = [];
      var coming = site.rest ? site.rest.files : [];
      Module.FS.writeFile(ON_THE_WAY, coming.join("\n"));
      return titleDecoded();
    }).then(function () {
      Module.removeRunDependency("title pack");
    }, function () {});
  }

  // The program starts once the worker has given back the title's pictures.
  // The title's build runs in one go and no answer can land while it runs:
  // a picture not back by then is decoded by the game itself, which on a
  // slow phone takes several times as long as the worker does. A worker
  // that cannot decode, or is slow to answer, is not waited for long.
  var EARLY_WAIT_MS = 1000;
  var earlyWaiting = null;
  function earlyAnswered(late) {
    if (earlyWaiting && (late === true || pictures.state === 2 || Object.keys(earlyNames).length === 0)) {
      var done = earlyWaiting;
      earlyWaiting = null;
      done();
    }
  }
  function titleDecoded() {
    return new Promise(function (resolve) {
      earlyWaiting = resolve;
      earlyAnswered();
      setTimeout(earlyAnswered.bind(null, true), EARLY_WAIT_MS);
    });
  }

  // The program itself, counted as it streams in and compiled meanwhile. Its
  // download starts with the page, beside the title's pack and the script,
  // rather than once the script has run. Where the browser can inflate
  // gzip (DecompressionStream) it fetches the packed copy, less than half
  // the bytes, and inflates it on its way to the compile; elsewhere (Safari
  // before 16.4) the plain wasm.
  var program = null;
  var programFile = null; // the program's form this browser fetches
  function fetchProgram() {
    got.wasm = 0;
    var packed = site.program.packed && typeof DecompressionStream === "function" ? site.program.packed : null;
    var file = packed ? packed.file : "dressup.wasm";
    programFile = file;
    wasmBytes = packed ? packed.bytes : site.program.wasm;
    var counted = function (n) { got.wasm += n; showProgress(); };
    program = fetched(file, function (response) {
      return unpacked(streamed(response, counted), function () { wasmBytes = site.program.wasm; }).then(function (wasm) {
        return WebAssembly.compileStreaming(new Response(wasm, { headers: { "Content-Type": "application/wasm" } }));
      });
    });
    program.catch(failedBeforeStart);
  }

  // The program's bytes from `stream`, inflated if they are gzip's: the form
  // is told by the first two bytes, not by the name or the headers, for a
  // host that marks the file as gzip-encoded has the browser hand it over
  // inflated already (then `plain()` is called). A file cut short or broken
  // fails the inflate, and so the compile.
  var GZIP_MAGIC = [0x1f, 0x8b];
  function unpacked(stream, plain) {
    var reader = stream.getReader();
    var head = new Uint8Array(0);
    function peek() {
      return reader.read().then(function (r) {
        if (!r.done) {
          var joined = new Uint8Array(head.length + r.value.length);
          joined.set(head);
          joined.set(r.value, head.length);
          head = joined;
        }
        return r.done || head.length >= GZIP_MAGIC.length ? head : peek();
      });
    }
    return peek().then(function () {
      var whole = new ReadableStream({
        start: function (controller) {
          if (head.length > 0) {
            controller.enqueue(head);
          }
        },
        pull: function (controller) {
          return reader.read().then(function (r) {
            if (r.done) {
              controller.close();
            } else {
              controller.enqueue(r.value);
            }
          });
        },
        cancel: function (why) {
          return reader.cancel(why);
        }
      });
      if (head[0] === GZIP_MAGIC[0] && head[1] === GZIP_MAGIC[1] && typeof DecompressionStream === "function") {
        return whole.pipeThrough(new DecompressionStream("gzip"));
      }
      plain();
      return whole;
    });
  }

  function instantiate(imports, receive) {
    program.then(function (module) {
      return WebAssembly.instantiate(module, imports).then(function (instance) {
        receive(instance, module);
      });
    }).catch(failedBeforeStart);
    return {};
  }

  // After the first frame: the rest, each file handed to the game as it
  // arrives; if the network fails part way, say so and offer to try again
  // (what already arrived stays).
  var arrived = {};
  function fetchRest() {
    if (!site.rest) {
      return;
    }
    restFailed.hidden = true;
    readPack(site.rest.file, function () {}, function (name, bytes) {
      if (arrived[name]) {
        return;
      }
      arrived[name] = true;
      putResource(name, bytes);
      Module.ccall("dressup_web_arrived", null, ["string"], [name]);
    }, true).then(function () {
      console.log("host: every resource is here");
      keepOffline();
    }, function (e) {
      console.log("host: the rest of the game did not arrive: " + e);
      restFailed.hidden = false;
    });
  }
  document.getElementById("rest-retry").addEventListener("click", fetchRest);

  function shown() {
    if (firstFrame) {
      return;
    }
    firstFrame = true;
    loading.hidden = true;
    // The manifest and the home screen's icon (index.html): the browser's
    // own loads of them come before the offline copy's, which then takes
    // them from its HTTP cache.
    document.head.appendChild(document.getElementById("after-first-frame").content.cloneNode(true));
    fetchRest();
  }

  // --- when the program cannot start: say so, and offer to try again -------------

  var trouble = document.getElementById("trouble");
  function cannotStart(why, detail) {
    if (started || !trouble.hidden || !ended.hidden) {
      return;
    }
    document.getElementById("trouble-why").textContent = why;
    trouble.hidden = false;
    loading.hidden = true;
    canvas.hidden = true;
    document.getElementById("trouble-again").focus();
    console.log("host: the game could not start: " + detail);
  }
  document.getElementById("trouble-again").addEventListener("click", function () {
    location.reload();
  });
  var MISSING = "A part of the game did not arrive. Check the connection, then try again.";
  // A file that does not load (the program's script, say) and errors thrown
  // while loading (the resources answering 404 or 500) come here.
  window.addEventListener("error", function (e) {
    var el = e.target;
    if (el && el !== window && (el.src || el.href)) {
      cannotStart(MISSING, (el.src || el.href) + " did not load");
    } else if (!started) {
      cannotStart(MISSING, e.message);
    }
  }, true);

  // --- the program ------------------------------------------------------------------

  var Module = {
    canvas: canvas,
    host: host,
    arguments: ["--resources", RESOURCES, "--writable-dir", PHOTO_DIR, "--size", fitted.w + "x" + fitted.h],
    print: printLater,
    printErr: printLater,
    instantiateWasm: instantiate,
    preRun: [waitForTitle],
    onRuntimeInitialized: function () {
      started = true;
      refit();
      // main draws the first frame on the next animation frame; it is on screen after it.
      requestAnimationFrame(function () { requestAnimationFrame(shown); });
    },
    // The program itself did not load or compile (its wasm answered 404, say).
    onAbort: function (what) {
      writeWaiting(); // what the program said before it stopped
      cannotStart(MISSING, String(what));
    }
  };
  window.Module = Module;
  // The page's policy lets scripts compile WebAssembly through
  // 'wasm-unsafe-eval', a word Safari before 16 does not know: there the
  // program's compile is refused. Making an empty module (8 bytes, which
  // cannot fail for any other reason; validate() is not checked by the
  // policy, and WebKit refuses at the instance, not the compile) finds out
  // first; if it is refused, the same page under a policy
  // with 'unsafe-eval' in its place (legacy.html, made by make_site.js) plays
  // instead. It still runs only the site's own script files and no inline
  // script, and the program's script has no eval of its own, so what
  // 'unsafe-eval' adds is the compile. The legacy page never moves on.
  var legacy = document.documentElement.getAttribute("data-policy") === "legacy";
  function compiles() {
    return new Promise(function (resolve) {
      resolve(WebAssembly.instantiate(new Uint8Array([0, 0x61, 0x73, 0x6d, 1, 0, 0, 0])));
    }).then(function () { return true; }, function (e) {
      console.log("host: the page's policy refuses to compile the program: " + e);
      return false;
    });
  }

  function start() {
    window.twirlEarly = window.twirlEarly || {}; // start.js, should it come later, leaves the fetches to us
    Module.pictureWorker = pictures;
    startPictureWorker();
    fetchProgram();
    fetchTitle();
    showProgress();
    // (A script that does not load is reported by the error handler above.)
    var script = document.createElement("script");
    script.src = "dressup.js";
    script.onload = function () { got.script = site.program.script; showProgress(); };
    document.body.appendChild(script);
    // Once the loading view is on screen. (The WebGL context is left to the
    // program: made here, it held this thread half a second on a slow phone
    // while the program's bytes waited to be inflated and compiled.)
    requestAnimationFrame(function () {
      setTimeout(makeSoundEarly, 0);
    });
  }

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    cannotStart("This browser cannot run the game: it has no WebAssembly. A newer browser can.", "no WebAssembly");
  } else {
    showProgress();
    compiles().then(function (ok) {
      if (ok || legacy) {
        start();
      } else {
        location.replace("legacy.html" + location.search + location.hash);
      }
    });
  }

  // --- offline: the service worker keeps every file of the site -----------------

  // On a first visit (no worker in control yet) the page makes the copy
  // itself: the program and the packs go in as they stream in (a clone,
  // kept only when the page read it whole), the files the browser loaded
  // come from its HTTP cache. Then the worker is registered; it fetches only
  // what is missing (not every browser's worker shares the page's HTTP
  // cache, so it would download the site a second time). A visit with a
  // worker in control leaves the copy to it: a new version is fetched anew.
  var copy = null; // the copy being made: its cache, and what is on its way into it
  if (site.offline && "serviceWorker" in navigator && !navigator.serviceWorker.controller &&
      location.protocol !== "file:" && typeof caches === "object") {
    copy = { cache: null, coming: [] };
    try {
      copy.cache = caches.open(site.offline.cache);
      copy.cache.catch(function () {});
    } catch (e) {
      copy = null; // no storage for this page (a private window, say): the worker tries
    }
  }

  var NOT_KEPT = { whole: function () {}, broken: function () {} };
  function keptAsFetched(url, response) {
    if (!copy || response.status !== 200) {
      return NOT_KEPT;
    }
    var read = null;
    var done = new Promise(function (resolve) { read = resolve; });
    var clone = response.clone();
    var put = copy.cache.then(function (cache) {
      return cache.put(url, clone).then(function () { return cache; });
    });
    // Only a response the page read whole stays: a put that went in before
    // the page found it cut short is taken out again.
    copy.coming.push(Promise.all([put, done]).then(function (both) {
      return both[1] ? null : both[0].delete(url);
    }).catch(function () {}));
    return { whole: function () { read(true); }, broken: function () { read(false); } };
  }

  // Called once everything has arrived.
  function keepOffline() {
    if (!("serviceWorker" in navigator) || location.protocol === "file:") {
      return;
    }
    var what = copy;
    var made = what ? Promise.all(what.coming).then(function () { return fillCopy(what.cache); }).catch(function (e) {
      console.log("host: the offline copy is left to its worker: " + e);
    }) : Promise.resolve();
    copy = null;
    made.then(function () {
      return navigator.serviceWorker.register("sw.js");
    }).catch(function (e) {
      console.log("host: no offline copy: " + e);
    });
  }

  // The copy's other files (of the program only the form fetched, as the
  // worker keeps), from the browser's HTTP cache where they are. The site's
  // address ("./") is index.html: one response, asked for at the address
  // this very page came from (what the HTTP cache has), kept under both.
  function fillCopy(opened) {
    return opened.then(function (cache) {
      var forms = ["dressup.wasm"].concat(site.program.packed ? [site.program.packed.file] : []);
      var wanted = site.offline.files.filter(function (f) {
        return f !== "./" && (forms.indexOf(f) < 0 || f === programFile);
      });
      return Promise.all(wanted.map(function (f) {
        var names = f === "index.html" ? [f, "./"] : [f];
        var from = f === "index.html" && !legacy ? location.href.split("#")[0] : f;
        return Promise.all(names.map(function (n) { return cache.match(n); })).then(function (hits) {
          if (hits.every(Boolean)) {
            return null;
          }
          return fetch(from, { cache: "force-cache" }).then(function (response) {
            if (response.status !== 200) {
              return null;
            }
            return Promise.all(names.map(function (n, i) {
              return cache.put(n, i === names.length - 1 ? response : response.clone());
            }));
          });
        });
      }));
    });
  }
})();
