#pragma once
// The Linux host: GTK 3 + WebKitGTK 4.1. One process, one window `main`, one bridge. The host owns the
// services behind its facilities for the life of the process.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/app/settings.h"
#include "lib/app/window.h"
#include "lib/bridge/bridge.h"
#include "lib/transfer/staged_files.h"

namespace vesmaro::platform {

class MainWindow;
class SingleInstance;
class GtkSaveDialog;
class TrayAdapter;

struct Host {
  app::Settings settings;
  app::Options options;
  app::Compositing compositing = app::Compositing::Accelerated;
  std::vector<std::string> arguments;         // process arguments without argv[0]
  std::string dev_server;                     // development mode: where the front end comes from
  std::string policy;                         // content policy of HTML documents
  std::vector<std::string> injected_scripts;  // the page's world, main frame
  std::string bridge_world_script;            // the bridge's script world, main frame
  std::unique_ptr<bridge::Bridge> bridge;
  std::unique_ptr<MainWindow> window;  // the window `main`; null once it no longer exists
  WebKitWebContext* context = nullptr;

  std::unique_ptr<SingleInstance> instance;  // receives the links of later launches; null when alone
  std::unique_ptr<GtkSaveDialog> save_dialog;
  transfer::StagedFiles staged_files;  // files the page streamed in for the next transfer command
  std::unique_ptr<TrayAdapter> tray;   // built by the setup step
  // Sees every press and release of the page's global shortcuts before the page does (the voice engine's
  // push-to-talk gate); empty until someone listens.
  std::function<void(const std::string& shortcut, bool pressed)> global_shortcut_tap;

  Host();
  ~Host();
};

// Runs `task` on the main thread (from any thread).
void post_to_main(std::function<void()> task);

// Unminimize, show and focus the window `main` when it exists.
void show_main_window(Host& host);

// Registers the custom scheme that serves the embedded front end (or proxies the development server) and
// takes the files the page streams in for a transfer (POST kStagedFilePath).
void register_app_scheme(Host& host, WebKitWebContext* context);

// Extension points for the host's facilities (one line per facility in facilities.cpp).
// register_facilities runs before the window exists; setup_step runs once right after it exists and
// returns false when start-up must stop.
void register_facilities(Host& host);
bool setup_step(Host& host);

}  // namespace vesmaro::platform
