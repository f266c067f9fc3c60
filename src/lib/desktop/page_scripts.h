#pragma once
// Scripts of the desktop glue that the host injects into every page, after its bridge script.

#include <string>

namespace vesmaro::desktop {

// The page's notification object (constructor, `permission`, `requestPermission()`) on top of the
// notification facility.
const std::string& notification_page_script();

}  // namespace vesmaro::desktop
