#include "platform/linux/main_window.h"

#include <gdk/gdkx.h>

#include "lib/app/media_permission.h"
#include "lib/bridge/page_script.h"
#include "lib/policy/policy.h"
#include "platform/linux/app_icon.h"

namespace vesmaro::platform {

namespace {

// These are GTK logical pixels: at a scale factor of 2 the default window covers 2560 x 1600
// device pixels.
constexpr int kWidth = 1280, kHeight = 800, kMinWidth = 900, kMinHeight = 600;

std::string origin_of(const char* uri) {
  if (!uri) return {};
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri);
  if (!origin) return {};
  gchar* text = webkit_security_origin_to_string(origin);
  std::string out = text ? text : "";
  g_free(text);
  webkit_security_origin_unref(origin);
  return out;
}

}  // namespace

MainWindow::MainWindow(Host& host) : host_(host) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& script : host_.injected_scripts) {
    WebKitUserScript* s = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, s);
    webkit_user_script_unref(s);
  }
  // The message handler exists only in the bridge's script world, whose one script runs in the main frame:
  // a call can reach the host from nowhere else (no page script, no frame), and it carries the page token,
  // which only that world holds.
  WebKitUserScript* world = webkit_user_script_new_for_world(
      host_.bridge_world_script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge::kBridgeWorldName, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, world);
  webkit_user_script_unref(world);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + bridge::kMessageHandlerName).c_str(),
                   G_CALLBACK(on_script_message), this);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge::kMessageHandlerName,
                                                                         bridge::kBridgeWorldName);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, host_.options.development);
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, host_.options.development);
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  if (host_.compositing == app::Compositing::Software)
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // One page that is never navigated back to: a document kept in the back/forward cache would only hold memory,
  // and its Web Locks (the token refresh's) with it, which left a reloaded page waiting for ever.
  webkit_settings_set_enable_page_cache(settings, FALSE);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", host_.context, "user-content-manager",
                                       content, "settings", settings, "is-controlled-by-automation",
                                       host_.options.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(settings);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, host_.settings.identity.product_name.c_str());
  gtk_window_set_role(window_, app::kMainWindowLabel);
  gtk_window_set_default_size(window_, kWidth, kHeight);
  GdkGeometry hints{};
  hints.min_width = kMinWidth;
  hints.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  // No system title bar or buttons (the page draws its own), but still a client-side frame: an empty
  // title bar keeps the shadow and the resize edges that a plain undecorated window would lose.
  GtkWidget* no_title_bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  GtkCssProvider* flat = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      flat, "* { min-height: 0; padding: 0; margin: 0; border: none; background: none; box-shadow: none; }", -1,
      nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(no_title_bar), GTK_STYLE_PROVIDER(flat),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(flat);
  gtk_window_set_titlebar(window_, no_title_bar);
  // Without a compositor GTK replaces the shadow with a solid border; the page is the frame then. The window
  // paints the page's own background (its top and bottom colours, web/ui/styles/tokens.css) from its first
  // frame: the web process shows nothing until the page's scripts have run, 100-200 ms after the window maps.
  GtkCssProvider* frame = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      frame,
      "window.main-window { background: linear-gradient(180deg, #0a1322 0%, #060b14 100%); }"
      "window.main-window > decoration { border-radius: 0; }"
      "window.main-window.solid-csd { padding: 0; margin: 0; box-shadow: none; border: none; }"
      "window.main-window.solid-csd > decoration { border: none; box-shadow: none; "
      "margin: 0; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(frame),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(frame);
  gtk_style_context_add_class(gtk_widget_get_style_context(GTK_WIDGET(window_)), "main-window");
  gtk_window_set_resizable(window_, TRUE);
  gtk_window_set_position(window_, GTK_WIN_POS_NONE);
  // The icon travels with the executable (no icon theme needs to know the application).
  GdkPixbuf* icon = draw_app_icon(64);
  gtk_window_set_icon(window_, icon);
  g_object_unref(icon);
  // Until the page draws, its view shows the middle of that background rather than white.
  const GdkRGBA page_colour{8 / 255.0, 15 / 255.0, 27 / 255.0, 1};
  webkit_web_view_set_background_color(view_, &page_colour);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(view_, "size-allocate", G_CALLBACK(on_view_allocated), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_process_terminated), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(on_permission), this);
}

MainWindow::~MainWindow() {
  // GTK itself owns a toplevel, so it is destroyed rather than unreferenced, and the contained
  // view goes with it. This call does not emit delete-event, so on_delete cannot turn it into a
  // hide.
  if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

// show_all is needed this first time because the view and the title box start out hidden. Later
// hide() and show() switch only the toplevel, and the children keep their visible flag.
void MainWindow::load() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  gtk_window_present(window_);
  webkit_web_view_load_uri(view_, app::kAppStartUrl);
}

// Fire and forget: with no callback, the script's result and any exception it throws are dropped.
// The explicit length spares WebKit from looking for a terminator.
void MainWindow::evaluate(const std::string& script) {
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

bool MainWindow::allowed_document(const std::string& uri, bool) const {
  if (uri == "about:blank" || uri == "about:srcdoc") return true;
  // A blob URI carries its creator's origin after the scheme. The closing slash matters: without
  // it, a longer origin that merely begins with kAppOrigin would match the prefix too.
  if (uri.rfind(std::string("blob:") + app::kAppOrigin + "/", 0) == 0) return true;
  // Compares whole origins, so any path, query or fragment within the app is accepted.
  return origin_of(uri.c_str()) == app::kAppOrigin;
}

// Only the app's own pages: other top-level navigations are cancelled and new windows refused.
gboolean MainWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                      MainWindow* self) {
  // Responses are left to WebKit's default handling. This must come before the cast below, which
  // is valid only for navigation and new-window decisions.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    g_warning("refused a new window for %s", policy::origin_for_log(target).c_str());
    webkit_policy_decision_ignore(decision);
    // TRUE tells WebKit that the decision has been made here, so the default handler does not run.
    return TRUE;
  }
  if (!self->allowed_document(target, true)) {
    g_warning("refused navigation to %s", policy::origin_for_log(target).c_str());
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  webkit_policy_decision_use(decision);
  return TRUE;
}

// Returning null tells WebKit that no view will be supplied, so a script's request for a window
// gets none even if it comes this far.
GtkWidget* MainWindow::on_create(WebKitWebView*, WebKitNavigationAction*, MainWindow*) { return nullptr; }

void MainWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, MainWindow* self) {
  // Commit is the point where the new document replaces the old one; an earlier load stage could
  // still fail and leave the old page running. Reloads pass here as well.
  if (event == WEBKIT_LOAD_COMMITTED) self->host_.bridge->page_started();
}

gboolean MainWindow::on_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, MainWindow* self) {
  g_warning("the web process ended (reason %d); reloading the app", static_cast<int>(reason));
  // The old page is gone, so the bridge is told at once instead of waiting for the reload. The
  // reload's own commit then calls page_started again, which means it must tolerate two calls for
  // one new page.
  self->host_.bridge->page_started();
  webkit_web_view_load_uri(self->view_, app::kAppStartUrl);
  return TRUE;
}

// Turns a page message into text for the bridge and sends the outcome back through the reply
// object. A string is passed on as it is, while any other value is serialized, so an object {a: 1}
// arrives as {"a":1}.
gboolean MainWindow::on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                       MainWindow* self) {
  std::string text;
  if (jsc_value_is_string(value)) {
    gchar* s = jsc_value_to_string(value);
    text = s ? s : "";
    g_free(s);
  } else {
    gchar* json = jsc_value_to_json(value, 0);
    text = json ? json : "";  // undefined and functions have no JSON form: refused as malformed
    g_free(json);
  }
  // The context and the reply are borrowed for the duration of this signal. The extra references
  // let the bridge answer after the handler has returned.
  JSCContext* context = JSC_CONTEXT(g_object_ref(jsc_value_get_context(value)));
  webkit_script_message_reply_ref(reply);
  // The origin is read from the view, not from the message, so the page cannot state it itself.
  std::string origin = origin_of(webkit_web_view_get_uri(self->view_));
  // Must run exactly once for each message: it gives up both references taken above. A second call
  // would use released objects, and no call at all would leak them and leave the page's promise
  // pending.
  self->host_.bridge->handle(text, origin, [reply, context](const bridge::Outcome& outcome) {
    bridge::Json answer = {{"ok", outcome.ok}, {"value", outcome.value}};
    // The replace handler turns invalid UTF-8 into U+FFFD where dump would otherwise throw. A
    // failure also travels as a normal return value, such as {"ok":false,"value":...}, so the page
    // has to parse the string and test ok.
    std::string out = answer.dump(-1, ' ', false, bridge::Json::error_handler_t::replace);
    JSCValue* result = jsc_value_new_string(context, out.c_str());
    webkit_script_message_reply_return_value(reply, result);
    g_object_unref(result);
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
  // TRUE announces that the reply is taken care of, even if it is sent later.
  return TRUE;
}

// Capture for the app's own page only (app::allow_media_request); every other request is refused.
gboolean MainWindow::on_permission(WebKitWebView*, WebKitPermissionRequest* request, MainWindow* self) {
  const bool own_page = origin_of(webkit_web_view_get_uri(self->view_)) == app::kAppOrigin;
  // A request of a kind not tested below leaves this at its defaults.
  app::MediaRequest media;
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* capture = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    media.display = webkit_user_media_permission_is_for_display_device(capture);
    media.microphone = webkit_user_media_permission_is_for_audio_device(capture);
    // Screen capture is reported as display alone, never as camera as well.
    media.camera = !media.display && webkit_user_media_permission_is_for_video_device(capture);
  } else if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) {
    media.device_list = true;
  }
  if (app::allow_media_request(own_page, media)) {
    webkit_permission_request_allow(request);
  } else {
    webkit_permission_request_deny(request);
  }
  return TRUE;
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, MainWindow* self) {
  self->hide();  // the process and the session keep running
  // TRUE stops GTK's default reaction, which would destroy the window and leave window_ and view_
  // dangling.
  return TRUE;
}

// The page's area changed size (the window was resized, maximized or restored).
void MainWindow::on_view_allocated(GtkWidget*, GdkRectangle* area, MainWindow* self) {
  // GTK allocates again on many layout passes without a change of size; without this test the page
  // would get an event for each. The stored size starts at 0 x 0, so the first real allocation is
  // reported.
  if (area->width == self->width_ && area->height == self->height_) return;
  self->width_ = area->width;
  self->height_ = area->height;
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(self->window_));
  // Sent in device pixels, as inner_size() returns them: an area of 1000 x 700 at scale 2 is
  // reported as 2000 x 1400.
  self->host_.bridge->emit(app::kResizedEvent, {{"width", area->width * scale}, {"height", area->height * scale}});
}

gboolean MainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, MainWindow* self) {
  // Remembered from the event because GtkWindow has no getter for the iconified state in GTK 3.
  self->minimized_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  // FALSE lets GTK process the event too; it keeps its own record of the maximized state, which
  // is_maximized() relies on.
  return FALSE;
}

gboolean MainWindow::on_focus(GtkWidget*, GdkEventFocus* event, MainWindow* self) {
  // Ends the attention request that request_user_attention() may have started.
  if (event->in) gtk_window_set_urgency_hint(self->window_, FALSE);
  self->host_.bridge->emit(app::kFocusChangedEvent, event->in != 0);
  return FALSE;
}

// Records the press for start_dragging(), which is called later, when the GDK event no longer
// exists. The type test skips the extra events GTK sends for double and triple clicks, and FALSE
// passes the press on to the page.
gboolean MainWindow::on_button_press(GtkWidget*, GdkEventButton* event, MainWindow* self) {
  if (event->type == GDK_BUTTON_PRESS) {
    self->haveLastPress_ = true;
    self->pressButton_ = static_cast<int>(event->button);
    // Root window coordinates, the form gtk_window_begin_move_drag expects.
    self->pressX_ = static_cast<int>(event->x_root);
    self->pressY_ = static_cast<int>(event->y_root);
    self->pressTime_ = event->time;
  }
  return FALSE;
}

void MainWindow::show() { gtk_widget_show(GTK_WIDGET(window_)); }
void MainWindow::hide() { gtk_widget_hide(GTK_WIDGET(window_)); }
// Only a request to the window manager; minimized_ changes when the matching window-state-event
// arrives.
void MainWindow::minimize() { gtk_window_iconify(window_); }
void MainWindow::unminimize() { gtk_window_deiconify(window_); }
void MainWindow::toggle_maximize() {
  if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_);
  else gtk_window_maximize(window_);
}
void MainWindow::set_focus() {
  // Window managers refuse focus to a request without a recent time stamp (there is no input event when the
  // tray, a notification or another launch asks); on X11 the server's current time is recent.
  GdkWindow* native = gtk_widget_get_window(GTK_WIDGET(window_));
  // Before the window is realized there is no native window, and on Wayland it is not an X11 one;
  // both cases take the plain present. Asking for the server time costs a round trip to the X
  // server.
  if (native && GDK_IS_X11_WINDOW(native)) {
    gtk_window_present_with_time(window_, gdk_x11_get_server_time(native));
  } else {
    gtk_window_present(window_);
  }
}

void MainWindow::present_for_launch(const std::string& startup_id) {
  // Set before the window is shown, so that the request counts as part of that launch. An empty id
  // leaves the current one untouched.
  if (!startup_id.empty()) gtk_window_set_startup_id(window_, startup_id.c_str());
  app::show_main_window(this);
}
// Ends like the window manager's close action, without going through delete-event.
void MainWindow::request_close() { hide(); }
void MainWindow::start_dragging() {
  // The system moves the window from the pointer press that started the drag.
  if (!haveLastPress_) return;
  // Button, position and time have to describe the real press, since the window manager takes over
  // the pointer from there.
  gtk_window_begin_move_drag(window_, pressButton_, pressX_, pressY_, pressTime_);
}
// Both levels of urgency set the same hint. An active window is skipped, because the hint is
// cleared only by the next focus-in, which would not come while it already has focus.
void MainWindow::request_user_attention(bool) {
  if (!gtk_window_is_active(window_)) gtk_window_set_urgency_hint(window_, TRUE);
}
bool MainWindow::is_maximized() const { return gtk_window_is_maximized(window_); }
bool MainWindow::is_minimized() const { return minimized_; }
// Stays true while the window is minimized; of the two, only hide() clears it.
bool MainWindow::is_visible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool MainWindow::is_focused() const { return gtk_window_is_active(window_); }
std::string MainWindow::title() const {
  const char* t = gtk_window_get_title(window_);
  return t ? t : "";
}
double MainWindow::scale_factor() const { return gtk_widget_get_scale_factor(GTK_WIDGET(window_)); }
app::Size MainWindow::inner_size() const {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  GtkAllocation a;
  gtk_widget_get_allocation(GTK_WIDGET(view_), &a);
  return {a.width * scale, a.height * scale};
}
app::Size MainWindow::outer_size() const {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  return {w * scale, h * scale};
}
// GTK reports logical units, so (100, 50) at scale 2 becomes (200, 100). Wayland does not tell
// clients their place on the screen, so the result is meaningful on X11 only.
app::Position MainWindow::outer_position() const {
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  int x = 0, y = 0;
  gtk_window_get_position(window_, &x, &y);
  return {x * scale, y * scale};
}
std::string MainWindow::theme() const {
  GtkSettings* s = gtk_settings_get_default();
  gboolean prefer_dark = FALSE;
  gchar* name = nullptr;
  // The name is returned as a newly allocated copy, which is why it is freed once it is in the
  // string.
  g_object_get(s, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
  std::string theme = name ? name : "";
  g_free(name);
  // Dark when the user prefers it or the theme name ends in a dark suffix: "Adwaita-dark" and
  // "Adwaita:dark" match, "Adwaita" does not. The length tests come first because size() - 5 would
  // wrap around for a shorter name and make compare throw.
  bool dark = prefer_dark || (theme.size() >= 5 && theme.compare(theme.size() - 5, 5, "-dark") == 0) ||
              (theme.size() >= 5 && theme.compare(theme.size() - 5, 5, ":dark") == 0);
  return dark ? "dark" : "light";
}

}  // namespace vesmaro::platform
