#include "picture/vector_drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "picture/palette.h"

namespace picpress {

VectorDrawing::VectorDrawing(cairo_t* cr, const StrokeFont& font, VectorStyle style)
    : cr_(cr), font_(font), style_(style) {
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

void VectorDrawing::SetColour(int colour) {
  const Rgb c = style_.mono ? kPalette[0] : kPalette[static_cast<size_t>(colour)];
  cairo_set_source_rgb(cr_, c.r, c.g, c.b);
}

// The path is in device space already: the width is given there, so that a stretched picture
// keeps round strokes.
void VectorDrawing::StrokeInDevice(double chartWidth) {
  cairo_save(cr_);
  cairo_identity_matrix(cr_);
  cairo_set_line_width(cr_, std::max(chartWidth * style_.deviceScale, style_.thinnestLine));
  cairo_stroke(cr_);
  cairo_restore(cr_);
}

void VectorDrawing::FlushLines() {
  if (!linesPending_) return;
  SetColour(colour_);
  StrokeInDevice(kLineWidth);
  linesPending_ = false;
  penAtPoint_ = false;
}

void VectorDrawing::Move(RawPoint p) {
  x_ = p.x;
  y_ = p.y;
  penAtPoint_ = false;
}

void VectorDrawing::Line(RawPoint p) {
  if (!penAtPoint_) cairo_move_to(cr_, x_, y_);
  x_ = p.x;
  y_ = p.y;
  cairo_line_to(cr_, x_, y_);
  linesPending_ = true;
  penAtPoint_ = true;
}

void VectorDrawing::Hatch(int colour) {
  const picpress::Hatch& h = kHatches[static_cast<size_t>(colour)];
  cairo_set_source_rgb(cr_, 0, 0, 0);
  if (h.kind == Hatch::Kind::Solid) {
    cairo_fill(cr_);
    return;
  }
  double x0, y0, x1, y1;
  cairo_save(cr_);
  cairo_clip(cr_);
  cairo_clip_extents(cr_, &x0, &y0, &x1, &y1);
  if (h.kind == Hatch::Kind::Dots) {
    // Every other row shifted by half a step, counted from the chart's origin so that
    // neighbouring areas line up.
    for (long row = static_cast<long>(std::floor(y0 / h.spacing)); row * h.spacing <= y1; ++row) {
      const double shift = (row & 1) ? h.spacing / 2 : 0;
      for (double x = std::floor(x0 / h.spacing) * h.spacing + shift; x <= x1 + h.spacing; x += h.spacing) {
        cairo_move_to(cr_, x, static_cast<double>(row) * h.spacing);
        cairo_close_path(cr_);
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
        cairo_move_to(cr_, px - dx * reach, py - dy * reach);
        cairo_line_to(cr_, px + dx * reach, py + dy * reach);
      }
      if (h.angle2 == h.angle1) break;
    }
  }
  StrokeInDevice(h.width);
  cairo_restore(cr_);
}

void VectorDrawing::Polygon(PolygonKind kind, const std::vector<RawPoint>& points) {
  FlushLines();
  cairo_new_path(cr_);
  for (const RawPoint& p : points) cairo_line_to(cr_, p.x, p.y);
  cairo_close_path(cr_);
  if (style_.mono) {
    // A hatched area would have no edge of its own: it is outlined as the prints of the time
    // were.
    cairo_path_t* path = cairo_copy_path(cr_);
    Hatch(colour_);
    cairo_new_path(cr_);
    cairo_append_path(cr_, path);
    cairo_path_destroy(path);
    SetColour(0);
    StrokeInDevice(kLineWidth);
  } else {
    SetColour(colour_);
    if (kind == PolygonKind::Filled) {
      cairo_fill(cr_);
    } else {
      // Filled in the current colour, outlined in the first (black).
      cairo_fill_preserve(cr_);
      SetColour(0);
      StrokeInDevice(kLineWidth);
    }
  }
  x_ = points[0].x;
  y_ = points[0].y;
  penAtPoint_ = false;
}

void VectorDrawing::Text(uint8_t position, const std::string& text) {
  if (text.empty() || cellWidth_ == 0 || cellHeight_ == 0) return;
  DrawnLabel label{LabelFrameOf(x_, y_, position, text.size(), cellWidth_, cellHeight_),
                   cellWidth_,
                   cellHeight_,
                   text,
                   style_.mono ? 0 : colour_,
                   0};
  for (char& c : label.text)
    if (GlyphCodeOf(static_cast<unsigned char>(c)) == kFirstGlyph) c = ' ';
  // About a third of the glyph's row step; font 1 (the first title's) heavier.
  label.weight = (fontNumber_ == 1 ? 0.5 : 0.38) * std::min(cellHeight_ / 9.0, cellWidth_ / 6.0);
  labels_.push_back(std::move(label));
}

void VectorDrawing::TextSize(int16_t width, int16_t height) {
  cellWidth_ = std::abs(static_cast<double>(width));
  cellHeight_ = std::abs(static_cast<double>(height));
}

void VectorDrawing::Font(uint8_t font) {
  fontNumber_ = font == 0 ? 1 : 2;
}

void VectorDrawing::Colour(int colour) {
  if (colour == colour_) return;
  FlushLines();
  colour_ = colour;
}

void VectorDrawing::Finish() {
  FlushLines();
}

}  // namespace picpress
