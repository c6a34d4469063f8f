/*
 * Turns a chart's command bytes into a finished picture file. The layout depends on the request
 * alone; the chart is recorded once, independent of format, and the chosen writer combines the
 * two.
 */
#include "picture/picture.h"

#include "picture/chart_picture.h"
#include "picture/layout.h"
#include "picture/picture_writers.h"
#include "render/glyph_table.h"

namespace picpress {
namespace {

StrokeFont FontOfTheGlyphTable() {
  GlyphTable table;
  FillGlyphTable(table);
  return MakeStrokeFont(table);
}

}  // namespace

PictureWorkshop::PictureWorkshop() : font_(FontOfTheGlyphTable()) {}

// Builds the stroke font anew on each call; for several charts, share one workshop through the
// other overload.
PictureResult DrawPicture(std::string_view chart, const PictureRequest& request) {
  PictureWorkshop workshop;
  return DrawPicture(chart, request, workshop);
}

PictureResult DrawPicture(std::string_view chart, const PictureRequest& request, PictureWorkshop& workshop) {
  const Layout layout = LayoutFor(request);
  const ChartPicture picture = RecordChart(chart, request.mono);
  switch (request.format) {
    case PictureFormat::Svg:
      return WriteSvgPicture(picture, layout, request, workshop);
    case PictureFormat::Pdf:
      return WritePdfPicture(picture, layout, request, workshop);
    case PictureFormat::Png:
    // None leaves the switch as Png does and gets the PNG writer.
    case PictureFormat::None:
      break;
  }
  return WritePngPicture(picture, layout, request, workshop);
}

}  // namespace picpress
