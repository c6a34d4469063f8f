#pragma once
// A recorded chart drawn into pixels a band of rows at a time, so that the whole picture is
// never held: the chart's lines cut into short pieces, its areas and labels each a piece, every
// piece with the rows it reaches, and each band drawing the pieces that reach it in the chart's
// order. Bands are drawn independently of each other, each in a scratch of its own, so that
// several can be drawn at once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "picture/area_coverage.h"
#include "picture/chart_picture.h"
#include "picture/coverage_mask.h"
#include "picture/layout.h"
#include "picture/pixel_band.h"
#include "picture/stroke_coverage.h"
#include "picture/stroke_font.h"

namespace picpress {

class RasterPicture {
 public:
  // The picture is `layout`'s size in whole pixels.
  RasterPicture(const ChartPicture& picture, const Layout& layout, bool mono, const StrokeFont& font);
  // The same with the labels' strokes left to be worked out, on several threads at once:
  // LayOutLabels over every label, in ranges that do not overlap, then AddLabelPieces, before
  // any band is drawn.
  struct LabelsLater {};
  RasterPicture(const ChartPicture& picture, const Layout& layout, bool mono, const StrokeFont& font,
                LabelsLater);
  size_t labels() const { return picture_.labels.size(); }
  void LayOutLabels(size_t first, size_t last);
  void AddLabelPieces();

  int width() const { return width_; }
  int height() const { return height_; }

  struct Point {
    double x;
    double y;
  };
  // What drawing a band of up to `bandRows` rows works in; it is left clear for the next band.
  struct Scratch {
    CoverageMask strokes;
    CoverageMask hatch;  // in a monochrome picture only
    AreaCoverage area;
    std::vector<uint8_t> alpha;  // an area's coverage of a row
    std::vector<Point> corners;  // an area's, in pixels
  };
  static Scratch NewScratch(int width, int bandRows, bool mono);

  // Draws the band's rows: the band must be placed, white, and as wide as the picture.
  void DrawBand(PixelBand& band, Scratch& scratch) const;

 private:
  struct Piece {
    uint32_t item;  // an index in the picture's items, or past them a label's
    // A line piece: the segments from points[first] to points[last]; a label's: its glyph
    // strokes labelStrokes_[first, last).
    uint32_t first;
    uint32_t last;
    float top;  // the rows it reaches, in pixels
    float bottom;
  };
  // A label's glyph stroke, worked out once for all the bands it reaches: drawn with the
  // label's nib, or when there is none as a round stroke of `width`.
  struct LabelStroke {
    Point a;
    Point b;
    double width;
    float top;  // the rows it reaches, in pixels
    float bottom;
  };

  Point Device(RawPoint p) const;
  void AddPiece(uint32_t item, uint32_t first, uint32_t last, double top, double bottom);
  void AddLinePieces(uint32_t item, const LineRuns& runs);
  void AddAreaPiece(uint32_t item, const FilledArea& area);
  void LayOutLabel(size_t index);

  void DrawLines(CoverageMask& strokes, const LineRuns& runs, const Piece& piece) const;
  void DrawArea(PixelBand& band, Scratch& scratch, const FilledArea& area) const;
  void DrawHatch(CoverageMask& hatch, const FilledArea& area, const PixelRect& box) const;
  void DrawLabel(CoverageMask& strokes, const Piece& piece) const;
  // The label's glyph strokes in pixels: each(a, b, width, nib), the nib the stretched pen to
  // draw it with, or none when it is thinner than that can draw (a round stroke of `width`).
  template <typename Each>
  void ForEachStroke(const DrawnLabel& label, Each&& each) const;

  const ChartPicture& picture_;
  Affine map_;
  bool mono_;
  const StrokeFont& font_;
  int width_;
  int height_;
  double lineWidth_;  // a chart line's, in pixels
  double scale_;      // pixels a chart unit
  Point frameLow_;    // the frame's corners in pixels
  Point frameHigh_;
  std::vector<Piece> pieces_;
  // The labels' strokes, label k's from labelFirst_[k] to labelFirst_[k + 1]: room for all at
  // once and not cleared, since fresh memory costs a page fault a page, better taken by the
  // threads that fill it.
  std::unique_ptr<LabelStroke[]> labelStrokes_;
  std::vector<uint32_t> labelFirst_;
  // Each label's, by its index past the items: its nib, whether it is drawn without it, and the
  // rows its strokes reach.
  struct LabelShape {
    Pen nib;
    bool thin;
    double top;
    double bottom;
  };
  std::vector<LabelShape> labelShapes_;
};

}  // namespace picpress
