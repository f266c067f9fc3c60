#pragma once
// Helpers for tests that run on a private X display and session bus (see with-session.sh).

#include <glib.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

namespace vesmaro::testing {

// Runs the default GLib main context until `done` holds or the time is up; returns `done()`.
inline bool pump_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < end) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(2000);
  }
  return done();
}

// Runs the default main context for a while (to let late, unwanted events arrive).
inline void pump_for(std::chrono::milliseconds span) {
  pump_until([] { return false; }, span);
}

// Runs a shell command; true when it exits with 0.
inline bool sh(const std::string& command) { return std::system(command.c_str()) == 0; }

}  // namespace vesmaro::testing
