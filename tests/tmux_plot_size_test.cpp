// The plot-size screen on a real terminal: the bar and the field under edit are black on light
// grey, the bar follows the arrow keys, and a measure typed in Manual stays on the label line.
#include <gtest/gtest.h>

#include <sstream>

#include "tmux_support.h"

namespace picpress::test {
namespace {

constexpr const char* kHighlight = "\x1b[30m\x1b[47m";  // black on light grey

// The pane row, with its colour sequences, that holds `text`.
std::string RowWith(const TmuxPicpress& pane, const std::string& text) {
  std::stringstream screen(pane.ScreenWithAttributes());
  for (std::string line; std::getline(screen, line);) {
    std::string plain;
    for (size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '\x1b')
        i = line.find('m', i);
      else
        plain += line[i];
    }
    if (plain.find(text) != std::string::npos) return line;
  }
  return {};
}

TEST(TmuxPlotSize, TheBarFollowsTheArrowsAndManualEntryKeepsTheTypedMeasure) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed: the terminal runs are skipped";
  TempDir dir;
  dir.Write("SALES.PIC", PicFile(""));
  TmuxPicpress pane(dir, 80, 25);
  ASSERT_TRUE(pane.WaitFor("Select  0)Epson  1)LaserJet :")) << pane.Screen();
  pane.Keys("Enter Enter Enter Enter");
  ASSERT_TRUE(pane.WaitFor("Enter PIC filename:")) << pane.Screen();
  pane.Keys("SALES Enter");
  ASSERT_TRUE(pane.WaitFor("Select size:")) << pane.Screen();

  auto barOn = [&](const std::string& word) {
    return PollUntil([&] {
      std::string row = RowWith(pane, "Select size:");
      return row.find(std::string(kHighlight) + word) != std::string::npos;
    });
  };
  EXPECT_TRUE(barOn("Half  ")) << RowWith(pane, "Select size:");
  pane.Keys("Right");
  EXPECT_TRUE(barOn("Full  ")) << RowWith(pane, "Select size:");
  EXPECT_TRUE(PollUntil([&] { return pane.Screen().find("TM: 0.30") != std::string::npos; }))
      << pane.Screen();
  pane.Keys("Left Left");
  EXPECT_TRUE(barOn("Manual")) << RowWith(pane, "Select size:");

  // Manual keeps Half's values; the TM field is under edit, then LM after Tab.
  pane.Keys("Enter");
  EXPECT_TRUE(PollUntil([&] {
    return RowWith(pane, "TM:").find(std::string("TM:") + kHighlight + ".5   ") != std::string::npos;
  })) << RowWith(pane, "TM:");
  pane.Keys("1.5 Tab");
  EXPECT_TRUE(PollUntil([&] {
    return RowWith(pane, "TM:").find(std::string("LM:") + kHighlight + "1    ") != std::string::npos;
  })) << RowWith(pane, "TM:");
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitFor("Eject after printing(Y/N):")) << pane.Screen();
  std::string label = RowWith(pane, "TM:");
  EXPECT_NE(label.find("TM:1.5   LM:1      W: 6.50"), std::string::npos) << label;
  EXPECT_EQ(label.find(kHighlight), std::string::npos) << "a field is still highlighted: " << label;
  EXPECT_EQ(RowWith(pane, "Select size:").find(kHighlight), std::string::npos) << "a stray bar";
  pane.Keys("C-c");
  EXPECT_EQ(pane.WaitForExit(), 130);
}

}  // namespace
}  // namespace picpress::test
