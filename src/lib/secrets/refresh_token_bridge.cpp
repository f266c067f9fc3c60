/*
 * Connects three page commands to one shared RefreshTokenCommands object and, at quit time, waits
 * for calls to them to drain. Each handler holds a reference to that object, so it lives as long
 * as the handlers do. The waiting side never touches the store; it looks only at the bridge's
 * in-flight counts for the command names.
 */
#include "lib/secrets/refresh_token_bridge.h"

#include "lib/secrets/refresh_token_commands.h"

namespace vesmaro::secrets {

void register_refresh_token_commands(bridge::Bridge& bridge, std::shared_ptr<SecretStore> store) {
  auto commands = std::make_shared<RefreshTokenCommands>(std::move(store));
  using bridge::Call;
  using bridge::Json;
  using bridge::Run;

  bridge.command("secret_get", Run::Blocking, [commands](Call&) -> Json {
    auto token = commands->get();
    return token ? Json(*token) : Json(nullptr);
  });
  bridge.command("secret_set", Run::Blocking, [commands](Call& call) -> Json {
    commands->set(call.arg<std::string>("value"));
    return nullptr;
  });
  bridge.command("secret_delete", Run::Blocking, [commands](Call&) -> Json {
    commands->remove();
    return nullptr;
  });
}

namespace {
// Must list the same names as the registrations above; a keyring command missing here would not
// hold up the quit.
constexpr const char* kKeyringCommands[] = {"secret_get", "secret_set", "secret_delete"};
}  // namespace

bool keyring_calls_pending(const bridge::Bridge& bridge) {
  for (const char* command : kKeyringCommands) {
    if (bridge.calls_in_flight(command) > 0) return true;
  }
  return false;
}

bool settle_keyring_calls(const bridge::Bridge& bridge, const std::function<void()>& turn,
                          std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  using Clock = std::chrono::steady_clock;
  if (!keyring_calls_pending(bridge)) return true;
  const auto deadline = Clock::now() + limit;
  auto idle_since = Clock::now();
  for (;;) {
    const auto now = Clock::now();
    if (keyring_calls_pending(bridge)) {
      // A pending call restarts the quiet spell: with the default 200 ms, a call last seen at 150
      // ms lets the loop settle no earlier than 350 ms.
      idle_since = now;
    } else if (now - idle_since >= quiet) {
      // An answer may make the page send the next call of its queue; a short quiet spell lets it arrive.
      return true;
    }
    // The limit is checked between turns, so a turn that blocks can overrun it.
    if (now >= deadline) return false;
    turn();
  }
}

}  // namespace vesmaro::secrets
