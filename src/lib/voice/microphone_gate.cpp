/*
 * Decides whether the microphone is open; each setter edits the state inside changing and returns
 * its result.
 */
#include "lib/voice/microphone_gate.h"

namespace vesmaro::voice {

bool MicrophoneGate::set_enabled(bool enabled) {
  return changing([&] { enabled_ = enabled; });
}

bool MicrophoneGate::set_push_to_talk(const std::string& shortcut, bool allowed) {
  return changing([&] {
    shortcut_ = shortcut;
    allowed_ = allowed;
  });
}

bool MicrophoneGate::key(const std::string& shortcut, bool pressed) {
  return changing([&] {
    if (pressed) held_.insert(shortcut);
    else held_.erase(shortcut);
  });
}

bool MicrophoneGate::reset() {
  return changing([&] {
    enabled_ = true;
    shortcut_.clear();
    allowed_ = false;
  });
}

// While keyed() holds, enabled_ has no say: both held() and allowed_ are needed.
bool MicrophoneGate::open() const { return keyed() ? held() && allowed_ : enabled_; }

}  // namespace vesmaro::voice
