/*
 * Copies the generated script into a string on first use and returns that same string afterwards.
 */
#include "lib/desktop/page_scripts.h"

#include "desktop/notification_page_script.h"  // generated from notification_page.js

namespace vesmaro::desktop {

const std::string& notification_page_script() {
  static const std::string script = kNotificationPageScript;
  return script;
}

}  // namespace vesmaro::desktop
