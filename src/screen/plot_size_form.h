#pragma once
// The pieces of the plot-size screen: the label line's values and manual entry.
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"
#include "screen/plot_size.h"

namespace picpress {

// The bar is the normal attribute reversed: black on light grey (0x70).
constexpr uint8_t kHighlightAttribute =
    static_cast<uint8_t>((kNormalAttribute & 0x0F) << 4 | kNormalAttribute >> 4);

// The first column of each value on the label line.
constexpr int kTmColumn = 7;
constexpr int kLmColumn = 16;
constexpr int kWColumn = 25;
constexpr int kHColumn = 34;
constexpr int kRotateColumn = 48;

constexpr int kEditBufferWidth = 5;

// Shows TM, LM, W and H in "##.##" and ROTATE on row `labelRow`, then ends the line.
void ShowPlotValues(Pc& pc, int labelRow, const PlotSize& plot);

// A measure's first content in its field: its number text without the blank sign position
// (a minus sign stays), cut or padded with blanks to the field's five characters.
std::string MeasureFieldText(float value);

// Manual entry on the label line at `labelRow`: TM, LM, W, H, ROTATE and round again until
// a field is left with Esc. Each measure is read back from its field as it is left.
void EditPlotValues(Pc& pc, int labelRow, PlotSize& plot);

}  // namespace picpress
