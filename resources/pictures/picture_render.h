// Draws one row of the picture table with cairo and Pango (build-time tool only).
#ifndef VELKA_RESOURCES_PICTURES_PICTURE_RENDER_H_
#define VELKA_RESOURCES_PICTURES_PICTURE_RENDER_H_

#include <cairo.h>

#include "resources/pictures/picture_table.h"

namespace pictures {

// Paints `pic` into `cr`, whose origin is the picture's top-left corner and whose clip covers
// pic.width x pic.height. Every pixel is painted (a JPG has no transparency).
void RenderPicture(const PictureDef& pic, cairo_t* cr);

}  // namespace pictures

#endif  // VELKA_RESOURCES_PICTURES_PICTURE_RENDER_H_
