#include "screen/plot_size_form.h"

#include "platform/pc/console.h"
#include "platform/pc/number_forms.h"
#include "screen/edit_field.h"

namespace picpress {

void ShowPlotValues(Pc& pc, int labelRow, const PlotSize& plot) {
  Locate(pc, labelRow, kTmColumn);
  ConsoleWrite(pc, FormatHashHashDotHashHash(plot.TM));
  LocateColumn(pc, kLmColumn);
  ConsoleWrite(pc, FormatHashHashDotHashHash(plot.LM));
  LocateColumn(pc, kWColumn);
  ConsoleWrite(pc, FormatHashHashDotHashHash(plot.W));
  LocateColumn(pc, kHColumn);
  ConsoleWrite(pc, FormatHashHashDotHashHash(plot.H));
  LocateColumn(pc, kRotateColumn);
  ConsoleWriteLine(pc, plot.ROTATE);
}

std::string MeasureFieldText(float value) {
  std::string text = NumberToText(value);
  // Dropping a minus sign would turn the value positive when the field is read back.
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  text.resize(kEditBufferWidth, ' ');
  return text;
}

void EditPlotValues(Pc& pc, int labelRow, PlotSize& plot) {
  float* const measures[] = {&plot.TM, &plot.LM, &plot.W, &plot.H};
  const int columns[] = {kTmColumn, kLmColumn, kWColumn, kHColumn};
  uint8_t trimmedLength = 0;
  for (;;) {
    std::string editBuffer(kEditBufferWidth, ' ');
    uint8_t exitCode = 0;
    for (int i = 0; i < 4; ++i) {
      if (i == 0)
        Locate(pc, labelRow, columns[i]);
      else
        LocateColumn(pc, columns[i]);
      editBuffer = MeasureFieldText(*measures[i]);
      EditField(pc, editBuffer, trimmedLength, exitCode, 0, 0, kNormalAttribute, kHighlightAttribute);
      *measures[i] = TextToNumber(editBuffer);
      if (exitCode == kExitEsc) return;
    }
    LocateColumn(pc, kRotateColumn);
    EditField(pc, plot.ROTATE, trimmedLength, exitCode, 0, 1, kNormalAttribute, kHighlightAttribute);
    if (exitCode == kExitEsc) return;
  }
}

}  // namespace picpress
