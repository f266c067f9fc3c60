#pragma once
// RNNoise, the same build the page uses (@jitsi/rnnoise-wasm's module, turned into C by wasm2c at build
// time), one state per microphone. Frames are 480 samples at 48 kHz (10 ms) in the 16-bit range.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace vesmaro::voice {

class Denoiser {
 public:
  static constexpr std::size_t kFrameSize = 480;

  // Nothing when the module could not be set up (logged by the caller).
  static std::unique_ptr<Denoiser> create();
  ~Denoiser();
  Denoiser(const Denoiser&) = delete;
  Denoiser& operator=(const Denoiser&) = delete;

  // Denoises one frame in place; false (the frame left as it was) when RNNoise trapped.
  bool process(std::span<float, kFrameSize> frame);

 private:
  struct Module;
  explicit Denoiser(std::unique_ptr<Module> module);
  std::unique_ptr<Module> module_;
};

// Streams 16-bit samples through a Denoiser in buffers of any length, one frame (10 ms) behind: what comes
// out of each call is as long as what went in. A stream's first 10 ms are silence.
class DenoiseStream {
 public:
  explicit DenoiseStream(std::unique_ptr<Denoiser> denoiser);
  void process(std::span<std::int16_t> samples);

 private:
  std::unique_ptr<Denoiser> denoiser_;
  float input_[Denoiser::kFrameSize] = {};
  std::size_t filled_ = 0;
  float output_[Denoiser::kFrameSize] = {};
  std::size_t played_ = 0;
};

}  // namespace vesmaro::voice
