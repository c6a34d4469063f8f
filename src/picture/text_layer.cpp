#include "picture/text_layer.h"

#include <cmath>
#include <map>

#include "picture/layout.h"
#include "picture/palette.h"

namespace picpress {
namespace {

cairo_matrix_t TextSpace(const DrawnLabel& label, const cairo_matrix_t& chartToDevice) {
  cairo_matrix_t m;
  m = CairoMatrix(TextSpace(label, Affine{chartToDevice.xx, chartToDevice.yx, chartToDevice.xy,
                                          chartToDevice.yy, chartToDevice.x0, chartToDevice.y0}));
  return m;
}

// The stroke font as a cairo font: a face for each pen width (in cell units), the glyph
// index the character code. cairo keeps each glyph it has drawn once at a size.
struct FaceData {
  const StrokeFont* font;
  double width;
};
const cairo_user_data_key_t kFaceDataKey{};

cairo_status_t StrokeGlyph(cairo_scaled_font_t* scaled, unsigned long glyph, cairo_t* cr,
                           cairo_text_extents_t* extents) {
  const auto* data = static_cast<const FaceData*>(
      cairo_font_face_get_user_data(cairo_scaled_font_get_font_face(scaled), &kFaceDataKey));
  // Font space runs up from the baseline (the font matrix turns cairo's downward space over:
  // so poppler reads a turned label in its order); the cell's rows from its foot up.
  for (const GlyphSegment& g : data->font->glyphs[glyph <= kLastGlyph ? glyph : kFirstGlyph]) {
    cairo_move_to(cr, g.gx0 / 6.0, (g.gy0 - 2.5) / 9.0);
    cairo_line_to(cr, g.gx1 / 6.0, (g.gy1 - 2.5) / 9.0);
  }
  cairo_set_line_width(cr, data->width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
  // The whole cell, so that cairo need not work the ink out (and never finds a turned text's
  // ink empty).
  extents->x_bearing = 0;
  extents->y_bearing = -kBaselineInCell;
  extents->width = 1;
  extents->height = 1;
  extents->x_advance = 1;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t CodeIsGlyph(cairo_scaled_font_t*, unsigned long unicode, unsigned long* glyph) {
  *glyph = unicode >= kFirstGlyph && unicode <= kLastGlyph ? unicode : kFirstGlyph;
  return CAIRO_STATUS_SUCCESS;
}

cairo_status_t CellExtents(cairo_scaled_font_t*, cairo_t*, cairo_font_extents_t* extents) {
  extents->ascent = 1 - kBaselineInCell;
  extents->descent = kBaselineInCell;
  extents->height = 1;
  extents->max_x_advance = 1;
  extents->max_y_advance = 0;
  return CAIRO_STATUS_SUCCESS;
}

// Glyphs where the label puts them, not moved to whole pixels.
void SetUnhintedFonts(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

}  // namespace

StrokeFaces::~StrokeFaces() {
  for (auto& [width, face] : faces_) cairo_font_face_destroy(face);
}

cairo_font_face_t* StrokeFaces::Face(double width) {
  const long key = std::lround(width * 1000);
  cairo_font_face_t*& face = faces_[key];
  if (face == nullptr) {
    face = cairo_user_font_face_create();
    cairo_user_font_face_set_init_func(face, CellExtents);
    cairo_user_font_face_set_render_glyph_func(face, StrokeGlyph);
    cairo_user_font_face_set_unicode_to_glyph_func(face, CodeIsGlyph);
    cairo_font_face_set_user_data(face, &kFaceDataKey, new FaceData{&font_, static_cast<double>(key) / 1000},
                                  [](void* data) { delete static_cast<FaceData*>(data); });
  }
  return face;
}

void ShowLabels(cairo_t* cr, const std::vector<DrawnLabel>& labels, StrokeFaces& faces) {
  cairo_matrix_t chartToDevice;
  cairo_get_matrix(cr, &chartToDevice);
  cairo_save(cr);
  SetUnhintedFonts(cr);
  for (const DrawnLabel& label : labels) {
    const cairo_matrix_t space = TextSpace(label, chartToDevice);
    cairo_set_matrix(cr, &space);
    cairo_set_font_face(cr, faces.Face(label.weight / std::sqrt(label.cellWidth * label.cellHeight)));
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, label.cellWidth, -label.cellHeight);
    cairo_set_font_matrix(cr, &size);
    const Rgb c = kPalette[static_cast<size_t>(label.colour)];
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_move_to(cr, 0, -kBaselineInCell * label.cellHeight);
    cairo_show_text(cr, label.text.c_str());
  }
  cairo_restore(cr);
}

}  // namespace picpress
