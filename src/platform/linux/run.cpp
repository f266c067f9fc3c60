#include "platform/run.h"

#include <glib-unix.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cstdlib>

#include "lib/bridge/page_script.h"
#include "lib/desktop/page_scripts.h"
#include "lib/policy/policy.h"
#include "lib/secrets/refresh_token_bridge.h"
#include "platform/linux/facility_adapters.h"
#include "platform/linux/host.h"
#include "platform/linux/main_window.h"
#include "platform/linux/save_dialog.h"
#include "platform/linux/single_instance.h"
#include "platform/linux/tray_adapter.h"

namespace vesmaro {

namespace platform {

void post_to_main(std::function<void()> task) {
  auto* heap = new std::function<void()>(std::move(task));
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

Host::Host() = default;
Host::~Host() = default;

void show_main_window(Host& host) { app::show_main_window(host.window.get()); }

namespace {

void warn(const std::string& text) { g_warning("%s", text.c_str()); }

// A GPU render node this process may use (/dev/dri/renderD128 and on).
bool has_gpu_render_node() {
  GDir* dir = g_dir_open("/dev/dri", 0, nullptr);
  if (!dir) return false;
  bool found = false;
  while (const char* name = g_dir_read_name(dir)) {
    if (g_str_has_prefix(name, "renderD") && g_access((std::string("/dev/dri/") + name).c_str(), R_OK | W_OK) == 0) {
      found = true;
      break;
    }
  }
  g_dir_close(dir);
  return found;
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

std::string data_directory(const std::string& identifier, bool cache) {
  const char* base = cache ? g_get_user_cache_dir() : g_get_user_data_dir();
  gchar* dir = g_build_filename(base, identifier.c_str(), nullptr);
  std::string out = dir;
  g_free(dir);
  g_mkdir_with_parents(out.c_str(), 0700);
  return out;
}

// A WebDriver session asks for its web view; it gets the window's (built for automation).
WebKitWebView* on_automation_view(WebKitAutomationSession*, Host* host) {
  return host->window ? host->window->view() : nullptr;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, Host* host) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, host->settings.identity.product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(host->settings.identity.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, static_cast<guint64>(major), static_cast<guint64>(minor),
                                      static_cast<guint64>(micro));
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_view), host);
}

std::string host_version() {
  return "vesmaro-host/" + std::string(app::build_version()) + " WebKitGTK/" +
         std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

// A keyring call the page has started (a refresh token that was just rotated) finishes first, with the page
// still alive to send the next call of its queue, for a few seconds at most. Then: WebKit writes local storage
// from its network process a little after each change. Closing the page and letting the loop run briefly gives
// those writes time to reach the disk before the process ends, so a session stored just before quitting
// survives the restart.
void shut_down(Host& host) {
  auto turn = [] {
    if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(10 * 1000);
  };
  if (!secrets::settle_keyring_calls(*host.bridge, turn))
    warn("a keyring call of the page did not finish before quitting");
  host.bridge->set_evaluate({});
  host.window.reset();
  gint64 until = g_get_monotonic_time() + 1500 * 1000;
  while (g_get_monotonic_time() < until) turn();
  g_clear_object(&host.context);
}

}  // namespace
}  // namespace platform

int run(int argc, char** argv) {
  using namespace platform;
  // Lives as long as the process and is never destroyed: a worker still blocked on the network must not
  // hold up the exit.
  static Host& host = *new Host;
  host.arguments.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  host.options = app::parse_arguments(host.arguments);
  host.settings = app::resolve_settings(env, warn);
  host.compositing = app::choose_compositing(env, has_gpu_render_node(), warn);
  if (host.options.development) host.dev_server = app::development_server(env, warn);
  // A launch while Vesmaro runs hands its links to that instance and ends here.
  if (auto handed_off = hand_off_to_running_instance(host)) return *handed_off;

  // The window's class and Wayland app id: desktop shells match them to the desktop entry
  // <identifier>.desktop (StartupWMClass is the product name) for its name and icon. gtk_init derives the
  // class from the program name, so the class is set after it.
  g_set_prgname(host.settings.identity.identifier.c_str());
  gtk_init(&argc, &argv);
  gdk_set_program_class(host.settings.identity.product_name.c_str());

  // Scripts injected into every page, and the policy that names their digests.
  const std::string page_token = bridge::new_page_token();
  host.injected_scripts = {
      bridge::config_script({host.settings.service_origin, host.settings.web_origin, host.settings.identity.version,
                             "linux", host.settings.identity.bundle_type}),
      bridge::bridge_script(),
      desktop::notification_page_script(),
  };
  // Development builds: a benchmark's probe (the script file VESMARO_PAGE_PROBE names) runs first in every page,
  // to time the page from its first moment.
  if (auto probe = env("VESMARO_PAGE_PROBE"); app::kDevelopmentBuild && probe && !probe->empty()) {
    gchar* text = nullptr;
    if (g_file_get_contents(probe->c_str(), &text, nullptr, nullptr)) {
      host.injected_scripts.insert(host.injected_scripts.begin(), text);
      g_free(text);
    } else {
      warn("VESMARO_PAGE_PROBE names no readable file");
    }
  }
  host.bridge_world_script = bridge::bridge_world_script(page_token);
  policy::Inputs policy_inputs{host.settings.service_origin, {}, host.options.development};
  for (const auto& s : host.injected_scripts) policy_inputs.script_digests.push_back(policy::script_digest_source(s));
  host.policy = policy::content_policy(policy_inputs);

  bridge::Settings bridge_settings;
  bridge_settings.grants = bridge::main_window_grants();
  bridge_settings.allowed_origins = {app::kAppOrigin};
  bridge_settings.page_token = page_token;
  host.bridge = std::make_unique<bridge::Bridge>(bridge_settings, post_to_main);
  app::register_window_facility(*host.bridge, [] { return static_cast<app::Window*>(host.window.get()); });
  app::register_app_facility(*host.bridge, host.settings.identity, host_version());
  register_facilities(host);

  // Local and session storage persist in the user's data directory.
  const auto& id = host.settings.identity.identifier;
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", data_directory(id, false).c_str(), "base-cache-directory",
                                      data_directory(id, true).c_str(), nullptr);
  host.context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  register_app_scheme(host, host.context);
  if (host.options.automation) {
    webkit_web_context_set_automation_allowed(host.context, TRUE);
    g_signal_connect(host.context, "automation-started", G_CALLBACK(on_automation_started), &host);
  }

  host.window = std::make_unique<MainWindow>(host);
  host.bridge->set_evaluate([](const std::string& script) {
    if (host.window) host.window->evaluate(script);
  });
  host.window->load();

  if (!setup_step(host)) {
    g_critical("start-up failed in the setup step");
    return 1;
  }
  if (host.options.hidden) host.window->hide();

  // The system's quit: leave the loop and let WebKit shut down in order.
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    g_unix_signal_add(
        sig,
        [](gpointer) -> gboolean {
          gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }
  gtk_main();
  shut_down(host);
  return 0;
}

}  // namespace vesmaro
