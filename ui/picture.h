// A decoded picture of the embedded set (/velka/pic/<number>.jpg), owned (RAII on the pixbuf).
//
// Thread safety: a Picture is a value; decode on any thread, draw on the user-interface thread.
#ifndef VELKA_UI_PICTURE_H_
#define VELKA_UI_PICTURE_H_

typedef struct _GdkPixbuf GdkPixbuf;
typedef struct _cairo cairo_t;

namespace ui {

class Picture {
 public:
  Picture() = default;
  ~Picture();
  Picture(const Picture& other);
  Picture& operator=(const Picture& other);
  Picture(Picture&& other) noexcept;
  Picture& operator=(Picture&& other) noexcept;

  // The picture of that number; empty when it is missing or cannot be decoded.
  static Picture Load(int number);
  // Takes over one reference to `pixbuf` (may be null).
  static Picture Adopt(GdkPixbuf* pixbuf);

  bool empty() const { return pixbuf_ == nullptr; }
  int width() const;
  int height() const;
  GdkPixbuf* pixbuf() const { return pixbuf_; }

  // Draws the picture unscaled with its top-left corner at (x, y).
  void Draw(cairo_t* cr, double x, double y) const;

 private:
  GdkPixbuf* pixbuf_ = nullptr;
};

}  // namespace ui

#endif  // VELKA_UI_PICTURE_H_
