// The screen share's portable decisions: source ids, the encoder plan for a source and a preset, the track
// requests the server sees, and the bridge operations' arguments (through the real bridge and grant list).
#include <gtest/gtest.h>

#include <optional>

#include "bridge_support.h"
#include "lib/bridge/grants.h"
#include "lib/voice/screen_share.h"
#include "livekit/livekit_signal.pb.h"

namespace vesmaro::voice {
namespace {

using bridge::Json;
using bridge::Outcome;

// Checks the screen share's decisions at two levels. The first tests call the id, plan and track
// request functions directly and compare plain values, with the track requests parsed back from
// their serialized form. The last test goes the whole way: Fixture sends JSON commands through a
// real bridge, and RecordingEngine keeps the request that arrives, so a refused command shows up
// as a failed outcome with nothing recorded.
TEST(ScreenSourceId, ReadsWhatItWritesAndNothingElse) {
  for (const auto& id :
       {ScreenSourceId{ScreenSourceId::Kind::Monitor, 0}, ScreenSourceId{ScreenSourceId::Kind::Monitor, 2},
        ScreenSourceId{ScreenSourceId::Kind::Window, 0x3a00007}}) {
    auto back = parse_source_id(format_source_id(id));
    ASSERT_TRUE(back) << format_source_id(id);
    EXPECT_EQ(back->kind, id.kind);
    EXPECT_EQ(back->value, id.value);
  }
  // The decimal form of 0x3a00007 from the loop above. Fixing the text here catches a change of
  // format that the round trip alone would let through.
  EXPECT_EQ(format_source_id({ScreenSourceId::Kind::Window, 60817415}), "window:60817415");
  // Zero is refused for a window though it is a valid monitor. The last entry has more digits than
  // a 64-bit number can hold, so overflow has to fail and not wrap to some other window.
  for (const char* bad : {"", "monitor:", "window:", "window:0", "window:12x", "window:-3", "screen:1", "monitor:1 ",
                          "WINDOW:5", "window:99999999999999999999999"}) {
    EXPECT_FALSE(parse_source_id(bad)) << bad;
  }
}

// The source is scaled by the tighter side of the box, never above 1, and each side is cut down to
// an even number. For 3440x1440 in 1920x1080 the factor is 1920/3440, the height 803.7 becomes
// 802, and the bitrate shrinks with the area: 5,000,000 * 802 / 1080 = 3,712,963. The 200x120
// window would get about 57,870 that way and is lifted to 300,000.
TEST(VideoPlan, FitsTheSourceIntoThePresetWithoutUpscaling) {
  struct Case {
    const char* what;
    int box_w, box_h, rate, max_bitrate, src_w, src_h;
    int want_w, want_h, want_bitrate;
  };
  const Case cases[] = {
      {"1080p screen at 1080p30", 1920, 1080, 30, 5'000'000, 1920, 1080, 1920, 1080, 5'000'000},
      {"1080p screen at 720p30", 1280, 720, 30, 2'500'000, 1920, 1080, 1280, 720, 2'500'000},
      {"1440p screen at 900p60", 1600, 900, 60, 5'500'000, 2560, 1440, 1600, 900, 5'500'000},
      {"ultrawide screen keeps its shape", 1920, 1080, 30, 5'000'000, 3440, 1440, 1920, 802, 3'712'963},
      {"portrait window keeps its shape", 1920, 1080, 30, 5'000'000, 600, 1600, 404, 1080, 1'052'083},
      {"small window is not blown up", 1920, 1080, 30, 5'000'000, 640, 360, 640, 360, 555'556},
      {"tiny window keeps a legible floor", 1920, 1080, 30, 5'000'000, 200, 120, 200, 120, 300'000},
      {"odd sizes become even", 1280, 720, 30, 2'500'000, 1001, 333, 1000, 332, 900'608},
      {"unknown size takes the box", 1280, 720, 30, 2'500'000, 0, 0, 1280, 720, 2'500'000},
  };
  for (const auto& c : cases) {
    ScreenShareRequest request;
    request.width = c.box_w;
    request.height = c.box_h;
    request.frame_rate = c.rate;
    request.max_bitrate = c.max_bitrate;
    auto plan = plan_video(request, c.src_w, c.src_h, 8);
    EXPECT_EQ(plan.width, c.want_w) << c.what;
    EXPECT_EQ(plan.height, c.want_h) << c.what;
    EXPECT_EQ(plan.width % 2 + plan.height % 2, 0) << c.what;
    EXPECT_LE(plan.width, c.box_w) << c.what;
    EXPECT_LE(plan.height, c.box_h) << c.what;
    // The expected bitrates are rounded by hand, so a difference of one bit per second is allowed.
    EXPECT_NEAR(plan.bitrate, c.want_bitrate, 1) << c.what;
    EXPECT_LE(plan.bitrate, c.max_bitrate) << c.what;
    EXPECT_EQ(plan.frame_rate, c.rate) << c.what;
    // The distance counts frames, so it grows with the rate to stay at three seconds: 90 at 30
    // frames a second, 180 at 60.
    EXPECT_EQ(plan.keyframe_distance, c.rate * 3) << c.what;
  }
}

TEST(VideoPlan, SpeedAndThreadsFollowTheWorkAndTheMachine) {
  ScreenShareRequest big;  // 1080p30
  EXPECT_EQ(plan_video(big, 1920, 1080, 8).cpu_used, 8);
  ScreenShareRequest small;
  small.width = 1280;
  small.height = 720;
  // Same machine, smaller picture: with 8 threads available, 720p gets the lower value 6 where
  // 1080p gets 8.
  EXPECT_EQ(plan_video(small, 1280, 720, 8).cpu_used, 6);
  EXPECT_EQ(plan_video(big, 1920, 1080, 1).threads, 1);
  EXPECT_EQ(plan_video(big, 1920, 1080, 0).threads, 1);  // hardware_concurrency may not know
  // Six hardware threads give three for the encoder, while 64 stop at the upper limit of four.
  EXPECT_EQ(plan_video(big, 1920, 1080, 6).threads, 3);
  EXPECT_EQ(plan_video(big, 1920, 1080, 64).threads, 4);
}

TEST(ScreenTrackRequests, AnnounceTheShareAsTheServerPairsIt) {
  livekit::SignalRequest video;
  ASSERT_TRUE(video.ParseFromString(screen_video_track_request("vesmaro-screen-1", 1600, 900, 3'500'000)));
  // Reading an unset protobuf submessage yields its defaults, so without this check a wrong
  // message kind would only appear as a row of odd field mismatches.
  ASSERT_TRUE(video.has_add_track());
  EXPECT_EQ(video.add_track().cid(), "vesmaro-screen-1");
  EXPECT_EQ(video.add_track().type(), livekit::VIDEO);
  EXPECT_EQ(video.add_track().source(), livekit::SCREEN_SHARE);
  EXPECT_EQ(video.add_track().width(), 1600u);
  EXPECT_EQ(video.add_track().height(), 900u);
  ASSERT_EQ(video.add_track().layers_size(), 1);  // one layer: no simulcast
  EXPECT_EQ(video.add_track().layers(0).quality(), livekit::HIGH);
  EXPECT_EQ(video.add_track().layers(0).bitrate(), 3'500'000u);
  EXPECT_FALSE(video.add_track().muted());

  livekit::SignalRequest audio;
  ASSERT_TRUE(audio.ParseFromString(screen_audio_track_request("vesmaro-screen-audio-1")));
  EXPECT_EQ(audio.add_track().cid(), "vesmaro-screen-audio-1");
  EXPECT_EQ(audio.add_track().type(), livekit::AUDIO);
  EXPECT_EQ(audio.add_track().source(), livekit::SCREEN_SHARE_AUDIO);
  // Discontinuous transmission thins out packets in quiet passages, so the request has to turn it
  // off explicitly for shared sound.
  EXPECT_TRUE(audio.add_track().disable_dtx());
}

// The bridge operations with an engine that records what reached it.
struct RecordingEngine : ScreenShareEngine {
  // Empty means no start has reached the engine, which a plain request with default values could
  // not tell apart.
  std::optional<ScreenShareRequest> started;
  int stops = 0;
  Json screen_sources() override { return {{"system", false}, {"sources", Json::array()}}; }
  void start_screen_share(const ScreenShareRequest& request, bridge::Reply reply) override {
    // Stores a copy, so the test can read the request after the call has returned.
    started = request;
    reply.resolve({{"videoTrackSid", "TR_x"}});
  }
  void stop_screen_share(bridge::Reply reply) override {
    ++stops;
    reply.resolve(nullptr);
  }
};

// The bridge is declared last and so destroyed first, while the loop and engine it was given still
// exist. Its post callback captures this, so a fixture must stay where it was built.
struct Fixture {
  FakeMainLoop loop;
  RecordingEngine engine;
  std::unique_ptr<bridge::Bridge> bridge;
  Fixture() {
    bridge::Settings settings;
    settings.grants = bridge::main_window_grants();
    // Has to match the origin that invoke passes to handle.
    settings.allowed_origins = {"vesmaro-app://localhost"};
    bridge = std::make_unique<bridge::Bridge>(settings, [this](std::function<void()> t) { loop.post(std::move(t)); });
    // There is no page here, so scripts meant for it are dropped.
    bridge->set_evaluate([](const std::string&) {});
    register_screen_share_commands(*bridge, engine);
  }
  // Sends one voice command as the page would and waits for its outcome. The reply callback writes
  // to a local variable, so the loop is run until it is set; if no reply comes, the expectation
  // fails and the caller gets a failed outcome instead of an empty optional.
  Outcome invoke(const std::string& op, const Json& args) {
    std::optional<Outcome> got;
    bridge->handle(Json{{"command", "plugin:voice|" + op}, {"args", args}}.dump(), "vesmaro-app://localhost",
                   [&](const Outcome& o) { got = o; });
    EXPECT_TRUE(loop.run_until([&] { return got.has_value(); }));
    return got.value_or(Outcome::failure("no answer"));
  }
};

TEST(ScreenShareCommands, PassThePresetAndSourceOnAndRefuseWhatIsOutOfRange) {
  Fixture f;
  auto ok = f.invoke("start_screen_share", {{"sourceId", "window:77"},
                                            {"width", 1600},
                                            {"height", 900},
                                            {"frameRate", 60},
                                            {"maxBitrate", 5'500'000},
                                            {"audio", true}});
  ASSERT_TRUE(ok.ok) << ok.value.dump();
  // Stops the test here, since the lines below dereference the optional.
  ASSERT_TRUE(f.engine.started);
  EXPECT_EQ(f.engine.started->source_id, "window:77");
  EXPECT_EQ(f.engine.started->width, 1600);
  EXPECT_EQ(f.engine.started->frame_rate, 60);
  EXPECT_EQ(f.engine.started->max_bitrate, 5'500'000);
  EXPECT_TRUE(f.engine.started->audio);

  // Clears the first request, so the checks below cannot pass on its leftovers.
  f.engine.started.reset();
  auto defaults = f.invoke("start_screen_share", Json::object());
  ASSERT_TRUE(defaults.ok);
  EXPECT_FALSE(f.engine.started->source_id);  // the system picker chooses
  EXPECT_EQ(f.engine.started->width, 1920);
  EXPECT_EQ(f.engine.started->frame_rate, 30);
  EXPECT_FALSE(f.engine.started->audio);

  // One bad field per entry, the others left out, which the empty call above showed to be
  // accepted; a refusal can therefore only come from that field. The entries cover an unknown
  // source id, wrong types, a fraction, and numbers too small or too large.
  const Json bad[] = {
      {{"sourceId", "desktop"}},   {{"sourceId", 5}},  {{"width", 0}},       {{"width", 1920.5}},
      {{"height", 100000}},        {{"frameRate", 0}}, {{"frameRate", 240}}, {{"maxBitrate", 1}},
      {{"maxBitrate", "5000000"}}, {{"audio", "yes"}},
  };
  for (const auto& args : bad) {
    f.engine.started.reset();
    auto refused = f.invoke("start_screen_share", args);
    EXPECT_FALSE(refused.ok) << args.dump();
    // A failed outcome is not enough: the bad arguments must be turned away before the engine is
    // called.
    EXPECT_FALSE(f.engine.started) << args.dump();
  }
  EXPECT_TRUE(f.invoke("stop_screen_share", Json::object()).ok);
  EXPECT_EQ(f.engine.stops, 1);
  EXPECT_TRUE(f.invoke("screen_sources", Json::object()).ok);
}

}  // namespace
}  // namespace vesmaro::voice
