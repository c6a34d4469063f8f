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
  ConsoleWriteLine(pc, RotateText(plot.ROTATE));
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
  // The field keeps what was typed into it (a blank, an X) for the next time round; only an
  // exact "Y" turns the plot.
  std::string rotateText = RotateText(plot.ROTATE);
  for (;;) {
    std::string editBuffer(kEditBufferWidth, ' ');
    for (int i = 0; i < 4; ++i) {
      if (i == 0)
        Locate(pc, labelRow, columns[i]);
      else
        LocateColumn(pc, columns[i]);
      editBuffer = MeasureFieldText(*measures[i]);
      const FieldExit end = EditField(pc, editBuffer, {}, kNormalAttribute, kHighlightAttribute);
      // Read back before the key is looked at: Esc keeps what the field shows.
      *measures[i] = TextToNumber(editBuffer);
      if (end.exitCode == kExitEsc) return;
    }
    LocateColumn(pc, kRotateColumn);
    const FieldExit end =
        EditField(pc, rotateText, {.upperCase = true}, kNormalAttribute, kHighlightAttribute);
    plot.ROTATE = rotateText == "Y";
    if (end.exitCode == kExitEsc) return;
  }
}

}  // namespace picpress
