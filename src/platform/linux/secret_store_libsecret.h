#pragma once

#include <memory>
#include <string>

#include "lib/secrets/secret_store.h"

namespace vesmaro::linux_platform {

// The Secret Service over D-Bus (GNOME Keyring, KeePassXC, KWallet's bridge) through libsecret.
// Items carry the schema named after the application identity and the attribute "item".
std::unique_ptr<SecretStore> make_libsecret_store(const std::string& identity);

}  // namespace vesmaro::linux_platform
