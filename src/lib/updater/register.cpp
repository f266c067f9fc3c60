#include "lib/updater/register.h"

#include "lib/updater/commands.h"

namespace vesmaro::updater {

void register_update_commands(bridge::Bridge& bridge, app::Settings settings,
                              std::function<void(const std::string&)> warn, transfer::ProxyResolver proxy) {
  auto context_for = [settings, warn, proxy](bridge::Bridge& b) {
    UpdateCommandContext context;
    context.config = build_time_config(settings);
    context.config.proxy = proxy;
    context.warn = warn;
    context.emit_progress = [&b](const nlohmann::ordered_json& payload) {
      b.emit(kProgressEvent, bridge::Json::parse(payload.dump()));
    };
    return context;
  };
  // The bridge's JSON type carries the answers to the page.
  auto run = [](auto command, const UpdateCommandContext& context) -> bridge::Json {
    return bridge::Json::parse(command(context).dump());
  };
  bridge.command("check_for_app_update", bridge::Run::Blocking, [=](bridge::Call& call) -> bridge::Json {
    return run(check_for_app_update, context_for(call.bridge()));
  });
  bridge.command("install_app_update", bridge::Run::Blocking, [=](bridge::Call& call) -> bridge::Json {
    return run(install_app_update, context_for(call.bridge()));
  });
}

}  // namespace vesmaro::updater
