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

}  // namespace vesmaro::secrets
