#include "lib/desktop/facilities.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <map>
#include <set>

namespace vesmaro::desktop {

using bridge::Call;
using bridge::Failure;
using bridge::Json;
using bridge::Run;

namespace {

constexpr const char* kDefaultTitle = "Vesmaro";

std::string optionalText(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void registerNotificationFacility(bridge::Bridge& bridge, std::shared_ptr<NotificationService> service) {
  bridge.facility("notification", "notify", Run::Worker, [service](Call& call) -> Json {
    const Json options = call.arg<Json::object_t>("options");
    std::string title = optionalText(options, "title");
    if (title.empty()) title = kDefaultTitle;
    const std::string body = optionalText(options, "body");
    try {
      service->show(title, body);
    } catch (const std::exception& error) {
      throw Failure(error.what());
    }
    return nullptr;
  });
  // With a notification service on the session bus there is nothing to ask the user: it is granted.
  bridge.facility("notification", "is_permission_granted", Run::Worker,
                  [service](Call&) -> Json { return service->available(); });
  const auto state = [service](Call&) -> Json { return service->available() ? "granted" : "denied"; };
  bridge.facility("notification", "permission_state", Run::Worker, state);
  bridge.facility("notification", "request_permission", Run::Worker, state);
  const auto noActions = [](Call& call) -> Json {
    throw Failure("`" + call.command() + "`: notification actions are not offered on this desktop");
  };
  bridge.facility("notification", "register_action_types", Run::Main, noActions);
  bridge.facility("notification", "register_listener", Run::Main, noActions);
}

bool isDeepLink(const std::string& text) {
  const std::string prefix = std::string(kDeepLinkScheme) + ":";
  if (text.size() <= prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); });
}

void registerDeepLinkFacility(bridge::Bridge& bridge, std::vector<std::string> startLinks) {
  std::erase_if(startLinks, [](const std::string& link) { return !isDeepLink(link); });
  bridge.facility("deep-link", "get_current", Run::Main, [links = std::move(startLinks)](Call&) -> Json {
    if (links.empty()) return nullptr;
    return links;
  });
}

void deliverDeepLinks(bridge::Bridge& bridge, const std::vector<std::string>& links) {
  Json ours = Json::array();
  for (const auto& link : links) {
    if (isDeepLink(link)) ours.push_back(link);
  }
  if (!ours.empty()) bridge.emit(kDeepLinkEvent, std::move(ours));
}

void registerAutostartFacility(bridge::Bridge& bridge, std::shared_ptr<const Autostart> autostart) {
  bridge.facility("autostart", "is_enabled", Run::Worker, [autostart](Call&) -> Json { return autostart->is_enabled(); });
  bridge.facility("autostart", "enable", Run::Worker, [autostart](Call&) -> Json {
    try {
      autostart->enable();
    } catch (const std::exception& error) {
      throw Failure(std::string("Start at login could not be turned on: ") + error.what());
    }
    return nullptr;
  });
  bridge.facility("autostart", "disable", Run::Worker, [autostart](Call&) -> Json {
    try {
      autostart->disable();
    } catch (const std::exception& error) {
      throw Failure(std::string("Start at login could not be turned off: ") + error.what());
    }
    return nullptr;
  });
}

void registerGlobalShortcutFacility(bridge::Bridge& bridge, std::shared_ptr<ShortcutService> service) {
  struct State {
    std::uint64_t nextId = 0;
    std::map<std::string, std::uint64_t> pageOf;  // shortcut -> the page that registered it
  };
  auto state = std::make_shared<State>();
  // A page that reloaded cannot release what it held, and its channels are gone: its shortcuts are
  // released as soon as the new page calls the facility.
  auto releaseStale = [service, state](const Call& call) {
    const std::uint64_t page = call.bridge().page();
    for (auto it = state->pageOf.begin(); it != state->pageOf.end();) {
      if (it->second != page) {
        service->remove(it->first);
        it = state->pageOf.erase(it);
      } else {
        ++it;
      }
    }
  };
  bridge.facility("global-shortcut", "register", Run::Main, [service, state, releaseStale](Call& call) -> Json {
    const auto shortcuts = call.arg<std::vector<std::string>>("shortcuts");
    const bridge::Channel channel = call.channel("handler");
    releaseStale(call);
    // All or nothing: a shortcut that cannot be grabbed releases the ones this call newly took. One that is
    // registered already only gets this call's channel.
    std::vector<std::string> added;
    for (const auto& shortcut : shortcuts) {
      const bool existed = service->has(shortcut);
      const std::uint64_t id = ++state->nextId;
      try {
        service->add(shortcut, [channel, shortcut, id](bool pressed) {
          channel.send(Json{{"shortcut", shortcut}, {"state", pressed ? "Pressed" : "Released"}, {"id", id}});
        });
      } catch (const std::exception& error) {
        for (const auto& taken : added) {
          service->remove(taken);
          state->pageOf.erase(taken);
        }
        throw Failure(error.what());
      }
      state->pageOf[shortcut] = call.bridge().page();
      if (!existed) added.push_back(shortcut);
    }
    return nullptr;
  });
  bridge.facility("global-shortcut", "unregister", Run::Main, [service, state, releaseStale](Call& call) -> Json {
    const auto shortcuts = call.arg<std::vector<std::string>>("shortcuts");
    releaseStale(call);
    // Releasing what is not registered is no error: the page forgets its shortcut before releasing it.
    for (const auto& shortcut : shortcuts) {
      service->remove(shortcut);
      state->pageOf.erase(shortcut);
    }
    return nullptr;
  });
}

}  // namespace vesmaro::desktop
