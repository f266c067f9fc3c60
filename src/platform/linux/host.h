#pragma once
// The Linux host: GTK 3 + WebKitGTK 4.1. One process, one window `main`, one bridge.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/app/settings.h"
#include "lib/app/window.h"
#include "lib/bridge/bridge.h"

namespace vesmaro::platform {

class MainWindow;

struct Host {
  app::Settings settings;
  app::Options options;
  app::Compositing compositing = app::Compositing::Accelerated;
  std::vector<std::string> arguments;  // process arguments without argv[0]
  std::string devServer;               // development mode: where the front end comes from
  std::string policy;                  // content policy of HTML documents
  std::vector<std::string> injectedScripts;
  std::unique_ptr<bridge::Bridge> bridge;
  std::unique_ptr<MainWindow> window;  // the window `main`; null once it no longer exists
  WebKitWebContext* context = nullptr;
};

// Runs `task` on the main thread (from any thread).
void postToMain(std::function<void()> task);

// Unminimize, show and focus the window `main` when it exists.
void showMainWindow(Host& host);

// Registers the custom scheme that serves the embedded front end (or proxies the development server).
void registerAppScheme(Host& host, WebKitWebContext* context);

// Extension points for the host's facilities (one line per facility in facilities.cpp).
// registerFacilities runs before the window exists; setupStep runs once right after it exists and
// returns false when start-up must stop.
void registerFacilities(Host& host);
bool setupStep(Host& host);

}  // namespace vesmaro::platform
