#pragma once
// The host's room engine (GStreamer webrtcbin + libnice, PulseAudio) behind the bridge's "voice" facility.

namespace vesmaro::platform {
struct Host;
// Registers the facility; the engine lives as long as the process.
void register_voice(Host& host);
}  // namespace vesmaro::platform
