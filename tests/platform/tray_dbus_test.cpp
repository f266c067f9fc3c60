// The tray item over a private session bus, seen from the outside the way a panel sees it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "lib/tray/tray_menu.h"
#include "platform/linux/tray/status_notifier.h"

namespace {
using namespace vesmaro;
using platform::StatusNotifierTray;

// A stand-in for the panel's StatusNotifierWatcher: remembers who registered.
class FakeWatcher {
 public:
  // Takes the watcher's well-known name on a separate connection. Incoming calls are served by the
  // main context of the constructing thread, so registrations show up while that thread iterates
  // it.
  FakeWatcher() {
    GError* err = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    bus_ = g_dbus_connection_new_for_address_sync(address,
                                                  GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                       G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                  nullptr, nullptr, &err);
    g_free(address);
    if (!bus_) throw std::runtime_error(err->message);
    info_ = g_dbus_node_info_new_for_xml(R"xml(<node><interface name="org.kde.StatusNotifierWatcher">
        <method name="RegisterStatusNotifierItem"><arg name="service" type="s" direction="in"/></method>
        <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
        <property name="ProtocolVersion" type="i" access="read"/></interface></node>)xml",
                                         nullptr);
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar*, GVariant* params,
           GDBusMethodInvocation* invocation, gpointer self) {
          const gchar* service = nullptr;
          g_variant_get(params, "(&s)", &service);
          // Stores copies, since both C strings belong to the message being handled. The pointer
          // to this watcher was handed over at registration, so the object must stay at its
          // address.
          static_cast<FakeWatcher*>(self)->registered.push_back({service, sender});
          // The method has no result, but the caller still waits for a reply.
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name, GError**,
           gpointer) -> GVariant* {
          // Just two properties are declared, so whatever is not the version is the boolean that
          // says a host is present.
          return g_strcmp0(name, "ProtocolVersion") == 0 ? g_variant_new_int32(0) : g_variant_new_boolean(TRUE);
        },
        nullptr,
        {}};
    // The object is exported before the name is requested, so a client reacting to the name finds
    // it ready to answer.
    g_dbus_connection_register_object(bus_, "/StatusNotifierWatcher", info_->interfaces[0], &vtable, this, nullptr,
                                      &err);
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
        g_variant_new("(su)", "org.kde.StatusNotifierWatcher", 4u), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err);
    if (!reply) throw std::runtime_error(err->message);
    g_variant_unref(reply);
  }
  ~FakeWatcher() {
    // The answers given so far go out before the watcher leaves the bus (else a caller sees NoReply).
    g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
    g_object_unref(bus_);
    g_dbus_node_info_unref(info_);
  }
  std::vector<std::pair<std::string, std::string>> registered;  // service, sender

 private:
  GDBusConnection* bus_ = nullptr;
  GDBusNodeInfo* info_ = nullptr;
};

// Gives up after 5000 rounds of about a millisecond and does not say so; callers check the
// condition themselves afterwards.
void iterate_until(const std::function<bool()>& done) {
  for (int i = 0; i < 5000 && !done(); ++i) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
}

// Runs panel-side calls on their own thread and connection while this thread serves the item.
void as_panel(const std::function<void(GDBusConnection*)>& body) {
  // Written by the panel thread and polled by this one, hence atomic. The failure text needs no
  // such care because it is read after the join.
  std::atomic<bool> finished = false;
  std::string failure;
  std::thread panel([&] {
    GError* err = nullptr;
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &err);
    GDBusConnection* bus =
        g_dbus_connection_new_for_address_sync(address,
                                               GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                    G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                               nullptr, nullptr, &err);
    g_free(address);
    // An exception leaving a thread function would terminate the process, so it is carried across
    // as text and reported after the join.
    try {
      body(bus);
    } catch (const std::exception& e) {
      failure = e.what();
    }
    g_object_unref(bus);
    finished = true;
  });
  // The item answers from this thread's main loop. Joining straight away would leave the panel
  // waiting until its calls time out.
  iterate_until([&] { return finished.load(); });
  panel.join();
  if (!failure.empty()) ADD_FAILURE() << failure;
}

// Makes one blocking call and gives the caller the reply to release; an error becomes an exception
// naming the method. It belongs inside as_panel: on the thread that serves the item it would block
// the very loop that has to answer.
GVariant* call(GDBusConnection* bus, const std::string& service, const char* path, const char* iface,
               const char* method, GVariant* params) {
  GError* err = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(bus, service.c_str(), path, iface, method, params, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &err);
  if (!reply) {
    // Copied first, because the message is freed together with the error.
    std::string message = err->message;
    g_error_free(err);
    throw std::runtime_error(std::string(method) + ": " + message);
  }
  return reply;
}

// One menu entry in a form that can be compared without GVariant; depth is 0 for top-level
// entries.
struct Row {
  int id;
  int depth;
  std::string label;
  std::string type;
  bool enabled;
  int toggle;  // -1 when the entry has no check mark
  std::string summary() const {
    // A checked entry "Meşgul" at depth 1 becomes "  Meşgul [x]", and a disabled "Çıkış yap"
    // without a check mark becomes "Çıkış yap [off]".
    return std::string(depth * 2, ' ') + (type == "separator" ? "---" : label) + (enabled ? "" : " [off]") +
           (toggle < 0 ? ""
            : toggle   ? " [x]"
                       : " [ ]");
  }
};

// Walks the layout depth first and appends a parent before its children, so the rows read from top
// to bottom as in an opened menu. The node stays owned by the caller.
void flatten(GVariant* node, int depth, std::vector<Row>& rows) {
  gint32 id = 0;
  GVariant* props = nullptr;
  GVariant* children = nullptr;
  g_variant_get(node, "(i@a{sv}@av)", &id, &props, &children);
  // The root is a container and not a visible entry, so it gives no row and its children move up
  // to depth 0.
  if (depth > 0) {
    // The menu protocol lets a server leave out properties that have their default value, so a
    // missing "enabled" has to mean enabled. A missing "toggle-state" stays -1, distinct from 0
    // for an unchecked mark.
    Row row{id, depth - 1, "", "", true, -1};
    const gchar* s = nullptr;
    if (g_variant_lookup(props, "label", "&s", &s)) row.label = s;
    if (g_variant_lookup(props, "type", "&s", &s)) row.type = s;
    gboolean enabled = TRUE;
    if (g_variant_lookup(props, "enabled", "b", &enabled)) row.enabled = enabled;
    gint32 toggle = 0;
    if (g_variant_lookup(props, "toggle-state", "i", &toggle)) row.toggle = toggle;
    // "*" with a null target tests for the key whatever its type. The exception travels through
    // as_panel and ends up as a test failure.
    if (g_variant_lookup(props, "shortcut", "*", nullptr)) throw std::runtime_error("entry with an accelerator");
    rows.push_back(row);
  }
  GVariantIter iter;
  GVariant* child = nullptr;
  g_variant_iter_init(&iter, children);
  // "v" opens the wrapping variant and returns a new reference to the node inside, which is
  // released after its subtree has been added.
  while (g_variant_iter_next(&iter, "v", &child)) {
    flatten(child, depth + 1, rows);
    g_variant_unref(child);
  }
  g_variant_unref(props);
  g_variant_unref(children);
}

std::vector<Row> menu_rows(GDBusConnection* bus, const std::string& service) {
  // Asks for the tree below entry 0, the root, with -1 for unlimited depth and an empty name list
  // for all properties.
  GVariant* reply = call(bus, service, "/MenuBar", "com.canonical.dbusmenu", "GetLayout",
                         g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(nullptr, 0)));
  // The reply starts with the revision number; the layout is its second member.
  GVariant* layout = g_variant_get_child_value(reply, 1);
  std::vector<Row> rows;
  flatten(layout, 0, rows);
  g_variant_unref(layout);
  g_variant_unref(reply);
  return rows;
}

std::vector<std::string> summaries(const std::vector<Row>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.summary());
  return out;
}

// Stands in for the application: it logs what the tray asks for, in order, and keeps visible in
// step with show and hide so that the next click sees the new window state.
struct RecordingHost : tray::TrayHost {
  const tray::TrayMenuState* state = nullptr;
  // Starting visible makes the first click on the icon a hide.
  bool visible = true;
  std::vector<std::string> calls;
  void show_main_window() override { calls.push_back("show"), visible = true; }
  void hide_main_window() override { calls.push_back("hide"), visible = false; }
  std::optional<tray::WindowState> main_window_state() override { return tray::WindowState{visible, false}; }
  void emit_event(const std::string& event, const std::string& payload) override {
    calls.push_back(event + " " + payload);
  }
  void request_exit(int code) override { calls.push_back("exit " + std::to_string(code)); }
  // Null until the fixture has built the menu state, which needs the entries of the tray first.
  const tray::TrayMenuState* menu_state() override { return state; }
};

// Connects a tray, a fake panel and a recording host. Clicks travel over the bus into the tray
// callbacks and from there into host_, while rows() reads the menu back over the bus, so the
// checks see what is exported and not just the in-memory entries.
class TrayOverDbus : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callbacks run on the thread that turns the main loop. They capture this fixture, which
    // owns the tray and so outlives it.
    tray_ = std::make_unique<StatusNotifierTray>(
        "vesmaro", "Vesmaro", platform::TrayIconImage{1, 1, {255, 63, 208, 201}}, tray::tray_menu_layout(),
        StatusNotifierTray::Callbacks{[this](const std::string& id) { tray::handle_menu_event(host_, id); },
                                      [this] { tray::handle_primary_click(host_); }});
    std::string error;
    ASSERT_TRUE(tray_->start(error)) << error;
    // The state works on entries obtained from tray_, so it is created after the tray and, being
    // declared later, destroyed before it.
    state_ = std::make_unique<tray::TrayMenuState>(tray_->entry(tray::kPresenceSubmenuId), tray_->entry("logout"),
                                                   tray_->entry("presence_online"), tray_->entry("presence_idle"),
                                                   tray_->entry("presence_dnd"), tray_->entry("presence_offline"),
                                                   [this](const std::string& w) { warnings_.push_back(w); });
    host_.state = state_.get();
    // Registration with the watcher is a bus call that needs the main loop, so it is not finished
    // when start returns. The watcher already holds its name by now, as members are constructed
    // before SetUp.
    iterate_until([this] { return !watcher_.registered.empty(); });
    ASSERT_EQ(watcher_.registered.size(), 1u);
    service_ = watcher_.registered[0].first;
  }

  // Looks the label up in the exported menu, without indentation or marks, and gives -1 when it is
  // absent. This takes a whole round trip and must be called from the main thread.
  int id_of(const std::string& label) {
    int id = -1;
    as_panel([&](GDBusConnection* bus) {
      for (const auto& row : menu_rows(bus, service_)) {
        if (row.label == label) id = row.id;
      }
    });
    return id;
  }

  // "Event" is sent to the menu for the entry with the given id. Other methods go to the icon
  // itself, where id plays no part and the arguments are click coordinates.
  void click(int id, const char* method = "Event") {
    as_panel([&](GDBusConnection* bus) {
      if (std::string(method) == "Event") {
        g_variant_unref(call(bus, service_, "/MenuBar", "com.canonical.dbusmenu", "Event",
                             g_variant_new("(isvu)", id, "clicked", g_variant_new_int32(0), 0u)));
      } else {
        g_variant_unref(call(bus, service_, "/StatusNotifierItem", "org.kde.StatusNotifierItem", method,
                             g_variant_new("(ii)", 0, 0)));
      }
    });
    // Lets work queued behind the reply run before the test looks at the host.
    iterate_until([] { return !g_main_context_pending(nullptr); });
  }

  std::vector<std::string> rows() {
    std::vector<std::string> out;
    as_panel([&](GDBusConnection* bus) { out = summaries(menu_rows(bus, service_)); });
    return out;
  }

  // Members are destroyed in reverse order, so the watcher is still on the bus when the tray goes
  // away.
  FakeWatcher watcher_;
  RecordingHost host_;
  std::vector<std::string> warnings_;
  std::unique_ptr<StatusNotifierTray> tray_;
  std::unique_ptr<tray::TrayMenuState> state_;
  std::string service_;
};

TEST_F(TrayOverDbus, RegistersTheItemWithItsMenuAndTooltip) {
  EXPECT_EQ(service_, tray_->bus_name());
  as_panel([&](GDBusConnection* bus) {
    // Reads one property and strips the variant around it. The value has its own reference,
    // released in the loop at the end.
    auto get = [&](const char* name) {
      GVariant* reply = call(bus, service_, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                             g_variant_new("(ss)", "org.kde.StatusNotifierItem", name));
      GVariant* value = nullptr;
      g_variant_get(reply, "(v)", &value);
      g_variant_unref(reply);
      return value;
    };
    GVariant* menu = get("Menu");
    EXPECT_STREQ(g_variant_get_string(menu, nullptr), "/MenuBar");
    GVariant* tooltip = get("ToolTip");
    const gchar* title = nullptr;
    // The tooltip is a tuple of icon name, pixmaps, title and description, which puts the title at
    // index 2. The string is borrowed from tooltip.
    g_variant_get_child(tooltip, 2, "&s", &title);
    EXPECT_STREQ(title, "Vesmaro");
    GVariant* is_menu = get("ItemIsMenu");
    EXPECT_FALSE(g_variant_get_boolean(is_menu));
    for (GVariant* v : {menu, tooltip, is_menu}) g_variant_unref(v);
  });
  // State before the first sync: signed out, so the presence submenu and sign-out are off, with
  // online marked. The two leading spaces show that an entry sits in the submenu.
  const std::vector<std::string> start = {"Vesmaro'i Göster",
                                          "Durum değiştir [off]",
                                          "  Çevrim içi [x]",
                                          "  Dışarıda [ ]",
                                          "  Meşgul [ ]",
                                          "  Çevrim dışı [ ]",
                                          "---",
                                          "Çıkış yap [off]",
                                          "Uygulamayı kapat"};
  EXPECT_EQ(rows(), start);
}

TEST_F(TrayOverDbus, SyncShowsTheSessionInTheExportedMenu) {
  struct Case {
    bool authenticated;
    const char* presence;
    std::vector<std::string> presence_rows;
  };
  // "DND" differs from the accepted "dnd" in case alone and is treated as unknown: the mark goes
  // to online and a warning is issued. Being signed out disables the submenu, yet its mark still
  // follows the given presence.
  const Case cases[] = {
      {true,
       "dnd",
       {"Durum değiştir", "  Çevrim içi [ ]", "  Dışarıda [ ]", "  Meşgul [x]", "  Çevrim dışı [ ]", "Çıkış yap"}},
      {true,
       "DND",
       {"Durum değiştir", "  Çevrim içi [x]", "  Dışarıda [ ]", "  Meşgul [ ]", "  Çevrim dışı [ ]", "Çıkış yap"}},
      {false,
       "offline",
       {"Durum değiştir [off]", "  Çevrim içi [ ]", "  Dışarıda [ ]", "  Meşgul [ ]", "  Çevrim dışı [x]",
        "Çıkış yap [off]"}},
  };
  for (const auto& c : cases) {
    state_->sync(c.authenticated, c.presence);
    auto all = rows();
    // Of the nine rows, 1 to 5 are the submenu with its four choices and 7 is sign-out. Row 0 and
    // the separator at 6 do not depend on the session.
    std::vector<std::string> got(all.begin() + 1, all.begin() + 6);
    got.push_back(all[7]);
    EXPECT_EQ(got, c.presence_rows) << c.presence;
  }
  // The two known values must pass without a warning.
  EXPECT_EQ(warnings_, std::vector<std::string>{"unknown presence preference received: \"DND\""});
}

TEST_F(TrayOverDbus, ChoosingAPresenceSendsOneActionAndLeavesOneMark) {
  // Signing in comes first, because the presence entries cannot be chosen while the submenu is
  // disabled.
  state_->sync(true, "online");
  click(id_of("Meşgul"));
  EXPECT_EQ(host_.calls, std::vector<std::string>{R"(vesmaro://tray-action {"kind":"setPresence","presence":"dnd"})"});
  // The mark must have moved before the page has answered, and the previous one must be gone.
  auto all = rows();
  EXPECT_EQ(std::vector<std::string>(all.begin() + 2, all.begin() + 6),
            (std::vector<std::string>{"  Çevrim içi [ ]", "  Dışarıda [ ]", "  Meşgul [x]", "  Çevrim dışı [ ]"}));
  // The page answers with a sync of the same value: nothing changes.
  state_->sync(true, "dnd");
  EXPECT_EQ(rows(), all);
}

TEST_F(TrayOverDbus, DisabledEntriesDoNothingAndTheIconTogglesTheWindow) {
  // The click is sent over the bus although the entry is disabled, so the item has to refuse it
  // itself and cannot rely on the panel.
  click(id_of("Çıkış yap"));
  EXPECT_TRUE(host_.calls.empty()) << "sign-out is disabled while signed out";
  click(0, "Activate");
  click(0, "Activate");
  // A secondary click adds nothing, which is why the list below holds two calls for three clicks.
  click(0, "SecondaryActivate");
  EXPECT_EQ(host_.calls, (std::vector<std::string>{"hide", "show"}));
  click(id_of("Uygulamayı kapat"));
  EXPECT_EQ(host_.calls.back(), "exit 0");
}
}  // namespace

namespace {

// Warnings the host writes through GLib, captured for one test.
class CapturedWarnings {
 public:
  CapturedWarnings() {
    // The null domain selects messages logged without a log domain. The handler keeps a pointer to
    // this object, so the object must not move, and the destructor removes the handler while lines
    // still exists.
    handler_ = g_log_set_handler(
        nullptr, G_LOG_LEVEL_WARNING,
        [](const gchar*, GLogLevelFlags, const gchar* message, gpointer self) {
          static_cast<CapturedWarnings*>(self)->lines.emplace_back(message);
        },
        this);
  }
  ~CapturedWarnings() { g_log_remove_handler(nullptr, handler_); }
  std::vector<std::string> lines;

 private:
  guint handler_ = 0;
};

TEST(TrayWithoutWatcher, SaysOnceThatNoPanelShowsTheIcon) {
  CapturedWarnings warnings;
  // Callbacks are left empty because this test sends no clicks.
  StatusNotifierTray tray("vesmaro", "Vesmaro", platform::TrayIconImage{1, 1, {255, 0, 0, 0}},
                          vesmaro::tray::tray_menu_layout(), {});
  std::string error;
  ASSERT_TRUE(tray.start(error)) << error;
  iterate_until([&] { return !warnings.lines.empty(); });
  ASSERT_EQ(warnings.lines.size(), 1u);
  EXPECT_NE(warnings.lines[0].find("no StatusNotifierWatcher"), std::string::npos) << warnings.lines[0];
  EXPECT_NE(warnings.lines[0].find("launch Vesmaro again"), std::string::npos) << warnings.lines[0];
  {
    FakeWatcher watcher;  // a panel comes and goes
    // The item must register with a watcher that appears after start, not just with one that was
    // there from the beginning.
    iterate_until([&] { return !watcher.registered.empty(); });
    EXPECT_EQ(watcher.registered.size(), 1u);
  }
  // The watcher has left the bus again. These 200 rounds, at least 0.2 seconds, give a repeated
  // warning time to arrive before the count is checked.
  for (int i = 0; i < 200; ++i) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
  EXPECT_EQ(warnings.lines.size(), 1u) << warnings.lines.back();
}

}  // namespace
