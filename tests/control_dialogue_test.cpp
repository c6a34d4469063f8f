// The start-up questions and the file choice, as a user meets them on the scripted host.
#include <gtest/gtest.h>

#include "control/run.h"
#include "platform/pc/program_end.h"
#include "platform/pc/screen_text.h"
#include "test_support.h"

namespace picpress::test {
namespace {

// Drives the start-up questions, the chart-name question and the printing turn by typing keys
// ahead on a ScriptedHost and then checking what the program did with them. The StartUp tests put
// a Pc and a RunRecord on the host, call StartUp and read the setup or the screen. The FileChoice
// and MainLoop tests let RunWith go through a whole run and judge its exit code, screen, file
// events or printer bytes. The keys must be queued before the run, with one Enter for each
// question that will come up, the blank name that ends the run included.
const char* kQ1 = "Select  0)Epson  1)LaserJet : ";
const char* kQ2 = "Select Epson  0)FX  1)LQ: ";
const char* kQ3 = "Select  0)HiRes  1)LoRes: ";
const char* kQ4 = "Select LPT(1,2,3..) port: ";

struct DialogueCase {
  // One Enter per question asked: four for an FX, three for a LaserJet (no model question) and
  // three for an LQ (no resolution question).
  const char* keys;
  PrinterKindAnswer kind;
  EpsonModelAnswer model;
  // An LQ is expected to read LoRes although the question is skipped, and a LaserJet keeps the
  // model at Fx.
  ResolutionAnswer resolution;
  PrinterMode mode;
  // The first character after leading blanks decides the port: "12" gives LPT1, "3x" gives LPT3
  // and "x" gives LPTx. Enter alone gives LPT1.
  const char* port;
};

TEST(StartUp, AnswersFillPrinterSetup) {
  constexpr PrinterMode kLjHi = PrinterMode::LaserJetHiRes, kLjLo = PrinterMode::LaserJetLoRes,
                        kFxHi = PrinterMode::FxHiRes, kFxLo = PrinterMode::FxLoRes, kLq = PrinterMode::Lq;
  constexpr PrinterKindAnswer kEpson = PrinterKindAnswer::Epson, kLaserJet = PrinterKindAnswer::LaserJet;
  constexpr EpsonModelAnswer kFx = EpsonModelAnswer::Fx, kLqModel = EpsonModelAnswer::Lq;
  constexpr ResolutionAnswer kHi = ResolutionAnswer::HiRes, kLo = ResolutionAnswer::LoRes;
  // Any answer that is not zero counts as the second choice: 7, -1, 1.5 (read as 2), -3.
  const DialogueCase cases[] = {
      {"\r\r\r\r", kEpson, kFx, kHi, kFxHi, "LPT1"},     {"1\r\r\r", kLaserJet, kFx, kHi, kLjHi, "LPT1"},
      {"0\r1\r\r", kEpson, kLqModel, kLo, kLq, "LPT1"},  {"0\r7\r\r", kEpson, kLqModel, kLo, kLq, "LPT1"},
      {"\r\r1.5\r\r", kEpson, kFx, kLo, kFxLo, "LPT1"},  {"\r\r0.5\r\r", kEpson, kFx, kHi, kFxHi, "LPT1"},
      {"-1\r1\r\r", kLaserJet, kFx, kLo, kLjLo, "LPT1"}, {"2\r-3\r\r", kLaserJet, kFx, kLo, kLjLo, "LPT1"},
      {"\r\r\r2\r", kEpson, kFx, kHi, kFxHi, "LPT2"},    {"\r\r\r3x\r", kEpson, kFx, kHi, kFxHi, "LPT3"},
      {"\r\r\r12\r", kEpson, kFx, kHi, kFxHi, "LPT1"},   {"\r\r\r  4\r", kEpson, kFx, kHi, kFxHi, "LPT4"},
      {"\r\r\rx\r", kEpson, kFx, kHi, kFxHi, "LPTx"},
  };
  for (const DialogueCase& c : cases) {
    ScriptedHost host;
    host.Type(c.keys);
    Pc pc(host);
    picpress::RunRecord run(pc);
    StartUp(run);
    EXPECT_EQ(run.setup.PrinterKind, c.kind) << c.keys;
    EXPECT_EQ(run.setup.EpsonModel, c.model) << c.keys;
    EXPECT_EQ(run.setup.Resolution, c.resolution) << c.keys;
    EXPECT_EQ(run.printerMode, c.mode) << c.keys;
    EXPECT_EQ(run.setup.PortName, c.port) << c.keys;
    // A question too few would leave keys behind, so this checks the number of questions as well
    // as the answers.
    EXPECT_EQ(host.KeysLeft(), 0u) << c.keys;
  }
}

// LaserJet, LoRes, port 2: the FX/LQ question must be missing from the screen. The second half
// answers LQ, and there the port question directly follows the model question.
TEST(StartUp, ShowsTheBannerThenOnlyTheQuestionsThatApply) {
  ScriptedHost host;
  host.Type("1\r1\r2\r");
  Pc pc(host);
  picpress::RunRecord run(pc);
  StartUp(run);
  EXPECT_EQ(ScreenText(pc.machine),
            "Prints Lotus PIC files... picpress for Linux, free software without warranty\n" +
                std::string(kQ1) + "1\n" + kQ3 + "1\n" + kQ4 + "2\n");

  ScriptedHost lq;
  lq.Type("0\r1\r\r");
  Pc pc2(lq);
  picpress::RunRecord run2(pc2);
  StartUp(run2);
  EXPECT_EQ(ScreenRow(pc2.machine, 3), std::string(kQ2) + "1");
  // The row comes back without the question's trailing blank, so one is added before comparing.
  EXPECT_EQ(ScreenRow(pc2.machine, 4) + " ", std::string(kQ4));
}

// The refused answer stays on its row, and the question is repeated below the message. The fifth
// group of keys is what the repeat uses up: "abc", then 1 and three Enters.
TEST(StartUp, LettersAskTheSameQuestionAgain) {
  ScriptedHost host;
  host.Type("abc\r1\r\r\r");
  Pc pc(host);
  picpress::RunRecord run(pc);
  StartUp(run);
  EXPECT_EQ(run.setup.PrinterKind, PrinterKindAnswer::LaserJet);
  EXPECT_EQ(ScreenRow(pc.machine, 2), std::string(kQ1) + "abc");
  EXPECT_EQ(ScreenRow(pc.machine, 3), "Redo from start");
  EXPECT_EQ(ScreenRow(pc.machine, 4), std::string(kQ1) + "1");
}

TEST(StartUp, ContinuesAtTheCursorInTextModeAndClearsOtherwise) {
  ScriptedHost text;
  text.startRow = 5;
  text.Type("\r\r\r\r");
  Pc pc(text);
  picpress::RunRecord run(pc);
  StartUp(run);
  // rfind with position 0 can match only at the start of the row, so this is a prefix test that
  // leaves the rest of the banner open.
  EXPECT_EQ(ScreenRow(pc.machine, 6).rfind("Prints Lotus PIC files...", 0), 0u);

  ScriptedHost graphics;
  graphics.videoMode = 6;
  graphics.startRow = 5;
  graphics.Type("\r\r\r\r");
  Pc pc2(graphics);
  picpress::RunRecord run2(pc2);
  StartUp(run2);
  // Started in mode 6, the run switches to mode 3 and begins on row 1, ignoring the start row of
  // 5.
  EXPECT_EQ(pc2.machine.video.mode, 3);
  EXPECT_EQ(ScreenRow(pc2.machine, 1).rfind("Prints Lotus PIC files...", 0), 0u);
}

// --- the file choice ---

class FileChoice : public ::testing::Test {
 protected:
  // Answers the four start-up questions with their defaults, so that a test types on from the name
  // question. Tests that loop over cases build a host of their own and must repeat this.
  void SetUp() override {
    host.currentDirectory = kCharts;
    host.Type("\r\r\r\r");
  }
  // The rows after the four questions and the banner.
  std::string Dialogue(const RunResult& r) {
    size_t pos = r.screen.find("Select LPT(1,2,3..) port:");
    // Were the port question not on the screen, both finds would give npos, and npos + 1 wraps to
    // 0: the whole screen is returned and shows up in the failed comparison.
    return r.screen.substr(r.screen.find('\n', pos) + 1);
  }
  static constexpr const char* kCharts = "/home/ann/charts";
  ScriptedHost host;
};

TEST_F(FileChoice, BlanksOrEnterAloneEndTheRun) {
  for (const char* answer : {"\r", "    \r"}) {
    ScriptedHost h;
    h.currentDirectory = kCharts;
    h.Type("\r\r\r\r").Type(answer);
    RunResult r = RunWith(h);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(h.KeysLeft(), 0u);
  }
}

struct NameCase {
  const char* file;   // the file that exists, relative to the directory
  const char* typed;  // the answer
  bool accepted;
};

TEST_F(FileChoice, NameRules) {
  const NameCase cases[] = {
      {"SALES.PIC", "SALES", true},
      {"sales.pic", "SALES", true},
      {"SALES.PIC", "sales.pic", true},
      {"SALES", "SALES.", true},
      {"SALES.PIC", "SALES.", false},
      {"sub/SALES.PIC", "sub\\SALES", true},
      {"sub/SALES.PIC", "SUB/sales", true},
      {"SALES.PIC", "NOPE", false},
      {"SALES.PIC", "*", false},
      {"SALES.PIC", "S?LES", false},
      {"up/SALES", "..\\up\\SALES", true},
      {"up/SALES.PIC", "..\\up\\SALES", false},
  };
  for (const NameCase& c : cases) {
    ScriptedHost h;
    h.currentDirectory = "/d/here";
    h.AddFile(c.file, PicFile(""));
    if (std::string(c.file).rfind("up/", 0) == 0) h.AddFile(std::string("/d/") + c.file, PicFile(""));
    // Accepted: Enter on the plot-size menu, the eject question, then the next turn's name
    // question ends the run.
    h.Type("\r\r\r\r").Type(std::string(c.typed) + "\r").Type(c.accepted ? "\r\r\r" : "\r");
    RunResult r = RunWith(h);
    EXPECT_EQ(r.exitCode, 0) << c.typed;
    // Both outcomes end with exit code 0, so the eject question, reached only with a chart
    // accepted, tells them apart.
    EXPECT_EQ(r.screen.find("Eject after printing(Y/N):") != std::string::npos, c.accepted)
        << c.file << " / " << c.typed << "\n"
        << r.screen;
  }
}

TEST_F(FileChoice, AnAbsoluteDosPathGetsTheExtension) {
  host.AddFile("/data/charts/SALES.PIC", PicFile(""));
  host.Type("C:\\data\\charts\\SALES\r\r\r\r");
  RunResult r = RunWith(host);
  EXPECT_NE(r.screen.find("Eject after printing(Y/N):"), std::string::npos) << r.screen;
  EXPECT_EQ(host.fileEvents,
            (std::vector<std::string>{"open /data/charts/SALES.PIC", "close /data/charts/SALES.PIC"}));
}

TEST_F(FileChoice, NotFoundAsksAgainAtOnceWithoutMessageOrListing) {
  host.AddFile("SALES.PIC", PicFile(""));
  host.Type("NOPE\rSALES\r\r\r\r");
  RunResult r = RunWith(host);
  std::string want = std::string("C:\\home\\ann\\charts\n") + "SALES   .PIC\n 1234567 Bytes free\n" +
                     "Enter PIC filename: NOPE\nEnter PIC filename: SALES\n";
  // Only the start is compared, because the plot-size menu and the rest of the run follow on the
  // screen.
  EXPECT_EQ(Dialogue(r).substr(0, want.size()), want) << r.screen;
}

// Names are sorted without regard to case, and the hidden file and the .txt are left out. A short
// name is padded to 8 + 4 characters in a cell of 18 columns. The 13-character odd name takes two
// cells, hence its 13 + 23 = 36 columns.
TEST_F(FileChoice, ListingLayout) {
  // Added out of order: the listing sorts them.
  host.AddDirectory("X.PIC");
  host.AddFile("ro.pic", "");
  host.AddFile("quarterly.chart.pic", "");
  host.AddFile("a.pic", "");
  host.AddFile(".hidden.pic", "");
  host.AddFile("notes.txt", "");
  host.AddFile("longername.pic", "");
  host.AddFile(std::string("odd\nname\x07.pic"), "");
  host.AddFile("B.PIC", "");
  host.Type("\r");
  RunResult r = RunWith(host);
  // The \x07 in a file name must not sound the bell when the name is listed.
  EXPECT_EQ(host.beeps, 0);
  std::string cwd = "C:\\home\\ann\\charts";
  EXPECT_EQ(Dialogue(r), cwd + "\n" + "a       .pic      B       .PIC      longername.pic\n" +
                             // A newline and a bell in a name are shown as characters, not obeyed.
                             "odd\nname\x07.pic" + std::string(23, ' ') + "quarterly.chart.pic\n" +
                             "ro      .pic      X       .PIC<DIR>\n" + " 1234567 Bytes free\n" +
                             "Enter PIC filename:\n");
}

TEST_F(FileChoice, ANameWiderThanTheScreenStartsTheListingWithoutABlankLine) {
  const std::string wide = std::string(96, 'a') + ".pic";  // a 108-column cell
  host.AddFile("b.pic", "");
  host.AddFile(wide, "");
  host.Type("\r");
  RunResult r = RunWith(host);
  // The 100 characters break at column 80 into 80 + 20, and the next name starts on a fresh row.
  EXPECT_EQ(Dialogue(r), "C:\\home\\ann\\charts\n" + wide.substr(0, 80) + "\n" + wide.substr(80) + "\n" +
                             "b       .pic\n" + " 1234567 Bytes free\n" + "Enter PIC filename:\n");
}

// With neither of these counting as a chart, the directory line and the free bytes are dropped
// too, not just the names. Beside real charts a directory is listed, marked <DIR>.
TEST_F(FileChoice, ADirectoryAloneIsNoListing) {
  host.AddDirectory("X.PIC");
  host.AddFile(".hidden.pic", "");
  host.Type("\r");
  RunResult r = RunWith(host);
  EXPECT_EQ(Dialogue(r), "Enter PIC filename:\n");
}

TEST_F(FileChoice, CtrlCEndsTheRunAsAnInterrupt) {
  host.Type("\x03");
  EXPECT_EQ(RunWith(host).exitCode, kExitInterrupted);
}

}  // namespace
}  // namespace picpress::test

namespace picpress::test {
namespace {

// One chart printed on an Epson FX at the Half size, or with the left margin typed in Manual;
// returns the stream LPT1 received.
std::string PrintOnce(const std::string& plotKeys, const std::string& eject) {
  // Epson, FX, HiRes, Enter for LPT1, then the chart's name. The chart holds no drawing commands.
  ScriptedHost host;
  host.AddFile("C.PIC", PicFile(""));
  host.Type("0\r0\r0\r\rC\r");
  // '<' and '~' stand for the Left and Alt-C keys, which have no character of their own, so
  // neither can be typed literally here.
  for (char c : plotKeys) {
    if (c == '<')
      host.Press(Extended(ScanCode::Left));
    else if (c == '~')
      host.Press(Extended(ScanCode::AltC));
    else
      host.Type(std::string(1, c));
  }
  // The first Enter ends the eject answer, the second leaves the next name question blank and so
  // ends the run.
  host.Type(eject + "\r\r");
  RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, 0) << r.screen;
  EXPECT_EQ(host.KeysLeft(), 0u) << r.screen;
  return host.printed["LPT1"];
}

// Blanks around the letter are ignored, but a longer word such as "yes" does not count.
TEST(MainLoop, OnlyYOrLowerCaseYEjectsThePage) {
  struct Case {
    const char* answer;
    bool formFeed;
  } cases[] = {{"y", true}, {"Y", true},    {"n", false}, {"N", false},
               {"", false}, {"yes", false}, {" y ", true}};
  for (const Case& c : cases) {
    std::string stream = PrintOnce("\r", c.answer);
    // The last FX pass ends with its ESC "J" 23 feed; then ESC "2" and, to eject, a form feed.
    ASSERT_GE(stream.size(), 4u) << c.answer;
    // Both expected tails are four bytes, so without the form feed the window starts one byte
    // earlier, at the "J". The literals are split before the 2 because "\x1b2" would be read as
    // one hex escape.
    EXPECT_EQ(stream.substr(stream.size() - 4), c.formFeed ? "\x17\x1b"
                                                             "2\x0c"
                                                           : "\x4a\x17\x1b"
                                                             "2")
        << '"' << c.answer << '"';
  }
}

// The ties show the rounding: .25 is 2.5 tenths and gives 2 blanks, .35 is 3.5 and gives 4.
TEST(MainLoop, TheLeftMarginReachesThePrinterInTenthsRoundedHalfToEven) {
  struct Case {
    const char* lm;
    size_t blanks;
  } cases[] = {{"1", 10}, {".7", 7}, {".25", 2}, {".35", 4}, {"0", 0}};
  for (const Case& c : cases) {
    // Manual: Enter keeps TM, Alt-C clears LM, the value, Esc leaves.
    std::string stream = PrintOnce(std::string("<\r\r~") + c.lm + "\x1b", "n");
    size_t graphics = stream.find("\x1bL");
    ASSERT_NE(graphics, std::string::npos) << c.lm;
    // Counts the blanks just before the first graphics command: with ESC at 20 and the last other
    // byte at 9, 20 - 1 - 9 = 10. With no blanks that byte is at 19 and the count is 0.
    size_t first = stream.find_last_not_of(' ', graphics - 1);
    EXPECT_EQ(graphics - 1 - first, c.blanks) << "LM " << c.lm;
  }
}

}  // namespace
}  // namespace picpress::test
