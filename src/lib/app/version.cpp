#include "lib/app/settings.h"

namespace vesmaro::app {

// The only translation unit (with identity.cpp) that sees the version, so a build for another version
// recompiles these two files and nothing else.
const char* build_version() { return VESMARO_VERSION; }

}  // namespace vesmaro::app
