#pragma once

#include <memory>

#include "lib/bridge/bridge.h"
#include "lib/secrets/secret_store.h"

namespace vesmaro::secrets {

// Registers secret_get, secret_set (argument `value`) and secret_delete on the blocking pool (a keyring may
// wait on an unlock prompt). They reach the refresh-token item of `store` and nothing else; keyring failures
// reject with the store's plain text.
void register_refresh_token_commands(bridge::Bridge& bridge, std::shared_ptr<SecretStore> store);

}  // namespace vesmaro::secrets
