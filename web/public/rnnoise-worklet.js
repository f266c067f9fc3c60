// Loaded into the noise-suppression AudioContext with audioWorklet.addModule('/rnnoise-worklet.js').
import { RNNoiseProcessor } from './rnnoise-processor.js';

registerProcessor('rnnoise-processor', RNNoiseProcessor);
