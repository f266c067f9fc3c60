#pragma once

#include <gio/gio.h>

#include <string>

namespace vesmaro::platform {

// The readable text of a GError (remote D-Bus error names stripped); frees the error.
inline std::string take_message(GError* error) {
  if (!error) return "unknown error";
  g_dbus_error_strip_remote_error(error);
  std::string message = error->message ? error->message : "unknown error";
  g_error_free(error);
  return message;
}

}  // namespace vesmaro::platform
