// The plot-size screen: the menu ring, the presets, manual entry and where everything lands.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "platform/pc/console.h"
#include "platform/pc/screen_text.h"
#include "screen/plot_size.h"
#include "screen/plot_size_form.h"
#include "test_support.h"
#include "testing/plot_presets.h"
#include "testing/scripted_host.h"

namespace picpress {
namespace {

const PcKey kEnter = Ascii('\r');
const PcKey kEsc = Ascii('\x1b');
const PcKey kTab = Ascii('\t');
const PcKey kLeft = Extended(ScanCode::Left);
const PcKey kRight = Extended(ScanCode::Right);
const PcKey kAltC = Extended(ScanCode::AltC);

constexpr int kTitleRow = 5;  // the bench starts the cursor on row 5
constexpr int kLabelRow = 6;
constexpr int kMenuRow = 7;

const std::string kTitle = "   For plot size:";
const std::string kMenu = "   Select size: Half  Full  Manual";

// The label line with the five fields' texts (five characters each, ROTATE one).
std::string Label(const std::string& tm, const std::string& lm, const std::string& w, const std::string& h,
                  const std::string& rotate) {
  std::string s = "   TM:" + tm + " LM:" + lm + "  W:" + w + "  H:" + h + "  ROTATE:" + rotate;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}
const std::string kHalfLabel = Label(" 0.50", " 1.00", " 6.50", " 4.30", "N");
const std::string kFullLabel = Label(" 0.30", " 0.70", " 9.50", " 7.00", "Y");

// The bar's first column on a menu row, 0 when no cell is highlighted. Checks the bar is six
// cells wide and that every other cell of the row is normal.
int BarColumn(const Machine& m, int row) {
  int first = 0;
  for (int column = 1; column <= 80; ++column) {
    uint8_t a = ScreenAttribute(m, row, column);
    if (a == 0x70 && first == 0) first = column;
    EXPECT_TRUE(a == 0x07 || a == 0x70) << "column " << column;
    if (a == 0x70) {
      EXPECT_LT(column - first, 6) << "column " << column;
    }
  }
  if (first != 0) {
    for (int column = first; column < first + 6; ++column) EXPECT_EQ(ScreenAttribute(m, row, column), 0x70);
  }
  return first;
}

struct Bench {
  explicit Bench(int startRow = kTitleRow - 1, Adapter adapter = Adapter::Ega)
      : pc(Setup(startRow, adapter)) {
    // Entry values are never read.
    plot = PlotSize{-7, -7, -7, -7, true};
  }
  ScriptedHost& Setup(int startRow, Adapter adapter) {
    host.startRow = startRow;
    host.adapter = adapter;
    host.videoMode = adapter == Adapter::Mda ? 7 : 3;
    return host;
  }
  Bench& Keys(const std::vector<PcKey>& keys) {
    for (const PcKey& k : keys) host.Press(k);
    return *this;
  }
  Bench& Type(const std::string& text) {
    host.Type(text);
    return *this;
  }
  void Run() {
    PlotSizeScreen(pc, plot, flag);
    EXPECT_EQ(host.KeysLeft(), 0u);
  }
  const Machine& Now() const { return pc.machine; }
  const Machine& LastWait() const { return host.screen; }  // the screen at the last key read
  ScriptedHost host;
  Pc pc;
  PlotSize plot;
  int16_t flag = 99;
};

void ExpectPreset(const Bench& b, const test::Preset& want) {
  EXPECT_EQ(b.plot.TM, want.plot.TM);
  EXPECT_EQ(b.plot.LM, want.plot.LM);
  EXPECT_EQ(b.plot.W, want.plot.W);
  EXPECT_EQ(b.plot.H, want.plot.H);
  EXPECT_EQ(b.plot.ROTATE, want.plot.ROTATE);
  EXPECT_EQ(b.flag, want.rotateFlag);
}

// Cursor at column 1 of the row below the menu, shown again for the questions that follow.
void ExpectLeftBelow(const Bench& b, int menuRow) {
  EXPECT_EQ(CursorRow(b.pc), menuRow + 1);
  EXPECT_EQ(b.Now().video.cursorColumn, 0);
  EXPECT_FALSE(b.Now().video.CursorHidden());
}

struct MenuCase {
  const char* name;
  std::vector<PcKey> keys;  // Enter last
  bool full;
  int barAtEnter;
};

void PrintTo(const MenuCase& c, std::ostream* os) {
  *os << c.name;
}

class Menu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(Menu, ChoosesAPreset) {
  const MenuCase& c = GetParam();
  Bench b;
  b.Keys(c.keys).Run();
  ExpectPreset(b, c.full ? test::kFullPreset : test::kHalfPreset);
  // While the last key was awaited: the bar on the chosen word, the cursor not shown.
  EXPECT_EQ(BarColumn(b.LastWait(), kMenuRow), c.barAtEnter);
  EXPECT_TRUE(b.LastWait().video.CursorHidden());
  EXPECT_EQ(ScreenRow(b.LastWait(), kLabelRow), c.full ? kFullLabel : kHalfLabel);
  // Afterwards: the three lines, the menu without a bar.
  EXPECT_EQ(ScreenRow(b.Now(), kTitleRow), kTitle);
  EXPECT_EQ(ScreenRow(b.Now(), kLabelRow), c.full ? kFullLabel : kHalfLabel);
  EXPECT_EQ(ScreenRow(b.Now(), kMenuRow), kMenu);
  EXPECT_EQ(BarColumn(b.Now(), kMenuRow), 0);
  ExpectLeftBelow(b, kMenuRow);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, Menu,
    ::testing::Values(
        MenuCase{"EnterAtOnce", {kEnter}, false, 17}, MenuCase{"RightArrow", {kRight, kEnter}, true, 23},
        MenuCase{"Space", {Ascii(' '), kEnter}, true, 23},
        MenuCase{"FunctionKey", {Extended(ScanCode::F1), kEnter}, true, 23},
        MenuCase{"ThreeKeysBackToHalf", {Ascii('a'), kRight, Extended(ScanCode::Down), kEnter}, false, 17},
        MenuCase{"LeftTwiceToFull", {kLeft, kLeft, kEnter}, true, 23},
        MenuCase{"RightThenLeft", {kRight, kLeft, kEnter}, false, 17},
        // Passing Full on the way back to Half reloads Half over Full's values.
        MenuCase{"FullThenHalf", {kRight, kRight, kRight, kEnter}, false, 17}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlotSizeScreen, LeftArrowGoesToManualKeepingHalf) {
  Bench b;
  b.Keys({kLeft, kEnter, kEsc}).Run();
  ExpectPreset(b, test::kHalfPreset);
  // Manual entry began on TM with Half's values; the bar had left the menu line.
  const Machine& w = b.LastWait();
  EXPECT_EQ(ScreenRow(w, kLabelRow), Label(".5   ", " 1.00", " 6.50", " 4.30", "N"));
  for (int column = 7; column <= 11; ++column) EXPECT_EQ(ScreenAttribute(w, kLabelRow, column), 0x70);
  EXPECT_EQ(ScreenAttribute(w, kLabelRow, 12), 0x07);
  EXPECT_EQ(BarColumn(w, kMenuRow), 0);
  EXPECT_EQ(w.video.cursorRow, kLabelRow - 1);
  EXPECT_EQ(w.video.cursorColumn, 6);
  EXPECT_FALSE(w.video.CursorHidden());
  // Fields keep their edited texts; the field is back in the normal attribute.
  EXPECT_EQ(ScreenRow(b.Now(), kLabelRow), Label(".5   ", " 1.00", " 6.50", " 4.30", "N"));
  EXPECT_EQ(ScreenAttribute(b.Now(), kLabelRow, 7), 0x07);
  ExpectLeftBelow(b, kMenuRow);
}

TEST(PlotSizeScreen, EveryExitKeyButEscAdvancesAndTheCycleComesBack) {
  for (PcKey next : {kTab, kEnter, Extended(ScanCode::Up), Extended(ScanCode::Down), Extended(ScanCode::F1),
                     Extended(ScanCode::F10)}) {
    SCOPED_TRACE(testing::Message() << int(next.ascii) << "/" << int(next.scan));
    Bench b;
    b.Keys({kLeft, kEnter});
    for (const char* value : {"1", "2", "3", "4"}) b.Keys({kAltC}).Type(value).Keys({next});
    b.Type("y").Keys({next, kEsc}).Run();
    EXPECT_EQ(b.plot.TM, 1.0f);
    EXPECT_EQ(b.plot.LM, 2.0f);
    EXPECT_EQ(b.plot.W, 3.0f);
    EXPECT_EQ(b.plot.H, 4.0f);
    EXPECT_TRUE(b.plot.ROTATE);
    EXPECT_EQ(b.flag, -1);
    // Back on TM with the value typed the first time round.
    const Machine& w = b.LastWait();
    EXPECT_EQ(ScreenRow(w, kLabelRow), Label("1    ", "2    ", "3    ", "4    ", "Y"));
    EXPECT_EQ(ScreenAttribute(w, kLabelRow, 7), 0x70);
    EXPECT_EQ(w.video.cursorColumn, 6);
    EXPECT_EQ(ScreenRow(b.Now(), kLabelRow), Label("1    ", "2    ", "3    ", "4    ", "Y"));
    ExpectLeftBelow(b, kMenuRow);
  }
}

TEST(PlotSizeScreen, EscLaterKeepsTheFieldsAlreadyLeft) {
  Bench b;
  b.Keys({kLeft, kEnter, kAltC}).Type("2").Keys({kTab, kAltC}).Type("3.25").Keys({kEsc}).Run();
  EXPECT_EQ(b.plot.TM, 2.0f);
  EXPECT_EQ(b.plot.LM, 3.25f);
  EXPECT_EQ(b.plot.W, 6.5f);
  EXPECT_EQ(b.plot.H, 4.3f);
  EXPECT_EQ(b.flag, 0);
  EXPECT_EQ(ScreenRow(b.Now(), kLabelRow), Label("2    ", "3.25 ", " 6.50", " 4.30", "N"));
}

struct FieldCase {
  std::string typed;
  float value;
};

TEST(PlotSizeScreen, FieldTextsReadAsNumbers) {
  const float kMax = std::numeric_limits<float>::max();
  for (const FieldCase& c : std::vector<FieldCase>{{"1 2.5", 12.5f},
                                                   {"abc", 0.0f},
                                                   {"2.5cm", 2.5f},
                                                   {"1E1", 10.0f},
                                                   {"&H1F", 31.0f},
                                                   {"-1.5", -1.5f},
                                                   {"", 0.0f},
                                                   {"1E39", kMax},
                                                   {"-1E39", -kMax},
                                                   {"1D999", kMax}}) {
    SCOPED_TRACE(c.typed);
    Bench b;
    b.Keys({kLeft, kEnter, kAltC}).Type(c.typed).Keys({kEsc}).Run();
    EXPECT_EQ(b.plot.TM, c.value);
    EXPECT_EQ(b.plot.LM, 1.0f);
    std::string field = c.typed;
    field.resize(5, ' ');
    EXPECT_EQ(ScreenRow(b.Now(), kLabelRow), Label(field, " 1.00", " 6.50", " 4.30", "N"));
  }
}

// A value typed once comes back into its field, as number to text without the blank sign
// position, on the next turn of manual entry.
TEST(PlotSizeScreen, TypedValuesComeBackAsNumberText) {
  struct Case {
    std::string typed;
    std::string nextTurn;
    float value;  // read back from the next turn's text
  } cases[] = {
      {"-1.5", "-1.5 ", -1.5f},  {"007", "7    ", 7.0f},    {"1E7", "1E+07", 1e7f},
      {".001", ".001 ", 0.001f}, {"1E-8", "1E-08", 1e-8f},  {"99999", "99999", 99999.0f},
      {"1E39", "3.402", 3.402f}, {"-1E39", "-3.40", -3.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Bench b;
    b.Keys({kLeft, kEnter, kAltC}).Type(c.typed).Keys({kTab, kTab, kTab, kTab, kTab, kEsc}).Run();
    std::string shown = ScreenRow(b.LastWait(), kLabelRow).substr(6, 5);
    EXPECT_EQ(shown, c.nextTurn);
    EXPECT_EQ(b.plot.TM, c.value);
  }
}

TEST(PlotSizeScreen, RotateField) {
  struct Case {
    std::string typed;
    char shown;
    bool rotate;
    int16_t flag;
  } cases[] = {{"y", 'Y', true, -1},
               {"Y", 'Y', true, -1},
               {"n", 'N', false, 0},
               {" ", ' ', false, 0},
               {"x", 'X', false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Bench b;
    b.Keys({kLeft, kEnter, kTab, kTab, kTab, kTab}).Type(c.typed).Keys({kEsc}).Run();
    EXPECT_EQ(b.plot.ROTATE, c.rotate);
    EXPECT_EQ(b.flag, c.flag);
    EXPECT_EQ(static_cast<char>(b.Now().video.memory[(kLabelRow - 1) * 160 + 47 * 2]), c.shown);
    EXPECT_EQ(ScreenAttribute(b.Now(), kLabelRow, 48), 0x07);
  }
  // What was typed stays in the field for the next time round; the plot is still not turned.
  Bench b;
  b.Keys({kLeft, kEnter, kTab, kTab, kTab, kTab}).Type("x").Keys({kTab, kTab, kTab, kTab, kTab, kEsc}).Run();
  EXPECT_EQ(ScreenRow(b.LastWait(), kLabelRow), Label(".5   ", "1    ", "6.5  ", "4.3  ", "X"));
  EXPECT_EQ(b.LastWait().video.cursorColumn, 47);
  EXPECT_FALSE(b.plot.ROTATE);
  EXPECT_EQ(b.flag, 0);
}

TEST(PlotSizeScreen, MenuOnTheLastRowScrolls) {
  Bench b(24);
  b.Keys({kRight, kEnter}).Run();
  ExpectPreset(b, test::kFullPreset);
  // While waiting the menu stood on row 25; the final line end scrolled everything up one.
  EXPECT_EQ(ScreenRow(b.LastWait(), 23), kTitle);
  EXPECT_EQ(ScreenRow(b.LastWait(), 24), kFullLabel);
  EXPECT_EQ(ScreenRow(b.LastWait(), 25), kMenu);
  EXPECT_EQ(BarColumn(b.LastWait(), 25), 23);
  EXPECT_EQ(ScreenRow(b.Now(), 22), kTitle);
  EXPECT_EQ(ScreenRow(b.Now(), 23), kFullLabel);
  EXPECT_EQ(ScreenRow(b.Now(), 24), kMenu);
  EXPECT_EQ(ScreenRow(b.Now(), 25), "");
  ExpectLeftBelow(b, 24);
}

TEST(PlotSizeScreen, ManualEntryOnTheLastRow) {
  Bench b(24);
  b.Keys({kLeft, kEnter, kAltC}).Type("2").Keys({kEsc}).Run();
  EXPECT_EQ(b.plot.TM, 2.0f);
  EXPECT_EQ(b.LastWait().video.cursorRow, 23);  // the label line, row 24
  EXPECT_EQ(ScreenRow(b.Now(), 23), Label("2    ", " 1.00", " 6.50", " 4.30", "N"));
  EXPECT_EQ(ScreenRow(b.Now(), 24), kMenu);
  ExpectLeftBelow(b, 24);
}

TEST(PlotSizeScreen, EachCallStartsOnHalf) {
  Bench b(0, Adapter::Mda);
  b.Keys({kRight, kEnter, kEnter});
  PlotSizeScreen(b.pc, b.plot, b.flag);
  ExpectPreset(b, test::kFullPreset);
  b.Run();
  ExpectPreset(b, test::kHalfPreset);
  EXPECT_EQ(ScreenRow(b.Now(), 2), kFullLabel);
  EXPECT_EQ(ScreenRow(b.Now(), 5), kHalfLabel);
  ExpectLeftBelow(b, 6);
  EXPECT_EQ(b.Now().video.cursorStart, 12);  // the monochrome cursor
  EXPECT_EQ(b.Now().video.cursorEnd, 13);
}

TEST(PlotSizeForm, ValuesInHashHashDotHashHash) {
  ScriptedHost host;
  Pc pc(host);
  PlotSize plot{100.0f, 99.994f, -1.5f, 0.125f, true};
  ShowPlotValues(pc, 3, plot);
  // 100 needs six characters: shown whole behind a percent sign, running on.
  EXPECT_EQ(ScreenRow(pc.machine, 3), "      %100.00  99.99    -1.50     0.13         Y");
  EXPECT_EQ(CursorRow(pc), 4);
  EXPECT_EQ(pc.machine.video.cursorColumn, 0);
}

TEST(PlotSizeForm, MeasureFieldText) {
  struct Case {
    float value;
    const char* text;
  } cases[] = {{0.5f, ".5   "},       {1.0f, "1    "},  {6.5f, "6.5  "},   {4.3f, "4.3  "},
               {0.3f, ".3   "},       {0.7f, ".7   "},  {9.5f, "9.5  "},   {7.0f, "7    "},
               {0.0f, "0    "},       {-1.5f, "-1.5 "}, {-0.25f, "-.25 "}, {1234567.0f, "12345"},
               {12.345678f, "12.34"}, {2e-8f, "2E-08"}};
  for (const Case& c : cases) EXPECT_EQ(MeasureFieldText(c.value), c.text) << c.value;
}

// Whole runs: four start-up answers, the file, the plot-size keys, the eject answer, the end.
struct WholeRun {
  ScriptedHost host;
  WholeRun() {
    host.AddFile("chart.pic", test::PicFile(""));
    host.Type("\r\r\r\r").Type("chart\r");
  }
  test::RunResult Finish() {
    host.Type("\r").Type("\r");
    return test::RunWith(host);
  }
};

// The plot-size lines of a run's screen, and the line after the menu.
void ExpectPlotLines(const test::RunResult& r, const std::string& label) {
  std::vector<std::string> lines = test::Lines(r.screen);
  size_t menu = 0;
  while (menu < lines.size() && lines[menu] != kMenu) ++menu;
  ASSERT_LT(menu + 1, lines.size()) << r.screen;
  ASSERT_GE(menu, 2u);
  EXPECT_EQ(lines[menu - 2], kTitle);
  EXPECT_EQ(lines[menu - 1], label);
  EXPECT_EQ(lines[menu + 1].rfind("Eject after printing(Y/N):", 0), 0u) << r.screen;
}

TEST(PlotSizeRun, FullThroughAWholeRun) {
  WholeRun run;
  run.host.Press(kRight).Press(kEnter);
  test::RunResult r = run.Finish();
  EXPECT_EQ(r.exitCode, 0) << r.screen;
  ExpectPlotLines(r, kFullLabel);
  EXPECT_FALSE(run.host.screen.video.CursorHidden());
}

TEST(PlotSizeRun, ManualEntryThroughAWholeRun) {
  WholeRun run;
  run.host.Press(kLeft).Press(kEnter).Press(kAltC).Type("2").Press(kTab).Press(kTab).Press(kTab).Press(kTab);
  run.host.Type("y").Press(kEsc);
  test::RunResult r = run.Finish();
  EXPECT_EQ(r.exitCode, 0) << r.screen;
  ExpectPlotLines(r, Label("2    ", "1    ", "6.5  ", "4.3  ", "Y"));
  EXPECT_FALSE(run.host.screen.video.CursorHidden());
}

}  // namespace
}  // namespace picpress
