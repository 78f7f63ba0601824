// Receipts as PNG paper strips; see receipt_render.h.
#include "sim/printer/receipt_render.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <memory>

#include "platform/codepage.h"

namespace sim {
namespace {

// The printer's font A cell (12 x 24 dots) and font B cell (9 x 17 dots), at one pixel a dot.
constexpr int kCellA = 12, kHeightA = 24;
constexpr int kCellB = 9, kHeightB = 17;
constexpr int kLineGap = 6;
constexpr int kMargin = 24;
constexpr int kCutHeight = 24;

struct Cell {
  double width;   // one column
  double height;  // one line
};

Cell CellOf(int mode) {
  Cell c{static_cast<double>((mode & kModeFontB) ? kCellB : kCellA),
         static_cast<double>((mode & kModeFontB) ? kHeightB : kHeightA)};
  if (mode & kModeDoubleWidth) c.width *= 2;
  if (mode & kModeDoubleHeight) c.height *= 2;
  return c;
}

// One CP949 character at a time: its bytes (one, or two for a lead byte 0x81..0xFE).
size_t CharLength(const std::string& text, size_t at) {
  const unsigned char c = static_cast<unsigned char>(text[at]);
  return c >= 0x81 && c <= 0xfe && at + 1 < text.size() ? 2 : 1;
}

void DrawLine(cairo_t* cr, const PrintedLine& line, double top) {
  const Cell cell = CellOf(line.mode);
  const double base_cell = (line.mode & kModeFontB) ? kCellB : kCellA;
  const double base_height = (line.mode & kModeFontB) ? kHeightB : kHeightA;
  const double strip = kPaperColumns * kCellA;
  const double used = cell.width * static_cast<double>(line.text.size());
  double x = kMargin;
  if (line.align == 1) x += (strip - used) / 2;
  if (line.align == 2) x += strip - used;

  std::unique_ptr<PangoLayout, decltype(&g_object_unref)> layout(pango_cairo_create_layout(cr),
                                                                 &g_object_unref);
  PangoFontDescription* font = pango_font_description_from_string("NanumGothicCoding");
  // A Hangul character of the coding font is one em wide and takes two columns.
  pango_font_description_set_absolute_size(font, 2 * base_cell * 0.95 * PANGO_SCALE);
  if (line.mode & kModeBold) pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
  pango_layout_set_font_description(layout.get(), font);
  pango_font_description_free(font);

  for (size_t at = 0; at < line.text.size();) {
    const size_t n = CharLength(line.text, at);
    const std::string utf8 = platform::Cp949ToUtf8(line.text.substr(at, n));
    pango_layout_set_text(layout.get(), utf8.c_str(), -1);
    PangoRectangle ink, logical;
    pango_layout_get_pixel_extents(layout.get(), &ink, &logical);
    const double span = base_cell * static_cast<double>(n);
    // Never wider than its columns, so a line ends where the printer ends it.
    const double fit = logical.width > span ? span / logical.width : 1.0;
    cairo_save(cr);
    cairo_translate(
        cr, x + (span * cell.width / base_cell - logical.width * fit * cell.width / base_cell) / 2,
        top + (base_height - logical.height) / 2 * cell.height / base_height);
    cairo_scale(cr, fit * cell.width / base_cell, cell.height / base_height);
    pango_cairo_show_layout(cr, layout.get());
    cairo_restore(cr);
    if (line.mode & kModeUnderline) {
      cairo_rectangle(cr, x, top + cell.height - 2, cell.width * n, 1.5);
      cairo_fill(cr);
    }
    x += cell.width * static_cast<double>(n);
    at += n;
  }
}

}  // namespace

bool RenderReceiptPng(const PrintedReceipt& receipt, const std::string& png_path,
                      std::string* error) {
  double height = 2 * kMargin + kCutHeight;
  for (const PrintedLine& line : receipt.lines) height += CellOf(line.mode).height + kLineGap;
  const int width = kPaperColumns * kCellA + 2 * kMargin;
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, static_cast<int>(height));
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  // The paper's edges, faintly.
  cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, 0.5, 0.5, width - 1, height - 1);
  cairo_stroke(cr);

  cairo_set_source_rgb(cr, 0.08, 0.08, 0.08);
  double top = kMargin;
  for (const PrintedLine& line : receipt.lines) {
    DrawLine(cr, line, top);
    top += CellOf(line.mode).height + kLineGap;
  }
  if (receipt.cut) {
    // Where the cutter went through the paper.
    const double dash[] = {6, 4};
    cairo_set_source_rgb(cr, 0.55, 0.55, 0.55);
    cairo_set_dash(cr, dash, 2, 0);
    cairo_move_to(cr, 0, height - kMargin / 2.0);
    cairo_line_to(cr, width, height - kMargin / 2.0);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(surface, png_path.c_str());
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    if (error) *error = png_path + ": " + cairo_status_to_string(status);
    return false;
  }
  return true;
}

}  // namespace sim
