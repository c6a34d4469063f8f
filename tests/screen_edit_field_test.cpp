// The field editor on the scripted machine: keys in, the field's cells, text and codes out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/console.h"
#include "platform/pc/screen_text.h"
#include "screen/edit_field.h"
#include "testing/scripted_host.h"

namespace picpress {
namespace {

// Runs the field editor on a scripted machine and checks the text, cursor, cells and exit code it
// leaves. A bench queues the keys, puts the cursor on the field's first cell and then calls
// EditField, which takes its place on the screen from that cursor. With an exit key last, the call
// returns and the machine holds the final screen. Without one the script runs dry, ScriptExhausted
// is thrown and host.screen holds the picture at the last wait for a key.
constexpr int kRow = 5;      // 1-based screen row of the field
constexpr int kColumn = 10;  // 1-based column of its first cell
// The two attributes must differ from each other and from 0x07, which the cells around the field
// hold, or the checks could not tell editing, finished and untouched cells apart.
constexpr uint8_t kEdit = 0x70;
constexpr uint8_t kExit = 0x1F;
constexpr FieldRules kNumericOnly{.numericOnly = true};
constexpr FieldRules kUpperCase{.upperCase = true};

PcKey Key(ScanCode s) {
  return Extended(s);
}
PcKey Key(char c) {
  return Ascii(static_cast<uint8_t>(c));
}

std::vector<PcKey> Keys(std::initializer_list<PcKey> keys) {
  return keys;
}
std::vector<PcKey> Typed(const std::string& text) {
  std::vector<PcKey> keys;
  for (char c : text) keys.push_back(Key(c));
  return keys;
}
std::vector<PcKey> operator+(std::vector<PcKey> a, const std::vector<PcKey>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The characters of `n` cells of a screen row, from a 1-based column.
std::string Cells(const Machine& m, int row, int column, int n) {
  std::string s;
  // A row takes 160 bytes, two a cell with the character first, so row 5, column 10 is byte 4 *
  // 160 + 9 * 2 = 658. The attribute at 659 is skipped.
  for (int i = 0; i < n; ++i) s += static_cast<char>(m.video.memory[(row - 1) * 160 + (column - 1 + i) * 2]);
  return s;
}

struct Edited {
  std::string text;
  uint8_t trimmed = 0xEE;
  uint8_t exit = 0xEE;
  int cursorColumn = 0;  // 1-based, where the editor left the cursor
};

struct Bench {
  explicit Bench(Adapter adapter = Adapter::Ega) : pc(Setup(adapter)) {}
  ScriptedHost& Setup(Adapter adapter) {
    host.adapter = adapter;
    host.videoMode = adapter == Adapter::Mda ? 7 : 3;
    return host;
  }
  // Runs one whole edit. The keys go into the queue before EditField starts, since it does not
  // return until it meets an exit key. If there is none, ScriptExhausted leaves through here and
  // no Edited comes back; callers then read host.screen.
  Edited Edit(const std::string& text, const std::vector<PcKey>& keys, FieldRules rules = {}) {
    for (const PcKey& k : keys) host.Press(k);
    Locate(pc, kRow, kColumn);
    Edited e;
    e.text = text;
    const FieldExit end = EditField(pc, e.text, rules, kExit, kEdit);
    e.trimmed = end.trimmedLength;
    e.exit = end.exitCode;
    e.cursorColumn = CursorColumn(pc);
    return e;
  }
  // Must be declared before pc: members are built in this order, and Setup sets the adapter and
  // mode on host while pc is being initialized.
  ScriptedHost host;
  Pc pc;
};

struct EditCase {
  const char* name;
  std::string text;
  std::vector<PcKey> keys;  // an exit key comes last
  std::string result;
  // Length up to the last character that is not a blank. Inner blanks count, so "a bx " gives 4
  // and an all-blank field gives 0.
  uint8_t trimmed;
  int cursorOffset;  // cursor column at the end, from the field's first cell
  FieldRules rules = {};
};

void PrintTo(const EditCase& c, std::ostream* os) {
  *os << c.name;
}

class EditKeys : public ::testing::TestWithParam<EditCase> {};

TEST_P(EditKeys, FieldAfterTheKeys) {
  const EditCase& c = GetParam();
  Bench b;
  Edited e = b.Edit(c.text, c.keys, c.rules);
  EXPECT_EQ(e.text, c.result);
  EXPECT_EQ(e.trimmed, c.trimmed);
  EXPECT_EQ(e.cursorColumn, kColumn + c.cursorOffset);
  // The field shows what it returned, in the exit attribute, and the cells around it are
  // untouched.
  EXPECT_EQ(Cells(b.pc.machine, kRow, kColumn, static_cast<int>(c.text.size())), c.result);
  for (int i = 0; i < static_cast<int>(c.text.size()); ++i)
    EXPECT_EQ(ScreenAttribute(b.pc.machine, kRow, kColumn + i), kExit);
  EXPECT_EQ(ScreenAttribute(b.pc.machine, kRow, kColumn - 1), 0x07);
  EXPECT_EQ(ScreenAttribute(b.pc.machine, kRow, kColumn + static_cast<int>(c.text.size())), 0x07);
  EXPECT_TRUE(b.pc.machine.video.CursorHidden());
  EXPECT_EQ(b.host.KeysLeft(), 0u);
}

const PcKey kEnter = Key('\r');
const PcKey kIns = Key(ScanCode::Ins);
const PcKey kDel = Key(ScanCode::Del);
const PcKey kLeft = Key(ScanCode::Left);
const PcKey kRight = Key(ScanCode::Right);
const PcKey kHome = Key(ScanCode::Home);
const PcKey kEnd = Key(ScanCode::End);
const PcKey kBackspace = Key('\b');

// In OverwriteStaysOnTheEndColumn x replaces a, y replaces b and the cursor can go no further, so
// z replaces y and "xz" results. In InsertOpensAGap x and y go in at offset 1 and push b over two
// of the three blanks. Alt-C clears and moves the cursor to the start; Alt-R brings the text back
// and leaves the cursor alone, hence offset 1 after q. End stops behind the last nonblank, or on
// the last cell of a full field.
INSTANTIATE_TEST_SUITE_P(
    Keys, EditKeys,
    ::testing::Values(
        // A field of one cell.
        EditCase{"WidthOneTypingReplaces", "a", Typed("xy") + Keys({kEnter}), "y", 1, 0},
        EditCase{"WidthOneBackspaceDoesNothing", "a", Keys({kBackspace, kEnter}), "a", 1, 0},
        EditCase{"WidthOneDelBlanks", "a", Keys({kDel, kEnter}), " ", 0, 0},
        EditCase{"WidthOneEndStays", "a", Keys({kEnd, kEnter}), "a", 1, 0},
        // Overwrite.
        EditCase{"OverwriteStaysOnTheEndColumn", "ab", Typed("xyz") + Keys({kEnter}), "xz", 2, 1},
        EditCase{"NothingBeforeTheStart", "ab", Keys({kLeft}) + Typed("x") + Keys({kEnter}), "xb", 2, 1},
        EditCase{"NothingAfterTheEnd", "ab", Keys({kRight, kRight, kRight}) + Typed("x") + Keys({kEnter}),
                 "ax", 2, 1},
        EditCase{"HomeGoesToTheStart", "abc", Keys({kRight, kRight, kHome}) + Typed("x") + Keys({kEnter}),
                 "xbc", 3, 1},
        // Insert.
        EditCase{"InsertAtTheEndColumnMovesNothing", "abc", Keys({kIns, kEnd}) + Typed("x") + Keys({kEnter}),
                 "abx", 3, 2},
        EditCase{"InsertInAFullFieldLosesTheLast", "abcde", Keys({kIns}) + Typed("x") + Keys({kEnter}),
                 "xabcd", 5, 1},
        EditCase{"InsertOpensAGap", "ab   ", Keys({kRight, kIns}) + Typed("xy") + Keys({kEnter}), "axyb ", 4,
                 3},
        EditCase{"InsTwiceIsOverwrite", "ab  ", Keys({kIns, kIns}) + Typed("x") + Keys({kEnter}), "xb  ", 2,
                 1},
        // Deleting.
        EditCase{"BackspaceClosesUp", "abcd", Keys({kEnd, kBackspace, kEnter}), "abd ", 3, 2},
        EditCase{"BackspaceOnTheStart", "abcd", Keys({kBackspace, kEnter}), "abcd", 4, 0},
        EditCase{"DelClosesUp", "abcd", Keys({kRight, kDel, kEnter}), "acd ", 3, 1},
        EditCase{"DelOnTheEndColumn", "abcd", Keys({kEnd, kDel, kEnter}), "abc ", 3, 3},
        // End.
        EditCase{"EndAfterTheLastCharacter", "ab   ", Keys({kEnd, kEnter}), "ab   ", 2, 2},
        EditCase{"EndOnAnInnerBlank", "a b  ", Keys({kEnd}) + Typed("x") + Keys({kEnter}), "a bx ", 4, 4},
        EditCase{"EndOnAllBlank", "     ", Keys({kRight, kRight, kEnd, kEnter}), "     ", 0, 0},
        // Clear and restore.
        EditCase{
            "AltRBringsBackThePassedText", "abc",
            Typed("x") + Keys({kDel, Key(ScanCode::AltC)}) + Typed("q") + Keys({Key(ScanCode::AltR), kEnter}),
            "abc", 3, 1},
        EditCase{"AltCThenEsc", "abc", Keys({kRight, Key(ScanCode::AltC), Key('\x1b')}), "   ", 0, 0},
        EditCase{"AltRWithUpperCase", "ab", Typed("xy") + Keys({Key(ScanCode::AltR), kEnter}), "AB", 2, 1,
                 kUpperCase},
        // Character rules.
        EditCase{"UpperCaseOnEntry", "abc", Keys({kEnter}), "ABC", 3, 0, kUpperCase},
        EditCase{"UpperCaseTyped", "   ", Typed("q1z") + Keys({kEnter}), "Q1Z", 3, 2, kUpperCase},
        EditCase{"LowerCaseStaysWithoutUpperCase", "ab", Keys({kEnter}), "ab", 2, 0},
        EditCase{"LettersTypedWithoutNumericOnly", "  ", Typed("a1") + Keys({kEnter}), "a1", 2, 1},
        EditCase{"NumericRefusesLetters", "     ", Typed("a1xE-") + Keys({kEnter}), "1E-  ", 3, 3,
                 kNumericOnly},
        EditCase{"NumericTakesThePoint", "  ", Typed("a.") + Keys({kEnter}), ". ", 1, 1, kNumericOnly},
        EditCase{"ControlCharactersAreTyped", "ab", Typed("\x01") + Keys({kEnter}),
                 "\x01"
                 "b",
                 2, 1},
        EditCase{"ControlCharactersRefusedWhenNumeric", "ab", Typed("\x01") + Keys({kEnter}), "ab", 2, 0,
                 kNumericOnly},
        EditCase{"OtherExtendedKeysIgnored", "ab",
                 Keys({Key(ScanCode::PageUp)}) + Typed("x") + Keys({kEnter}), "xb", 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Enter, Up, Esc, Down and Tab give 0 to 4. The function keys tried here give 10 plus their
// number: F1 is 11, F5 is 15, F10 is 20.
TEST(EditField, ExitCodes) {
  struct Case {
    PcKey key;
    uint8_t code;
  } cases[] = {{Key('\r'), 0}, {Key(ScanCode::Up), 1},  {Key('\x1b'), 2},        {Key(ScanCode::Down), 3},
               {Key('\t'), 4}, {Key(ScanCode::F1), 11}, {Key(ScanCode::F5), 15}, {Key(ScanCode::F10), 20}};
  for (const Case& c : cases) {
    Bench b;
    // Esc returns what the field shows, like every exit key.
    Edited e = b.Edit("ab", Typed("x") + Keys({c.key}));
    EXPECT_EQ(e.exit, c.code) << int(c.key.ascii) << "/" << int(c.key.scan);
    EXPECT_EQ(e.text, "xb");
  }
}

TEST(EditField, DrawsTheFieldInTheEditAttributeWhileEditing) {
  Bench b;
  // With no keys at all the script runs dry at the editor's first read, so the picture is the
  // field as first drawn, with upper case already applied to "abc".
  EXPECT_THROW(b.Edit("abc", {}, kUpperCase), ScriptExhausted);
  // The screen as it was when the editor waited for its first key.
  const Machine& shown = b.host.screen;
  EXPECT_EQ(Cells(shown, kRow, kColumn, 3), "ABC");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ScreenAttribute(shown, kRow, kColumn + i), kEdit);
  EXPECT_EQ(ScreenAttribute(shown, kRow, kColumn + 3), 0x07);
  EXPECT_EQ(shown.video.cursorRow, kRow - 1);
  EXPECT_EQ(shown.video.cursorColumn, kColumn - 1);
}

// Overwrite, the mode at the start, shows a low two-line cursor and insert mode one of full
// height. The monochrome cell is taller, so its lines run to 13 instead of 7.
TEST(EditField, CursorShapes) {
  struct Case {
    Adapter adapter;
    bool insert;
    uint8_t start, end;
  } cases[] = {{Adapter::Ega, false, 6, 7},
               {Adapter::Ega, true, 0, 7},
               {Adapter::Cga, false, 6, 7},
               {Adapter::Mda, false, 12, 13},
               {Adapter::Mda, true, 0, 13}};
  for (const Case& c : cases) {
    Bench b(c.adapter);
    std::vector<PcKey> keys;
    if (c.insert) keys.push_back(kIns);
    EXPECT_THROW(b.Edit("abc", keys), ScriptExhausted);
    EXPECT_EQ(b.host.screen.video.cursorStart, c.start);
    EXPECT_EQ(b.host.screen.video.cursorEnd, c.end);
  }
}

TEST(EditField, MonochromeAndCgaEditTheSameWay) {
  // Step by step: "abcd" becomes "xabc", then "xyab" with the cursor at offset 2. Left and Del
  // make it "xab ", End goes to offset 3, and z fills the last cell.
  std::vector<PcKey> keys =
      Keys({kIns}) + Typed("xy") + Keys({kLeft, kDel, kEnd}) + Typed("z") + Keys({kEnter});
  for (Adapter a : {Adapter::Ega, Adapter::Mda, Adapter::Cga}) {
    Bench b(a);
    Edited e = b.Edit("abcd", keys);
    EXPECT_EQ(e.text, "xabz");  // x y pushed in, d and c lost, y deleted, z at the end
    EXPECT_EQ(Cells(b.pc.machine, kRow, kColumn, 4), "xabz");
    const VideoState& v = b.pc.machine.video;
    if (a == Adapter::Cga) {
      // The scripted status port repeats 0, 0, 1, 1. The first access needs only three reads to
      // meet a retrace start (0, 0, 1), each later one four (1, 0, 0, 1). Two accesses take 7
      // reads, so the total is one short of four times the accesses.
      EXPECT_GT(v.retraceAccesses, 0u);
      // Four status reads an access: each waited out a retrace and met the start of the next.
      EXPECT_EQ(v.statusReads, 4 * v.retraceAccesses - 1);
    } else {
      EXPECT_EQ(v.retraceAccesses, 0u);
    }
  }
}

// The box as its table gives it, in code page 437.
std::vector<std::string> ExpectedHelpBox() {
  auto row = [](const std::string& inner) { return "\xBA" + inner + "\xBA"; };
  auto blanks = [](int n) { return std::string(n, ' '); };
  return {
      "\xC9" + std::string(42, '\xCD') + "\xBB",
      row(" " + std::string(13, '\xB1') + " EDITOR HELP " + std::string(14, '\xB1') + " "),
      "\xC7" + std::string(42, '\xC4') + "\xB6",
      row(" <ALT><C> - clear the field" + blanks(15)),
      row(" <ALT><R> - restore field" + blanks(17)),
      row(" <HOME>   - send cursor to start of field "),
      row(" <END>    - send cursor to end of field" + blanks(3)),
      row(" <ESC>    - exit" + blanks(26)),
      row(blanks(42)),
      row(" <BACKSPACE>, <DEL>, <INS> and cursor" + blanks(5)),
      row(" keys have their usual meanings." + blanks(10)),
      "\xC7" + std::string(42, '\xC4') + "\xB6",
      row(blanks(8) + "PRESS ANY KEY TO CONTINUE" + blanks(9)),
      "\xC8" + std::string(42, '\xCD') + "\xBC",
  };
}

// A field inside the box's area (row 10, column 30) on a screen full of varied cells.
struct HelpBench : Bench {
  static constexpr int kFieldRow = 10;
  static constexpr int kFieldColumn = 30;
  HelpBench() {
    auto& mem = pc.machine.video.memory;
    // Characters repeat every 90 cells and attributes every 13, so a pair comes round again only
    // after 1170 cells, and a cell put back slightly out of place is noticed. No character is a
    // blank, and no attribute equals kEdit or kExit.
    for (int i = 0; i < kPageBytes; i += 2) {
      mem[i] = static_cast<uint8_t>(33 + (i / 2) % 90);
      mem[i + 1] = static_cast<uint8_t>(1 + (i / 2) % 13);
    }
  }
  Edited EditHere(const std::vector<PcKey>& keys) {
    for (const PcKey& k : keys) host.Press(k);
    Locate(pc, kFieldRow, kFieldColumn);
    Edited e;
    e.text = "12.5 ";
    const FieldExit end = EditField(pc, e.text, {}, kExit, kEdit);
    e.trimmed = end.trimmedLength;
    e.exit = end.exitCode;
    e.cursorColumn = CursorColumn(pc);
    return e;
  }
};

TEST(HelpBox, ShownOverTheField) {
  HelpBench b;
  // Alt-H is the last key, so the script runs dry while the box waits for the key that closes it,
  // and host.screen shows the box.
  EXPECT_THROW(b.EditHere(Keys({kRight, Key(ScanCode::AltH)})), ScriptExhausted);
  const Machine& shown = b.host.screen;
  std::vector<std::string> box = ExpectedHelpBox();
  for (int r = 0; r < 14; ++r) {
    EXPECT_EQ(Cells(shown, 7 + r, 19, 44), box[r]) << "box row " << r + 1;
    for (int c = 0; c < 44; ++c) EXPECT_EQ(ScreenAttribute(shown, 7 + r, 19 + c), kEdit);
  }
  // The cells around it keep the pattern the bench laid down.
  for (auto [row, column] : {std::pair{6, 19}, {21, 62}, {7, 18}, {20, 63}}) {
    // Works out the bench's pattern for this cell: row 6, column 19 is cell 5 * 80 + 18 = 418,
    // which holds character 33 + 418 % 90 = 91 and attribute 1 + 418 % 13 = 3.
    int index = (row - 1) * 80 + column - 1;
    EXPECT_EQ(Cells(shown, row, column, 1)[0], static_cast<char>(33 + index % 90));
    EXPECT_EQ(ScreenAttribute(shown, row, column), 1 + index % 13);
  }
  EXPECT_TRUE(shown.video.CursorHidden());
}

TEST(HelpBox, ClosingPutsEveryCellBackAndTheKeyDoesNothing) {
  // The reference run takes the same Right and Ins but never opens the box; the runs below must
  // come back to exactly this screen and cursor.
  HelpBench plain;
  plain.host.Press(kRight).Press(kIns);
  EXPECT_THROW(plain.EditHere({}), ScriptExhausted);
  const Machine before = plain.host.screen;  // the editor waiting, no box ever shown

  for (PcKey closing : {kLeft, kEnd, Key(ScanCode::F1), Key('z'), Key('\r')}) {
    HelpBench b;
    b.host.Press(kRight).Press(kIns).Press(Key(ScanCode::AltH)).Press(closing);
    // The throw shows that the closing key was used up by the box: had Enter or F1 reached the
    // field, EditField would have returned.
    EXPECT_THROW(b.EditHere({}), ScriptExhausted);
    const Machine& after = b.host.screen;  // waiting again after the box
    EXPECT_EQ(after.video.memory, before.video.memory) << int(closing.ascii) << "/" << int(closing.scan);
    EXPECT_EQ(after.video.cursorColumn, before.video.cursorColumn);
    EXPECT_EQ(after.video.cursorStart, 0);  // insert mode survived the box
    EXPECT_EQ(after.video.cursorEnd, 7);
  }
}

TEST(HelpBox, EditingGoesOnAfterIt) {
  HelpBench b;
  // Ins is still on after the box, and Left only closes it. x then goes in at the start, pushes
  // "12.5 " one cell right and drops its blank, giving "x12.5" with all 5 cells used.
  Edited e = b.EditHere(Keys({kIns, Key(ScanCode::AltH), kLeft}) + Typed("x") + Keys({kEnter}));
  EXPECT_EQ(e.text, "x12.5");
  EXPECT_EQ(e.trimmed, 5);
  EXPECT_EQ(Cells(b.pc.machine, HelpBench::kFieldRow, HelpBench::kFieldColumn, 5), "x12.5");
}

}  // namespace
}  // namespace picpress
