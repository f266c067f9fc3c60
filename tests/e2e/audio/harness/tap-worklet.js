// Records its two inputs sample by sample, in blocks of 100 ms posted to the page: input 0 is the raw microphone,
// input 1 the noise-suppressed stream. A missing input records as silence.
const BLOCK = 4800;

class TapRecorder extends AudioWorkletProcessor {
  constructor() {
    super();
    this.raw = new Float32Array(BLOCK);
    this.out = new Float32Array(BLOCK);
    this.filled = 0;
    this.port.onmessage = (event) => {
      if (event.data === 'flush') this.flush();
    };
  }

  flush() {
    if (this.filled === 0) return;
    const raw = this.raw.slice(0, this.filled);
    const out = this.out.slice(0, this.filled);
    this.port.postMessage({ raw: raw.buffer, out: out.buffer }, [raw.buffer, out.buffer]);
    this.filled = 0;
  }

  process(inputs) {
    const raw = inputs[0]?.[0];
    const out = inputs[1]?.[0];
    for (let i = 0; i < 128; i++) {
      this.raw[this.filled] = raw ? raw[i] : 0;
      this.out[this.filled] = out ? out[i] : 0;
      if (++this.filled === BLOCK) this.flush();
    }
    return true;
  }
}

registerProcessor('tap-recorder', TapRecorder);
