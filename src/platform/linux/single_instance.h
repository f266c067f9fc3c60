#pragma once
// One running instance per user session. The first process owns a name on the session bus; a later launch
// finds the name taken, hands its deep links to the owner over D-Bus (or, without links, asks it to show its
// window) and ends.

#include <functional>
#include <string>
#include <vector>

typedef struct _GDBusConnection GDBusConnection;
typedef struct _GVariant GVariant;
typedef struct _GDBusMethodInvocation GDBusMethodInvocation;

namespace vesmaro::platform {

class SingleInstance {
 public:
  enum class Role {
    Primary,    // this process owns the name and receives the links of later launches
    Secondary,  // another process owns it: forward() and end
    Alone,      // no session bus: run without hand-off
  };
  using LinksHandler = std::function<void(std::vector<std::string>)>;
  // `startup_id`: the launch's startup-notification id (empty when it had none).
  using ShowHandler = std::function<void(const std::string& startup_id)>;

  // Claims `bus_name` (e.g. "com.dorv.vesmaro.beta.instance"). `connection` null: the session bus.
  explicit SingleInstance(std::string bus_name, GDBusConnection* connection = nullptr);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  Role role() const { return role_; }
  // Why the role is Alone (empty otherwise).
  const std::string& problem() const { return problem_; }

  // Primary: `handler` runs on the main thread for every list of links a later launch hands over.
  void on_links(LinksHandler handler) { links_handler_ = std::move(handler); }
  // Primary: `handler` runs on the main thread when a later launch without links asks for the window.
  void on_show(ShowHandler handler) { show_handler_ = std::move(handler); }
  // Secondary: hands the links to the primary. False (with a warning) when it does not answer.
  bool forward(const std::vector<std::string>& links);
  // Secondary: asks the primary to show and focus its window. False (with a warning) when it does not answer.
  bool show(const std::string& startup_id);

 private:
  static void on_method_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
                             GVariant* parameters, GDBusMethodInvocation* invocation, void* self);

  std::string bus_name_;
  GDBusConnection* connection_ = nullptr;
  unsigned registration_ = 0;
  Role role_ = Role::Alone;
  std::string problem_;
  bool call_primary(const char* method, GVariant* parameters);

  LinksHandler links_handler_;
  ShowHandler show_handler_;
};

// The process arguments (without the program) that are links of `scheme` ("vesmaro"), in order; the scheme compares
// without case.
std::vector<std::string> links_in_arguments(const std::vector<std::string>& arguments, const std::string& scheme);

}  // namespace vesmaro::platform
