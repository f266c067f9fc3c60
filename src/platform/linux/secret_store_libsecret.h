#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "lib/secrets/secret_store.h"

namespace vesmaro::platform {

// The Secret Service over D-Bus (GNOME Keyring, KeePassXC, KWallet's bridge) through libsecret.
// Items carry the schema named after the application identity and the attribute "item".
// A call that has not finished within `timeout` (a keyring that waits on an unlock prompt nobody answers,
// a provider that hangs) is cancelled and reported as an unavailable keyring.
inline constexpr std::chrono::milliseconds kDefaultKeyringTimeout{25'000};
std::unique_ptr<secrets::SecretStore> make_libsecret_store(const std::string& identity,
                                                           std::chrono::milliseconds timeout = kDefaultKeyringTimeout);

}  // namespace vesmaro::platform
