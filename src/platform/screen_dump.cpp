#include "platform/screen_dump.h"

#include <vector>

#include "platform/cp437.h"

namespace picpress {

std::string Utf8ScreenText(const Machine& machine) {
  std::vector<std::string> rows;
  size_t used = 0;
  for (int r = 0; r < kScreenRows; ++r) {
    std::string row;
    for (int c = 0; c < kScreenColumns; ++c)
      row += Utf8(Cp437ToUnicode(machine.video.memory[r * kRowBytes + c * 2]));
    while (!row.empty() && row.back() == ' ') row.pop_back();
    if (!row.empty()) used = rows.size() + 1;
    rows.push_back(std::move(row));
  }
  std::string text;
  for (size_t r = 0; r < used; ++r) text += rows[r] + "\n";
  return text;
}

}  // namespace picpress
