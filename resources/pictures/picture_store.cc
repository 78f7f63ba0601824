// Picture look-up in the embedded bundle; see picture_store.h.
#include "resources/pictures/picture_store.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

extern "C" const unsigned char velka_pictures_bundle[];
extern "C" const size_t velka_pictures_bundle_size;

namespace pictures {
namespace {

// Built once, like the samples bundle; null when the embedded bytes are not a valid bundle, which
// Lookup checks.
GResource* OwnBundle() {
  static GResource* bundle = [] {
    GBytes* bytes = g_bytes_new_static(velka_pictures_bundle, velka_pictures_bundle_size);
    GResource* r = g_resource_new_from_data(bytes, nullptr);
    g_bytes_unref(bytes);
    return r;
  }();
  return bundle;
}

std::mutex& ExtraLock() {
  // Allocated and never deleted, so the lock and the list are not destroyed while the program
  // exits.
  static std::mutex* m = new std::mutex;
  return *m;
}
std::vector<GResource*>& Extra() {
  static auto* v = new std::vector<GResource*>;
  return *v;
}

// The own bundle is searched without the lock, then the added bundles in the order they were
// added; the first hit wins, so the own bundle takes precedence for a path found in both.
GBytes* Lookup(const std::string& path) {
  GResource* own = OwnBundle();
  GBytes* bytes =
      !own ? nullptr
           : g_resource_lookup_data(own, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes) return bytes;
  std::lock_guard<std::mutex> lock(ExtraLock());
  for (GResource* r : Extra()) {
    bytes = g_resource_lookup_data(r, path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
    if (bytes) return bytes;
  }
  return nullptr;
}

}  // namespace

GBytes* LookupPictureBytes(int number) {
  return Lookup("/velka/pic/" + std::to_string(number) + ".jpg");
}

bool LookupPictureFace(int number, PictureFace* face) {
  GBytes* bytes = Lookup("/velka/pic/" + std::to_string(number) + ".face");
  if (!bytes) return false;
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const std::string text(data, size);
  // The text is copied before the unref, because `data` belongs to the bytes.
  g_bytes_unref(bytes);
  PictureFace f;
  const int read =
      std::sscanf(text.c_str(), "%d %d %d %d %d", &f.x, &f.y, &f.width, &f.height, &f.radius);
  // Fewer than five numbers, an empty size or a negative radius returns false and leaves `*face`
  // untouched.
  if (read != 5 || f.width <= 0 || f.height <= 0 || f.radius < 0) return false;
  *face = f;
  return true;
}

void AddPictureResource(GResource* resource) {
  if (!resource) return;
  std::lock_guard<std::mutex> lock(ExtraLock());
  // The list keeps the pointer as given; this code takes no reference of its own.
  Extra().push_back(resource);
}

}  // namespace pictures
