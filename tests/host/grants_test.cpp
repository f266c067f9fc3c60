/*
 * Checks which facility calls the main window may make and how a call's name is split. Names have
 * the form "plugin:<facility>|<op>"; check_facility_grant() answers with a refusal text that is
 * empty when the call is allowed, and parse_facility_call() gives the two parts or nothing.
 */
#include <gtest/gtest.h>

#include "lib/bridge/grants.h"

using namespace vesmaro::bridge;

TEST(Grants, MainWindowGrantList) {
  struct Case {
    const char* name;
    bool allowed;
  };
  // A grant covers one operation, not its whole facility: toggle_maximize is allowed while
  // maximize is not. Names match exactly, so another letter case, a trailing space or a further
  // "|x" is refused.
  const Case cases[] = {
      {"plugin:window|toggle_maximize", true},
      {"plugin:window|minimize", true},
      {"plugin:window|start_dragging", true},
      {"plugin:window|close", true},
      {"plugin:global-shortcut|register", true},
      {"plugin:global-shortcut|unregister", true},
      {"plugin:event|listen", true},
      {"plugin:app|version", true},
      {"plugin:autostart|enable", true},
      {"plugin:deep-link|get_current", true},
      {"plugin:notification|notify", true},
      {"plugin:window|hide", false},
      {"plugin:window|maximize", false},
      {"plugin:window|unmaximize", false},
      {"plugin:window|set_size", false},
      {"plugin:window|create", false},
      {"plugin:window|destroy", false},
      {"plugin:updater|check", false},
      {"plugin:global-shortcut|unregister_all", false},
      {"plugin:global-shortcut|is_registered", false},
      {"plugin:shell|open", false},
      {"plugin:fs|read_file", false},
      {"plugin:window|Minimize", false},
      {"plugin:window|minimize ", false},
      {"plugin:window|minimize|x", false},
      {"plugin:|minimize", false},
      {"plugin:window|", false},
      {"plugin:window", false},
      {"window|minimize", false},
  };
  for (const auto& c : cases) {
    std::string refusal = check_facility_grant(c.name, main_window_grants());
    EXPECT_EQ(refusal.empty(), c.allowed) << c.name << ": " << refusal;
  }
}

TEST(Grants, RefusalNamesTheMissingPermission) {
  struct Case {
    const char* name;
    const char* permission;
  };
  // The permission is the call name without "plugin:" and with a colon for the bar, so
  // "plugin:window|hide" needs "window:hide".
  const Case cases[] = {
      {"plugin:window|hide", "window:hide"},
      {"plugin:window|maximize", "window:maximize"},
      {"plugin:clipboard|read_text", "clipboard:read_text"},
  };
  for (const auto& c : cases) {
    std::string refusal = check_facility_grant(c.name, main_window_grants());
    EXPECT_NE(refusal.find(c.permission), std::string::npos) << refusal;
    // The text must also contain "main", along with the permission.
    EXPECT_NE(refusal.find("main"), std::string::npos) << refusal;
  }
}

TEST(Grants, ParseFacilityCall) {
  auto ok = parse_facility_call("plugin:global-shortcut|register");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->facility, "global-shortcut");
  EXPECT_EQ(ok->op, "register");
  // Both parts must be non-empty, with exactly one bar between them, and the prefix is
  // case-sensitive. A name without the prefix, such as upload_presigned_post, is not a facility
  // call.
  for (const char* bad : {"", "plugin:", "plugin:|", "plugin:a|", "plugin:|b", "plugin:a|b|c", "upload_presigned_post",
                          "Plugin:window|show"}) {
    EXPECT_FALSE(parse_facility_call(bad)) << bad;
  }
}
