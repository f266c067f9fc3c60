#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include "lib/bridge/bridge.h"
#include "lib/secrets/secret_store.h"

namespace vesmaro::secrets {

// Registers secret_get, secret_set (argument `value`) and secret_delete on the blocking pool (a keyring may
// wait on an unlock prompt). They reach the refresh-token item of `store` and nothing else; keyring failures
// reject with the store's plain text.
void register_refresh_token_commands(bridge::Bridge& bridge, std::shared_ptr<SecretStore> store);

// True while a keyring command of the page is queued, running or on its way back to the page.
bool keyring_calls_pending(const bridge::Bridge& bridge);

// On quit: when a keyring call is pending, runs `turn` (one pass of the main loop, so answers reach the page and
// it can send its next call) until no keyring call has been pending for `quiet`, or `limit` has passed. A refresh token
// written just before the quit then reaches the keyring, and the next start does not find the spent one. Returns true
// when settled.
bool settle_keyring_calls(const bridge::Bridge& bridge, const std::function<void()>& turn,
                          std::chrono::milliseconds quiet = std::chrono::milliseconds(200),
                          std::chrono::milliseconds limit = std::chrono::seconds(3));

}  // namespace vesmaro::secrets
