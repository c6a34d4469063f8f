/*
 * Draws a recorded chart into pixels one band of rows at a time. The constructors cut lines and
 * areas into pieces, each with the rows it may touch, in the order they are to be painted.
 * DrawBand walks the pieces that reach its band, gathers strokes in a coverage mask and lays them
 * on the PixelBand. Labels are laid out separately, in ranges that may run on several threads
 * because each label writes only its own strokes and shape. AddLabelPieces must come after every
 * label is laid out and before the first DrawBand, which changes only the band and the Scratch it
 * is given.
 */
#include "picture/raster_picture.h"

#include <algorithm>
#include <cmath>

#include "picture/hatch_lines.h"
#include "picture/palette.h"
#include "picture/stroke_coverage.h"

namespace picpress {
namespace {

// Segments of a line piece: short enough that a band skips most of a long run's pieces.
constexpr uint32_t kSegmentsAPiece = 16;

// A vector's length: glibc's hypot guards against overflow that pixel sizes never reach, at
// several times the cost.
inline double Length(double x, double y) {
  return std::sqrt(x * x + y * y);
}

}  // namespace

// The set-up on one thread: the constructor delegated to leaves the labels without strokes or
// pieces, and the body adds both, so that DrawBand can follow at once.
RasterPicture::RasterPicture(const ChartPicture& picture, const Layout& layout, bool mono,
                             const StrokeFont& font)
    : RasterPicture(picture, layout, mono, font, LabelsLater{}) {
  LayOutLabels(0, labels());
  AddLabelPieces();
}

// Labels get only their room here: the caller still owes LayOutLabels for all of them and then
// AddLabelPieces. Lines are at least a pixel wide, however small the chart is drawn.
RasterPicture::RasterPicture(const ChartPicture& picture, const Layout& layout, bool mono,
                             const StrokeFont& font, LabelsLater)
    : picture_(picture),
      map_(layout.chartToDevice),
      mono_(mono),
      font_(font),
      width_(static_cast<int>(layout.width)),
      height_(static_cast<int>(layout.height)),
      lineWidth_(std::max(kLineWidth * ScaleOf(layout.chartToDevice), 1.0)),
      scale_(ScaleOf(layout.chartToDevice)) {
  const Point a = Device(RawPoint{0, 0});
  Point b;
  map_.Apply(kFrameWidth, kFrameHeight, b.x, b.y);
  // The map may turn an axis round, so either corner can hold the lower coordinate.
  frameLow_ = Point{std::min(a.x, b.x), std::min(a.y, b.y)};
  frameHigh_ = Point{std::max(a.x, b.x), std::max(a.y, b.y)};
  // A piece names its item by its place in picture.items; labels are numbered on from there, which
  // is how DrawBand tells them apart.
  for (size_t k = 0; k < picture.items.size(); ++k) {
    const auto item = static_cast<uint32_t>(k);
    if (const auto* runs = std::get_if<LineRuns>(&picture.items[k]))
      AddLinePieces(item, *runs);
    else
      AddAreaPiece(item, std::get<FilledArea>(picture.items[k]));
  }
  // A label's strokes are its glyphs' segments, one each.
  labelFirst_.reserve(picture.labels.size() + 1);
  // Running totals: labels of 5, 0 and 7 strokes give 0, 5, 5, 12, so label k owns strokes
  // [labelFirst_[k], labelFirst_[k + 1]). The count must agree with ForEachStroke, which makes one
  // call a segment.
  uint32_t strokes = 0;
  for (const DrawnLabel& label : picture.labels) {
    labelFirst_.push_back(strokes);
    for (const char c : label.text)
      strokes += static_cast<uint32_t>(font_.glyphs[GlyphCodeOf(static_cast<unsigned char>(c))].size());
  }
  labelFirst_.push_back(strokes);
  // Left uninitialised: LayOutLabel writes a label's strokes before its piece exists to be drawn.
  // Both arrays have their full size from here on, so threads laying out labels never move them.
  labelStrokes_ = std::make_unique_for_overwrite<LabelStroke[]>(strokes);
  labelShapes_.resize(picture.labels.size());
}

// Labels [first, last). Ranges that do not overlap may be laid out at the same time.
void RasterPicture::LayOutLabels(size_t first, size_t last) {
  for (size_t k = first; k < last; ++k) LayOutLabel(k);
}

// Runs once, in label order, after the items' pieces, so that labels are painted over lines and
// areas and the order does not depend on which thread laid out which label.
void RasterPicture::AddLabelPieces() {
  for (size_t k = 0; k < labels(); ++k) {
    const LabelShape& shape = labelShapes_[k];
    // A label without strokes, such as one of blanks, still has the limits it started with, top
    // above bottom, and needs no piece.
    if (shape.top > shape.bottom) continue;
    const double reach = picture_.labels[k].weight * scale_ + 2;
    AddPiece(static_cast<uint32_t>(picture_.items.size() + k), labelFirst_[k], labelFirst_[k + 1],
             shape.top - reach, shape.bottom + reach);
  }
}

// The alphas have one entry more than the width because an area's box may end one column past the
// picture: at a width of 100 it can reach column 100, counted from 0.
RasterPicture::Scratch RasterPicture::NewScratch(int width, int bandRows, bool mono) {
  // Fresh memory costs a page fault a page: the hatch's mask has room only where it is drawn.
  return Scratch{CoverageMask(width, bandRows),
                 CoverageMask(width, mono ? bandRows : 0),
                 AreaCoverage(width, bandRows),
                 std::vector<uint8_t>(static_cast<size_t>(width) + 1),
                 {}};
}

RasterPicture::Point RasterPicture::Device(RawPoint p) const {
  Point d;
  map_.Apply(p.x, p.y, d.x, d.y);
  return d;
}

// Pieces wholly above or below the picture are dropped here. The order of the calls is the order
// of painting.
void RasterPicture::AddPiece(uint32_t item, uint32_t first, uint32_t last, double top, double bottom) {
  if (bottom < 0 || top >= height_) return;
  pieces_.push_back(Piece{item, first, last, static_cast<float>(top), static_cast<float>(bottom)});
}

// Neighbouring pieces share a point, so no segment is lost between them: a run of 40 points
// becomes points 0 to 16, 16 to 32 and 32 to 39. A run of a single point gives no piece.
void RasterPicture::AddLinePieces(uint32_t item, const LineRuns& runs) {
  // Half the stroke lies on each side of its centre line; the pixel more is for its soft edge.
  const double reach = lineWidth_ / 2 + 1;
  for (size_t k = 0; k < runs.starts.size(); ++k) {
    const size_t end = k + 1 < runs.starts.size() ? runs.starts[k + 1] : runs.points.size();
    for (size_t first = runs.starts[k]; first + 1 < end; first += kSegmentsAPiece) {
      const size_t last = std::min(first + kSegmentsAPiece, end - 1);
      double top = Device(runs.points[first]).y;
      double bottom = top;
      for (size_t i = first + 1; i <= last; ++i) {
        const double y = Device(runs.points[i]).y;
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
      AddPiece(item, static_cast<uint32_t>(first), static_cast<uint32_t>(last), top - reach, bottom + reach);
    }
  }
}

// An area is one piece, drawn whole in every band it reaches, so its first and last go unused. One
// without points gets no piece, and DrawArea can count on having corners.
void RasterPicture::AddAreaPiece(uint32_t item, const FilledArea& area) {
  if (area.points.empty()) return;
  double top = Device(area.points[0]).y;
  double bottom = top;
  for (const RawPoint& p : area.points) {
    top = std::min(top, Device(p).y);
    bottom = std::max(bottom, Device(p).y);
  }
  const double reach = lineWidth_ / 2 + 1;
  AddPiece(item, 0, 0, top - reach, bottom + reach);
}

// Calls each(a, b, width, nib) once for every glyph segment, in the text's order, with the ends in
// pixels. A null nib asks for a round stroke of that width; the choice is made once, for the whole
// label.
template <typename Each>
void RasterPicture::ForEachStroke(const DrawnLabel& label, Each&& each) const {
  const LabelFrame& f = label.frame;
  // The pen is round in the cell's own units, as the font draws it: in the picture an ellipse
  // as wide as the cell stretches it. A stroke is as thick as the pen across it and reaches as
  // far as the pen along it.
  const double pen = label.weight / std::sqrt(label.cellWidth * label.cellHeight) / 2;
  // The cell's two sides as vectors in pixels: only the linear part of the map applies, since a
  // direction has no position.
  const Point across{(map_.xx * f.alongX + map_.xy * f.alongY) * label.cellWidth,
                     (map_.yx * f.alongX + map_.yy * f.alongY) * label.cellWidth};
  const Point up{(map_.xx * f.upX + map_.xy * f.upY) * label.cellHeight,
                 (map_.yx * f.upX + map_.yy * f.upY) * label.cellHeight};
  // How far the pen's ellipse extends from its centre in the unit direction (nx, ny). With a pen
  // of 0.05 and a cell 10 pixels wide and 20 high, a horizontal stroke is measured along (0, 1):
  // 0.05 * 20 = 1 to each side, 2 pixels thick. A vertical one comes to 1 pixel.
  auto reach = [&](double nx, double ny) {
    return pen * Length(across.x * nx + across.y * ny, up.x * nx + up.y * ny);
  };
  // A segment of no length has no direction to measure across, so it takes the diameter of the
  // circle with the same area as the pen's ellipse.
  const double dot = 2 * pen * std::sqrt(std::fabs(across.x * up.y - across.y * up.x));
  // A nib narrower than a pixel across is drawn as a thin round stroke of its width.
  const Pen shape{pen * across.x, pen * up.x, pen * across.y, pen * up.y};
  // The narrower of the pen's widths along the cell's sides decides. In the 10 by 20 cell above it
  // is 2 * 0.05 * 10 = 1, which is thin; a cell twice that size gives 2 and keeps the nib.
  const bool thin = 2 * pen * std::min(Length(across.x, across.y), Length(up.x, up.y)) < 1.5;
  const Pen* nib = thin ? nullptr : &shape;
  for (size_t i = 0; i < label.text.size(); ++i) {
    const auto& glyph = font_.glyphs[GlyphCodeOf(static_cast<unsigned char>(label.text[i]))];
    if (glyph.empty()) continue;
    // Each glyph at a whole pixel, as a font's glyphs are set.
    const double u = static_cast<double>(i) * label.cellWidth;
    const double v = kBaselineInCell * label.cellHeight;
    double x, y;
    f.At(u, v, x, y);
    Point o;
    map_.Apply(x, y, o.x, o.y);
    // An origin at 12.7 moves by 0.3 to 13. The same shift goes to both ends of all the glyph's
    // segments, so the glyph moves without changing shape.
    const double shiftX = std::floor(o.x + 0.5) - o.x;
    const double shiftY = std::floor(o.y + 0.5) - o.y;
    for (const GlyphSegment& g : glyph) {
      double u0, v0, u1, v1;
      CellPoint(i, g.gx0, g.gy0, label.cellWidth, label.cellHeight, u0, v0);
      CellPoint(i, g.gx1, g.gy1, label.cellWidth, label.cellHeight, u1, v1);
      Point a, b;
      f.At(u0, v0, x, y);
      map_.Apply(x, y, a.x, a.y);
      f.At(u1, v1, x, y);
      map_.Apply(x, y, b.x, b.y);
      a.x += shiftX;
      a.y += shiftY;
      b.x += shiftX;
      b.y += shiftY;
      const double length = Length(b.x - a.x, b.y - a.y);
      // Must come before the division by the length below.
      if (length == 0) {
        each(a, b, dot, nib);
        continue;
      }
      const double ux = (b.x - a.x) / length;
      const double uy = (b.y - a.y) / length;
      const double half = reach(-uy, ux);
      // A round stroke already reaches half its width past each end; this is what the pen reaches
      // beyond that. For the horizontal stroke above it is 0.5 - 1 = -0.5, so each end is drawn in
      // by half a pixel. The limit of half the length lets the ends meet in the middle but not
      // cross.
      const double extra = std::max(reach(ux, uy) - half, -length / 2);
      if (thin) {
        each(Point{a.x - ux * extra, a.y - uy * extra}, Point{b.x + ux * extra, b.y + uy * extra}, 2 * half,
             nullptr);
        continue;
      }
      // The ends stay where they are: the nib's own shape gives the stroke its reach.
      each(a, b, 2 * half, nib);
    }
  }
}

// Touches nothing but this label's strokes and its shape, which is what lets labels be laid out at
// once without a lock.
void RasterPicture::LayOutLabel(size_t index) {
  const DrawnLabel& label = picture_.labels[index];
  // Thin until a stroke arrives with a nib; the limits start reversed so that the first stroke
  // sets both.
  LabelShape shape{Pen{}, true, 1e300, -1e300};
  LabelStroke* next = &labelStrokes_[labelFirst_[index]];
  // The same margin as in AddLabelPieces: here it goes into each stroke's rows, while the shape
  // keeps its bare limits and gets the margin there.
  const double reach = label.weight * scale_ + 2;
  ForEachStroke(label, [&](Point a, Point b, double width, const Pen* nib) {
    if (nib != nullptr) {
      shape.nib = *nib;
      shape.thin = false;
    }
    const double low = std::min(a.y, b.y);
    const double high = std::max(a.y, b.y);
    *next++ = LabelStroke{a, b, width, static_cast<float>(low - reach), static_cast<float>(high + reach)};
    shape.top = std::min(shape.top, low);
    shape.bottom = std::max(shape.bottom, high);
  });
  labelShapes_[index] = shape;
}

// The scratch needs room for the band's width and rows, and belongs to one call at a time. Its
// stroke and hatch masks are left clear after each use, so nothing carries over to the next item
// or band.
void RasterPicture::DrawBand(PixelBand& band, Scratch& scratch) const {
  CoverageMask& strokes = scratch.strokes;
  strokes.Place(band.top(), band.rows());
  scratch.hatch.Place(band.top(), band.rows());
  scratch.area.Place(band.top(), band.rows());
  const auto top = static_cast<float>(band.top());
  const auto bottom = static_cast<float>(band.top() + band.rows());
  // The strokes of one item (a colour's lines, a label) gather in the mask and are painted at
  // once, when the next item begins.
  uint32_t open = UINT32_MAX;
  // Means something only while an item is open.
  Ink openInk{};
  const uint32_t labelsFrom = static_cast<uint32_t>(picture_.items.size());
  for (const Piece& piece : pieces_) {
    if (piece.bottom < top || piece.top >= bottom) continue;
    // This must happen before an area as well: DrawArea paints straight onto the band and uses the
    // same mask for its outline, so strokes still waiting would come out above the area and in its
    // black.
    if (piece.item != open && open != UINT32_MAX) {
      band.Paint(strokes, openInk);
      open = UINT32_MAX;
    }
    if (piece.item >= labelsFrom) {
      const DrawnLabel& label = picture_.labels[piece.item - labelsFrom];
      openInk = band.InkOf(kPalette[static_cast<size_t>(label.colour)]);
      open = piece.item;
      DrawLabel(strokes, piece);
    } else if (const auto* runs = std::get_if<LineRuns>(&picture_.items[piece.item])) {
      openInk = band.InkOf(kPalette[static_cast<size_t>(runs->colour)]);
      open = piece.item;
      DrawLines(strokes, *runs, piece);
    } else {
      DrawArea(band, scratch, std::get<FilledArea>(picture_.items[piece.item]));
    }
  }
  // No later item follows to paint the last one's strokes.
  if (open != UINT32_MAX) band.Paint(strokes, openInk);
  // The picture is the chart's frame: nothing is drawn outside it.
  if (frameLow_.x > 0 || frameLow_.y > 0 || frameHigh_.x < width_ || frameHigh_.y < height_)
    band.KeepInside(frameLow_.x, frameLow_.y, frameHigh_.x, frameHigh_.y);
}

// Here piece.last is a point that is drawn to, unlike a label piece's last, which is one past its
// strokes.
void RasterPicture::DrawLines(CoverageMask& strokes, const LineRuns& runs, const Piece& piece) const {
  const PixelRect all{0, 0, width_, height_};
  Point a = Device(runs.points[piece.first]);
  for (uint32_t i = piece.first + 1; i <= piece.last; ++i) {
    const Point b = Device(runs.points[i]);
    StrokeSegment(strokes, a.x, a.y, b.x, b.y, lineWidth_, all);
    a = b;
  }
}

// The edges add up to a coverage for each pixel, which the fill or hatch is laid on through, row
// by row; the outline, if any, goes on top.
void RasterPicture::DrawArea(PixelBand& band, Scratch& scratch, const FilledArea& area) const {
  std::vector<Point>& corners = scratch.corners;
  AreaCoverage& cover = scratch.area;
  uint8_t* const alpha = scratch.alpha.data();
  corners.clear();
  double left = 1e300;
  double right = -1e300;
  double top = 1e300;
  double bottom = -1e300;
  for (const RawPoint& p : area.points) {
    corners.push_back(Device(p));
    left = std::min(left, corners.back().x);
    right = std::max(right, corners.back().x);
    top = std::min(top, corners.back().y);
    bottom = std::max(bottom, corners.back().y);
  }
  // The last corner joins the first, so the points need not repeat the start.
  for (size_t k = 0; k < corners.size(); ++k) {
    const Point& a = corners[k];
    const Point& b = corners[(k + 1) % corners.size()];
    cover.AddEdge(a.x, a.y, b.x, b.y);
  }
  // The area's pixels, and the columns its edges add to.
  const PixelRect box{std::clamp(static_cast<int>(std::floor(left)), 0, width_),
                      std::clamp(static_cast<int>(std::floor(top)), band.top(), band.top() + band.rows()),
                      std::clamp(static_cast<int>(std::ceil(right)) + 1, 0, width_ + 1),
                      std::clamp(static_cast<int>(std::ceil(bottom)), band.top(), band.top() + band.rows())};
  const Ink black = band.InkOf(kPalette[kBlack]);
  const Hatch& hatch = kHatches[static_cast<size_t>(area.colour)];
  if (!mono_ || hatch.kind == Hatch::Kind::Solid) {
    const Ink ink = mono_ ? black : band.InkOf(kPalette[static_cast<size_t>(area.colour)]);
    // Wholly covered runs are filled outright and only the edges are blended. The alphas are
    // indexed by the picture's column, not from the box's left.
    for (int y = box.y0; y < box.y1; ++y) {
      cover.ResolveRuns(
          y, box.x0, box.x1, &alpha[box.x0], [&](int x, int n) { band.FillPixels(y, x, n, ink); },
          [&](int x, int n) { band.BlendPixels(y, x, n, &alpha[x], ink); });
    }
  } else {
    // The pixels of the box's rows the area covers: Resolve's columns less the one past the
    // picture.
    const int across = std::max(0, std::min(box.x1, width_) - box.x0);
    // The hatch's strokes within the area's box, laid on through the area's coverage.
    DrawHatch(scratch.hatch, area, box);
    // The hatch line's coverage (0 to 255) is scaled by the area's (0 to 1) and rounded: half of
    // 255 is 127.5, stored as 128. Lines therefore fade out along the area's edge instead of being
    // cut at whole pixels.
    for (int y = box.y0; y < box.y1; ++y) {
      const uint8_t* lines = scratch.hatch.Row(y);
      cover.Resolve(y, box.x0, box.x1, [&](int x, float c) {
        alpha[x] = static_cast<uint8_t>(c * static_cast<float>(lines[x]) + 0.5f);
      });
      band.BlendPixels(y, box.x0, across, &alpha[box.x0], black);
    }
    // The hatch is read directly and not through Paint, which would have cleared it; lines left
    // here would show in the next hatched area of the band.
    scratch.hatch.Clear();
  }
  // In colour only 0xD0 is outlined; a hatched area would have no edge of its own, so it is
  // outlined as the prints of the time were.
  if (mono_ || area.kind != PolygonKind::Filled) {
    // DrawBand has painted any open item by now, so the mask holds this outline alone, and
    // painting it at once keeps it out of the next item's ink.
    const PixelRect all{0, 0, width_, height_};
    for (size_t k = 0; k < corners.size(); ++k) {
      const Point& a = corners[k];
      const Point& b = corners[(k + 1) % corners.size()];
      StrokeSegment(scratch.strokes, a.x, a.y, b.x, b.y, lineWidth_, all);
    }
    band.Paint(scratch.strokes, black);
  }
}

// The lines are worked out in the chart's units from the whole area's box, not the band's part of
// it, so every band gets the same lines and they meet at the bands' borders. Strokes may cover
// pixels of the box outside the area; DrawArea's coverage removes them.
void RasterPicture::DrawHatch(CoverageMask& hatch, const FilledArea& area, const PixelRect& box) const {
  const Hatch& h = kHatches[static_cast<size_t>(area.colour)];
  const double width = std::max(h.width * scale_, 1.0);
  // Drops the extra column the box may have past the picture.
  const PixelRect clip{box.x0, box.y0, std::min(box.x1, width_), box.y1};
  double x0, y0, x1, y1;
  BoxOf(area.points, x0, y0, x1, y1);
  // A spacing around the box: a line just outside it may still reach its edge pixels.
  for (const HatchLine& line : HatchLinesOver(h, x0, y0, x1, y1, h.spacing)) {
    double ax, ay, bx, by;
    map_.Apply(line.x0, line.y0, ax, ay);
    map_.Apply(line.x1, line.y1, bx, by);
    StrokeSegment(hatch, ax, ay, bx, by, width, clip);
  }
}

// The label's piece may reach the band when many of its strokes do not, as in a label running up
// the page, so each stroke's own rows are tested too.
void RasterPicture::DrawLabel(CoverageMask& strokes, const Piece& piece) const {
  const PixelRect all{0, 0, width_, height_};
  const PixelRect band = strokes.Band();
  const auto top = static_cast<float>(band.y0);
  const auto bottom = static_cast<float>(band.y1);
  const LabelShape& shape = labelShapes_[piece.item - picture_.items.size()];
  const Pen& nib = shape.nib;
  const bool thin = shape.thin;
  for (uint32_t k = piece.first; k < piece.last; ++k) {
    const LabelStroke& s = labelStrokes_[k];
    if (s.bottom < top || s.top >= bottom) continue;
    if (!thin)
      StrokeSegmentWithPen(strokes, s.a.x, s.a.y, s.b.x, s.b.y, nib, all);
    else
      StrokeSegment(strokes, s.a.x, s.a.y, s.b.x, s.b.y, s.width, all);
  }
}

}  // namespace picpress
