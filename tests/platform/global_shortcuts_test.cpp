/*
 * Exercises global shortcut grabs against a running X server. xdotool, started through the shell,
 * produces the keystrokes; the test then turns the default GLib main context and looks at what the
 * listener collected. Keystrokes therefore come first and pumping second, and a test for silence
 * pumps for a fixed time before it checks. A refused shortcut shows up as a ShortcutError from
 * add, while remove answers with a bool.
 */
#include "platform/linux/global_shortcuts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support.h"

// After gtest: Xlib's macros (None, Bool, ...) would break its headers.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

using vesmaro::platform::GlobalShortcuts;
using vesmaro::platform::ShortcutError;
using vesmaro::testing::pump_for;
using vesmaro::testing::pump_until;
using vesmaro::testing::sh;
using State = GlobalShortcuts::State;
using namespace std::chrono_literals;

namespace {

// The same combination is spelled twice because the two sides use different names:
// "CommandOrControl+PageDown" for the code under test is "ctrl+Next" for xdotool.
struct KeyCase {
  const char* shortcut;
  const char* keys;        // as xdotool names them
  KeySym lock = NoSymbol;  // Caps Lock or Num Lock held locked during the keystrokes
};

// GoogleTest finds its printer by this name.
void PrintTo(const KeyCase& c, std::ostream* out) {  // NOLINT(readability-identifier-naming)
  *out << c.shortcut << (c.lock ? " with a lock" : "");
}

// Locks (or unlocks) the modifier of a lock key for the whole server, as pressing Caps Lock would.
void set_lock(KeySym lock, bool on) {
  // A connection of its own keeps this change apart from the one that holds the grabs.
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);
  // Yields the modifier bits the key is mapped to in the current keymap; 0 means it is mapped to
  // none, and there would be nothing to lock.
  const unsigned mask = XkbKeysymToModifiers(display, lock);
  ASSERT_NE(mask, 0u);
  // The first mask selects which modifiers change, the second gives their new state, so other
  // locks are left as they are.
  XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
  // Waits until the server has handled the request, so the lock is in force before the caller
  // sends keys.
  XSync(display, False);
  XCloseDisplay(display);
}

class GlobalShortcutsTest : public ::testing::TestWithParam<KeyCase> {};

// Holds the keys down across a long pause, lets go and then taps once more, expecting four events
// in total.
TEST_P(GlobalShortcutsTest, OnePressedAndOneReleasedPerKeystroke) {
  const KeyCase& c = GetParam();
  GlobalShortcuts shortcuts;
  std::vector<State> events;
  shortcuts.add(c.shortcut, [&](State state) { events.push_back(state); });
  if (c.lock) set_lock(c.lock, true);

  ASSERT_TRUE(sh(std::string("xdotool keydown ") + c.keys));
  ASSERT_TRUE(pump_until([&] { return !events.empty(); }));
  // Held past the server's repeat delay: repeated presses must not reach the listener.
  pump_for(900ms);
  ASSERT_TRUE(sh(std::string("xdotool keyup ") + c.keys));
  ASSERT_TRUE(pump_until([&] { return events.size() >= 2; }));
  // Leaves time for a surplus event to turn up before the exact sequence is compared.
  pump_for(200ms);
  EXPECT_EQ(events, (std::vector<State>{State::Pressed, State::Released}));

  // A second keystroke gives a second pair.
  ASSERT_TRUE(sh(std::string("xdotool key ") + c.keys));
  ASSERT_TRUE(pump_until([&] { return events.size() >= 4; }));
  EXPECT_EQ(events.size(), 4u);
  EXPECT_EQ(events.back(), State::Released);
  // The lock belongs to the server and outlives the connection that set it, so it would otherwise
  // carry over into the tests that follow.
  if (c.lock) set_lock(c.lock, false);
}

// The two lock rows matter because X counts Caps Lock and Num Lock as modifiers: a grab for the
// bare combination does not match while one of them is on.
INSTANTIATE_TEST_SUITE_P(Keys, GlobalShortcutsTest,
                         ::testing::Values(KeyCase{"Alt+Shift+V", "alt+shift+v"},
                                           KeyCase{"CommandOrControl+F5", "ctrl+F5"}, KeyCase{"Space", "space"},
                                           KeyCase{"Alt+Shift+K", "alt+shift+k", XK_Caps_Lock},
                                           KeyCase{"CommandOrControl+PageDown", "ctrl+Next", XK_Num_Lock}));

TEST(GlobalShortcuts, OtherCombinationsAndOtherKeysAreNotReported) {
  GlobalShortcuts shortcuts;
  int calls = 0;
  shortcuts.add("Alt+Shift+V", [&](State) { ++calls; });
  // Near misses of Alt+Shift+V: no modifier, one too few, one too many, and the right modifiers
  // with another key.
  for (const char* keys : {"v", "alt+v", "ctrl+alt+shift+v", "alt+shift+b"})
    ASSERT_TRUE(sh(std::string("xdotool key ") + keys));
  pump_for(300ms);
  EXPECT_EQ(calls, 0);
}

TEST(GlobalShortcuts, AGrabHeldByAnotherClientIsRefusedUntilItIsReleased) {
  GlobalShortcuts other;  // a connection of its own: a different X client
  other.add("CommandOrControl+Alt+J", [](State) {});

  GlobalShortcuts shortcuts;
  try {
    shortcuts.add("CommandOrControl+Alt+J", [](State) {});
    FAIL() << "the grab was not refused";
  } catch (const ShortcutError& error) {
    EXPECT_NE(std::string(error.what()).find("already taken"), std::string::npos) << error.what();
  }
  // A refused add must not leave the shortcut recorded as registered.
  EXPECT_FALSE(shortcuts.has("CommandOrControl+Alt+J"));

  EXPECT_TRUE(other.remove("CommandOrControl+Alt+J"));
  // The second removal finds nothing registered and reports false.
  EXPECT_FALSE(other.remove("CommandOrControl+Alt+J"));
  std::vector<State> events;
  // The same object that was refused must be able to take the combination once the other client
  // has let go.
  shortcuts.add("CommandOrControl+Alt+J", [&](State state) { events.push_back(state); });
  ASSERT_TRUE(sh("xdotool key ctrl+alt+j"));
  ASSERT_TRUE(pump_until([&] { return events.size() == 2; }));
}

TEST(GlobalShortcuts, UnregisterStopsTheEvents) {
  GlobalShortcuts shortcuts;
  int calls = 0;
  shortcuts.add("Alt+Shift+U", [&](State) { ++calls; });
  ASSERT_TRUE(shortcuts.remove("Alt+Shift+U"));
  ASSERT_TRUE(sh("xdotool key alt+shift+u"));
  pump_for(300ms);
  EXPECT_EQ(calls, 0);
}

TEST(GlobalShortcuts, RefusesWhatItCannotGrab) {
  struct Case {
    const char* display;
    const char* shortcut;
    const char* message;
  };
  const Case cases[] = {
      {"", "Alt+Hyper", "Unsupported shortcut"},
      {"", "", "Unsupported shortcut"},
      {":4242", "Alt+Shift+V", "No X11 display"},
  };
  for (const Case& c : cases) {
    // Construction sits outside the try block: a display that cannot be used is expected to show
    // up in add, not in the constructor.
    GlobalShortcuts shortcuts(c.display);
    try {
      shortcuts.add(c.shortcut, [](State) {});
      ADD_FAILURE() << c.shortcut << " on " << c.display << " was accepted";
    } catch (const ShortcutError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
  }
}

TEST(GlobalShortcuts, WithoutADisplayTheErrorNamesTheMissingXServer) {
  // Copied into a string first, because the pointer g_getenv returns may become invalid once the
  // variable changes.
  const std::string saved = g_getenv("DISPLAY");
  g_unsetenv("DISPLAY");
  GlobalShortcuts shortcuts;
  EXPECT_THROW(
      {
        try {
          shortcuts.add("Alt+Shift+V", [](State) {});
        } catch (const ShortcutError& error) {
          EXPECT_NE(std::string(error.what()).find("Wayland"), std::string::npos);
          // The inner handler inspects the message, then rethrows so that EXPECT_THROW still sees
          // the exception.
          throw;
        }
      },
      ShortcutError);
  // The environment is shared by the whole process, and later tests need the display again.
  g_setenv("DISPLAY", saved.c_str(), TRUE);
}

}  // namespace
