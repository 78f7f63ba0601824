// velka_picgen <out-dir>: renders every row of the picture table to <out-dir>/<number>.jpg (with
// <number>.face beside each button: its face's outline, since a JPG keeps no shape) and writes the
// two GResource manifests (the deliverables' pictures and the gallery's samples).
// velka_picgen --embed <file> <out.c> <symbol>: writes the file as a C byte array <symbol> with its
// size in <symbol>_size, so a compiled bundle becomes part of a library.
// Exit status 0 only when everything was written.
#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "resources/pictures/picture_render.h"
#include "resources/pictures/picture_table.h"

namespace {

// Copies an opaque cairo image into an RGB pixbuf (cairo keeps 0xAARRGGBB words).
GdkPixbuf* ToPixbuf(cairo_surface_t* surface, int w, int h) {
  GdkPixbuf* pb = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int src_stride = cairo_image_surface_get_stride(surface);
  unsigned char* dst = gdk_pixbuf_get_pixels(pb);
  const int dst_stride = gdk_pixbuf_get_rowstride(pb);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(src + y * src_stride);
    unsigned char* out = dst + y * dst_stride;
    for (int x = 0; x < w; ++x) {
      out[3 * x] = (row[x] >> 16) & 0xFF;
      out[3 * x + 1] = (row[x] >> 8) & 0xFF;
      out[3 * x + 2] = row[x] & 0xFF;
    }
  }
  return pb;
}

bool WritePicture(const pictures::PictureDef& pic, const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pic.width, pic.height);
  cairo_t* cr = cairo_create(surface);
  pictures::RenderPicture(pic, cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  GdkPixbuf* pb = ToPixbuf(surface, pic.width, pic.height);
  cairo_surface_destroy(surface);
  GError* error = nullptr;
  const bool ok = gdk_pixbuf_save(pb, path.c_str(), "jpeg", &error, "quality", "95", nullptr);
  if (!ok) {
    std::fprintf(stderr, "velka_picgen: %s: %s\n", path.c_str(), error ? error->message : "?");
    g_clear_error(&error);
  }
  g_object_unref(pb);
  return ok;
}

}  // namespace

int Embed(const char* in_path, const char* out_path, const char* symbol) {
  std::ifstream in(in_path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "velka_picgen: cannot read %s\n", in_path);
    return 1;
  }
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(out_path);
  // GResource reads the bundle in place when it is 8-byte aligned.
  out << "#include <stddef.h>\n__attribute__((aligned(16))) const unsigned char " << symbol
      << "[] = {";
  char buf[8];
  for (size_t i = 0; i < data.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%u,", i % 24 ? "" : "\n",
                  static_cast<unsigned char>(data[i]));
    out << buf;
  }
  out << "0};\nconst size_t " << symbol << "_size = " << data.size() << ";\n";
  return out.good() ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "--embed") return Embed(argv[2], argv[3], argv[4]);
  if (argc != 2) {
    std::fprintf(stderr, "usage: velka_picgen <out-dir>\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::set<int> seen;
  std::string main_xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n"
      "  <gresource prefix=\"/velka/pic\">\n";
  std::string sample_xml = main_xml;
  for (const auto& pic : pictures::PictureTable()) {
    if (!seen.insert(pic.number).second) {
      std::fprintf(stderr, "velka_picgen: picture %d declared twice\n", pic.number);
      return 1;
    }
    const std::string name = std::to_string(pic.number) + ".jpg";
    if (!WritePicture(pic, dir + "/" + name)) return 1;
    std::string& xml = pic.sample_only ? sample_xml : main_xml;
    xml += "    <file>" + name + "</file>\n";
    if (pic.kind == pictures::Kind::kButton) {
      const std::string face_name = std::to_string(pic.number) + ".face";
      const pictures::FaceOutline f = pictures::ButtonFace(pic);
      std::ofstream face(dir + "/" + face_name);
      face << f.x << ' ' << f.y << ' ' << f.width << ' ' << f.height << ' ' << f.radius << '\n';
      if (!face.good()) {
        std::fprintf(stderr, "velka_picgen: cannot write %s\n", face_name.c_str());
        return 1;
      }
      xml += "    <file>" + face_name + "</file>\n";
    }
  }
  const std::string tail = "  </gresource>\n</gresources>\n";
  std::ofstream(dir + "/velka_pictures.gresource.xml") << main_xml << tail;
  std::ofstream(dir + "/velka_picture_samples.gresource.xml") << sample_xml << tail;
  return 0;
}
