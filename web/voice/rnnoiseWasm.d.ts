// The Emscripten build of RNNoise shipped by @jitsi/rnnoise-wasm (library release 0.1, 48 kHz, 480-sample
// frames). Only the parts the wrapper in rnnoise.ts uses are declared.
declare module '@jitsi/rnnoise-wasm/dist/rnnoise.js' {
  export interface RnnoiseWasmModule {
    readonly HEAPF32: Float32Array;
    _malloc(bytes: number): number;
    _free(pointer: number): void;
    /** A denoise state for the given model; 0 is the built-in model. */
    _rnnoise_create(model: number): number;
    _rnnoise_destroy(state: number): void;
    /** Cleans one frame of 16-bit-range samples; returns the voice probability. */
    _rnnoise_process_frame(state: number, output: number, input: number): number;
  }

  export interface RnnoiseWasmOptions {
    /** The binary itself, instead of fetching rnnoise.wasm beside the script. */
    wasmBinary?: ArrayBuffer | ArrayBufferView;
    instantiateWasm?(
      imports: WebAssembly.Imports,
      receive: (instance: WebAssembly.Instance, module?: WebAssembly.Module) => void,
    ): object;
    onAbort?(what: unknown): void;
    print?(text: string): void;
    printErr?(text: string): void;
  }

  const createRnnoiseWasmModule: (options?: RnnoiseWasmOptions) => Promise<RnnoiseWasmModule>;
  export default createRnnoiseWasmModule;
}
