// The host room engine's benchmark (bench/host-voice.mts) reads its speech and Lounge grants here; they live
// with the other voice scenarios' set-up in support/voice.ts.
export { lounge, speechWav, type Lounge } from '../support/voice';
