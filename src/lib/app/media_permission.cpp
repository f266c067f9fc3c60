/*
 * Grants or refuses a capture request; a camera wish sinks the whole request.
 */
#include "lib/app/media_permission.h"

namespace vesmaro::app {

bool allow_media_request(bool own_page, const MediaRequest& request) {
  if (!own_page || request.camera) return false;
  return request.microphone || request.display || request.device_list;
}

}  // namespace vesmaro::app
