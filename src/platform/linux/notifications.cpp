/*
 * Shows desktop notifications by calling the freedesktop notification service over the D-Bus
 * session bus. A notifier opens its connection on first use, asks the service once whether it
 * reads markup, and then prepares each text accordingly before sending it. One mutex guards both
 * remembered values, the connection and the markup answer. The calls are synchronous, so the
 * calling thread waits for each reply.
 */
#include "platform/linux/notifications.h"
#include "platform/linux/gerror_text.h"

#include <gio/gio.h>

#include <memory>
#include <mutex>
#include <utility>

namespace vesmaro::platform {
namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
// Applies to each call separately: a first notification can wait for two, the capability query and
// the notification itself.
constexpr int kCallTimeoutMs = 5000;

struct VariantUnref {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
using VariantPtr = std::unique_ptr<GVariant, VariantUnref>;

// Asks the bus daemon one question whose answer is a single value.
VariantPtr ask_bus(GDBusConnection* bus, const char* method, GVariant* parameters, const GVariantType* reply) {
  GError* error = nullptr;
  GVariant* answer =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                                  parameters, reply, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  // Every failure becomes null, which callers treat as no answer.
  if (!answer) {
    take_message(error);
    return nullptr;
  }
  return VariantPtr(answer);
}

// UTF-8 is what the service expects; anything else is replaced rather than refused.
std::string valid_utf8(const std::string& text) {
  // With an explicit length an embedded NUL counts as invalid too and is replaced below, so the
  // later c_str() calls do not cut the text short.
  if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  gchar* fixed = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string out(fixed);
  g_free(fixed);
  return out;
}

// Notification services read the body as a small markup language; the page's texts are plain.
std::string escape_markup(const std::string& text) {
  // Turns "a < b" into "a &lt; b". Expects text that has already been through valid_utf8.
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string out(escaped);
  g_free(escaped);
  return out;
}

}  // namespace

// Takes the connection as an argument because bus() locks the same non-recursive mutex; calling it
// from in here would deadlock.
bool DesktopNotifier::body_markup(GDBusConnection* connection) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (body_markup_) return *body_markup_;
  GError* error = nullptr;
  GVariant* answer =
      g_dbus_connection_call_sync(connection, kService, kPath, kService, "GetCapabilities", nullptr,
                                  G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!answer) {
    take_message(error);
    return false;  // asked again next time
  }
  GVariantIter* names = nullptr;
  g_variant_get(answer, "(as)", &names);
  const gchar* name = nullptr;
  bool markup = false;
  // The "&s" format lends a pointer into the variant, so the names are not freed one by one and
  // must not be used after the variant is released.
  while (g_variant_iter_loop(names, "&s", &name)) {
    if (g_strcmp0(name, "body-markup") == 0) markup = true;
  }
  g_variant_iter_free(names);
  g_variant_unref(answer);
  // Only a real answer is remembered, whether yes or no.
  body_markup_ = markup;
  return markup;
}

// A given connection gets an extra reference, so the destructor can release it just like one that
// bus() opened.
DesktopNotifier::DesktopNotifier(NotificationIdentity identity, GDBusConnection* connection)
    : identity_(std::move(identity)), connection_(connection ? G_DBUS_CONNECTION(g_object_ref(connection)) : nullptr) {}

DesktopNotifier::~DesktopNotifier() {
  if (connection_) g_object_unref(connection_);
}

// Returns a borrowed pointer that is valid as long as the notifier. A failed attempt stores
// nothing, so the next call tries again.
GDBusConnection* DesktopNotifier::bus() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (connection_) return connection_;
  GError* error = nullptr;
  connection_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection_) throw NotificationError("No session bus: " + take_message(error));
  return connection_;
}

// The service counts as available if it is running or if the bus can start it on demand. No
// session bus means false rather than an exception.
bool DesktopNotifier::service_available() {
  GDBusConnection* connection = nullptr;
  try {
    connection = bus();
  } catch (const NotificationError&) {
    return false;
  }
  // If this question fails or the name has no owner, the list of activatable names still decides.
  if (auto owned = ask_bus(connection, "NameHasOwner", g_variant_new("(s)", kService), G_VARIANT_TYPE("(b)"))) {
    gboolean has_owner = FALSE;
    g_variant_get(owned.get(), "(b)", &has_owner);
    if (has_owner) return true;
  }
  auto activatable = ask_bus(connection, "ListActivatableNames", nullptr, G_VARIANT_TYPE("(as)"));
  if (!activatable) return false;
  GVariantIter* names = nullptr;
  g_variant_get(activatable.get(), "(as)", &names);
  const gchar* name = nullptr;
  bool found = false;
  while (g_variant_iter_loop(names, "&s", &name)) {
    if (g_strcmp0(name, kService) == 0) found = true;
  }
  g_variant_iter_free(names);
  return found;
}

std::uint32_t DesktopNotifier::notify(const std::string& title, const std::string& body) {
  // Done first: if it throws, no variant builder has been started that would need clearing.
  GDBusConnection* connection = bus();
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  if (!identity_.desktop_entry.empty()) {
    g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(identity_.desktop_entry.c_str()));
  }
  // The notification specification defines this hint as a byte; another integer type could be
  // ignored by the service.
  g_variant_builder_add(&hints, "{sv}", "urgency", g_variant_new_byte(1));
  GVariantBuilder actions;
  // Stays empty, but the method's signature requires the array.
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));

  const std::string summary = valid_utf8(title);
  // Escaped only for a service that reads markup; any other would show "&lt;" literally. The
  // encoding is repaired first because the escaping works on UTF-8.
  const std::string text = body_markup(connection) ? escape_markup(valid_utf8(body)) : valid_utf8(body);
  GError* error = nullptr;
  // Building the parameters consumes both builders, and the call takes over the floating variant,
  // so nothing is left to free here, even on failure.
  GVariant* answer = g_dbus_connection_call_sync(
      connection, kService, kPath, kService, "Notify",
      g_variant_new("(susssasa{sv}i)", identity_.app_name.c_str(), 0u, identity_.icon.c_str(), summary.c_str(),
                    text.c_str(), &actions, &hints, -1),
      G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs, nullptr, &error);
  if (!answer) throw NotificationError("The notification could not be shown: " + take_message(error));
  guint32 id = 0;
  g_variant_get(answer, "(u)", &id);
  g_variant_unref(answer);
  return id;
}

}  // namespace vesmaro::platform
