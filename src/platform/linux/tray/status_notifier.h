#pragma once
// The tray icon as a StatusNotifierItem with its menu exported over com.canonical.dbusmenu, written
// directly on GDBus so that a primary click (Activate) reaches the application.

#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/tray/tray_menu.h"

namespace vesmaro::platform {

struct TrayIconImage {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> argb;  // network byte order ARGB32, as the item protocol wants it
};

class StatusNotifierTray {
 public:
  struct Callbacks {
    std::function<void(const std::string& id)> menu_event;  // an entry was chosen
    std::function<void()> activate;                         // primary click on the icon
  };

  StatusNotifierTray(std::string item_id, std::string tooltip, TrayIconImage icon,
                     const std::vector<tray::MenuEntrySpec>& layout, Callbacks callbacks);
  ~StatusNotifierTray();
  StatusNotifierTray(const StatusNotifierTray&) = delete;
  StatusNotifierTray& operator=(const StatusNotifierTray&) = delete;

  // Exports the item and the menu on the session bus and registers with the watcher whenever one runs.
  // Main thread. Returns false (with a message) when the bus or the exports are not available.
  bool start(std::string& error);

  // The live entry of a menu id ("logout", "presence_dnd", "presence", ...); null for an unknown id.
  tray::EntryHandle entry(const std::string& key) const;

  const std::string& bus_name() const { return bus_name_; }
  static constexpr const char* kItemPath = "/StatusNotifierItem";
  static constexpr const char* kMenuPath = "/MenuBar";

  struct Node;  // one menu entry as exported

 private:
  friend class ExportedEntry;
  void entry_changed(int id, const char* property);
  void register_with_watcher();
  static void on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* params, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                    GError**, gpointer self);
  static void on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
                           GVariant* params, GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* name,
                                    GError**, gpointer self);
  static void on_watcher_appeared(GDBusConnection*, const gchar*, const gchar*, gpointer self);
  static void on_watcher_vanished(GDBusConnection*, const gchar*, gpointer self);
  GVariant* layout_of(int id, int depth, const std::vector<std::string>& names) const;
  GVariant* properties_of(const Node& node, const std::vector<std::string>& names) const;
  void menu_event(int id, const std::string& event_id);

  std::string item_id_, tooltip_;
  TrayIconImage icon_;
  Callbacks callbacks_;
  std::map<int, std::shared_ptr<Node>> nodes_;  // 0 is the root
  std::map<std::string, int> keys_;
  unsigned revision_ = 1;
  GDBusConnection* bus_ = nullptr;
  std::string bus_name_;
  guint item_registration_ = 0, menu_registration_ = 0, name_owner_ = 0, watcher_watch_ = 0;
  GDBusNodeInfo* item_info_ = nullptr;
  GDBusNodeInfo* menu_info_ = nullptr;
  bool told_no_watcher_ = false;
};

}  // namespace vesmaro::platform
