/*
 * Decides whether this process is the first of its kind on the session bus, and lets later ones
 * pass it their links or a request to show the window. The constructor exports an object, claims
 * the bus name and sets the role from the answer. A secondary then uses forward() or show(), which
 * both go through call_primary() and block for the reply. In the primary those calls arrive at
 * on_method_call(), which runs the handler set for them. If a step of the constructor fails, the
 * role stays Alone and problem_ tells why.
 */
#include "platform/linux/single_instance.h"
#include "platform/linux/gerror_text.h"

#include <gio/gio.h>

#include <utility>

namespace vesmaro::platform {
namespace {

constexpr const char* kObjectPath = "/com/dorv/vesmaro/Instance";
constexpr const char* kInterface = "com.dorv.vesmaro.Instance";
// GDBus checks a call's arguments against these signatures before on_method_call() runs, so the
// unpacking there has to change along with them.
constexpr const char* kIntrospection =
    "<node><interface name='com.dorv.vesmaro.Instance'>"
    "<method name='OpenLinks'><arg type='as' name='links' direction='in'/></method>"
    "<method name='Show'><arg type='s' name='startup_id' direction='in'/></method>"
    "</interface></node>";
// Return values of org.freedesktop.DBus.RequestName.
constexpr guint32 kPrimaryOwner = 1;
constexpr guint32 kAlreadyOwner = 4;
// A flag for the request, not an answer: a taken name is refused at once rather than queued for,
// which could make this process the owner later on.
constexpr guint32 kDoNotQueue = 4;

GDBusInterfaceInfo* interface_info() {
  // Parsed once and never released, so the interface pointer stays valid for each registration.
  static GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  return node->interfaces[0];
}

}  // namespace

std::vector<std::string> links_in_arguments(const std::vector<std::string>& arguments, const std::string& scheme) {
  std::vector<std::string> links;
  const std::string prefix = scheme + ":";
  for (const auto& argument : arguments) {
    // The size must exceed the prefix, so with scheme "app" a bare "app:" (4 characters) is
    // dropped, while "APP:x" (5) is kept as typed.
    if (argument.size() > prefix.size() && g_ascii_strncasecmp(argument.c_str(), prefix.c_str(), prefix.size()) == 0) {
      links.push_back(argument);
    }
  }
  return links;
}

SingleInstance::SingleInstance(std::string bus_name, GDBusConnection* connection) : bus_name_(std::move(bus_name)) {
  GError* error = nullptr;
  connection_ =
      connection ? G_DBUS_CONNECTION(g_object_ref(connection)) : g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!connection_) {
    problem_ = "no session bus: " + take_message(error);
    return;
  }
  // The object goes up before the name is claimed, so a launch that sees the name can always call it.
  static const GDBusInterfaceVTable vtable = {
      reinterpret_cast<GDBusInterfaceMethodCallFunc>(&SingleInstance::on_method_call), nullptr, nullptr, {}};
  registration_ =
      g_dbus_connection_register_object(connection_, kObjectPath, interface_info(), &vtable, this, nullptr, &error);
  if (!registration_) {
    problem_ = "cannot offer the hand-off object: " + take_message(error);
    return;
  }
  GVariant* answer =
      g_dbus_connection_call_sync(connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                  "RequestName", g_variant_new("(su)", bus_name_.c_str(), kDoNotQueue),
                                  G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
  if (!answer) {
    problem_ = "cannot claim " + bus_name_ + ": " + take_message(error);
    g_dbus_connection_unregister_object(connection_, registration_);
    registration_ = 0;
    return;
  }
  guint32 result = 0;
  g_variant_get(answer, "(u)", &result);
  g_variant_unref(answer);
  if (result == kPrimaryOwner || result == kAlreadyOwner) {
    role_ = Role::Primary;
  } else {
    // Another connection owns the name, so this process withdraws its object: later launches call
    // the owner, not this one.
    role_ = Role::Secondary;
    g_dbus_connection_unregister_object(connection_, registration_);
    registration_ = 0;
  }
}

SingleInstance::~SingleInstance() {
  if (!connection_) return;
  if (registration_) g_dbus_connection_unregister_object(connection_, registration_);
  if (role_ == Role::Primary) {
    // The session connection is shared within the process and can outlive this object, so the name
    // has to be given back explicitly.
    GVariant* answer = g_dbus_connection_call_sync(
        connection_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ReleaseName",
        g_variant_new("(s)", bus_name_.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000, nullptr, nullptr);
    if (answer) g_variant_unref(answer);
  }
  g_object_unref(connection_);
}

void SingleInstance::on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                                    GVariant* parameters, GDBusMethodInvocation* invocation, void* self) {
  auto* instance = static_cast<SingleInstance*>(self);
  if (g_strcmp0(method, "Show") == 0) {
    const gchar* startup_id = nullptr;
    g_variant_get(parameters, "(&s)", &startup_id);
    // Copied first, since the reply gives up the invocation that the borrowed string belongs to.
    std::string id = startup_id;
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (instance->show_handler_) instance->show_handler_(id);
    return;
  }
  if (g_strcmp0(method, "OpenLinks") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod", method);
    return;
  }
  std::vector<std::string> links;
  GVariantIter* iter = nullptr;
  g_variant_get(parameters, "(as)", &iter);
  const gchar* link = nullptr;
  while (g_variant_iter_loop(iter, "&s", &link)) links.emplace_back(link);
  g_variant_iter_free(iter);
  // The reply goes out before the handler runs, so the launch that blocks on it does not wait for
  // the handler's work.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (instance->links_handler_) instance->links_handler_(std::move(links));
}

bool SingleInstance::forward(const std::vector<std::string>& links) {
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const auto& link : links) {
    // D-Bus strings must be UTF-8, so other links are left out; the result tells only that the
    // primary answered.
    if (g_utf8_validate(link.c_str(), -1, nullptr)) g_variant_builder_add(&list, "s", link.c_str());
  }
  return call_primary("OpenLinks", g_variant_new("(as)", &list));
}

bool SingleInstance::show(const std::string& startup_id) {
  const bool valid = g_utf8_validate(startup_id.c_str(), -1, nullptr);
  return call_primary("Show", g_variant_new("(s)", valid ? startup_id.c_str() : ""));
}

bool SingleInstance::call_primary(const char* method, GVariant* parameters) {
  if (role_ != Role::Secondary) {
    // The value is still floating, as no call takes it over here; sinking and dropping the
    // reference frees it.
    g_variant_unref(g_variant_ref_sink(parameters));
    return false;
  }
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_sync(connection_, bus_name_.c_str(), kObjectPath, kInterface, method,
                                                 parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
  if (!answer) {
    g_warning("the running Vesmaro did not answer %s: %s", method, take_message(error).c_str());
    return false;
  }
  g_variant_unref(answer);
  return true;
}

}  // namespace vesmaro::platform
