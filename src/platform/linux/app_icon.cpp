/*
 * Produces a square RGBA image from the embedded PNG when it decodes at exactly the requested
 * size, and otherwise from a disc drawn pixel by pixel. Either way the caller owns the returned
 * reference.
 */
#include "platform/linux/app_icon.h"

#include <algorithm>
#include <cmath>

#include "lib/assets/assets.h"

namespace vesmaro::platform {

namespace {

// The embedded icon is a PNG (the favicon drawn at 64 px): gdk-pixbuf reads PNG without a loader module,
// where drawing the SVG itself would load librsvg into the process (3.5 MB of it resident).
GdkPixbuf* draw_embedded_icon(int size) {
  assets::Table table(assets::embedded_table());
  const assets::Entry* entry = table.find("/app-icon.png");
  if (!entry) return nullptr;
  auto png = assets::decompress(*entry);
  if (!png) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return nullptr;
  // The size must be set before the first write, because the loader ignores it once it has read
  // the image's dimensions.
  gdk_pixbuf_loader_set_size(loader, size, size);
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr);
  // Close stands first in the condition so that it runs even after a failed write; a loader has to
  // be closed before its last reference goes.
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* drawn = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  GdkPixbuf* result = nullptr;
  if (drawn && gdk_pixbuf_get_width(drawn) == size && gdk_pixbuf_get_height(drawn) == size) {
    // The loader owns drawn, so the result takes its own reference, or is a new image with alpha
    // added, before the loader is released.
    result =
        gdk_pixbuf_get_has_alpha(drawn) ? GDK_PIXBUF(g_object_ref(drawn)) : gdk_pixbuf_add_alpha(drawn, FALSE, 0, 0, 0);
  }
  g_object_unref(loader);
  return result;
}

GdkPixbuf* draw_disc(int size) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, size, size);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* px = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x + 0.5 - size / 2.0, y + 0.5 - size / 2.0);
      // At size 64 the alpha is 1 up to 30 pixels from the centre, 0.5 at 30.5 and 0 from 31 on,
      // which smooths the rim.
      const double alpha = std::clamp(size / 2.0 - 1 - d, 0.0, 1.0);
      guchar* p = px + y * stride + x * 4;
      p[0] = 0x3f;
      p[1] = 0xd0;
      p[2] = 0xc9;
      p[3] = static_cast<guchar>(alpha * 255);
    }
  }
  return pixbuf;
}

}  // namespace

GdkPixbuf* draw_app_icon(int size) {
  if (GdkPixbuf* icon = draw_embedded_icon(size)) return icon;
  return draw_disc(size);
}

}  // namespace vesmaro::platform
