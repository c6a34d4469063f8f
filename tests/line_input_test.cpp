// Line input with a prompt: the answer rules as tables, the typing on a scripted machine.
#include "platform/pc/line_input.h"

#include <gtest/gtest.h>

#include "platform/pc/screen_text.h"
#include "testing/scripted_host.h"

namespace picpress {
namespace {

// Blanks are dropped wherever they stand, so "1 2" reads as 12, and an answer of nothing but
// blanks is 0. Halves round to the even neighbour: 1.5 and 2.5 both give 2, 0.5 gives 0. The range
// check depends on the base: decimal 32768 overflows, while &H8000 fits in sixteen bits and reads
// as -32768.
TEST(ParseNumericAnswer, ReadsSixteenBitIntegers) {
  struct Case {
    const char* typed;
    AnswerStatus status;
    int16_t value;
  } cases[] = {
      {"", AnswerStatus::Ok, 0},          {"   ", AnswerStatus::Ok, 0},
      {"1", AnswerStatus::Ok, 1},         {"  1  ", AnswerStatus::Ok, 1},
      {"1.5", AnswerStatus::Ok, 2},       {"2.5", AnswerStatus::Ok, 2},
      {"0.5", AnswerStatus::Ok, 0},       {"1 2", AnswerStatus::Ok, 12},
      {"-3", AnswerStatus::Ok, -3},       {"1e3", AnswerStatus::Ok, 1000},
      {"32767", AnswerStatus::Ok, 32767}, {"-32768", AnswerStatus::Ok, -32768},
      {"x", AnswerStatus::Redo, 0},       {"1x", AnswerStatus::Redo, 0},
      {"1,2", AnswerStatus::Redo, 0},     {"32768", AnswerStatus::Overflow, 0},
      {"1E9", AnswerStatus::Overflow, 0}, {"&H8000", AnswerStatus::Ok, -32768},
      {"&H1F", AnswerStatus::Ok, 31},     {"&H10000", AnswerStatus::Overflow, 0},
  };
  for (const Case& c : cases) {
    NumericAnswer a = ParseNumericAnswer(c.typed);
    EXPECT_EQ(a.status, c.status) << '"' << c.typed << '"';
    // Checked for refused answers too: Redo and Overflow must leave the value at 0.
    EXPECT_EQ(a.value, c.value) << '"' << c.typed << '"';
  }
}

// Quotes keep a comma and the blanks inside them; a bare comma, or text after the closing quote,
// asks for a redo.
TEST(ParseTextAnswer, TrimsAndHonoursQuotes) {
  struct Case {
    const char* typed;
    AnswerStatus status;
    const char* value;
  } cases[] = {
      {"  abc  ", AnswerStatus::Ok, "abc"},
      {"\"a, b \"", AnswerStatus::Ok, "a, b "},
      {"a,b", AnswerStatus::Redo, ""},
      {"", AnswerStatus::Ok, ""},
      {"  \"x\"  ", AnswerStatus::Ok, "x"},
      {"\"x\" y", AnswerStatus::Redo, ""},
      {"..\\SALES", AnswerStatus::Ok, "..\\SALES"},
  };
  for (const Case& c : cases) {
    TextAnswer a = ParseTextAnswer(c.typed);
    EXPECT_EQ(a.status, c.status) << c.typed;
    EXPECT_EQ(a.value, c.value) << c.typed;
  }
}

TEST(ReadLine, EditsOnScreenAndEndsTheLine) {
  ScriptedHost host;
  // The backspace takes the b away, so "ab" becomes "a" and then "ac"; the \x01 is dropped without
  // a beep.
  host.Type("ab").Type("\x08").Type("c").Type("\x01").Press(Extended(ScanCode::Left)).Type("\r");
  Pc pc(host);
  EXPECT_EQ(ReadLine(pc, "Q: "), "ac");
  EXPECT_EQ(ScreenRow(pc.machine, 1), "Q: ac");
  EXPECT_EQ(host.beeps, 1);  // the arrow key
  // Counted from 0, unlike ScreenRow: the cursor stands at the start of the row below the answer.
  EXPECT_EQ(pc.machine.video.cursorRow, 1);
  EXPECT_EQ(pc.machine.video.cursorColumn, 0);
}

TEST(ReadLine, TakesAtMost255CharactersAndBeepsAfter) {
  ScriptedHost host;
  // Two more than fit: each is dropped with a beep, and Enter still ends the full line.
  host.Type(std::string(257, 'k') + "\r");
  Pc pc(host);
  EXPECT_EQ(ReadLine(pc, "").size(), 255u);
  EXPECT_EQ(host.beeps, 2);
}

TEST(InputNumber, AsksAgainAfterRedoAndOverflow) {
  ScriptedHost host;
  host.Type("x\r99999\r7\r");
  Pc pc(host);
  EXPECT_EQ(InputNumber(pc, "N: "), 7);
  EXPECT_EQ(ScreenText(pc.machine), "N: x\nRedo from start\nN: 99999\nOverflow\nRedo from start\nN: 7\n");
}

}  // namespace
}  // namespace picpress
