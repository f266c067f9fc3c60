#pragma once
// The application's icon, shipped in the executable: the embedded favicon, drawn at the size asked for.
// The window and the tray show the same image.

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace vesmaro::platform {

// A new reference to a `size`×`size` image with alpha: the favicon, or a plain accent disc when the
// favicon cannot be drawn.
GdkPixbuf* draw_app_icon(int size);

}  // namespace vesmaro::platform
