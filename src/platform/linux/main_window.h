/*
 * Declares the GTK implementation of the app::Window interface, so that shared code can control
 * the window without knowing GTK. After construction load() has to be called once; it shows the
 * window and starts the page. The static functions are GTK and WebKit signal callbacks that get
 * the object back as their last argument, and they keep the state fields current for the getters
 * and for dragging.
 */
#pragma once
// The window `main`: a GTK window holding the web view of the app.

#include "platform/linux/host.h"

namespace vesmaro::platform {

class MainWindow : public app::Window {
 public:
  explicit MainWindow(Host& host);
  ~MainWindow() override;

  // Both pointers are borrowed: they belong to the window and become invalid when it is destroyed.
  GtkWindow* gtk() const { return window_; }
  WebKitWebView* view() const { return view_; }
  void load();
  void evaluate(const std::string& script);
  // Shows, restores and focuses the window for a later launch, in the name of its startup id (if any).
  void present_for_launch(const std::string& startup_id);

  void show() override;
  void hide() override;
  void minimize() override;
  void unminimize() override;
  void toggle_maximize() override;
  void set_focus() override;
  void request_close() override;
  void start_dragging() override;
  void request_user_attention(bool critical) override;
  bool is_maximized() const override;
  bool is_minimized() const override;
  bool is_visible() const override;
  bool is_focused() const override;
  std::string title() const override;
  double scale_factor() const override;
  app::Size inner_size() const override;
  app::Size outer_size() const override;
  app::Position outer_position() const override;
  std::string theme() const override;

 private:
  static gboolean on_delete(GtkWidget*, GdkEvent*, MainWindow* self);
  static void on_view_allocated(GtkWidget*, GdkRectangle* area, MainWindow* self);
  static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, MainWindow* self);
  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, MainWindow* self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, MainWindow* self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   MainWindow* self);
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, MainWindow* self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, MainWindow* self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    MainWindow* self);
  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, MainWindow* self);
  static gboolean on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, MainWindow* self);

  bool allowed_document(const std::string& uri, bool main_frame) const;

  // Held by reference and used by the callbacks, so the host and its bridge must outlive the
  // window's signals.
  Host& host_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Last page area reported, in logical pixels; used to drop repeated allocations.
  int width_ = 0, height_ = 0;
  bool minimized_ = false;
  // False until the first press, and start_dragging() does nothing until then. The values below
  // are meaningful only once it is true.
  bool haveLastPress_ = false;
  int pressButton_ = 1, pressX_ = 0, pressY_ = 0;
  guint32 pressTime_ = 0;
};

}  // namespace vesmaro::platform
