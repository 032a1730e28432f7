'use strict';
// The page's sound device, on the browser's audio thread: the main thread renders the game's
// samples (unsigned 8-bit, at the context's rate of 11,048 Hz) a little ahead of what is played
// and posts them here; they wait in a ring until their turn. When the ring runs dry the output is
// silent until the next samples come. About 4 times a second the node tells the main thread what
// it has played: { played, loudest, starved } (the samples taken from the ring, the largest
// distance from silence among those it was given, and the render quanta that found too few).
class Wtp1AudioProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.ring = new Float32Array(16384);  // 1.5 s at 11,048 Hz: far more than is ever ahead
    this.read = 0;
    this.filled = 0;
    this.played = 0;
    this.loudest = 0;
    this.starved = 0;
    this.quanta = 0;
    this.port.onmessage = (event) => this.take(event.data);
  }

  take(samples) {
    const ring = this.ring;
    const n = Math.min(samples.length, ring.length - this.filled);
    let write = (this.read + this.filled) % ring.length;
    let loudest = this.loudest;
    for (let i = 0; i < n; ++i) {
      const v = samples[i] - 128;
      ring[write] = v / 128;
      if (v > loudest) loudest = v;
      else if (-v > loudest) loudest = -v;
      if (++write === ring.length) write = 0;
    }
    this.loudest = loudest;
    this.filled += n;
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const ring = this.ring;
    const n = Math.min(out.length, this.filled);
    for (let i = 0; i < n; ++i) {
      out[i] = ring[this.read];
      if (++this.read === ring.length) this.read = 0;
    }
    out.fill(0, n);
    this.filled -= n;
    this.played += n;
    // Before the first samples the quiet is no shortage.
    if (n < out.length && this.played > 0) ++this.starved;
    if (++this.quanta % 22 === 0) {
      this.port.postMessage({ played: this.played, loudest: this.loudest, starved: this.starved });
    }
    return true;
  }
}

registerProcessor('wtp1-audio', Wtp1AudioProcessor);
