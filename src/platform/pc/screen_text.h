#pragma once
// The screen model read back as text: for test reports and for the dialogue that stays
// readable after the terminal leaves full-screen mode.
#include <string>
#include <vector>

#include "platform/pc/machine.h"

namespace picpress {

// Row 1..25 as its 80 CP437 characters, trailing blank (or NUL) cells removed.
std::string ScreenRow(const Machine& machine, int row);
// The attribute byte of a cell, row 1..25 and column 1..80.
uint8_t ScreenAttribute(const Machine& machine, int row, int column);
// The rows up to the last non-empty one, each as ScreenRow gives it.
std::vector<std::string> ScreenLines(const Machine& machine);
// Those rows, each ended by '\n'.
std::string ScreenText(const Machine& machine);

}  // namespace picpress
