#pragma once
// The window `main`: a GTK window holding the web view of the app.

#include "platform/linux/host.h"

namespace vesmaro::platform {

class MainWindow : public app::Window {
 public:
  explicit MainWindow(Host& host);
  ~MainWindow() override;

  GtkWindow* gtk() const { return window_; }
  WebKitWebView* view() const { return view_; }
  void load();
  void evaluate(const std::string& script);

  void show() override;
  void hide() override;
  void minimize() override;
  void unminimize() override;
  void toggleMaximize() override;
  void setFocus() override;
  void requestClose() override;
  void startDragging() override;
  void requestUserAttention(bool critical) override;
  bool isMaximized() const override;
  bool isMinimized() const override;
  bool isVisible() const override;
  bool isFocused() const override;
  std::string title() const override;
  double scaleFactor() const override;
  app::Size innerSize() const override;
  app::Size outerSize() const override;
  app::Position outerPosition() const override;
  std::string theme() const override;

 private:
  static gboolean onDelete(GtkWidget*, GdkEvent*, MainWindow* self);
  static void onViewAllocated(GtkWidget*, GdkRectangle* area, MainWindow* self);
  static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, MainWindow* self);
  static gboolean onFocus(GtkWidget*, GdkEventFocus* event, MainWindow* self);
  static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, MainWindow* self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 MainWindow* self);
  static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, MainWindow* self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, MainWindow* self);
  static gboolean onScriptMessage(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                  MainWindow* self);
  static gboolean onPermission(WebKitWebView*, WebKitPermissionRequest* request, MainWindow* self);
  static gboolean onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, MainWindow* self);

  bool allowedDocument(const std::string& uri, bool mainFrame) const;

  Host& host_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  int width_ = 0, height_ = 0;
  bool minimized_ = false;
  bool haveLastPress_ = false;
  int pressButton_ = 1, pressX_ = 0, pressY_ = 0;
  guint32 pressTime_ = 0;
};

}  // namespace vesmaro::platform
