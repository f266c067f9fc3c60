#include "lib/voice/denoiser.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

extern "C" {
#include "rnnoise/rnnoise_wasm.h"
#include "wasm-rt-impl.h"
}

// The module's two imports (emscripten's heap growth and memcpy), given the module instance they serve.
struct Z_a_instance_t {
  Z_rnnoise_instance_t* module = nullptr;
};

extern "C" u32 Z_aZ_a(struct Z_a_instance_t* env, u32 requested) {
  wasm_rt_memory_t* memory = &env->module->w2c_c;
  constexpr u64 kPage = 65536;
  u64 pages = (static_cast<u64>(requested) + kPage - 1) / kPage;
  if (pages <= memory->pages) return 1;
  return wasm_rt_grow_memory(memory, static_cast<u32>(pages - memory->pages)) == static_cast<u32>(-1) ? 0 : 1;
}

extern "C" void Z_aZ_b(struct Z_a_instance_t* env, u32 dest, u32 src, u32 count) {
  wasm_rt_memory_t* memory = &env->module->w2c_c;
  if (static_cast<u64>(dest) + count > memory->size || static_cast<u64>(src) + count > memory->size) {
    wasm_rt_trap(WASM_RT_TRAP_OOB);
  }
  std::memmove(memory->data + dest, memory->data + src, count);
}

namespace vesmaro::voice {
namespace {
// wasm2c's runtime keeps its trap target and call depth in globals: one call into any module at a time.
std::mutex& runtime_mutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

struct Denoiser::Module {
  Z_a_instance_t env;
  Z_rnnoise_instance_t instance{};
  u32 state = 0;
  u32 buffer = 0;
  bool instantiated = false;
};

std::unique_ptr<Denoiser> Denoiser::create() {
  std::lock_guard lock(runtime_mutex());
  static bool initialised = [] {
    wasm_rt_init();
    Z_rnnoise_init_module();
    return true;
  }();
  (void)initialised;
  auto module = std::make_unique<Module>();
  module->env.module = &module->instance;
  if (wasm_rt_impl_try() != 0) {
    if (module->instantiated) Z_rnnoise_free(&module->instance);
    return nullptr;
  }
  Z_rnnoise_instantiate(&module->instance, &module->env);
  module->instantiated = true;
  Z_rnnoiseZ_d(&module->instance);                                               // constructors
  module->state = Z_rnnoiseZ_f(&module->instance, 0);                            // rnnoise_create(default model)
  module->buffer = Z_rnnoiseZ_g(&module->instance, kFrameSize * sizeof(float));  // malloc
  if (module->state == 0 || module->buffer == 0) {
    Z_rnnoise_free(&module->instance);
    return nullptr;
  }
  return std::unique_ptr<Denoiser>(new Denoiser(std::move(module)));
}

Denoiser::Denoiser(std::unique_ptr<Module> module) : module_(std::move(module)) {}

Denoiser::~Denoiser() {
  std::lock_guard lock(runtime_mutex());
  if (wasm_rt_impl_try() == 0) {
    Z_rnnoiseZ_i(&module_->instance, module_->buffer);  // free
    Z_rnnoiseZ_h(&module_->instance, module_->state);   // rnnoise_destroy
  }
  Z_rnnoise_free(&module_->instance);
}

bool Denoiser::process(std::span<float, kFrameSize> frame) {
  std::lock_guard lock(runtime_mutex());
  wasm_rt_memory_t* memory = Z_rnnoiseZ_c(&module_->instance);
  u8* at = memory->data + module_->buffer;
  std::memcpy(at, frame.data(), frame.size_bytes());
  if (wasm_rt_impl_try() != 0) return false;
  Z_rnnoiseZ_j(&module_->instance, module_->state, module_->buffer, module_->buffer);  // in place
  // The memory may have moved if the module grew it.
  memory = Z_rnnoiseZ_c(&module_->instance);
  std::memcpy(frame.data(), memory->data + module_->buffer, frame.size_bytes());
  return true;
}

DenoiseStream::DenoiseStream(std::unique_ptr<Denoiser> denoiser) : denoiser_(std::move(denoiser)) {}

void DenoiseStream::process(std::span<std::int16_t> samples) {
  for (auto& sample : samples) {
    input_[filled_++] = static_cast<float>(sample);
    float out = output_[played_++];
    sample = static_cast<std::int16_t>(std::clamp(std::lround(out), -32768L, 32767L));
    if (filled_ == Denoiser::kFrameSize) {
      // One frame in, one frame out: the output side has just played its last sample of the previous frame.
      std::copy(std::begin(input_), std::end(input_), std::begin(output_));
      denoiser_->process(std::span<float, Denoiser::kFrameSize>(output_));
      filled_ = 0;
      played_ = 0;
    }
  }
}

}  // namespace vesmaro::voice
