#include "picture/vector_drawing.h"

#include <algorithm>
#include <cmath>

#include "picture/palette.h"

namespace picpress {
namespace {

void SetColour(cairo_t* cr, int colour) {
  const Rgb c = kPalette[static_cast<size_t>(colour)];
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

// The path is in device space already: the width is given there, so that a stretched picture
// keeps round strokes.
void StrokeInDevice(cairo_t* cr, const VectorStyle& style, double chartWidth) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_set_line_width(cr, std::max(chartWidth * style.deviceScale, style.thinnestLine));
  cairo_stroke(cr);
  cairo_restore(cr);
}

void FillWithHatch(cairo_t* cr, const VectorStyle& style, int colour) {
  const picpress::Hatch& h = kHatches[static_cast<size_t>(colour)];
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (h.kind == Hatch::Kind::Solid) {
    cairo_fill(cr);
    return;
  }
  double x0, y0, x1, y1;
  cairo_save(cr);
  cairo_clip(cr);
  cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
  if (h.kind == Hatch::Kind::Dots) {
    // Every other row shifted by half a step, counted from the chart's origin so that
    // neighbouring areas line up.
    for (long row = static_cast<long>(std::floor(y0 / h.spacing)); row * h.spacing <= y1; ++row) {
      const double shift = (row & 1) ? h.spacing / 2 : 0;
      for (double x = std::floor(x0 / h.spacing) * h.spacing + shift; x <= x1 + h.spacing; x += h.spacing) {
        cairo_move_to(cr, x, static_cast<double>(row) * h.spacing);
        cairo_close_path(cr);
      }
    }
  } else {
    for (double angle : {h.angle1, h.angle2}) {
      const double a = angle * M_PI / 180.0;
      const double dx = std::cos(a);
      const double dy = std::sin(a);
      // Lines x * -dy + y * dx = k * spacing, across the area's box.
      const double corners[4] = {-x0 * dy + y0 * dx, -x1 * dy + y0 * dx, -x0 * dy + y1 * dx,
                                 -x1 * dy + y1 * dx};
      const double lo = *std::min_element(corners, corners + 4);
      const double hi = *std::max_element(corners, corners + 4);
      const double reach = std::hypot(x1 - x0, y1 - y0);
      const double cx = (x0 + x1) / 2;
      const double cy = (y0 + y1) / 2;
      for (double k = std::ceil(lo / h.spacing); k * h.spacing <= hi; ++k) {
        // The point of the line nearest the box's centre, and the line through it.
        const double off = k * h.spacing - (-cx * dy + cy * dx);
        const double px = cx - off * dy;
        const double py = cy + off * dx;
        cairo_move_to(cr, px - dx * reach, py - dy * reach);
        cairo_line_to(cr, px + dx * reach, py + dy * reach);
      }
      if (h.angle2 == h.angle1) break;
    }
  }
  StrokeInDevice(cr, style, h.width);
  cairo_restore(cr);
}

void DrawLines(cairo_t* cr, const VectorStyle& style, const LineRuns& runs) {
  for (size_t k = 0; k < runs.starts.size(); ++k) {
    const size_t end = k + 1 < runs.starts.size() ? runs.starts[k + 1] : runs.points.size();
    cairo_move_to(cr, runs.points[runs.starts[k]].x, runs.points[runs.starts[k]].y);
    for (size_t i = runs.starts[k] + 1; i < end; ++i) cairo_line_to(cr, runs.points[i].x, runs.points[i].y);
  }
  SetColour(cr, runs.colour);
  StrokeInDevice(cr, style, kLineWidth);
}

void DrawArea(cairo_t* cr, const VectorStyle& style, const FilledArea& area) {
  cairo_new_path(cr);
  for (const RawPoint& p : area.points) cairo_line_to(cr, p.x, p.y);
  cairo_close_path(cr);
  if (style.mono) {
    // A hatched area would have no edge of its own: it is outlined as the prints of the time
    // were.
    cairo_path_t* path = cairo_copy_path(cr);
    FillWithHatch(cr, style, area.colour);
    cairo_new_path(cr);
    cairo_append_path(cr, path);
    cairo_path_destroy(path);
    SetColour(cr, kBlack);
    StrokeInDevice(cr, style, kLineWidth);
  } else {
    SetColour(cr, area.colour);
    if (area.kind == PolygonKind::Filled) {
      cairo_fill(cr);
    } else {
      // Filled in the current colour, outlined in the first (black).
      cairo_fill_preserve(cr);
      SetColour(cr, kBlack);
      StrokeInDevice(cr, style, kLineWidth);
    }
  }
}

}  // namespace

void DrawChartItems(cairo_t* cr, const ChartPicture& picture, VectorStyle style) {
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  for (const auto& item : picture.items) {
    if (const auto* runs = std::get_if<LineRuns>(&item))
      DrawLines(cr, style, *runs);
    else
      DrawArea(cr, style, std::get<FilledArea>(item));
  }
}

}  // namespace picpress
