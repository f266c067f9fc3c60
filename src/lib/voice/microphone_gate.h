#pragma once
// Whether the published microphone sends. Normally that is what the page last asked for (set_microphone_enabled).
// In push-to-talk the page hands the host its shortcut and whether anything but the key keeps the microphone
// off (manual mute, deafen, server mute); from then on the shortcut's press and release, seen by the host
// itself, open and close the gate at once, without waiting for the page, whose own requests no longer move it.

#include <set>
#include <string>

namespace vesmaro::voice {

class MicrophoneGate {
 public:
  // Each returns whether `open()` changed.
  bool set_enabled(bool enabled);
  // `shortcut` empty: push-to-talk is off and the page's requests decide again.
  bool set_push_to_talk(const std::string& shortcut, bool allowed);
  // A press or release of a global shortcut (any: only the push-to-talk one counts). A grab that ends while
  // held counts as a release.
  bool key(const std::string& shortcut, bool pressed);
  // The page is gone: its wishes and its push-to-talk setting go with it; the held keys stay known.
  bool reset();

  bool open() const;
  bool keyed() const { return !shortcut_.empty(); }
  bool held() const { return keyed() && held_.count(shortcut_) != 0; }

 private:
  template <typename Change>
  bool changing(Change change) {
    bool before = open();
    change();
    return open() != before;
  }

  bool enabled_ = true;
  std::string shortcut_;
  bool allowed_ = false;
  std::set<std::string> held_;
};

}  // namespace vesmaro::voice
