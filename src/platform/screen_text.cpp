/*
 * Reads the text page back as strings, dropping spaces at the end of a row and empty rows at the
 * bottom.
 */
#include "platform/screen_text.h"

namespace picpress {

std::string ScreenRow(const Machine& machine, int row) {
  std::string text;
  int base = (row - 1) * kRowBytes;
  for (int c = 0; c < kScreenColumns; ++c) text += static_cast<char>(machine.video.memory[base + c * 2]);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

uint8_t ScreenAttribute(const Machine& machine, int row, int column) {
  // Row 25, column 80 gives 24 * 160 + 79 * 2 + 1 = 3999, the page's last byte.
  return machine.video.memory[(row - 1) * kRowBytes + (column - 1) * 2 + 1];
}

std::string ScreenText(const Machine& machine) {
  std::string text;
  int last = 0;
  for (int r = 1; r <= kScreenRows; ++r)
    if (!ScreenRow(machine, r).empty()) last = r;
  for (int r = 1; r <= last; ++r) text += ScreenRow(machine, r) + "\n";
  return text;
}

}  // namespace picpress
