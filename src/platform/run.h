#pragma once

namespace vesmaro {
// Starts the host: registers facilities, builds the window and runs the event loop.
int run(int argc, char** argv);
}  // namespace vesmaro
