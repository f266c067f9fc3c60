// The host's ScreenCast portal client against a stand-in portal on the private session bus
// (fake_screencast_portal.py): the request/response dialogue up to the PipeWire remote, the user cancelling the
// desktop's picker, a portal that refuses, and the desktop ending the session. What the remote carries (a
// PipeWire stream for pipewiresrc) needs a PipeWire daemon and a compositor, which this machine does not run.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/linux/screen_capture.h"
#include "support.h"

using vesmaro::platform::CaptureOrigin;
using vesmaro::platform::PortalScreenCast;

namespace {

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";

// Without auto-start: asking before the stand-in is up must not start the machine's real portal.
GVariant* call_portal(const char* method, const char* type) {
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  // Blocks for at most 2000 ms. Errors are not collected, so a missing portal, a timeout and a
  // reply of the wrong type all give null; a non-null answer is the caller's to unref.
  GVariant* answer = g_dbus_connection_call_sync(bus, kPortal, "/org/freedesktop/portal/desktop", "org.vesmaro.Test",
                                                 method, nullptr, type ? G_VARIANT_TYPE(type) : nullptr,
                                                 G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, nullptr);
  g_object_unref(bus);
  return answer;
}

bool portal_on_bus() {
  GVariant* answer = call_portal("Calls", "(as)");
  if (answer) g_variant_unref(answer);
  return answer != nullptr;
}

class FakePortal {
 public:
  explicit FakePortal(const std::string& mode) {
    std::string script = std::string(VESMARO_PLATFORM_TEST_DIR) + "/fake_screencast_portal.py";
    // `raw` points into these strings, so they must live until the spawn call; the closing null
    // marks the end of the argument list.
    std::vector<std::string> argv{"/usr/bin/python3", script, mode};
    std::vector<char*> raw;
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    started_ = g_spawn_async(nullptr, raw.data(), nullptr, G_SPAWN_DEFAULT, nullptr, nullptr, &pid_, nullptr);
    // Python may need a while to start and claim the name, hence the longer limit. gtest's ASSERT
    // macros cannot be used in a constructor, so tests check ready() instead.
    ready_ = started_ && vesmaro::testing::pump_until(portal_on_bus, std::chrono::seconds(15));
  }
  ~FakePortal() {
    // Without a started process pid_ is still 0, and kill(0, ...) would signal the test's own
    // process group.
    if (!started_) return;
    kill(pid_, SIGTERM);
    g_spawn_close_pid(pid_);
    // Waits for the name to leave the bus, so that the next FakePortal does not take this one for
    // its own and report ready too early.
    vesmaro::testing::pump_until([] { return !portal_on_bus(); });
  }
  bool ready() const { return ready_; }

  std::vector<std::string> calls() const {
    std::vector<std::string> out;
    GVariant* answer = call_portal("Calls", "(as)");
    if (!answer) return out;
    GVariantIter* iter = nullptr;
    // The "&s" format lends strings owned by the answer, so each is copied into `out` before the
    // answer is released.
    const gchar* call = nullptr;
    g_variant_get(answer, "(as)", &iter);
    while (g_variant_iter_next(iter, "&s", &call)) out.emplace_back(call);
    g_variant_iter_free(iter);
    g_variant_unref(answer);
    return out;
  }
  int closed_by_client() const {
    GVariant* answer = call_portal("ClosedByClient", "(i)");
    // Stays -1 when the portal does not answer, so a test expecting 0 or 1 fails instead of
    // passing by accident.
    gint32 count = -1;
    if (answer) {
      g_variant_get(answer, "(i)", &count);
      g_variant_unref(answer);
    }
    return count;
  }
  void close_session() const {
    GVariant* answer = call_portal("CloseSession", nullptr);
    if (answer) g_variant_unref(answer);
  }

 private:
  GPid pid_ = 0;
  bool started_ = false;
  bool ready_ = false;
};

struct Outcome {
  bool done = false;
  std::optional<CaptureOrigin> origin;
  std::string failure;
  int closed = 0;
};

// Both callbacks hold the outcome by reference, so it must be declared before the session and
// outlive it.
std::unique_ptr<PortalScreenCast> cast(Outcome& outcome) {
  return std::make_unique<PortalScreenCast>(
      [&outcome](std::optional<CaptureOrigin> origin, const char* failure) {
        outcome.done = true;
        outcome.origin = origin;
        // The failure may be null, which a std::string cannot be built from.
        outcome.failure = failure ? failure : "";
      },
      [&outcome] { ++outcome.closed; });
}

TEST(ScreenCastPortal, WalksTheRequestsToThePipeWireRemoteAndTheDesktopCanEndTheSession) {
  FakePortal portal("ok");
  ASSERT_TRUE(portal.ready());
  Outcome outcome;
  auto session = cast(outcome);
  session->start();
  // The portal's replies are delivered through the default main context, so nothing arrives unless
  // the test pumps it.
  ASSERT_TRUE(vesmaro::testing::pump_until([&] { return outcome.done; }));
  ASSERT_TRUE(outcome.origin) << outcome.failure;
  EXPECT_EQ(outcome.origin->pipewire_node, 42u);
  EXPECT_EQ(outcome.origin->width, 1280);
  EXPECT_EQ(outcome.origin->height, 720);
  EXPECT_EQ(outcome.origin->kind, vesmaro::voice::ScreenSourceId::Kind::Monitor);
  ASSERT_GE(outcome.origin->pipewire_fd, 0);
  // The descriptor belongs to whoever receives the origin, here the test.
  close(outcome.origin->pipewire_fd);
  // Screens and windows, one of them, the pointer drawn into the picture.
  EXPECT_EQ(portal.calls(), (std::vector<std::string>{"CreateSession", "SelectSources types=3 cursor=2", "Start",
                                                      "OpenPipeWireRemote"}));
  portal.close_session();
  ASSERT_TRUE(vesmaro::testing::pump_until([&] { return outcome.closed == 1; }));
  // A session the desktop already closed is not closed again.
  session.reset();
  // An unwanted Close call would arrive late, so it gets 200 ms to show up before the count is
  // read.
  vesmaro::testing::pump_for(std::chrono::milliseconds(200));
  EXPECT_EQ(portal.closed_by_client(), 0);
}

TEST(ScreenCastPortal, EndingTheShareClosesTheSession) {
  FakePortal portal("ok");
  ASSERT_TRUE(portal.ready());
  Outcome outcome;
  auto session = cast(outcome);
  session->start();
  ASSERT_TRUE(vesmaro::testing::pump_until([&] { return outcome.done; }));
  ASSERT_TRUE(outcome.origin);
  close(outcome.origin->pipewire_fd);
  session.reset();
  EXPECT_TRUE(vesmaro::testing::pump_until([&] { return portal.closed_by_client() == 1; }));
  // The closed callback reports an end that came from the desktop; ending the share from this side
  // does not trigger it.
  EXPECT_EQ(outcome.closed, 0);
}

TEST(ScreenCastPortal, ClosingThePickerIsACancelAndARefusingPortalAFailure) {
  // Both modes finish without an origin, so the failure text is all that tells a cancel from an
  // error.
  const std::pair<const char*, const char*> cases[] = {{"cancel", PortalScreenCast::kCancelled},
                                                       {"refuse", vesmaro::voice::kFailureScreenCapture}};
  for (const auto& [mode, failure] : cases) {
    // A fresh portal for each mode. Locals are destroyed in reverse order, so the session goes
    // before the outcome it writes to and the portal it talks to.
    FakePortal portal(mode);
    ASSERT_TRUE(portal.ready()) << mode;
    Outcome outcome;
    auto session = cast(outcome);
    session->start();
    ASSERT_TRUE(vesmaro::testing::pump_until([&] { return outcome.done; })) << mode;
    EXPECT_FALSE(outcome.origin) << mode;
    EXPECT_EQ(outcome.failure, failure) << mode;
  }
}

}  // namespace
