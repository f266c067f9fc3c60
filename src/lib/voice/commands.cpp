/*
 * Connects the page's "voice" operations to a RoomEngine: each handler unpacks the call's
 * arguments, fills in defaults and forwards to the engine. Operations registered as deferred pass
 * their reply on for the engine to complete, while the others answer as soon as the engine call
 * returns, mostly with null. The handlers hold no state of their own and capture the engine by
 * reference, so it must outlive their registration.
 */
#include "lib/voice/commands.h"

#include <algorithm>

namespace vesmaro::voice {

void register_voice_commands(bridge::Bridge& bridge, RoomEngine& engine) {
  using bridge::Call;
  using bridge::Json;
  using bridge::Reply;
  using bridge::Run;
  bridge.facility_deferred("voice", "connect", [&engine](Call& call, Reply reply) {
    auto url = call.arg<std::string>("url");
    auto token = call.arg<std::string>("token");
    engine.connect(url, token, reply);
  });
  bridge.facility_deferred("voice", "disconnect", [&engine](Call&, Reply reply) { engine.disconnect(reply); });
  bridge.facility_deferred("voice", "publish_microphone", [&engine](Call& call, Reply reply) {
    // A missing device is passed on as an empty optional; missing flags mean unmuted and no noise
    // suppression.
    auto device = call.optional_arg<std::string>("deviceId");
    bool muted = call.optional_arg<bool>("muted").value_or(false);
    bool noise_suppression = call.optional_arg<bool>("noiseSuppression").value_or(false);
    engine.publish_microphone(device, muted, noise_suppression, reply);
  });
  bridge.facility("voice", "set_noise_suppression", Run::Main, [&engine](Call& call) -> Json {
    engine.set_noise_suppression(call.arg<bool>("enabled"));
    return nullptr;
  });
  bridge.facility_deferred("voice", "unpublish_microphone",
                           [&engine](Call&, Reply reply) { engine.unpublish_microphone(reply); });
  bridge.facility("voice", "set_microphone_enabled", Run::Main, [&engine](Call& call) -> Json {
    engine.set_microphone_enabled(call.arg<bool>("enabled"));
    return nullptr;
  });
  bridge.facility("voice", "set_push_to_talk", Run::Main, [&engine](Call& call) -> Json {
    // A missing shortcut becomes "", which the engine takes as no push-to-talk; "allowed" has no
    // default.
    engine.set_push_to_talk(call.optional_arg<std::string>("shortcut").value_or(""), call.arg<bool>("allowed"));
    return nullptr;
  });
  bridge.facility("voice", "start_meter", Run::Main, [&engine](Call& call) -> Json {
    engine.start_meter(call.optional_arg<std::string>("deviceId"),
                       call.optional_arg<bool>("noiseSuppression").value_or(false));
    return nullptr;
  });
  bridge.facility("voice", "stop_meter", Run::Main, [&engine](Call&) -> Json {
    engine.stop_meter();
    return nullptr;
  });
  bridge.facility("voice", "attach", Run::Main, [&engine](Call& call) -> Json {
    // attach and detach are the two values of one playing flag, kept per track by its sid.
    engine.set_playing(call.arg<std::string>("trackSid"), true);
    return nullptr;
  });
  bridge.facility("voice", "detach", Run::Main, [&engine](Call& call) -> Json {
    engine.set_playing(call.arg<std::string>("trackSid"), false);
    return nullptr;
  });
  bridge.facility("voice", "set_volume", Run::Main, [&engine](Call& call) -> Json {
    auto identity = call.arg<std::string>("identity");
    auto source = call.arg<std::string>("source");
    double gain = call.arg<double>("gain");
    // Checked before the engine is called, so an unknown source changes no volume.
    if (source != "microphone" && source != "screen_share_audio")
      bridge::args::fail(call.command(), "source", "\"microphone\" or \"screen_share_audio\"",
                         &call.args().at("source"));
    // Out-of-range gains are limited, not refused: 3.5 becomes 2.0 and -1 becomes 0.
    engine.set_volume(identity, source, std::clamp(gain, 0.0, 2.0));
    return nullptr;
  });
  bridge.facility("voice", "set_output_device", Run::Main, [&engine](Call& call) -> Json {
    engine.set_output_device(call.optional_arg<std::string>("deviceId"));
    return nullptr;
  });
  bridge.facility("voice", "watch_video", Run::Main, [&engine](Call& call) -> Json {
    auto track_sid = call.arg<std::string>("trackSid");
    engine.watch_video(track_sid, call.channel("frames"));
    return nullptr;
  });
  bridge.facility("voice", "unwatch_video", Run::Main, [&engine](Call& call) -> Json {
    auto track_sid = call.arg<std::string>("trackSid");
    // The channel tells which watcher stops, since one track can have several; it has to be the
    // one given to watch_video.
    engine.unwatch_video(track_sid, call.channel("frames"));
    return nullptr;
  });
  bridge.facility("voice", "request_keyframe", Run::Main, [&engine](Call& call) -> Json {
    engine.request_keyframe(call.arg<std::string>("trackSid"));
    return nullptr;
  });
  // The one operation run on a worker, which RoomEngine permits because devices may be called from
  // any thread.
  bridge.facility("voice", "devices", Run::Worker, [&engine](Call&) -> Json { return engine.devices(); });
  // Nothing here checks whether a room was joined, so page_gone has to cope with no connect before
  // it.
  bridge.on_page_started([&engine] { engine.page_gone(); });
}

}  // namespace vesmaro::voice
