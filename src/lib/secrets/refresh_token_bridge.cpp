#include "lib/secrets/refresh_token_bridge.h"

#include "lib/secrets/refresh_token_commands.h"

namespace vesmaro::secrets {

namespace {
template <class Body>
bridge::Json answer(Body body) {
  try {
    return body();
  } catch (const SecretStoreError& error) {
    throw bridge::Failure(error.what());
  }
}
}  // namespace

void register_refresh_token_commands(bridge::Bridge& bridge, std::shared_ptr<SecretStore> store) {
  auto commands = std::make_shared<RefreshTokenCommands>(std::move(store));
  using bridge::Call;
  using bridge::Json;
  using bridge::Run;

  bridge.command("secret_get", Run::Worker, [commands](Call&) {
    return answer([&]() -> Json {
      auto token = commands->get();
      return token ? Json(*token) : Json(nullptr);
    });
  });
  bridge.command("secret_set", Run::Worker, [commands](Call& call) {
    const auto value = call.arg<std::string>("value");
    return answer([&]() -> Json {
      commands->set(value);
      return nullptr;
    });
  });
  bridge.command("secret_delete", Run::Worker, [commands](Call&) {
    return answer([&]() -> Json {
      commands->remove();
      return nullptr;
    });
  });
}

namespace {
constexpr const char* keyring_commands[] = {"secret_get", "secret_set", "secret_delete"};
}  // namespace

bool keyring_calls_pending(const bridge::Bridge& bridge) {
  for (const char* command : keyring_commands) {
    if (bridge.callsInFlight(command) > 0) return true;
  }
  return false;
}

bool settle_keyring_calls(const bridge::Bridge& bridge, const std::function<void()>& turn,
                          std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  using clock = std::chrono::steady_clock;
  if (!keyring_calls_pending(bridge)) return true;
  const auto deadline = clock::now() + limit;
  auto idleSince = clock::now();
  for (;;) {
    const auto now = clock::now();
    if (keyring_calls_pending(bridge)) {
      idleSince = now;
    } else if (now - idleSince >= quiet) {
      // An answer may make the page send the next call of its queue; a short quiet spell lets it arrive.
      return true;
    }
    if (now >= deadline) return false;
    turn();
  }
}

}  // namespace vesmaro::secrets
