// The sound's last step, on the browser's audio thread: plays the blocks the
// game's mixer filled on the page's thread, asking for the next ones early
// enough that the queue never runs dry in normal play.
"use strict";

class TwirlMixer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.block = options.processorOptions.block;
    this.ahead = 3; // blocks kept queued: about 70 ms at 1024 frames
    this.queue = [];
    this.offset = 0;
    this.asked = 0;
    this.port.onmessage = (e) => {
      this.asked--;
      this.queue.push(e.data);
    };
    this.ask();
  }

  ask() {
    while (this.queue.length + this.asked < this.ahead) {
      this.asked++;
      this.port.postMessage(0);
    }
  }

  process(inputs, outputs) {
    const out = outputs[0];
    const n = out[0].length;
    let i = 0;
    while (i < n && this.queue.length > 0) {
      const block = this.queue[0];
      const take = Math.min(n - i, block[0].length - this.offset);
      for (let c = 0; c < out.length; c++) {
        out[c].set(block[Math.min(c, block.length - 1)].subarray(this.offset, this.offset + take), i);
      }
      i += take;
      this.offset += take;
      if (this.offset >= block[0].length) {
        this.queue.shift();
        this.offset = 0;
      }
    }
    this.ask();
    return true;
  }
}

registerProcessor("twirl-mixer", TwirlMixer);
