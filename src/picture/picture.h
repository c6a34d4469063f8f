#pragma once
// A chart drawn as a picture: SVG and PDF as vectors, PNG antialiased. The
// picture is the chart's frame, 3200 x 2311 units, on white; on a sheet (PDF) it is turned a
// quarter turn as the Full size prints it, or placed at a printed size.
#include <string>
#include <string_view>

#include "control/convert_command.h"
#include "picture/stroke_font.h"
#include "screen/plot_size.h"

namespace picpress {

struct PictureRequest {
  PictureFormat format = PictureFormat::Svg;
  int dpi = 150;  // PNG
  int width = 0;  // PNG, in pixels; 0: from the dpi
  Paper page = Paper::None;
  bool sized = false;  // with a page: the chart at `plot`'s size and margins
  PlotSize plot = kHalfPlotSize;
  bool mono = false;
  int processors = 1;  // PNG: how many it may draw on at once
  std::string title;   // the document's title (PDF)
  // PNG on the printing pass's grid of dots instead, to hold the two against each other: x
  // spread over dots 0 to dotsAcross - 1 and y over 0 to dotsDown - 1, each dot a pixel's
  // centre, y up from the bottom row.
  int dotsAcross = 0;
  int dotsDown = 0;
};

// The picture's size when it is not on a sheet: ten inches wide, the height in proportion.
constexpr double kPictureWidthInches = 10.0;

struct PictureResult {
  bool ok = false;
  std::string bytes;  // the whole file
  std::string error;  // the reason when !ok
};

// What drawing one chart leaves for the next of a command: the stroke font.
class PictureWorkshop {
 public:
  PictureWorkshop();
  PictureWorkshop(const PictureWorkshop&) = delete;
  PictureWorkshop& operator=(const PictureWorkshop&) = delete;

  const StrokeFont& font() const { return font_; }

 private:
  StrokeFont font_;
};

// Draws the chart's commands from its first byte to its end command (or its last byte).
PictureResult DrawPicture(std::string_view chart, const PictureRequest& request, PictureWorkshop& workshop);
// The same with a workshop of its own.
PictureResult DrawPicture(std::string_view chart, const PictureRequest& request);

}  // namespace picpress
