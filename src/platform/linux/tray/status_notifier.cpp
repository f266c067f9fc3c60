/*
 * Exports a tray icon and its menu as two objects on the session bus, which a panel reads and
 * draws in its own process. The constructor turns the menu layout into numbered nodes; start()
 * then connects, exports both objects, claims a bus name and waits for the StatusNotifierWatcher,
 * to which the item is announced whenever it appears. From there the panel drives: it asks for
 * properties and layout, and its clicks come back as method calls that end in the callbacks.
 * Handles from entry() change the same nodes the panel reads, and entry_changed() signals each
 * change once there is a bus.
 */
#include "platform/linux/tray/status_notifier.h"

#include <unistd.h>

#include <algorithm>

namespace vesmaro::platform {

namespace {
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
// Serves as the watcher's bus name and also as its interface name in register_with_watcher().
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";

// GDBus turns away properties and methods that are not declared here, so on_item_property() is
// asked only for these names. Each declared type has to agree with the value built there.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/><signal name="NewIcon"/><signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconThemePath" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
  </interface>
</node>)xml";

// The signatures here fix the format strings in on_menu_call(): GDBus checks a call's arguments
// against them first, so the unpacking there needs no type checks. Change both together.
constexpr const char* kMenuXml = R"xml(<node>
  <interface name="com.canonical.dbusmenu">
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/><arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/><arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/><arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/><arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/><arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/><arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/><arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/><arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/><arg name="removedProps" type="a(ias)"/>
    </signal>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemActivationRequested"><arg name="id" type="i"/><arg name="timestamp" type="u"/></signal>
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
  </interface>
</node>)xml";

// Copies each string out of the array, since "&s" only borrows it; callers can then release the
// variant and keep the list.
std::vector<std::string> string_list(GVariant* array) {
  std::vector<std::string> out;
  GVariantIter iter;
  const gchar* s = nullptr;
  g_variant_iter_init(&iter, array);
  while (g_variant_iter_next(&iter, "&s", &s)) out.emplace_back(s);
  return out;
}
}  // namespace

// One menu entry as the panel sees it. The root is the node with id 0; the others are numbered
// from 1. The tray and the handles from entry() share the same node, so a change through a handle
// shows in the next answer to the panel.
struct StatusNotifierTray::Node {
  int id = 0;
  // The id from the layout, handed to the menu callback on a click. Empty for an entry that
  // triggers nothing.
  std::string action_id;
  tray::EntryKind kind = tray::EntryKind::Item;
  std::string label;
  bool enabled = true;
  bool checked = false;
  // Ids of the direct children in layout order, to be looked up in nodes_.
  std::vector<int> children;
};

// A handle to one entry. It shares ownership of the node but holds the tray by plain pointer, so
// the tray has to outlive any use of the setters.
class ExportedEntry final : public tray::MenuEntry {
 public:
  ExportedEntry(StatusNotifierTray* tray, std::shared_ptr<StatusNotifierTray::Node> node)
      : tray_(tray), node_(std::move(node)) {}
  void set_enabled(bool enabled) override {
    // Setting the value it already has sends no signal, so callers may repeat a state freely.
    if (node_->enabled == enabled) return;
    // Stored before the signal, because entry_changed() reads the new value from the node. If the
    // signal fails and throws, the node keeps the new value.
    node_->enabled = enabled;
    tray_->entry_changed(node_->id, "enabled");
  }
  void set_checked(bool checked) override {
    // Other kinds have no toggle state in properties_of(), so there would be nothing to report to
    // the panel.
    if (node_->kind != tray::EntryKind::CheckItem) throw tray::MenuError("not a check item");
    if (node_->checked == checked) return;
    node_->checked = checked;
    tray_->entry_changed(node_->id, "toggle-state");
  }

 private:
  StatusNotifierTray* tray_;
  std::shared_ptr<StatusNotifierTray::Node> node_;
};

StatusNotifierTray::StatusNotifierTray(std::string item_id, std::string tooltip, TrayIconImage icon,
                                       const std::vector<tray::MenuEntrySpec>& layout, Callbacks callbacks)
    : item_id_(std::move(item_id)),
      tooltip_(std::move(tooltip)),
      icon_(std::move(icon)),
      callbacks_(std::move(callbacks)) {
  // Keeps the default id 0, which the menu protocol reserves for the root. It gets no key, so
  // entry() cannot return it.
  auto root = std::make_shared<Node>();
  nodes_[0] = root;
  int next = 1;
  // A std::function so that the lambda can call itself. The counter is shared by all levels, which
  // keeps ids unique across the whole menu. An entry is numbered before its children: the layout
  // A, B with child C, D gives A 1, B 2, C 3 and D 4.
  std::function<void(Node&, const std::vector<tray::MenuEntrySpec>&)> add = [&](Node& parent, const auto& specs) {
    for (const auto& spec : specs) {
      auto node = std::make_shared<Node>();
      node->id = next++;
      node->action_id = spec.id;
      node->kind = spec.kind;
      node->label = spec.label;
      node->enabled = spec.enabled;
      node->checked = spec.checked;
      parent.children.push_back(node->id);
      nodes_[node->id] = node;
      // Entries without an id stay out of keys_ and cannot be fetched by entry(). If two entries
      // share an id, the later one wins the key.
      if (!spec.id.empty()) keys_[spec.id] = node->id;
      add(*node, spec.children);
    }
  };
  add(*root, layout);
}

// The watch and both objects carry this tray's pointer as their user data, so they are withdrawn
// before it goes. start() can stop half way, for example with the item exported and the menu not,
// so each part is checked by itself.
StatusNotifierTray::~StatusNotifierTray() {
  if (watcher_watch_) g_bus_unwatch_name(watcher_watch_);
  if (bus_) {
    if (item_registration_) g_dbus_connection_unregister_object(bus_, item_registration_);
    if (menu_registration_) g_dbus_connection_unregister_object(bus_, menu_registration_);
    g_object_unref(bus_);
  }
  if (item_info_) g_dbus_node_info_unref(item_info_);
  if (menu_info_) g_dbus_node_info_unref(menu_info_);
}

// Null for an unknown key. Each call makes a new handle, but all handles for a key share one node.
// The const_cast is needed because a handle's setters call back into the tray to send signals.
tray::EntryHandle StatusNotifierTray::entry(const std::string& key) const {
  auto it = keys_.find(key);
  if (it == keys_.end()) return nullptr;
  return std::make_shared<ExportedEntry>(const_cast<StatusNotifierTray*>(this), nodes_.at(it->second));
}

// Returns false with a text in error when there is no bus or an object cannot be exported; what
// was set up by then is left for the destructor. A missing watcher is no failure, since one can
// still appear later.
bool StatusNotifierTray::start(std::string& error) {
  GError* err = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &err);
  if (!bus_) {
    error = std::string("no session bus: ") + (err ? err->message : "unknown");
    g_clear_error(&err);
    return false;
  }
  item_info_ = g_dbus_node_info_new_for_xml(kItemXml, nullptr);
  menu_info_ = g_dbus_node_info_new_for_xml(kMenuXml, nullptr);
  // The empty third slot is the property setter: all properties in both interfaces are read-only.
  static const GDBusInterfaceVTable item_vtable = {on_item_call, on_item_property, nullptr, {}};
  static const GDBusInterfaceVTable menu_vtable = {on_menu_call, on_menu_property, nullptr, {}};
  item_registration_ =
      g_dbus_connection_register_object(bus_, kItemPath, item_info_->interfaces[0], &item_vtable, this, nullptr, &err);
  // Tried only after the first export succeeded, as a GError that is already set must not be
  // passed to another call.
  if (item_registration_) {
    menu_registration_ = g_dbus_connection_register_object(bus_, kMenuPath, menu_info_->interfaces[0], &menu_vtable,
                                                           this, nullptr, &err);
  }
  if (!item_registration_ || !menu_registration_) {
    error = std::string("cannot export the tray item: ") + (err ? err->message : "unknown");
    g_clear_error(&err);
    return false;
  }
  // The process id keeps the name apart from other processes' items: process 4321 claims
  // org.kde.StatusNotifierItem-4321-1.
  bus_name_ = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1";
  GVariant* reply =
      g_dbus_connection_call_sync(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", bus_name_.c_str(), 4u /* do not queue */),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &err);
  guint32 result = 0;
  if (reply) {
    g_variant_get(reply, "(u)", &result);
    g_variant_unref(reply);
  }
  // A failed call leaves result at 0 and takes this branch as well, so start() does not fail over
  // the name; hence the error is cleared here.
  if (result != 1 && result != 4) {  // primary owner, or already the owner
    // Another item of this process holds the name; the unique connection name identifies the item as well.
    bus_name_ = g_dbus_connection_get_unique_name(bus_);
    g_clear_error(&err);
  }
  // Comes last, since the watcher may query the item as soon as it is registered. GLib reports the
  // present state first, appeared or vanished, through the main loop, and each later change after
  // that.
  watcher_watch_ = g_bus_watch_name_on_connection(bus_, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                  on_watcher_appeared, on_watcher_vanished, this, nullptr);
  return true;
}

// Runs again when a watcher comes back, for example after the panel restarts: the new one knows
// nothing of earlier registrations.
void StatusNotifierTray::on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self) {
  static_cast<StatusNotifierTray*>(self)->register_with_watcher();
}

// Without a watcher no panel shows the icon (stock GNOME has none); say so once, and how to get back in.
void StatusNotifierTray::on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  if (tray->told_no_watcher_) return;
  tray->told_no_watcher_ = true;
  g_warning(
      "tray: no StatusNotifierWatcher on the session bus, so no panel shows the tray icon; "
      "launch Vesmaro again to bring its window back");
}

// Sent without waiting, so a slow panel does not hold up the main loop. The reply handler gets no
// pointer to the tray, so an answer that arrives after the tray is gone does not touch it.
void StatusNotifierTray::register_with_watcher() {
  g_dbus_connection_call(
      bus_, kWatcherName, "/StatusNotifierWatcher", kWatcherName, "RegisterStatusNotifierItem",
      g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      [](GObject* source, GAsyncResult* res, gpointer) {
        GError* err = nullptr;
        GVariant* v = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), res, &err);
        if (v) g_variant_unref(v);
        if (err) {
          g_warning("tray: the status notifier watcher refused the item: %s", err->message);
          g_error_free(err);
        }
      },
      nullptr);
}

void StatusNotifierTray::on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                      GVariant*, GDBusMethodInvocation* invocation, gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  // Every declared method gets an empty reply, also those that do nothing here, and gets it before
  // the callback runs, so the panel does not wait for the application.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // Only the primary click does something; the menu opens on the host's secondary click by itself.
  if (g_strcmp0(method, "Activate") == 0 && tray->callbacks_.activate) tray->callbacks_.activate();
}

// Answers the panel's property reads from the values given to the constructor. The returned
// variants are floating; GDBus takes them over.
GVariant* StatusNotifierTray::on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                               const gchar* name, GError**, gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  std::string n = name;
  auto pixmaps = [tray] {
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(iiay)"));
    // Without image data the list stays empty, rather than holding an entry with no pixels.
    if (!tray->icon_.argb.empty()) {
      // The protocol expects ARGB32 in network byte order, four bytes a pixel, so a 22 by 22 icon
      // takes 1936 bytes. The buffer goes out as stored, with no conversion here.
      GVariant* bytes =
          g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, tray->icon_.argb.data(), tray->icon_.argb.size(), 1);
      g_variant_builder_add(&b, "(ii@ay)", tray->icon_.width, tray->icon_.height, bytes);
    }
    return g_variant_builder_end(&b);
  };
  if (n == "Category") return g_variant_new_string("ApplicationStatus");
  if (n == "Id") return g_variant_new_string(tray->item_id_.c_str());
  if (n == "Title") return g_variant_new_string(tray->tooltip_.c_str());
  if (n == "Status") return g_variant_new_string("Active");
  if (n == "WindowId") return g_variant_new_int32(0);
  if (n == "IconPixmap") return pixmaps();
  if (n == "ToolTip") {
    // The tooltip's fields are icon name, icon images, title and text; only the title is filled.
    // The empty image list still needs its full type, since no element is there to infer it from.
    GVariantBuilder empty;
    g_variant_builder_init(&empty, G_VARIANT_TYPE("a(iiay)"));
    return g_variant_new("(s@a(iiay)ss)", "", g_variant_builder_end(&empty), tray->tooltip_.c_str(), "");
  }
  // False tells the panel that a primary click should call Activate instead of opening the menu.
  if (n == "ItemIsMenu") return g_variant_new_boolean(FALSE);
  if (n == "Menu") return g_variant_new_object_path(kMenuPath);
  return g_variant_new_string("");  // the icon names: the pixmap stands for the icon
}

// These answers are the same for every tray, so the user data goes unused. The last return serves
// IconThemePath, which is declared as a list of strings.
GVariant* StatusNotifierTray::on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                               const gchar* name, GError**, gpointer) {
  std::string n = name;
  if (n == "Version") return g_variant_new_uint32(3);
  if (n == "TextDirection") return g_variant_new_string("ltr");
  if (n == "Status") return g_variant_new_string("normal");
  return g_variant_new_strv(nullptr, 0);
}

// Builds the property dictionary of one node, limited to the given names; an empty list of names
// means all of them. A name the node does not have is simply absent from the result, which
// GetProperty relies on to report an error.
GVariant* StatusNotifierTray::properties_of(const Node& node, const std::vector<std::string>& names) const {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  auto wanted = [&names](const char* key) {
    return names.empty() || std::find(names.begin(), names.end(), key) != names.end();
  };
  // The value already exists when add() is called, so an unwanted one has to be freed: sinking the
  // floating reference and dropping it does that.
  auto add = [&](const char* key, GVariant* value) {
    if (wanted(key)) g_variant_builder_add(&b, "{sv}", key, value);
    else g_variant_unref(g_variant_ref_sink(value));
  };
  // The root is never drawn itself; it only says that it has children.
  if (node.id == 0) {
    add("children-display", g_variant_new_string("submenu"));
    return g_variant_builder_end(&b);
  }
  // A separator has neither label nor state, so its type is all it reports.
  if (node.kind == tray::EntryKind::Separator) {
    add("type", g_variant_new_string("separator"));
    return g_variant_builder_end(&b);
  }
  add("label", g_variant_new_string(node.label.c_str()));
  add("enabled", g_variant_new_boolean(node.enabled));
  add("visible", g_variant_new_boolean(TRUE));
  if (node.kind == tray::EntryKind::CheckItem) {
    add("toggle-type", g_variant_new_string("checkmark"));
    add("toggle-state", g_variant_new_int32(node.checked ? 1 : 0));
  }
  if (node.kind == tray::EntryKind::Submenu) add("children-display", g_variant_new_string("submenu"));
  return g_variant_builder_end(&b);
}

// Builds an entry and its descendants down to the given depth: 0 stops at the entry itself, a
// negative depth has no limit. With depth 1 the direct children are included, each built with
// depth 0 and so with an empty child list. The id must exist, as at() throws otherwise; GetLayout
// checks its parent id before calling.
GVariant* StatusNotifierTray::layout_of(int id, int depth, const std::vector<std::string>& names) const {
  const Node& node = *nodes_.at(id);
  GVariantBuilder children;
  g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
  if (depth != 0) {
    for (int child : node.children) {
      g_variant_builder_add(&children, "v", layout_of(child, depth < 0 ? -1 : depth - 1, names));
    }
  }
  return g_variant_new("(i@a{sv}@av)", id, properties_of(node, names), g_variant_builder_end(&children));
}

// Turns a panel's event into the menu callback. Only clicks count; an unknown id is ignored. A
// click does not flip a check item: its state changes only through set_checked().
void StatusNotifierTray::menu_event(int id, const std::string& event_id) {
  if (event_id != "clicked") return;
  auto it = nodes_.find(id);
  // Checked here as well as in the panel, whose click may cross with the signal that disabled the
  // entry.
  if (it == nodes_.end() || !it->second->enabled) return;
  // The root ends here too, since its action id is empty.
  if (it->second->kind == tray::EntryKind::Submenu || it->second->action_id.empty()) return;
  if (callbacks_.menu_event) callbacks_.menu_event(it->second->action_id);
}

// Serves the menu protocol. Each branch replies exactly once, with a value or an error; without a
// reply the panel would wait until its call times out.
void StatusNotifierTray::on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                                      GVariant* params, GDBusMethodInvocation* invocation, gpointer self) {
  auto* tray = static_cast<StatusNotifierTray*>(self);
  std::string m = method;
  if (m == "GetLayout") {
    gint32 parent = 0, depth = -1;
    GVariant* names = nullptr;
    g_variant_get(params, "(ii@as)", &parent, &depth, &names);
    auto list = string_list(names);
    g_variant_unref(names);
    if (!tray->nodes_.count(parent)) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no such menu entry");
      return;
    }
    // The shape of the tree is laid down in the constructor. Later changes concern only properties
    // and travel by entry_changed(), not by a new layout.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", tray->revision_, tray->layout_of(parent, depth, list)));
  } else if (m == "GetGroupProperties") {
    GVariant* ids = nullptr;
    GVariant* names = nullptr;
    g_variant_get(params, "(@ai@as)", &ids, &names);
    auto list = string_list(names);
    GVariantBuilder b;
    g_variant_builder_init(&b, G_VARIANT_TYPE("a(ia{sv})"));
    gsize count = 0;
    const gint32* values = static_cast<const gint32*>(g_variant_get_fixed_array(ids, &count, sizeof(gint32)));
    // The array points into ids, so it is copied before ids is released below.
    std::vector<int> wanted(values, values + count);
    // An empty request stands for all entries, the root included.
    if (wanted.empty()) {
      for (const auto& [id, node] : tray->nodes_) wanted.push_back(id);
    }
    for (int id : wanted) {
      auto it = tray->nodes_.find(id);
      // Unknown ids are skipped without an error, so the answer can be shorter than the request.
      if (it != tray->nodes_.end()) g_variant_builder_add(&b, "(i@a{sv})", id, tray->properties_of(*it->second, list));
    }
    g_variant_unref(ids);
    g_variant_unref(names);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@a(ia{sv}))", g_variant_builder_end(&b)));
  } else if (m == "GetProperty") {
    gint32 id = 0;
    const gchar* name = nullptr;
    g_variant_get(params, "(i&s)", &id, &name);
    auto it = tray->nodes_.find(id);
    GVariant* props = it == tray->nodes_.end() ? nullptr : tray->properties_of(*it->second, {name});
    // The lookup returns a reference of its own, so the dictionary can be dropped right after. An
    // unknown id and a property the entry lacks, such as toggle-state on a plain item, both end as
    // null and give the same error.
    GVariant* value = props ? g_variant_lookup_value(props, name, nullptr) : nullptr;
    if (props) g_variant_unref(g_variant_ref_sink(props));
    if (!value) {
      g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "no such property");
      return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
    g_variant_unref(value);
  } else if (m == "Event") {
    gint32 id = 0;
    const gchar* event_id = nullptr;
    // The event's data and timestamp are not needed; null skips them.
    g_variant_get(params, "(i&svu)", &id, &event_id, nullptr, nullptr);
    std::string event = event_id;
    // Answered before the click is acted on, so a callback that takes long does not keep the panel
    // waiting.
    g_dbus_method_invocation_return_value(invocation, nullptr);
    tray->menu_event(id, event);
  } else if (m == "EventGroup") {
    GVariantIter* iter = nullptr;
    g_variant_get(params, "(a(isvu))", &iter);
    // Events are collected first and acted on after the reply. With nodes 0 to 4 and events for 2
    // and 9, the reply lists 9 as an error and then 2 is handled.
    std::vector<std::pair<int, std::string>> events;
    GVariantBuilder errors;
    g_variant_builder_init(&errors, G_VARIANT_TYPE("ai"));
    gint32 id = 0;
    const gchar* event_id = nullptr;
    GVariant* data = nullptr;
    guint32 ts = 0;
    while (g_variant_iter_next(iter, "(i&svu)", &id, &event_id, &data, &ts)) {
      if (tray->nodes_.count(id)) events.emplace_back(id, event_id);
      else g_variant_builder_add(&errors, "i", id);
      // Each step of the iterator hands out a new reference to the data, which has to be released
      // every round.
      g_variant_unref(data);
    }
    g_variant_iter_free(iter);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", g_variant_builder_end(&errors)));
    for (const auto& [eid, ev] : events) tray->menu_event(eid, ev);
  } else if (m == "AboutToShow") {
    // False means the panel need not fetch the layout again: entry changes were already signalled
    // when they happened.
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
  } else if (m == "AboutToShowGroup") {
    // Two empty lists: no entry needs an update and none is reported as an error.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@ai@ai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0),
                                  g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0)));
  } else {
    g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "unknown method");
  }
}

// Tells panels that one property of an entry has changed, and throws MenuError if the signal
// cannot be sent. Before start() has a bus there is nobody to tell; the panel later reads the new
// value from the node.
void StatusNotifierTray::entry_changed(int id, const char* property) {
  if (!bus_) return;
  const Node& node = *nodes_.at(id);
  // Only the changed property is sent: disabling entry 3 gives one pair of 3 and a dictionary with
  // just enabled set to false.
  GVariant* props = properties_of(node, {property});
  GVariantBuilder updated;
  g_variant_builder_init(&updated, G_VARIANT_TYPE("a(ia{sv})"));
  g_variant_builder_add(&updated, "(i@a{sv})", id, props);
  // Stays empty, since a change alters a property's value and does not take the property away.
  GVariantBuilder removed;
  g_variant_builder_init(&removed, G_VARIANT_TYPE("a(ias)"));
  GError* err = nullptr;
  if (!g_dbus_connection_emit_signal(
          bus_, nullptr, kMenuPath, kMenuInterface, "ItemsPropertiesUpdated",
          g_variant_new("(@a(ia{sv})@a(ias))", g_variant_builder_end(&updated), g_variant_builder_end(&removed)),
          &err)) {
    std::string message = err ? err->message : "signal not sent";
    g_clear_error(&err);
    throw tray::MenuError(message);
  }
}

}  // namespace vesmaro::platform
