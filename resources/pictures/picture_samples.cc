// The gallery's sample bundle; see picture_store.h.
#include "resources/pictures/picture_store.h"

extern "C" const unsigned char velka_picture_samples_bundle[];
extern "C" const size_t velka_picture_samples_bundle_size;

namespace pictures {

GResource* PictureSamples() {
  // Built once, on the first call, from the byte array linked into the binary; g_bytes_new_static
  // wraps the array without copying it. A bundle that fails to parse gives null.
  static GResource* bundle = [] {
    GBytes* bytes =
        g_bytes_new_static(velka_picture_samples_bundle, velka_picture_samples_bundle_size);
    GResource* r = g_resource_new_from_data(bytes, nullptr);
    g_bytes_unref(bytes);
    return r;
  }();
  return bundle;
}

}  // namespace pictures
