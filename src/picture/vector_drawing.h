#pragma once
// The vector drawing of a chart: the commands the PIC reader hands over, drawn with cairo in
// chart units as the format means them (colours, fills, the labels' placements and turns).
#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture/stroke_font.h"
#include "render/pic_reader.h"

namespace picpress {

// A label of the chart, drawn once the lines and areas are (so that no area hides it), and
// given again as text that can be searched.
struct DrawnLabel {
  LabelFrame frame;
  double cellWidth;
  double cellHeight;
  std::string text;  // bytes outside 32 to 126 as blanks, as they are drawn
  int colour;        // the palette's index; 0 in a monochrome picture
  double weight;     // the strokes' width in chart units
};

struct VectorStyle {
  bool mono = false;
  // Device units of one chart unit (about; the picture may be stretched), and the least width
  // a line may have there (a pixel of a PNG; 0 for vectors).
  double deviceScale = 1;
  double thinnestLine = 0;
};

// cairo's matrix must take chart units to the device when the drawing starts; it is kept.
class VectorDrawing {
 public:
  VectorDrawing(cairo_t* cr, const StrokeFont& font, VectorStyle style);

  void BeforeCommand(bool) {}
  void Move(RawPoint p);
  void Line(RawPoint p);
  void Polygon(PolygonKind kind, const std::vector<RawPoint>& points);
  void TextBegins() {}
  void Text(uint8_t position, const std::string& text);
  void TextSize(int16_t width, int16_t height);
  void Font(uint8_t font);
  void Colour(int colour);
  // Strokes the lines still waiting; call once the reader is done. The labels are the
  // caller's to draw, after everything else (Labels()).
  void Finish();

  const std::vector<DrawnLabel>& Labels() const { return labels_; }

 private:
  void FlushLines();
  void StrokeInDevice(double chartWidth);
  void Hatch(int colour);
  void SetColour(int colour);

  cairo_t* cr_;
  const StrokeFont& font_;
  VectorStyle style_;
  double x_ = 0;
  double y_ = 0;
  int colour_ = 0;
  int fontNumber_ = 1;
  double cellWidth_ = 70;
  double cellHeight_ = 60;
  bool linesPending_ = false;
  bool penAtPoint_ = false;  // cairo's current point is (x_, y_) on the waiting path
  std::vector<DrawnLabel> labels_;
};

// The width of the chart's lines, in chart units.
constexpr double kLineWidth = 3.0;

}  // namespace picpress
