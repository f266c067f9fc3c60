// The audio-thread half of noise suppression.
//
// The processor cuts the microphone into frames of 480 samples (10 ms at 48 kHz, RNNoise's frame), posts each
// frame to the page, where RNNoise cleans it, and plays the answers back strictly in frame order. The output
// runs a fixed distance behind the input; a frame whose answer is late is played from its unprocessed copy, so
// the audio never waits on the page for long. Registered by /rnnoise-worklet.js; kept apart from the
// registration so it can also be loaded outside an AudioWorkletGlobalScope.
//
// Messages on the port (buffers are transferred, never copied):
//   to the page:   { type: 'process', id, buffer }   480 float samples in -1..1
//   from the page: { type: 'processed', id, buffer } the cleaned frame
//                  { type: 'toggle', enabled }       send frames for cleaning, or pass them through

export const FRAME_SIZE = 480;
export const TARGET_DELAY_FRAMES = 2;
export const MAX_PENDING_FRAMES = 6;

// Inside the worklet scope the base class is the platform's; elsewhere (tests) it is whatever the global names.
const Base = globalThis.AudioWorkletProcessor ?? class {};

export class RNNoiseProcessor extends Base {
  constructor(options) {
    super(options);
    this._inputBuf = new Float32Array(FRAME_SIZE);
    this._inputIdx = 0;
    this._currentOutputFrame = null;
    this._currentOutputIdx = 0;
    this._enabled = true;
    this._pending = 0;
    this._nextFrameId = 0;
    this._nextOutputFrameId = 0;
    this._fallbackFrames = new Map();
    this._readyFrames = new Map();
    this.port.onmessage = (event) => this._onMessage(event.data);
  }

  process(inputs, outputs) {
    const input = inputs[0]?.[0];
    const output = outputs[0]?.[0];
    if (!input || !output) return true;
    for (let i = 0; i < output.length; i++) {
      const frame = this._currentOutputFrame;
      if (frame === null || this._currentOutputIdx >= frame.length) this._loadNextOutputFrame();
      const current = this._currentOutputFrame;
      output[i] = current === null ? 0 : current[this._currentOutputIdx++];
      if (i < input.length) {
        this._inputBuf[this._inputIdx++] = input[i];
        if (this._inputIdx === FRAME_SIZE) {
          this._queueInputFrame(this._inputBuf.slice());
          this._inputIdx = 0;
        }
      }
    }
    return true;
  }

  _queueInputFrame(frame) {
    const id = this._nextFrameId++;
    if (!this._enabled || this._pending >= MAX_PENDING_FRAMES) {
      this._readyFrames.set(id, frame);
      return;
    }
    this._fallbackFrames.set(id, frame);
    const copy = frame.slice();
    this.port.postMessage({ type: 'process', id, buffer: copy.buffer }, [copy.buffer]);
    this._pending++;
  }

  _onMessage(message) {
    if (message === null || typeof message !== 'object') return;
    if (message.type === 'processed') this._receiveProcessed(message.id, message.buffer);
    else if (message.type === 'toggle') this._enabled = message.enabled === true;
  }

  _receiveProcessed(id, buffer) {
    this._pending = Math.max(0, this._pending - 1);
    // Only an answer to a frame that is still waiting counts: one for a frame already played (unprocessed) or
    // never sent is dropped, and so is one that is not a whole frame.
    if (typeof id !== 'number' || id < this._nextOutputFrameId || !this._fallbackFrames.has(id)) return;
    if (!(buffer instanceof ArrayBuffer) || buffer.byteLength !== FRAME_SIZE * 4) return;
    this._readyFrames.set(id, new Float32Array(buffer));
    this._fallbackFrames.delete(id);
  }

  // Makes the frame due the current one, when it can play: its cleaned copy if it came back, else its
  // unprocessed copy once more than TARGET_DELAY_FRAMES frames were queued behind it. Until then there is no
  // current frame and silence plays.
  _loadNextOutputFrame() {
    const id = this._nextOutputFrameId;
    let frame = this._readyFrames.get(id);
    if (frame === undefined && this._nextFrameId - id > TARGET_DELAY_FRAMES) frame = this._fallbackFrames.get(id);
    if (frame === undefined) {
      this._currentOutputFrame = null;
      return;
    }
    this._readyFrames.delete(id);
    this._fallbackFrames.delete(id);
    this._currentOutputFrame = frame;
    this._currentOutputIdx = 0;
    this._nextOutputFrameId++;
  }
}
