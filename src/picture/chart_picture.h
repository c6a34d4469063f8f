#pragma once
// A chart as the picture writers draw it: the commands the PIC reader hands over, kept in
// chart units and in drawing order (lines in runs of one colour, filled areas), and the labels,
// which are drawn after everything else so that no area hides one.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "picture/stroke_font.h"
#include "render/pic_reader.h"

namespace picpress {

// Lines drawn one after another in one colour: run k joins points[starts[k]] to the point before
// starts[k + 1] (or the last point), each run of at least two points.
struct LineRuns {
  int colour;  // the palette's index
  std::vector<RawPoint> points;
  std::vector<size_t> starts;
};

// A polygon of the chart: 0x30 filled in its colour, 0xD0 filled and outlined in black. In a
// monochrome picture both are the colour's hatch, outlined.
struct FilledArea {
  PolygonKind kind;
  int colour;
  std::vector<RawPoint> points;
};

// A label of the chart, drawn once the lines and areas are, and given again as text that can be
// searched.
struct DrawnLabel {
  LabelFrame frame;
  double cellWidth;
  double cellHeight;
  std::string text;  // bytes outside 32 to 126 as blanks, as they are drawn
  int colour;        // the palette's index; 0 in a monochrome picture
  double weight;     // the strokes' width in chart units
};

struct ChartPicture {
  std::vector<std::variant<LineRuns, FilledArea>> items;
  std::vector<DrawnLabel> labels;
};

// How much a writer has to write of a picture, to reserve its text at once: the points (an
// area's twice, as it may be outlined too), the items, the labels and their cells.
struct PictureCounts {
  size_t points = 0;
  size_t items = 0;
  size_t labels = 0;
  size_t cells = 0;
};
PictureCounts CountsOf(const ChartPicture& picture);

// The frame every picture shows, in chart units.
constexpr double kFrameWidth = 3200;
constexpr double kFrameHeight = 2311;
// The width of the chart's lines, in chart units.
constexpr double kLineWidth = 3.0;

// The chart's commands from its first byte to its end command (or its last byte). A
// monochrome picture's lines and labels are black.
ChartPicture RecordChart(std::string_view chart, bool mono);

// The colour a monochrome picture draws lines, outlines and labels in.
constexpr int kBlack = 0;

}  // namespace picpress
