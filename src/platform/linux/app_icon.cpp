#include "platform/linux/app_icon.h"

#include <algorithm>
#include <cmath>

#include "lib/assets/assets.h"

namespace vesmaro::platform {

namespace {

GdkPixbuf* draw_favicon(int size) {
  assets::Table table(assets::embedded_table());
  const assets::Entry* entry = table.find("/favicon.svg");
  if (!entry) return nullptr;
  auto svg = assets::decompress(*entry);
  if (!svg) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  gdk_pixbuf_loader_set_size(loader, size, size);
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(svg->data()), svg->size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* drawn = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  GdkPixbuf* result = nullptr;
  if (drawn && gdk_pixbuf_get_width(drawn) == size && gdk_pixbuf_get_height(drawn) == size) {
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
  if (GdkPixbuf* favicon = draw_favicon(size)) return favicon;
  return draw_disc(size);
}

}  // namespace vesmaro::platform
