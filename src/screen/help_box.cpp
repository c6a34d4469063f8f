/*
 * Draws a fixed 14 by 44 box of help text straight into video memory and takes it away again after
 * the next key. BuildText composes the rows from the frame helpers, and HelpBoxText keeps that one
 * copy for later calls. ShowHelpBox has to save the covered cells before it draws, because that
 * buffer is its only source for putting them back.
 */
#include "screen/help_box.h"

#include <array>
#include <string>

#include "platform/pc/keyboard.h"
#include "screen/cursor_shape.h"

namespace picpress {
namespace {

// Code page 437 frame characters.
constexpr char kDoubleTopLeft = '\xC9';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleTopRight = '\xBB';
constexpr char kDoubleVertical = '\xBA';
constexpr char kDoubleBottomLeft = '\xC8';
constexpr char kDoubleBottomRight = '\xBC';
constexpr char kDividerLeft = '\xC7';
constexpr char kSingleHorizontal = '\xC4';
constexpr char kDividerRight = '\xB6';
constexpr char kMediumShade = '\xB1';

constexpr int kInner = kHelpBoxColumns - 2;

// One corner, 42 fill characters and the other corner make the 44 bytes that ShowHelpBox indexes
// in a row.
std::string Edge(char left, char fill, char right) {
  return left + std::string(kInner, fill) + right;
}

// A text row: one blank, the text, blanks up to the right edge.
std::string TextRow(const std::string& text, int leadingBlanks = 1) {
  std::string inner = std::string(leadingBlanks, ' ') + text;
  // Cuts as well as pads, so a text that is too long cannot push the right edge out of place.
  inner.resize(kInner, ' ');
  return kDoubleVertical + inner + kDoubleVertical;
}

std::array<std::string, kHelpBoxRows> BuildText() {
  // This row bypasses TextRow's padding, so its parts must add up to kInner: 1 + 13 + 13 + 14 + 1
  // = 42.
  const std::string title =
      " " + std::string(13, kMediumShade) + " EDITOR HELP " + std::string(14, kMediumShade) + " ";
  // Needs all 14 rows: one left out would be an empty string, which ShowHelpBox would still index
  // for 44 columns.
  return {
      Edge(kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight),
      kDoubleVertical + title + kDoubleVertical,
      Edge(kDividerLeft, kSingleHorizontal, kDividerRight),
      TextRow("<ALT><C> - clear the field"),
      TextRow("<ALT><R> - restore field"),
      TextRow("<HOME>   - send cursor to start of field"),
      TextRow("<END>    - send cursor to end of field"),
      TextRow("<ESC>    - exit"),
      TextRow(""),
      TextRow("<BACKSPACE>, <DEL>, <INS> and cursor"),
      TextRow("keys have their usual meanings."),
      Edge(kDividerLeft, kSingleHorizontal, kDividerRight),
      TextRow("PRESS ANY KEY TO CONTINUE", 8),
      Edge(kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight),
  };
}

uint16_t RowOffset(int row) {
  return CellOffset(kHelpBoxTop + row, kHelpBoxLeft);
}

// The box's rows in code page 437, each kHelpBoxColumns bytes.
const std::array<std::string, kHelpBoxRows>& HelpBoxText() {
  static const std::array<std::string, kHelpBoxRows> text = BuildText();
  return text;
}

}  // namespace

void ShowHelpBox(Pc& pc, const VideoTarget& target, uint8_t attribute) {
  std::array<uint16_t, kHelpBoxRows * kHelpBoxColumns> saved{};
  for (int row = 0; row < kHelpBoxRows; ++row)
    MoveCells(pc, target, VideoCells(RowOffset(row)), MemoryCells(&saved[row * kHelpBoxColumns]),
              kHelpBoxColumns, MoveOrder::Ascending);

  const auto& text = HelpBoxText();
  for (int row = 0; row < kHelpBoxRows; ++row)
    for (int column = 0; column < kHelpBoxColumns; ++column)
      PutCell(pc, target, static_cast<uint16_t>(RowOffset(row) + column * 2),
              MakeCell(static_cast<uint8_t>(text[row][column]), attribute));

  // Not undone here: a caller that needs the cursor afterwards has to show it itself.
  HideCursor(pc);
  // Any key closes the box and does nothing else, an extended one included.
  WaitForKey(pc);

  for (int row = 0; row < kHelpBoxRows; ++row)
    MoveCells(pc, target, MemoryCells(&saved[row * kHelpBoxColumns]), VideoCells(RowOffset(row)),
              kHelpBoxColumns, MoveOrder::Ascending);
}

}  // namespace picpress
