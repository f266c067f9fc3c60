/*
 * Binds page commands for notifications, deep links, start at login and global shortcuts to the
 * services passed in. Each register function hands the bridge handlers that share ownership of
 * their service or state, so these live as long as the handlers do. Notification and autostart
 * handlers run on workers, while deep-link and shortcut handlers run on the main thread and share
 * their state without a lock. Exceptions from showing a notification, switching autostart or
 * adding a shortcut are turned into Failure, whose text the page's promise rejects with.
 */
#include "lib/desktop/facilities.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <iterator>
#include <map>
#include <set>

namespace vesmaro::desktop {

using bridge::Call;
using bridge::Failure;
using bridge::Json;
using bridge::Run;

namespace {

constexpr const char* kDefaultTitle = "Vesmaro";

// A missing key and a value that is not a string both read as empty, so a malformed option does
// not fail the call.
std::string optional_text(const Json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

void register_notification_facility(bridge::Bridge& bridge, std::shared_ptr<NotificationService> service) {
  bridge.facility("notification", "notify", Run::Worker, [service](Call& call) -> Json {
    const Json options = call.arg<Json::object_t>("options");
    std::string title = optional_text(options, "title");
    // Covers an absent, non-string or empty title alike.
    if (title.empty()) title = kDefaultTitle;
    const std::string body = optional_text(options, "body");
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
  // Serves both operations below: a request prompts nobody and just reports whether the service is
  // available at that moment.
  const auto state = [service](Call&) -> Json { return service->available() ? "granted" : "denied"; };
  bridge.facility("notification", "permission_state", Run::Worker, state);
  bridge.facility("notification", "request_permission", Run::Worker, state);
  const auto no_actions = [](Call& call) -> Json {
    throw Failure("`" + call.command() + "`: notification actions are not offered on this desktop");
  };
  bridge.facility("notification", "register_action_types", Run::Main, no_actions);
  bridge.facility("notification", "register_listener", Run::Main, no_actions);
}

// The scheme matches in any letter case, and something must follow the colon: `VESMARO:x` passes,
// `vesmaro:` alone does not. The length check also keeps std::equal from reading past the end of a
// shorter text.
bool is_deep_link(const std::string& text) {
  const std::string prefix = std::string(kDeepLinkScheme) + ":";
  if (text.size() <= prefix.size()) return false;
  return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
    // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
    // hence the casts.
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

DeepLinkSink register_deep_link_facility(bridge::Bridge& bridge, std::vector<std::string> start_links) {
  std::erase_if(start_links, [](const std::string& link) { return !is_deep_link(link); });
  auto current = std::make_shared<std::vector<std::string>>(std::move(start_links));
  bridge.facility("deep-link", "get_current", Run::Main, [current](Call&) -> Json {
    if (current->empty()) return nullptr;
    return *current;
  });
  // The sink shares the link list with get_current but holds the bridge by reference, so it must
  // not be called after the bridge is gone.
  return [&bridge, current](const std::vector<std::string>& links) {
    std::vector<std::string> ours;
    std::copy_if(links.begin(), links.end(), std::back_inserter(ours), is_deep_link);
    // A launch without a link of ours leaves the earlier links current.
    if (ours.empty()) return;
    *current = ours;
    // The list is replaced before the event goes out, so a page that reacts by calling get_current
    // reads these same links.
    bridge.emit_when_listened(kDeepLinkEvent, ours);
  };
}

void register_autostart_facility(bridge::Bridge& bridge, std::shared_ptr<const Autostart> autostart) {
  bridge.facility("autostart", "is_enabled", Run::Worker,
                  [autostart](Call&) -> Json { return autostart->is_enabled(); });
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

void register_global_shortcut_facility(bridge::Bridge& bridge, std::shared_ptr<ShortcutService> service,
                                       ShortcutObserver observer) {
  struct State {
    std::uint64_t next_id = 0;
    std::set<std::string> held;  // grabbed for the current page
    ShortcutObserver observer;
    // The observer hears of a release only if the service really removed the shortcut, so
    // releasing an unknown one reports nothing.
    void release(ShortcutService& service, const std::string& shortcut) {
      if (service.remove(shortcut) && observer) observer(shortcut, false);
      held.erase(shortcut);
    }
  };
  auto state = std::make_shared<State>();
  state->observer = std::move(observer);
  // A page that reloads cannot release what it held, and its channels are gone: its grabs end as soon as
  // the next document starts, so the keys go back to the other applications at once.
  bridge.on_page_started([service, state] {
    // Iterates over a copy because release erases from held, which would invalidate the iterator
    // in use.
    for (const auto& shortcut : std::set<std::string>(state->held)) state->release(*service, shortcut);
  });
  bridge.facility("global-shortcut", "register", Run::Main, [service, state](Call& call) -> Json {
    const auto shortcuts = call.arg<std::vector<std::string>>("shortcuts");
    const bridge::Channel channel = call.channel("handler");
    // All or nothing: a shortcut that cannot be grabbed releases the ones this call newly took. One that is
    // registered already only gets this call's channel.
    std::vector<std::string> added;
    for (const auto& shortcut : shortcuts) {
      // Must be read before add, after which the shortcut would count as existing and a failed
      // call could not tell which grabs are its own.
      const bool existed = service->has(shortcut);
      // Ids count registrations, not shortcuts: registering two gives 1 and 2, and registering the
      // first again gives 3.
      const std::uint64_t id = ++state->next_id;
      try {
        service->add(shortcut, [channel, shortcut, id, state](bool pressed) {
          if (state->observer) state->observer(shortcut, pressed);
          channel.send(Json{{"shortcut", shortcut}, {"state", pressed ? "Pressed" : "Released"}, {"id", id}});
        });
      } catch (const std::exception& error) {
        // If A was registered before and a call for A, B, C fails at C, added holds only B: B is
        // released and A stays grabbed.
        for (const auto& taken : added) state->release(*service, taken);
        throw Failure(error.what());
      }
      // Shortcuts that existed already are recorded too, so the next page start releases them as
      // well.
      state->held.insert(shortcut);
      if (!existed) added.push_back(shortcut);
    }
    return nullptr;
  });
  bridge.facility("global-shortcut", "unregister", Run::Main, [service, state](Call& call) -> Json {
    const auto shortcuts = call.arg<std::vector<std::string>>("shortcuts");
    // Releasing what is not registered is no error: the page forgets its shortcut before releasing it.
    for (const auto& shortcut : shortcuts) state->release(*service, shortcut);
    return nullptr;
  });
}

}  // namespace vesmaro::desktop
