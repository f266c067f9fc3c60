#pragma once
// The desktop's proxy settings through GIO's proxy resolver (GNOME or KDE settings, PAC scripts, the
// environment), asked once per address.

#include "lib/transfer/proxy.h"

typedef struct _GProxyResolver GProxyResolver;

namespace vesmaro::platform {

// `resolver` null: the system's default resolver. The answer is the first proxy libcurl can use.
transfer::ProxyResolver desktop_proxy_resolver(GProxyResolver* resolver = nullptr);

}  // namespace vesmaro::platform
