#pragma once
// Loads GStreamer and the elements a call uses before the first join (lib/voice/warmup.h), and the bridge's
// "voice|prepare" that asks for it.

#include "lib/voice/warmup.h"

namespace vesmaro::bridge {
class Bridge;
}

namespace vesmaro::platform {
// The process's one warm-up; main thread only.
voice::Warmup& media_warmup();
// "voice|prepare {}" -> null at once: the user points at or focuses a voice channel, so a join may follow.
void register_voice_warmup(bridge::Bridge& bridge);
}  // namespace vesmaro::platform
