// Access to the embedded pictures: the JPG bytes of picture <number> under /velka/pic.
//
// The pictures are looked up in this binary's own resource bundle, never in the process-wide
// GResource list: the bridge library is loaded and unloaded at run time, and a bundle left
// registered by an unloaded copy would point into freed memory.
//
// Thread safety: safe for concurrent use after the first call returned (the bundle is built once).
#ifndef VELKA_RESOURCES_PICTURES_PICTURE_STORE_H_
#define VELKA_RESOURCES_PICTURES_PICTURE_STORE_H_

#include <gio/gio.h>

namespace pictures {

// A new reference to the bytes of /velka/pic/<number>.jpg, or null when there is none.
GBytes* LookupPictureBytes(int number);

// The face of button picture <number>: its rounded shape as it was drawn (x, y, width, height in
// pixels from the picture's top-left corner, and the corners' radius). False when the picture
// records none (a background, or a missing picture).
struct PictureFace {
  int x = 0, y = 0, width = 0, height = 0, radius = 0;
};
bool LookupPictureFace(int number, PictureFace* face);

// Adds a further bundle that lookups search after this binary's own (the gallery's samples).
// REQUIRES: called on the user-interface thread before windows load pictures from it.
void AddPictureResource(GResource* resource);

// The gallery's sample faces (velka_picture_samples only).
GResource* PictureSamples();

}  // namespace pictures

#endif  // VELKA_RESOURCES_PICTURES_PICTURE_STORE_H_
