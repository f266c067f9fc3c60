// The microphone gate: the page's requests decide until push-to-talk hands the key to the host; then only the
// shortcut's own presses and releases (and whether anything else keeps the microphone off) do.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/voice/microphone_gate.h"

namespace vesmaro::voice {
namespace {

// Walks one microphone gate through a list of steps, checking after each call both what it
// returned and whether the gate is open. The steps share that gate, so each one starts from the
// state the one before left, and their order is part of the test. Page requests made under
// push-to-talk leave the gate as it is, yet the last of them decides once the shortcut is empty.
TEST(VoiceMicrophoneGate, FollowsThePageOrThePushToTalkKey) {
  struct Step {
    const char* what;
    std::function<bool(MicrophoneGate&)> act;
    // What the call must return: true only when it flips the gate. The last step joins two calls
    // with &&, so both must report a flip, open to closed and back to open.
    bool changed;
    bool open;
  };
  const std::string key = "Alt+Shift+V";
  const std::vector<Step> steps = {
      {"open mic: the page mutes", [](auto& g) { return g.set_enabled(false); }, true, false},
      {"the page unmutes", [](auto& g) { return g.set_enabled(true); }, true, true},
      {"push-to-talk handed over, key up: closed", [&](auto& g) { return g.set_push_to_talk(key, true); }, true, false},
      {"another shortcut's press does nothing", [](auto& g) { return g.key("F8", true); }, false, false},
      {"the key opens it", [&](auto& g) { return g.key(key, true); }, true, true},
      {"a late 'disabled' of the page does not close it", [](auto& g) { return g.set_enabled(false); }, false, true},
      {"the release closes it", [&](auto& g) { return g.key(key, false); }, true, false},
      {"a late 'enabled' of the page (the press, answered after the release) does not open it",
       [](auto& g) { return g.set_enabled(true); }, false, false},
      {"pressed again", [&](auto& g) { return g.key(key, true); }, true, true},
      {"deafened while held: closed", [&](auto& g) { return g.set_push_to_talk(key, false); }, true, false},
      {"undeafened while still held: open", [&](auto& g) { return g.set_push_to_talk(key, true); }, true, true},
      {"a new shortcut: the old key held does not count", [](auto& g) { return g.set_push_to_talk("F9", true); }, true,
       false},
      {"back to open mic: the page's last wish holds", [](auto& g) { return g.set_push_to_talk("", false); }, true,
       true},
      {"the page goes away: nothing of it remains", [](auto& g) { return g.set_enabled(false) && g.reset(); }, true,
       true},
  };
  MicrophoneGate gate;
  // A new gate is open before the page has asked for anything, which is why the first step counts
  // as a change.
  EXPECT_TRUE(gate.open());
  for (const auto& step : steps) {
    EXPECT_EQ(step.act(gate), step.changed) << step.what;
    EXPECT_EQ(gate.open(), step.open) << step.what;
  }
  // After the reset no shortcut is in force.
  EXPECT_FALSE(gate.keyed());
}

}  // namespace
}  // namespace vesmaro::voice
