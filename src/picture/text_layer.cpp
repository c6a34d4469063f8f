#include "picture/text_layer.h"

#include <cmath>
#include <cstdio>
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
// index the character code. cairo keeps each glyph it has drawn once at a size, and a PDF
// defines it once and sets the labels as text.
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

void AppendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    if (c == '<')
      out += "&lt;";
    else if (c == '>')
      out += "&gt;";
    else if (c == '&')
      out += "&amp;";
    else
      out.push_back(c);
  }
}

std::string Number(double v) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.6g", v);
  return buffer;
}

// Glyphs where the label puts them, not moved to whole pixels.
void SetUnhintedFonts(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

// The side of a cell in a label's form: cairo keeps a path in 1/256 of its device unit, which
// must be a small part of a cell.
constexpr double kFormCell = 1024;

// A label's text set in cells of kFormCell x kFormCell, as its form draws it.
void ShowLabelInCells(cairo_t* cr, const DrawnLabel& label, StrokeFaces& faces) {
  cairo_set_font_face(cr, faces.Face(label.weight / std::sqrt(label.cellWidth * label.cellHeight)));
  cairo_matrix_t size;
  cairo_matrix_init_scale(&size, kFormCell, -kFormCell);
  cairo_set_font_matrix(cr, &size);
  const Rgb c = kPalette[static_cast<size_t>(label.colour)];
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_move_to(cr, 0, -kBaselineInCell * kFormCell);
  cairo_show_text(cr, label.text.c_str());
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

void ShowLabelsAsForms(cairo_t* cr, const std::vector<DrawnLabel>& labels, StrokeFaces& faces) {
  cairo_matrix_t chartToDevice;
  cairo_get_matrix(cr, &chartToDevice);
  cairo_save(cr);
  for (const DrawnLabel& label : labels) {
    // The cell and the pen's reach around it, with room to spare: the form is clipped there.
    const double across = static_cast<double>(label.text.size());
    cairo_rectangle_t extents{-kFormCell, -2 * kFormCell, (across + 2) * kFormCell, 4 * kFormCell};
    cairo_surface_t* form = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    cairo_t* inside = cairo_create(form);
    SetUnhintedFonts(inside);
    ShowLabelInCells(inside, label, faces);
    cairo_destroy(inside);
    const cairo_matrix_t text = TextSpace(label, chartToDevice);
    cairo_matrix_t cells;
    cairo_matrix_init_scale(&cells, label.cellWidth / kFormCell, label.cellHeight / kFormCell);
    cairo_matrix_t m;
    cairo_matrix_multiply(&m, &cells, &text);
    cairo_set_matrix(cr, &m);
    cairo_set_source_surface(cr, form, 0, 0);
    cairo_rectangle(cr, extents.x, extents.y, extents.width, extents.height);
    cairo_fill(cr);
    cairo_surface_destroy(form);
  }
  cairo_restore(cr);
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

void AddSvgLabels(std::string& svg, const Affine& chartToDeviceMap, const std::vector<DrawnLabel>& labels,
                  const StrokeFont& font) {
  const cairo_matrix_t chartToDevice = CairoMatrix(chartToDeviceMap);
  if (labels.empty()) return;
  const size_t end = svg.rfind("</svg>");
  if (end == std::string::npos) return;
  std::string layer = "<defs>\n";
  bool used[kLastGlyph + 1] = {};
  for (const DrawnLabel& label : labels)
    for (char c : label.text) used[static_cast<unsigned char>(c)] = true;
  for (int code = kFirstGlyph + 1; code <= kLastGlyph; ++code) {
    if (!used[code]) continue;
    layer += "<path id=\"picpress-glyph-" + std::to_string(code) + "\" d=\"";
    for (const GlyphSegment& g : font.glyphs[static_cast<size_t>(code)]) {
      layer += "M" + Number(g.gx0 / 6.0) + " " + Number(-(g.gy0 - 0.5) / 9.0) + "L" + Number(g.gx1 / 6.0) +
               " " + Number(-(g.gy1 - 0.5) / 9.0);
    }
    layer += "\"/>\n";
  }
  layer +=
      "</defs>\n<g id=\"picpress-labels\" fill=\"none\" stroke-linecap=\"round\" "
      "stroke-linejoin=\"round\">\n";
  for (const DrawnLabel& label : labels) {
    const cairo_matrix_t text = TextSpace(label, chartToDevice);
    cairo_matrix_t cells;
    cairo_matrix_init_scale(&cells, label.cellWidth, label.cellHeight);
    cairo_matrix_t m;
    cairo_matrix_multiply(&m, &cells, &text);
    // In cell units the pen is a little wider one way than the other when the cell is not square.
    const double width = label.weight / std::sqrt(label.cellWidth * label.cellHeight);
    layer += "<g transform=\"matrix(" + Number(m.xx) + " " + Number(m.yx) + " " + Number(m.xy) + " " +
             Number(m.yy) + " " + Number(m.x0) + " " + Number(m.y0) + ")\" stroke=\"" +
             kPaletteNames[static_cast<size_t>(label.colour)] + "\" stroke-width=\"" + Number(width) + "\">";
    for (size_t i = 0; i < label.text.size(); ++i) {
      if (label.text[i] == ' ') continue;
      layer += "<use xlink:href=\"#picpress-glyph-" +
               std::to_string(static_cast<unsigned char>(label.text[i])) + "\" x=\"" + std::to_string(i) +
               "\"/>";
    }
    layer += "</g>\n";
  }
  layer += "</g>\n<g id=\"picpress-text\" fill=\"black\" fill-opacity=\"0\" font-family=\"monospace\">\n";
  for (const DrawnLabel& label : labels) {
    const cairo_matrix_t m = TextSpace(label, chartToDevice);
    layer += "<text xml:space=\"preserve\" transform=\"matrix(" + Number(m.xx) + " " + Number(m.yx) + " " +
             Number(m.xy) + " " + Number(m.yy) + " " + Number(m.x0) + " " + Number(m.y0) + ")\" y=\"" +
             Number(-kBaselineInCell * label.cellHeight) + "\" font-size=\"" + Number(label.cellHeight) +
             "\" textLength=\"" + Number(label.cellWidth * static_cast<double>(label.text.size())) +
             "\" lengthAdjust=\"spacingAndGlyphs\">";
    AppendEscaped(layer, label.text);
    layer += "</text>\n";
  }
  layer += "</g>\n";
  svg.insert(end, layer);
}

}  // namespace picpress
