/*
 * Checks the tray menu without a desktop: its fixed layout, how the session state is mirrored into
 * the entries, and what clicks on entries and on the icon do. Fake entries hold the flags a
 * toolkit would show, and a fake host logs the calls it receives as strings. State flows in
 * through sync and set_presence, and out through the host's calls and the entries' ticks. A new
 * set of fakes is built for each case, since ticks and logs would otherwise carry over.
 */
#include <gtest/gtest.h>

#include <map>

#include "lib/bridge/failure.h"
#include "lib/tray/tray_menu.h"

namespace {
using namespace vesmaro::tray;

// A menu entry that keeps its flags in memory. When broken it throws before touching them, so
// neither the flag nor the counter moves, and a counter of 0 proves that no setter completed on
// this entry.
struct FakeEntry : MenuEntry {
  bool enabled = true;
  bool checked = false;
  bool broken = false;
  int changes = 0;
  void set_enabled(bool value) override {
    if (broken) throw MenuError("gone");
    enabled = value;
    ++changes;
  }
  void set_checked(bool value) override {
    if (broken) throw MenuError("gone");
    checked = value;
    ++changes;
  }
};

// Owns the fake entries and the state object that drives them. The warning callback holds a
// pointer to this object, so a Menu must stay where it was built and not be copied or moved.
struct Menu {
  std::map<std::string, std::shared_ptr<FakeEntry>> entries;
  std::vector<std::string> warnings;
  std::unique_ptr<TrayMenuState> state;
  Menu() {
    for (const char* id :
         {"submenu", "logout", "presence_online", "presence_idle", "presence_dnd", "presence_offline"}) {
      entries[id] = std::make_shared<FakeEntry>();
    }
    // The six entries have the same type, so swapping two arguments would still compile; the order
    // has to match the constructor. Ownership is shared, which lets the tests look at the same
    // entries the state changes.
    state = std::make_unique<TrayMenuState>(
        entries["submenu"], entries["logout"], entries["presence_online"], entries["presence_idle"],
        entries["presence_dnd"], entries["presence_offline"], [this](const std::string& w) { warnings.push_back(w); });
  }
  // Joins the ids of all ticked presence entries with commas, in menu order. Comparing against a
  // single id therefore checks two things at once: the right entry is ticked, and no other one is.
  std::string checked() {
    std::string out;
    for (const char* id : {"presence_online", "presence_idle", "presence_dnd", "presence_offline"}) {
      if (entries[id]->checked) out += out.empty() ? id : std::string(",") + id;
    }
    return out;
  }
};

TEST(TrayMenuLayout, MatchesTheMenuOfTheApplication) {
  const auto& layout = tray_menu_layout();
  ASSERT_EQ(layout.size(), 5u);
  struct Row {
    EntryKind kind;
    const char* id;
    const char* label;
    bool enabled;
    bool checked;
  };
  // The presence submenu and logout start disabled because they make sense only with a session;
  // sync enables them later. The separator counts as an enabled entry with no id or label.
  const Row top[] = {
      {EntryKind::Item, "show", "Vesmaro'i Göster", true, false},
      {EntryKind::Submenu, "presence", "Durum değiştir", false, false},
      {EntryKind::Separator, "", "", true, false},
      {EntryKind::Item, "logout", "Çıkış yap", false, false},
      {EntryKind::Item, "quit", "Uygulamayı kapat", true, false},
  };
  // Online is ticked from the start, so the menu shows one choice even before the first sync.
  const Row presence[] = {
      {EntryKind::CheckItem, "presence_online", "Çevrim içi", true, true},
      {EntryKind::CheckItem, "presence_idle", "Dışarıda", true, false},
      {EntryKind::CheckItem, "presence_dnd", "Meşgul", true, false},
      {EntryKind::CheckItem, "presence_offline", "Çevrim dışı", true, false},
  };
  auto check = [](const MenuEntrySpec& e, const Row& r) {
    EXPECT_EQ(e.kind, r.kind) << r.label;
    EXPECT_EQ(e.id, r.id);
    EXPECT_EQ(e.label, r.label);
    EXPECT_EQ(e.enabled, r.enabled) << r.label;
    EXPECT_EQ(e.checked, r.checked) << r.label;
  };
  for (size_t i = 0; i < 5; ++i) check(layout[i], top[i]);
  // Checked before indexing: ASSERT leaves the test here, where EXPECT would go on and read past
  // the end.
  ASSERT_EQ(layout[1].children.size(), 4u);
  for (size_t i = 0; i < 4; ++i) check(layout[1].children[i], presence[i]);
}

TEST(TrayMenuState, SyncMirrorsTheSession) {
  struct Case {
    bool authenticated;
    const char* presence;
    const char* checked;
    bool warns;
  };
  // An unrecognised preference falls back to online and is reported once. The comparison is exact,
  // so "DND" is as unknown as "busy" or an empty value. The presence is mirrored even without a
  // session, while the submenu and logout follow the session alone.
  const Case cases[] = {
      {true, "dnd", "presence_dnd", false},         {true, "idle", "presence_idle", false},
      {true, "offline", "presence_offline", false}, {false, "online", "presence_online", false},
      {true, "busy", "presence_online", true},      {true, "DND", "presence_online", true},
      {true, "", "presence_online", true},
  };
  for (const auto& c : cases) {
    Menu menu;
    // Starts with a stale tick, so sync has to clear the old entry and not just tick the new one.
    // For "dnd", leaving it would give "presence_dnd,presence_offline".
    menu.entries["presence_offline"]->checked = true;
    menu.state->sync(c.authenticated, c.presence);
    EXPECT_EQ(menu.entries["submenu"]->enabled, c.authenticated);
    EXPECT_EQ(menu.entries["logout"]->enabled, c.authenticated);
    EXPECT_EQ(menu.checked(), c.checked) << c.presence;
    if (c.warns) {
      ASSERT_EQ(menu.warnings.size(), 1u);
      EXPECT_EQ(menu.warnings[0], std::string("unknown presence preference received: \"") + c.presence + "\"");
    } else {
      EXPECT_TRUE(menu.warnings.empty()) << c.presence;
    }
  }
}

TEST(TrayMenuState, FirstFailedChangeStopsTheSyncWithItsText) {
  Menu menu;
  // Logout sits between the submenu and the presence entries in the order of changes, so breaking
  // it splits the sync into a part that happened and a part that must not.
  menu.entries["logout"]->broken = true;
  try {
    menu.state->sync(true, "dnd");
    FAIL() << "expected a failure";
  } catch (const vesmaro::bridge::Failure& failure) {
    // The fixed text replaces the entry's own "gone", which is not meant for the user.
    EXPECT_STREQ(failure.what(), "Tray menüsü güncellenemedi.");
  }
  EXPECT_TRUE(menu.entries["submenu"]->enabled);  // changed before the failure, stays changed
  EXPECT_EQ(menu.entries["presence_dnd"]->changes, 0);
}

// Logs calls in the order they arrive and answers window queries from its fields. A missing window
// is reported as no state at all, which differs from a window whose visibility or minimised flag
// is unknown.
struct FakeHost : TrayHost {
  Menu menu;
  bool window_exists = true;
  std::optional<bool> visible = true;
  std::optional<bool> minimized = false;
  std::vector<std::string> calls;
  bool emit_fails = false;
  void show_main_window() override { calls.push_back("show"); }
  void hide_main_window() override { calls.push_back("hide"); }
  std::optional<WindowState> main_window_state() override {
    if (!window_exists) return std::nullopt;
    return WindowState{visible, minimized};
  }
  void emit_event(const std::string& event, const std::string& payload) override {
    // Logged before the throw, so a test sees the attempt even when sending fails.
    calls.push_back("emit " + event + " " + payload);
    if (emit_fails) throw std::runtime_error("no page");
  }
  void request_exit(int code) override { calls.push_back("exit " + std::to_string(code)); }
  const TrayMenuState* menu_state() override { return menu.state.get(); }
};

TEST(TrayMenuEvents, EachEntryDoesItsJob) {
  struct Case {
    const char* id;
    std::vector<std::string> calls;
    const char* checked;
  };
  const std::string event = "emit vesmaro://tray-action ";
  // Presence entries both move the tick and tell the page; show, quit and logout leave the tick
  // alone. An id that only looks like a presence, such as presence_away, does nothing at all.
  const Case cases[] = {
      {"show", {"show"}, "presence_online"},
      {"quit", {"exit 0"}, "presence_online"},
      {"logout", {event + R"({"kind":"logout","presence":null})"}, "presence_online"},
      {"presence_dnd", {event + R"({"kind":"setPresence","presence":"dnd"})"}, "presence_dnd"},
      {"presence_idle", {event + R"({"kind":"setPresence","presence":"idle"})"}, "presence_idle"},
      {"presence_offline", {event + R"({"kind":"setPresence","presence":"offline"})"}, "presence_offline"},
      {"presence_online", {event + R"({"kind":"setPresence","presence":"online"})"}, "presence_online"},
      {"presence_away", {}, "presence_online"},
      {"unknown", {}, "presence_online"},
  };
  for (const auto& c : cases) {
    FakeHost host;
    // Fake entries start without a tick, so one has to be set first for "unchanged" to be visible.
    host.menu.state->set_presence("online");
    host.emit_fails = true;  // failures to send are ignored
    handle_menu_event(host, c.id);
    EXPECT_EQ(host.calls, c.calls) << c.id;
    EXPECT_EQ(host.menu.checked(), c.checked) << c.id;
  }
}

TEST(TrayMenuEvents, ClickOnTheCheckedEntryKeepsItCheckedEvenIfThePlatformUnticked) {
  FakeHost host;
  host.menu.state->set_presence("dnd");
  // The stored presence is already "dnd", so code that skipped entries whose value had not changed
  // would leave this one unticked. The tick has to be written again on each click.
  host.menu.entries["presence_dnd"]->checked = false;  // the toolkit toggled it on the click
  handle_menu_event(host, "presence_dnd");
  EXPECT_EQ(host.menu.checked(), "presence_dnd");
}

TEST(TrayIcon, PrimaryClickTogglesTheWindow) {
  struct Case {
    bool exists;
    std::optional<bool> visible;
    std::optional<bool> minimized;
    std::vector<std::string> calls;
  };
  // Hiding needs a window known to be visible and not known to be minimised. Unknown visibility
  // leads to show, while an unknown minimised flag does not prevent hiding. Without a window
  // nothing is called.
  const Case cases[] = {
      {true, true, false, {"hide"}}, {true, false, false, {"show"}},       {true, std::nullopt, false, {"show"}},
      {true, true, true, {"show"}},  // minimised: it comes back instead of hiding
      {true, false, true, {"show"}}, {true, true, std::nullopt, {"hide"}}, {false, std::nullopt, std::nullopt, {}},
  };
  for (const auto& c : cases) {
    FakeHost host;
    host.window_exists = c.exists;
    host.visible = c.visible;
    host.minimized = c.minimized;
    handle_primary_click(host);
    EXPECT_EQ(host.calls, c.calls);
  }
}
}  // namespace
