#include "picture/text_layer.h"

#include <cstdio>

namespace picpress {
namespace {

// The label's own text space: x along the text in cell widths times the cell's width, y down
// (as text is set), its baseline at the foot of row 3.
cairo_matrix_t TextSpace(const DrawnLabel& label, const cairo_matrix_t& chartToDevice) {
  const LabelFrame& f = label.frame;
  cairo_matrix_t local;
  cairo_matrix_init(&local, f.alongX, f.alongY, -f.upX, -f.upY, f.originX, f.originY);
  cairo_matrix_t result;
  cairo_matrix_multiply(&result, &local, &chartToDevice);
  return result;
}

// A glyph that draws nothing but says it covers its cell: cairo leaves out a text whose ink it
// finds empty, as it does when the text is turned.
cairo_status_t EmptyGlyph(cairo_scaled_font_t*, unsigned long, cairo_t*, cairo_text_extents_t* extents) {
  extents->x_bearing = 0;
  extents->y_bearing = kBaselineInCell - 1;
  extents->width = 1;
  extents->height = 1;
  extents->x_advance = 1;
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

cairo_font_face_t* InvisibleFace() {
  static cairo_font_face_t* face = [] {
    cairo_font_face_t* f = cairo_user_font_face_create();
    cairo_user_font_face_set_init_func(f, CellExtents);
    cairo_user_font_face_set_render_glyph_func(f, EmptyGlyph);
    return f;
  }();
  return face;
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

}  // namespace

void AddPdfTextLayer(cairo_t* cr, const std::vector<DrawnLabel>& labels) {
  cairo_matrix_t chartToDevice;
  cairo_get_matrix(cr, &chartToDevice);
  cairo_save(cr);
  cairo_set_font_face(cr, InvisibleFace());
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (const DrawnLabel& label : labels) {
    const cairo_matrix_t space = TextSpace(label, chartToDevice);
    cairo_set_matrix(cr, &space);
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, label.cellWidth, label.cellHeight);
    cairo_set_font_matrix(cr, &size);
    cairo_move_to(cr, 0, -kBaselineInCell * label.cellHeight);
    cairo_show_text(cr, label.text.c_str());
  }
  cairo_restore(cr);
}

void AddSvgTextLayer(std::string& svg, const cairo_matrix_t& chartToDevice,
                     const std::vector<DrawnLabel>& labels) {
  if (labels.empty()) return;
  const size_t end = svg.rfind("</svg>");
  if (end == std::string::npos) return;
  std::string layer = "<g id=\"labels\" fill=\"black\" fill-opacity=\"0\" font-family=\"monospace\">\n";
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
