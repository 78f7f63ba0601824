// Decoding of embedded pictures with gdk-pixbuf; see picture.h.
#include "ui/picture.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gdk/gdk.h>

#include <utility>

#include "resources/pictures/picture_store.h"

namespace ui {

Picture::~Picture() {
  if (pixbuf_) g_object_unref(pixbuf_);
}
Picture::Picture(const Picture& other) : pixbuf_(other.pixbuf_) {
  if (pixbuf_) g_object_ref(pixbuf_);
}
// Copy-and-swap: the copy takes its own reference on the other pixbuf before this object's old one
// is released when the copy dies, so assigning a picture to itself keeps the pixbuf alive.
Picture& Picture::operator=(const Picture& other) {
  Picture copy(other);
  std::swap(pixbuf_, copy.pixbuf_);
  return *this;
}
Picture::Picture(Picture&& other) noexcept : pixbuf_(std::exchange(other.pixbuf_, nullptr)) {}
// The moved-from object receives this one's old pixbuf and releases it when it is destroyed.
Picture& Picture::operator=(Picture&& other) noexcept {
  std::swap(pixbuf_, other.pixbuf_);
  return *this;
}

Picture Picture::Adopt(GdkPixbuf* pixbuf) {
  Picture p;
  p.pixbuf_ = pixbuf;
  return p;
}

Picture Picture::Load(int number) {
  GBytes* bytes = pictures::LookupPictureBytes(number);
  if (!bytes) return {};
  GInputStream* in = g_memory_input_stream_new_from_bytes(bytes);
  // A failed decode gives a null pixbuf, and Adopt turns that into an empty Picture; the stream
  // keeps its own reference to the bytes, so both can be released here.
  GdkPixbuf* pb = gdk_pixbuf_new_from_stream(in, nullptr, nullptr);
  g_object_unref(in);
  g_bytes_unref(bytes);
  return Adopt(pb);
}

int Picture::width() const { return pixbuf_ ? gdk_pixbuf_get_width(pixbuf_) : 0; }
int Picture::height() const { return pixbuf_ ? gdk_pixbuf_get_height(pixbuf_) : 0; }

// The source origin and the rectangle both start at (x, y), so a 610x450 picture drawn at (0, 0)
// fills exactly pixels 0..609 by 0..449.
void Picture::Draw(cairo_t* cr, double x, double y) const {
  if (!pixbuf_) return;
  gdk_cairo_set_source_pixbuf(cr, pixbuf_, x, y);
  cairo_rectangle(cr, x, y, width(), height());
  cairo_fill(cr);
}

}  // namespace ui
