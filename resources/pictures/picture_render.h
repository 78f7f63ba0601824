// Draws one row of the picture table with cairo and Pango (build-time tool only).
#ifndef VELKA_RESOURCES_PICTURES_PICTURE_RENDER_H_
#define VELKA_RESOURCES_PICTURES_PICTURE_RENDER_H_

#include <cairo.h>

#include "resources/pictures/picture_table.h"

namespace pictures {

// The face of a button picture: its rounded shape (without the lower edge a raised face stands
// on), in pixels from the picture's top-left corner. Windows use it to draw on the face (a focus
// mark, a sunk look) along its shape.
struct FaceOutline {
  int x = 0, y = 0, width = 0, height = 0, radius = 0;
};
FaceOutline ButtonFace(const PictureDef& pic);

// Paints `pic` into `cr`, whose origin is the picture's top-left corner and whose clip covers
// pic.width x pic.height. Every pixel is painted (a JPG has no transparency).
void RenderPicture(const PictureDef& pic, cairo_t* cr);

}  // namespace pictures

#endif  // VELKA_RESOURCES_PICTURES_PICTURE_RENDER_H_
