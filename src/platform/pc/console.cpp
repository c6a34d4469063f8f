/*
 * Stores text as character and attribute pairs in the machine's video memory and moves a
 * zero-based cursor, which callers see counted from 1. Both writers run StartConsole first, then
 * draw through PutCharacter; ConsoleWrite also acts on control bytes. The whole text then goes to
 * the host as well.
 */
#include "platform/pc/console.h"

#include <algorithm>

namespace picpress {
namespace {

void ScrollUp(VideoState& v) {
  // A forward copy suits these overlapping ranges, because the destination lies before the source.
  std::copy(v.memory.begin() + kRowBytes, v.memory.end(), v.memory.begin());
  BlankRows(v, kScreenRows - 1, 1);
}

void LineFeed(VideoState& v) {
  if (v.cursorRow == kScreenRows - 1)
    ScrollUp(v);
  else
    ++v.cursorRow;
}

void PutCharacter(VideoState& v, uint8_t c) {
  // The wrap waits for the next character: 80 characters from column 0 leave the column at 80 on
  // the same row, so a CR LF then moves down one row, not two.
  if (v.cursorColumn >= kScreenColumns) {
    v.cursorColumn = 0;
    LineFeed(v);
  }
  int offset = v.cursorRow * kRowBytes + v.cursorColumn * 2;
  v.memory[offset] = c;
  v.memory[offset + 1] = kNormalAttribute;
  ++v.cursorColumn;
}

}  // namespace

void StartConsole(Pc& pc) {
  Machine& m = pc.machine;
  if (m.consoleStarted) return;
  m.consoleStarted = true;
  VideoState& v = m.video;
  bool textMode = (v.mode == 2 || v.mode == 3 || v.mode == 7) && v.page == 0;
  if (textMode) return;
  v.mode = v.adapter == Adapter::Mda ? 7 : 3;
  v.page = 0;
  BlankPage(v);
  v.cursorRow = 0;
  v.cursorColumn = 0;
}

void ConsoleWrite(Pc& pc, std::string_view text) {
  StartConsole(pc);
  VideoState& v = pc.machine.video;
  for (char ch : text) {
    uint8_t c = static_cast<uint8_t>(ch);
    if (c == '\r') {
      v.cursorColumn = 0;
    } else if (c == '\n') {
      v.cursorColumn = 0;
      LineFeed(v);
    } else if (c == 7) {
      pc.host.Beep();
    } else {
      PutCharacter(v, c);
    }
  }
  pc.host.EchoConsoleText(text);
}

void ConsoleWriteCharacters(Pc& pc, std::string_view text) {
  StartConsole(pc);
  for (char ch : text) PutCharacter(pc.machine.video, static_cast<uint8_t>(ch));
  pc.host.EchoConsoleText(text);
}

void ConsoleNewLine(Pc& pc) {
  ConsoleWrite(pc, "\r\n");
}

void Locate(Pc& pc, int row, int column) {
  StartConsole(pc);
  VideoState& v = pc.machine.video;
  v.cursorRow = std::clamp(row, 1, kScreenRows) - 1;
  v.cursorColumn = std::clamp(column, 1, kScreenColumns) - 1;
}

void LocateColumn(Pc& pc, int column) {
  Locate(pc, CursorRow(pc), column);
}

int CursorRow(const Pc& pc) {
  return pc.machine.video.cursorRow + 1;
}

int CursorColumn(const Pc& pc) {
  // After a full row the stored column is 80, which is reported as 80, not 81.
  return std::min(pc.machine.video.cursorColumn, kScreenColumns - 1) + 1;
}

}  // namespace picpress
