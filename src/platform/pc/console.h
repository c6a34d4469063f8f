#pragma once
// The text console on the machine's screen: text at the cursor, CR LF line ends, scrolling
// at the bottom row, cursor placement by row and column (from 1).
#include <string_view>

#include "platform/pc/pc.h"

namespace picpress {

// The first-output rule: in an 80-column text mode (2, 3, 7) on page 0 output continues at
// the cursor; otherwise the console sets mode 7 (monochrome) or 3, which clears the screen.
void StartConsole(Pc& pc);

// Writes text at the cursor. CR returns to column 1, LF goes to the next line (scrolling at
// the bottom), BEL beeps; every other byte is shown as its character.
void ConsoleWrite(Pc& pc, std::string_view text);
// Writes every byte as its character, CR, LF and BEL included: for names that come from disk.
void ConsoleWriteCharacters(Pc& pc, std::string_view text);
// Ends the line: CR LF.
void ConsoleNewLine(Pc& pc);
inline void ConsoleWriteLine(Pc& pc, std::string_view text) {
  ConsoleWrite(pc, text);
  ConsoleNewLine(pc);
}
// Places the cursor; row 1..25, column 1..80.
void Locate(Pc& pc, int row, int column);
void LocateColumn(Pc& pc, int column);
int CursorRow(const Pc& pc);     // 1-based
int CursorColumn(const Pc& pc);  // 1-based

}  // namespace picpress
