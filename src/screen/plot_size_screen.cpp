#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/keys.h"
#include "screen/cursor_shape.h"
#include "screen/paint_attribute.h"
#include "screen/plot_size.h"
#include "screen/plot_size_form.h"
#include "screen/video_access.h"

namespace picpress {
namespace {

// The menu position is the column of the word's first letter.
constexpr int16_t kHalf = 17;
constexpr int16_t kFull = 23;
constexpr int16_t kManual = 29;
constexpr int16_t kBarWidth = 6;

int16_t Previous(int16_t position) {
  if (position == kHalf) return kManual;
  return static_cast<int16_t>(position - kBarWidth);
}

int16_t Following(int16_t position) {
  if (position == kManual) return kHalf;
  return static_cast<int16_t>(position + kBarWidth);
}

void PaintBar(Pc& pc, int row, int16_t position, uint8_t attribute) {
  PaintAttribute(pc, row, position, row, position + kBarWidth - 1, attribute);
}

// Returns the chosen position; the label line shows its values.
int16_t RunMenu(Pc& pc, int16_t menuRow, PlotSize& plot) {
  int16_t position = kHalf;
  for (;;) {
    if (position == kHalf) plot = kHalfPlotSize;
    if (position == kFull) plot = kFullPlotSize;
    ShowPlotValues(pc, menuRow - 1, plot);
    PaintBar(pc, menuRow, position, kHighlightAttribute);
    HideCursor(pc);
    const PcKey key = WaitForKey(pc);
    PaintBar(pc, menuRow, position, kNormalAttribute);
    if (key.IsChar(kEnterKey)) return position;
    position = key.IsScan(ScanCode::Left) ? Previous(position) : Following(position);
  }
}

}  // namespace

void PlotSizeScreen(Pc& pc, PlotSize& plot, int16_t& rotateFlag) {
  LocateColumn(pc, 4);
  ConsoleWriteLine(pc, "For plot size:");
  LocateColumn(pc, 4);
  ConsoleWriteLine(pc, "TM:      LM:       W:       H:       ROTATE:");
  LocateColumn(pc, 4);
  ConsoleWrite(pc, "Select size: Half  Full  Manual");
  // Read after the printing: line ends on the last row have scrolled the lines up.
  const int16_t menuRow = static_cast<int16_t>(CursorRow(pc));

  if (RunMenu(pc, menuRow, plot) == kManual) {
    EditPlotValues(pc, menuRow - 1, plot);
    ConsoleNewLine(pc);
  }
  rotateFlag = RotateFlagOf(plot);
  ConsoleNewLine(pc);
  // The questions that follow need a visible cursor again.
  ShowCursor(pc, VideoTargetByVideoMode(pc).monochrome, false);
}

}  // namespace picpress
