#pragma once
// The application's icon, shipped in the executable: the embedded app-icon.png (the favicon drawn at 64 px),
// at the size asked for.
// The window and the tray show the same image.

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace vesmaro::platform {

// A new reference to a `size`×`size` image with alpha: the embedded icon, or a plain accent disc when it
// cannot be read.
GdkPixbuf* draw_app_icon(int size);

}  // namespace vesmaro::platform
