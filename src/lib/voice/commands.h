#pragma once
// The room engine as the page sees it: the "voice" facility of the bridge ("plugin:voice|<op>", in the main
// window's grant list only) and the event "vesmaro://voice" that carries the room's events (room_model.h
// lists them; the engine adds "trackSubscribed", "localSpeaking", "microphoneLost" and "level").
//
//   connect {url, token}                 -> the room snapshot once the media connection is up
//   disconnect {}                        -> null, after the room is gone
//   publish_microphone {deviceId|null, muted, noiseSuppression} -> {trackSid}
//   set_noise_suppression {enabled}      -> null: RNNoise on the published microphone, switched in place
//   unpublish_microphone {}              -> null
//   set_microphone_enabled {enabled}     -> null
//   set_push_to_talk {shortcut|null, allowed} -> null: the host keys the microphone with that global shortcut's
//                                           press and release itself; `allowed` false while muted, deafened or
//                                           server-muted (microphone_gate.h)
//   start_meter {deviceId|null, noiseSuppression} / stop_meter {} -> null: "level" events {rms, peak} (dBFS,
//                                           after RNNoise) about 20 times a second, from the call's capture
//                                           when a microphone is published, else from a capture of their own
//   attach {trackSid} / detach {trackSid} -> null: a subscribed remote track plays only while attached
//   set_volume {identity, source, gain}  -> null: gain 0..2 of that person's microphone or share audio
//   set_output_device {deviceId|null}    -> null: where remote audio plays (a PulseAudio sink name)
//   devices {}                           -> {inputs, outputs}: [{deviceId, label}] by the names above
//   watch_video {trackSid, frames: channel} -> null: a remote video track is received while watched, and its
//                                          frames go to `frames` (video_watch.h)
//   unwatch_video {trackSid, frames}     -> null: that watcher stops; with nobody left the track is paused
//   request_keyframe {trackSid}          -> null: the watcher's decoder starts over at the next keyframe
//
// Failures are bridge::Failure with a fixed text, one per kind (kFailure* below).

#include <functional>
#include <optional>
#include <string>

#include "lib/bridge/bridge.h"

namespace vesmaro::voice {

inline constexpr const char* kVoiceEvent = "vesmaro://voice";

inline constexpr const char* kFailureUnreachable = "Ses sunucusuna ulaşılamadı.";
inline constexpr const char* kFailureTokenRefused = "Ses sunucusu erişim anahtarını reddetti.";
inline constexpr const char* kFailureMediaFailed = "Ses bağlantısı kurulamadı.";
inline constexpr const char* kFailureNotConnected = "Bir ses odasına bağlı değilsiniz.";
inline constexpr const char* kFailureMicrophone = "Mikrofon açılamadı.";
inline constexpr const char* kFailureBusy = "Ses odasına zaten bağlanılıyor.";
inline constexpr const char* kFailurePublishRefused = "Ses sunucusu mikrofonu yayınlamaya izin vermedi.";

// What the platform's engine offers; every call runs on the main thread and completes `reply` once.
class RoomEngine {
 public:
  virtual ~RoomEngine() = default;
  virtual void connect(const std::string& url, const std::string& token, bridge::Reply reply) = 0;
  virtual void disconnect(bridge::Reply reply) = 0;
  virtual void publish_microphone(const std::optional<std::string>& device, bool muted, bool noise_suppression,
                                  bridge::Reply reply) = 0;
  virtual void set_noise_suppression(bool enabled) = 0;
  virtual void unpublish_microphone(bridge::Reply reply) = 0;
  virtual void set_microphone_enabled(bool enabled) = 0;
  // `shortcut` empty: no push-to-talk in the host.
  virtual void set_push_to_talk(const std::string& shortcut, bool allowed) = 0;
  // Throws bridge::Failure(kFailureMicrophone) when the device cannot be opened.
  virtual void start_meter(const std::optional<std::string>& device, bool noise_suppression) = 0;
  virtual void stop_meter() = 0;
  virtual void set_playing(const std::string& track_sid, bool playing) = 0;
  virtual void set_volume(const std::string& identity, const std::string& source, double gain) = 0;
  virtual void set_output_device(const std::optional<std::string>& device) = 0;
  virtual void watch_video(const std::string& track_sid, bridge::Channel frames) = 0;
  virtual void unwatch_video(const std::string& track_sid, const bridge::Channel& frames) = 0;
  virtual void request_keyframe(const std::string& track_sid) = 0;
  // The audio devices the engine can use (any thread).
  virtual bridge::Json devices() = 0;
  // The page that joined is gone (reload, close): leave the room without telling anyone on the page.
  virtual void page_gone() = 0;
};

// Registers the facility's operations; `engine` lives as long as the bridge.
void register_voice_commands(bridge::Bridge& bridge, RoomEngine& engine);

}  // namespace vesmaro::voice
