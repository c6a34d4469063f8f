/*
 * Turns the character bytes of video memory into strings, with rows counted from 1. ScreenLines
 * gathers what ScreenRow gives and ScreenText joins it; the bytes stay in CP437.
 */
#include "platform/pc/screen_text.h"

namespace picpress {

std::string ScreenRow(const Machine& machine, int row) {
  std::string text;
  int base = (row - 1) * kRowBytes;
  for (int c = 0; c < kScreenColumns; ++c) text += static_cast<char>(machine.video.memory[base + c * 2]);
  // A NUL cell shows as a blank, like a blank.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\0')) text.pop_back();
  return text;
}

uint8_t ScreenAttribute(const Machine& machine, int row, int column) {
  return machine.video.memory[(row - 1) * kRowBytes + (column - 1) * 2 + 1];
}

std::vector<std::string> ScreenLines(const Machine& machine) {
  std::vector<std::string> lines;
  size_t used = 0;
  for (int r = 1; r <= kScreenRows; ++r) {
    lines.push_back(ScreenRow(machine, r));
    if (!lines.back().empty()) used = lines.size();
  }
  // Blank rows between filled ones stay: with text only in rows 1 and 3, used is 3 and rows 4 to
  // 25 are dropped.
  lines.resize(used);
  return lines;
}

std::string ScreenText(const Machine& machine) {
  std::string text;
  for (const std::string& line : ScreenLines(machine)) text += line + "\n";
  return text;
}

}  // namespace picpress
