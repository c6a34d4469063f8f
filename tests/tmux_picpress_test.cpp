// The real picpress on a real terminal, in a tmux pane: the dialogue, the keys a terminal
// sends, signals, and terminals too small or without colours.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"
#include "tmux_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

const char* const kFirstQuestion = "Select  0)Epson  1)LaserJet :";
const char* const kFilePrompt = "Enter PIC filename:";

class TmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed: the terminal runs are skipped";
    dir.Write("SALES.PIC", PicFile(""));
    dir.Write("printer.out", "");
    // A name with control bytes: they must show as their CP437 glyphs, never act on the
    // terminal (Esc [ 2 J would clear it).
    dir.Write("\x01\xc9\x1b[2J.PIC", PicFile(""));
  }
  TempDir dir;
};

TEST_F(TmuxTest, DialogueToTheFilePromptAndBackToTheShell) {
  TmuxPicpress pane(dir, 80, 25);
  ASSERT_TRUE(pane.WaitFor(kFirstQuestion)) << pane.Screen();
  EXPECT_TRUE(pane.AlternateScreen());
  pane.Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(pane.WaitFor(kFilePrompt)) << pane.Screen();
  std::string screen = pane.Screen();
  EXPECT_NE(screen.find("SALES"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Bytes free"), std::string::npos) << screen;
  const std::string glyphs = "\u263a\u2554\u2190[2J";  // smiley, double corner, left arrow
  EXPECT_NE(screen.find(glyphs), std::string::npos) << screen;

  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Screen();
  EXPECT_FALSE(pane.AlternateScreen());
  // The dialogue stays on the normal screen, row for row, with the exit code right after it.
  std::vector<std::string> lines = Lines(pane.Screen());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), "EXIT=0 TTY=restored");
  EXPECT_EQ(lines[lines.size() - 2], kFilePrompt);
  EXPECT_EQ(lines[1], kFirstQuestion);
  EXPECT_NE(pane.Screen().find(glyphs), std::string::npos);
}

TEST_F(TmuxTest, CtrlCEndsTheRunWithCode130) {
  TmuxPicpress pane(dir, 80, 25);
  ASSERT_TRUE(pane.WaitFor(kFirstQuestion)) << pane.Screen();
  pane.Keys("1 C-c");
  ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Screen();
  std::vector<std::string> lines = Lines(pane.Screen());
  EXPECT_EQ(lines.back(), "EXIT=130 TTY=restored");
  EXPECT_FALSE(pane.AlternateScreen());
  EXPECT_NE(pane.Screen().find(std::string(kFirstQuestion) + " 1"), std::string::npos) << pane.Screen();
}

// The plot-size form gets its keys through the terminal: Right arrow on the menu, Alt-H and
// Alt-C as the Esc-prefixed bytes that tmux sends for Meta, and a lone Esc, which must not
// wait for a sequence that never comes.
TEST_F(TmuxTest, ThePlotSizeFormTakesArrowsAltKeysAndEsc) {
  TmuxPicpress pane(dir, 80, 25);
  ASSERT_TRUE(pane.WaitFor(kFirstQuestion)) << pane.Screen();
  pane.Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(pane.WaitFor(kFilePrompt)) << pane.Screen();
  pane.Keys("SALES Enter");
  ASSERT_TRUE(pane.WaitFor("Select size:")) << pane.Screen();
  pane.Keys("Right Right Enter");
  ASSERT_TRUE(pane.WaitFor("ROTATE:Y")) << pane.Screen();
  pane.Keys("M-h");
  ASSERT_TRUE(pane.WaitFor("EDITOR HELP")) << pane.Screen();
  EXPECT_NE(pane.Screen().find("\u255a\u2550\u2550"), std::string::npos)
      << pane.Screen();  // bottom-left corner
  pane.Keys("x");
  ASSERT_TRUE(pane.WaitFor("Select size: Half  Full  Manual")) << pane.Screen();
  EXPECT_EQ(pane.Screen().find("EDITOR HELP"), std::string::npos) << pane.Screen();
  pane.Keys("M-c 2 . 5 Escape");
  ASSERT_TRUE(pane.WaitFor("Eject after printing(Y/N):")) << pane.Screen();
  EXPECT_NE(pane.Screen().find("TM:2.5 "), std::string::npos) << pane.Screen();
  pane.Keys("C-c");
  ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Screen();
  EXPECT_EQ(Lines(pane.Screen()).back(), "EXIT=130 TTY=restored");
}

// A terminal without colours and without a screen of its own (a VT100): picpress plays the
// monochrome adapter, whose menu highlight is reverse video, and at the end leaves the
// dialogue where it is, with the shell going on below it rather than a second copy.
TEST_F(TmuxTest, MonochromeTerminalWithoutAlternateScreen) {
  TmuxPicpress pane(dir, 80, 25, "vt100");
  ASSERT_TRUE(pane.WaitFor(kFirstQuestion)) << pane.Screen();
  pane.Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(pane.WaitFor(kFilePrompt)) << pane.Screen();
  pane.Keys("SALES Enter");
  ASSERT_TRUE(pane.WaitFor("Select size:")) << pane.Screen();
  std::string attributed = pane.ScreenWithAttributes();
  EXPECT_NE(attributed.find("\x1b[7mHalf"), std::string::npos) << attributed;
  for (const char* colour : {"\x1b[3", "\x1b[4"})
    for (size_t at = attributed.find(colour); at != std::string::npos; at = attributed.find(colour, at + 1))
      EXPECT_FALSE(attributed.size() > at + 4 && attributed[at + 3] >= '0' && attributed[at + 3] <= '7' &&
                   attributed[at + 4] == 'm')
          << "colour on a monochrome terminal: " << attributed.substr(at + 1, 4);
  pane.Keys("C-c");
  ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Screen();
  std::vector<std::string> lines = Lines(pane.Screen());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "EXIT=130 TTY=restored");
  EXPECT_EQ(lines[lines.size() - 2], "   Select size: Half  Full  Manual");
  std::string screen = pane.Screen();
  EXPECT_EQ(screen.find(kFirstQuestion), screen.rfind(kFirstQuestion)) << "dialogue written twice:\n"
                                                                       << screen;
}

// Waiting at a question takes no CPU time, and SIGTERM gives the terminal back and ends
// with 128 + 15.
TEST_F(TmuxTest, WaitsWithoutSpinningAndEndsOnSigterm) {
  TmuxPicpress pane(dir, 80, 25);
  ASSERT_TRUE(pane.WaitFor(kFirstQuestion)) << pane.Screen();
  pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  long before = CpuTicks(pid);
  std::this_thread::sleep_for(400ms);
  EXPECT_LE(CpuTicks(pid) - before, 3) << "busy while waiting for a key";

  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Screen();
  EXPECT_EQ(Lines(pane.Screen()).back(), "EXIT=143 TTY=restored");
  EXPECT_FALSE(pane.AlternateScreen());
}

// Too small a terminal shows a notice; keys typed meanwhile wait, and once the terminal is
// large enough the screen comes and the keys take effect.
TEST_F(TmuxTest, TooSmallATerminalShowsANoticeUntilResized) {
  TmuxPicpress pane(dir, 60, 20);
  ASSERT_TRUE(pane.WaitFor("needs a terminal of at least 80 columns")) << pane.Screen();
  EXPECT_EQ(pane.Screen().find("Select"), std::string::npos);
  pane.Keys("Enter Enter Enter Enter");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(pane.Screen().find(kFilePrompt), std::string::npos) << pane.Screen();
  pane.Tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(pane.WaitFor(kFilePrompt)) << pane.Screen();
  EXPECT_NE(pane.Screen().find(kFirstQuestion), std::string::npos);
  EXPECT_EQ(pane.Screen().find("needs a terminal"), std::string::npos) << pane.Screen();
  pane.Keys("Enter");
  ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Screen();
  EXPECT_EQ(Lines(pane.Screen()).back(), "EXIT=0 TTY=restored");
}

// The terminal shrinks below 80 x 25 in the middle of the dialogue: the notice takes the
// place of the screen and the keys typed meanwhile wait; grown again, the screen comes back
// as it was and the keys take effect. Ctrl-C still gets through while it is too small.
TEST_F(TmuxTest, ShrinkingInTheMiddleOfARunHoldsTheKeysUntilItGrows) {
  const std::string secondQuestion = "Select  0)HiRes  1)LoRes:";
  TmuxPicpress pane(dir, 80, 25);
  ASSERT_TRUE(pane.WaitFor(kFirstQuestion)) << pane.Screen();
  pane.Keys("1 Enter");
  ASSERT_TRUE(pane.WaitFor(secondQuestion)) << pane.Screen();

  pane.Tmux("resize-window -x 79 -y 25");
  ASSERT_TRUE(pane.WaitFor("needs a terminal of at least")) << pane.Screen();
  EXPECT_EQ(pane.Screen().find("Select"), std::string::npos) << pane.Screen();
  pane.Keys("0 Enter Enter");
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(pane.Screen().find(kFilePrompt), std::string::npos) << pane.Screen();
  EXPECT_NE(pane.Screen().find("needs a terminal of at least"), std::string::npos) << pane.Screen();

  pane.Tmux("resize-window -x 80 -y 25");
  ASSERT_TRUE(pane.WaitFor(kFilePrompt)) << pane.Screen();
  std::string screen = pane.Screen();
  EXPECT_NE(screen.find(std::string(kFirstQuestion) + " 1"), std::string::npos) << screen;
  EXPECT_NE(screen.find(secondQuestion + " 0"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("needs a terminal"), std::string::npos) << screen;

  // One row short this time. An empty file name would end the run: held, it does not.
  pane.Tmux("resize-window -x 80 -y 24");
  ASSERT_TRUE(pane.WaitFor("needs a terminal of at least")) << pane.Screen();
  pane.Keys("Enter");
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(pane.Screen().find("EXIT="), std::string::npos) << pane.Screen();
  // Ctrl-C does not wait for the terminal to grow, and the Enter held before it goes with it.
  pane.Keys("C-c");
  ASSERT_TRUE(pane.WaitFor("EXIT=")) << pane.Screen();
  EXPECT_EQ(Lines(pane.Screen()).back(), "EXIT=130 TTY=restored");
  EXPECT_FALSE(pane.AlternateScreen());
  // The dialogue is written out on the normal screen, though it was not shown at the end.
  EXPECT_NE(pane.Screen().find(kFilePrompt), std::string::npos) << pane.Screen();
}

}  // namespace
}  // namespace picpress::test
