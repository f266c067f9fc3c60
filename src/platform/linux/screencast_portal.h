#pragma once
// The desktop's ScreenCast portal (xdg-desktop-portal on the session bus), and what a capture starts from.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/voice/screen_share.h"

namespace vesmaro::platform {

// Where the pixels come from once a source is chosen.
struct CaptureOrigin {
  voice::ScreenSourceId::Kind kind = voice::ScreenSourceId::Kind::Monitor;
  std::string label;
  int x = 0, y = 0, width = 0, height = 0;  // X11: the monitor's area, or the window's size
  unsigned long xid = 0;                    // X11 window
  int pipewire_fd = -1;                     // portal: the PipeWire remote and the stream's node
  std::uint32_t pipewire_node = 0;
};

// The desktop's ScreenCast portal (xdg-desktop-portal on the session bus): one session from CreateSession to
// the PipeWire remote of the stream the user picked in the desktop's own dialog. `done` runs once, on the main
// thread: with the stream (a PipeWire fd the caller then owns, the node, its size and kind), or with a failure
// text (kCancelled: the user closed the picker). `closed` runs when the desktop ends the session later.
class PortalScreenCast {
 public:
  using Done = std::function<void(std::optional<CaptureOrigin>, const char* failure)>;
  static constexpr const char* kCancelled = "cancelled";

  PortalScreenCast(Done done, std::function<void()> closed);
  ~PortalScreenCast();  // closes the session
  void start();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vesmaro::platform
