/*
 * Asks a question on the console and turns the typed line into a number or a text. ReadLine
 * gathers and echoes the keys, a parser judges the finished line without touching the screen, and
 * InputNumber or InputText repeats both until the status is Ok. The screen cursor is shared with
 * the console, so erasing relies on it standing just after the last echoed character.
 */
#include "platform/pc/line_input.h"

#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/number_forms.h"
#include "platform/pc/numbers.h"

namespace picpress {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

void EraseLastTyped(Pc& pc) {
  VideoState& v = pc.machine.video;
  if (v.cursorColumn > 0) {
    // Also right after a full row: column 80 becomes 79, the last cell. Column 0 is met once a
    // wrapped row has been erased, and the next character to go ends the row above.
    --v.cursorColumn;
  } else if (v.cursorRow > 0) {
    --v.cursorRow;
    v.cursorColumn = kScreenColumns - 1;
  }
  int offset = v.cursorRow * kRowBytes + v.cursorColumn * 2;
  v.memory[offset] = ' ';
}

}  // namespace

std::string ReadLine(Pc& pc, std::string_view prompt) {
  ConsoleWrite(pc, prompt);
  std::string typed;
  for (;;) {
    const PcKey key = WaitForKey(pc);
    if (key.IsExtended()) {
      pc.host.Beep();
      continue;
    }
    const uint8_t c = key.ascii;
    if (c == kEnterKey) break;
    if (c == kBackspaceKey) {
      if (!typed.empty()) {
        typed.pop_back();
        EraseLastTyped(pc);
      }
      continue;
    }
    // Enter and Backspace are below 32 too, so they must be handled before this test.
    if (c < 32 || c == 127) continue;
    if (typed.size() >= kMaxLineInput) {
      pc.host.Beep();
      continue;
    }
    typed += static_cast<char>(c);
    ConsoleWrite(pc, std::string_view(&typed.back(), 1));
  }
  ConsoleNewLine(pc);
  return typed;
}

NumericAnswer ParseNumericAnswer(std::string_view typed) {
  std::string_view text = Trim(typed);
  if (text.empty()) return {AnswerStatus::Ok, 0};
  NumberScan scan = ScanNumber(text);
  size_t rest = scan.end;
  while (rest < text.size() && IsBlank(text[rest])) ++rest;
  // Tested before the range, so a number too large with text after it gives Redo, not Overflow.
  if (!scan.anyDigit || rest != text.size()) return {AnswerStatus::Redo, 0};
  int16_t rounded = 0;
  if (scan.overflow || !NearestFits(scan.value, rounded)) return {AnswerStatus::Overflow, 0};
  return {AnswerStatus::Ok, rounded};
}

TextAnswer ParseTextAnswer(std::string_view typed) {
  std::string_view text = Trim(typed);
  if (!text.empty() && text.front() == '"') {
    size_t close = text.find('"', 1);
    // Without a closing quote the rest of the trimmed line is the answer.
    if (close == std::string_view::npos) return {AnswerStatus::Ok, std::string(text.substr(1))};
    if (!Trim(text.substr(close + 1)).empty()) return {AnswerStatus::Redo, {}};
    // For "a,b" in quotes the closing quote is at 4, so 3 characters are taken from 1.
    return {AnswerStatus::Ok, std::string(text.substr(1, close - 1))};
  }
  if (text.find(',') != std::string_view::npos) return {AnswerStatus::Redo, {}};
  return {AnswerStatus::Ok, std::string(text)};
}

int16_t InputNumber(Pc& pc, std::string_view prompt) {
  for (;;) {
    NumericAnswer answer = ParseNumericAnswer(ReadLine(pc, prompt));
    if (answer.status == AnswerStatus::Ok) return answer.value;
    if (answer.status == AnswerStatus::Overflow) ConsoleWriteLine(pc, "Overflow");
    ConsoleWriteLine(pc, "Redo from start");
  }
}

std::string InputText(Pc& pc, std::string_view prompt) {
  for (;;) {
    // The answer owns its string, so it outlives the temporary line it was parsed from.
    TextAnswer answer = ParseTextAnswer(ReadLine(pc, prompt));
    if (answer.status == AnswerStatus::Ok) return answer.value;
    ConsoleWriteLine(pc, "Redo from start");
  }
}

}  // namespace picpress
