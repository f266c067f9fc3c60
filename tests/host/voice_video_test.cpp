// Remote video for the page: reading VP8 frame headers, the frame messages the page's decoder gets, and
// which tracks the server is asked to pause or resume and which frames reach a watcher.
#include <gtest/gtest.h>

#include <sodium.h>

#include <vector>

#include "lib/voice/video_watch.h"
#include "livekit/livekit_signal.pb.h"

namespace vesmaro::voice {
namespace {

// A bridge channel as a page would pass it, with that id.
bridge::Channel channel(std::int64_t id) {
  static bridge::Bridge bridge(bridge::Settings{}, [](std::function<void()> task) { task(); });
  bridge::Call call(bridge, "plugin:voice|watch_video", {{"frames", {{"__vesmaroChannel", id}}}}, 1);
  return call.channel("frames");
}

// The first bytes of a 1920x1080 keyframe and of an interframe as libvpx writes them.
const std::vector<std::uint8_t> kKeyframe = {0x50, 0x42, 0x00, 0x9d, 0x01, 0x2a, 0x80, 0x07, 0x38, 0x04, 0x00, 0x11};
const std::vector<std::uint8_t> kInterframe = {0x31, 0x06, 0x00, 0x12, 0x34};

TEST(VoiceVideoFrames, ReadsTheFrameTypeAndAKeyframesSize) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> data;
    std::optional<Vp8Frame> expected;
  };
  std::vector<std::uint8_t> scaled = kKeyframe;
  scaled[7] |= 0xc0;  // the upscaling bits are not part of the size
  std::vector<std::uint8_t> no_start_code = kKeyframe;
  no_start_code[4] = 0x02;
  std::vector<std::uint8_t> bad_version = kInterframe;
  bad_version[0] = 0x0f;  // version 7
  std::vector<std::uint8_t> zero_size = kKeyframe;
  zero_size[8] = zero_size[9] = 0;
  const Case cases[] = {
      {"keyframe", kKeyframe, Vp8Frame{true, 1920, 1080}},
      {"interframe", kInterframe, Vp8Frame{false, 0, 0}},
      {"upscaling bits", scaled, Vp8Frame{true, 1920, 1080}},
      {"keyframe without start code", no_start_code, std::nullopt},
      {"cut keyframe", std::vector<std::uint8_t>(kKeyframe.begin(), kKeyframe.begin() + 8), std::nullopt},
      {"unknown version", bad_version, std::nullopt},
      {"keyframe of no size", zero_size, std::nullopt},
      {"two bytes", {0x50, 0x42}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto frame = read_vp8_frame(c.data);
    ASSERT_EQ(frame.has_value(), c.expected.has_value()) << c.name;
    if (!frame) continue;
    EXPECT_EQ(frame->keyframe, c.expected->keyframe) << c.name;
    EXPECT_EQ(frame->width, c.expected->width) << c.name;
    EXPECT_EQ(frame->height, c.expected->height) << c.name;
  }
}

TEST(VoiceVideoFrames, AFrameMessageCarriesTheBytesInBase64AndAKeyframesSize) {
  ASSERT_GE(sodium_init(), 0);
  auto key = video_frame_message(*read_vp8_frame(kKeyframe), kKeyframe, 33'333, 1'700'000'000'000);
  EXPECT_EQ(key["codec"], "vp8");
  EXPECT_EQ(key["key"], true);
  EXPECT_EQ(key["timestamp"], 33'333);
  EXPECT_EQ(key["sentAt"], 1'700'000'000'000);
  EXPECT_EQ(key["width"], 1920);
  EXPECT_EQ(key["height"], 1080);
  std::string text = key["data"];
  std::vector<std::uint8_t> back(kKeyframe.size() + 4);
  std::size_t length = 0;
  ASSERT_EQ(sodium_base642bin(back.data(), back.size(), text.data(), text.size(), nullptr, &length, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  back.resize(length);
  EXPECT_EQ(back, kKeyframe);
  auto delta = video_frame_message(*read_vp8_frame(kInterframe), kInterframe, 66'666, 1);
  EXPECT_EQ(delta["key"], false);
  EXPECT_FALSE(delta.contains("width"));
  EXPECT_EQ(delta["data"], "MQYAEjQ=");
}

TEST(VoiceVideoFrames, TheTrackSettingRequestPausesOrResumesOneTrack) {
  for (bool disabled : {true, false}) {
    livekit::SignalRequest request;
    ASSERT_TRUE(request.ParseFromString(track_setting_request("TR_video", disabled)));
    ASSERT_TRUE(request.has_track_setting());
    ASSERT_EQ(request.track_setting().track_sids_size(), 1);
    EXPECT_EQ(request.track_setting().track_sids(0), "TR_video");
    EXPECT_EQ(request.track_setting().disabled(), disabled);
  }
}

TEST(VoiceVideoWatches, AnOfferedTrackIsPausedOnceUntilWatchedAndPausedAgainWhenItsWatcherStops) {
  VideoWatches watches;
  EXPECT_TRUE(watches.offered("TR_a"));
  EXPECT_FALSE(watches.offered("TR_a")) << "every later subscriber offer still maps the track";
  EXPECT_FALSE(watches.unwatch("TR_a", 1)) << "nobody watched it";
  watches.watch("TR_a", channel(1));
  EXPECT_TRUE(watches.watched("TR_a"));
  EXPECT_FALSE(watches.offered("TR_a")) << "a watched track stays on through renegotiations";
  // A second view took over the track: the first one going away leaves it running.
  watches.watch("TR_a", channel(2));
  EXPECT_FALSE(watches.unwatch("TR_a", 1));
  EXPECT_EQ(watches.watcher("TR_a")->id(), 2u);
  EXPECT_TRUE(watches.unwatch("TR_a", 2));
  EXPECT_FALSE(watches.watched("TR_a"));
  EXPECT_FALSE(watches.unwatch("TR_a", 2));
  // A track watched before the server offered it is not paused by the offer.
  watches.watch("TR_b", channel(3));
  EXPECT_FALSE(watches.offered("TR_b"));
  watches.clear();
  EXPECT_FALSE(watches.watched("TR_b"));
  EXPECT_TRUE(watches.offered("TR_b"));
}

TEST(VoiceVideoWatches, AWatcherGetsFramesFromAKeyframeOnAndKeyframesAreAskedForMeanwhile) {
  VideoWatches watches;
  using D = VideoWatches::Decision;
  auto same = [](D a, D b) { return a.forward == b.forward && a.request_keyframe == b.request_keyframe; };
  EXPECT_TRUE(same(watches.on_frame("TR_a", true, 0), D{false, false})) << "not watched: nothing";
  watches.watch("TR_a", channel(1));
  struct Step {
    bool keyframe;
    std::int64_t at_ms;
    D expected;
  };
  const Step steps[] = {
      {false, 1000, {false, true}},                       // a delta first: dropped, a keyframe is asked for
      {false, 1100, {false, false}},                      // asked recently
      {false, 1000 + kKeyframeSpacingMs, {false, true}},  // still none: asked again
      {true, 1600, {true, false}},                        // the keyframe starts the stream
      {false, 1633, {true, false}},
  };
  for (const auto& step : steps) {
    auto decision = watches.on_frame("TR_a", step.keyframe, step.at_ms);
    EXPECT_TRUE(same(decision, step.expected)) << "at " << step.at_ms;
  }
  // The decoder failed: deltas stop until the next keyframe, which is asked for with the next delta.
  watches.want_keyframe("TR_a");
  EXPECT_TRUE(same(watches.on_frame("TR_a", false, 1666), D{false, true}));
  EXPECT_TRUE(same(watches.on_frame("TR_a", true, 1700), D{true, false}));
  watches.unwatch("TR_a", 1);
  EXPECT_TRUE(same(watches.on_frame("TR_a", true, 1733), D{false, false}));
}

}  // namespace
}  // namespace vesmaro::voice
