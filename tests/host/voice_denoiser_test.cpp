// RNNoise in the host, the page's WebAssembly build translated to C: it takes steady noise down by the amount the
// page's graph does, and the stream wrapper gives the same result whatever buffer sizes the capture delivers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "lib/voice/denoiser.h"

namespace vesmaro::voice {
namespace {

// Gaussian noise, or with `brown` its leaky integral (the rumble of a fan or a road), at about `rms` of full scale.
std::vector<std::int16_t> noise(std::size_t count, double rms, bool brown) {
  std::mt19937 random(7);
  std::normal_distribution<double> gauss(0.0, 1.0);
  std::vector<std::int16_t> out(count);
  double integral = 0;
  for (auto& sample : out) {
    double value = gauss(random);
    if (brown) value = integral = 0.98 * integral + 0.2 * value;
    sample = static_cast<std::int16_t>(std::clamp(value * rms * 32768.0, -32768.0, 32767.0));
  }
  return out;
}

double level_db(const std::vector<std::int16_t>& samples, std::size_t from) {
  double sum = 0;
  for (std::size_t i = from; i < samples.size(); ++i) sum += static_cast<double>(samples[i]) * samples[i];
  double rms = std::sqrt(sum / static_cast<double>(samples.size() - from)) / 32768.0;
  return rms > 0 ? 20 * std::log10(rms) : -200;
}

TEST(VoiceDenoiser, SteadyNoiseIsTakenDown) {
  struct Case {
    bool brown;
    double seconds;
    double at_least_db;  // less noise after the first second, once RNNoise has learnt it
  };
  // Brown noise goes down by 30 dB and more at once; white noise takes RNNoise a few seconds.
  for (const Case& c : {Case{true, 3, 30}, Case{false, 5, 15}}) {
    auto denoiser = Denoiser::create();
    ASSERT_TRUE(denoiser);
    const auto given = noise(static_cast<std::size_t>(48000 * c.seconds), 0.05, c.brown);  // about -26 dBFS
    auto cleaned = given;
    DenoiseStream stream(std::move(denoiser));
    stream.process(cleaned);
    const std::size_t settled = 48000;
    EXPECT_NEAR(level_db(given, settled), -26, 1);
    EXPECT_LT(level_db(cleaned, settled), level_db(given, settled) - c.at_least_db) << (c.brown ? "brown" : "white");
  }
}

TEST(VoiceDenoiser, StreamIsOneFrameBehindWhateverTheBufferSizes) {
  const auto given = noise(48000, 0.1, false);
  auto whole = given;
  DenoiseStream once(Denoiser::create());
  once.process(whole);
  for (std::size_t i = 0; i < Denoiser::kFrameSize; ++i) ASSERT_EQ(whole[i], 0) << i;

  auto pieces = given;
  DenoiseStream chunked(Denoiser::create());
  const std::size_t sizes[] = {1, 479, 480, 481, 1000, 7};
  std::size_t at = 0;
  for (std::size_t n = 0; at < pieces.size(); ++n) {
    std::size_t size = std::min(sizes[n % std::size(sizes)], pieces.size() - at);
    chunked.process(std::span<std::int16_t>(pieces.data() + at, size));
    at += size;
  }
  EXPECT_EQ(pieces, whole);
}

TEST(VoiceDenoiser, StatesAreIndependent) {
  auto first = Denoiser::create();
  auto second = Denoiser::create();
  ASSERT_TRUE(first && second);
  std::array<float, Denoiser::kFrameSize> a{}, b{};
  for (std::size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<float>(1000.0 * std::sin(i * 0.3));
  // Feeding one state many frames first changes nothing for the other's first frame.
  std::array<float, Denoiser::kFrameSize> warm{};
  for (int i = 0; i < 50; ++i) {
    warm = a;
    first->process(warm);
  }
  auto fresh = std::make_unique<std::array<float, Denoiser::kFrameSize>>(a);
  auto third = Denoiser::create();
  ASSERT_TRUE(third->process(*fresh));
  ASSERT_TRUE(second->process(b));
  EXPECT_EQ(b, *fresh);
}

}  // namespace
}  // namespace vesmaro::voice
