// Whole runs from the first question to the printer's last byte.
#include <gtest/gtest.h>

#include "printer_test_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

// An Epson FX word of an empty chart at HiRes, Half size: two passes of 781 blank columns.
std::string BlankFxHiResWord() {
  std::string g = std::string(10, ' ') + kEsc + "L\x0d\x03";
  return g + std::string(781, '\0') + "\r" + kEsc + "J\x01" + g + std::string(781, '\0') + "\r" + kEsc +
         "J\x17";
}

TEST(WholeRun, TwoChartsOnAnEpsonFxEachWithItsOwnTopMarginAndEject) {
  ScriptedHost host;
  host.AddFile("ONE.PIC", PicFile("")).AddFile("TWO.PIC", PicFile(""));
  host.Type("\r\r\r\r").Type("ONE\r\r").Type("y\r").Type("TWO\r\r").Type("n\r").Type("\r");
  RunResult r = RunWith(host);
  ASSERT_EQ(r.exitCode, 0) << r.screen;

  std::string body;
  for (int j = 39; j >= 0; --j) body += BlankFxHiResWord();
  std::string first = "\n\n\n" + body + kEsc + "2\f";
  std::string second = "\n\n\n" + body + kEsc + "2";
  EXPECT_TRUE(host.printed["LPT1"] == first + second) << "got " << host.printed["LPT1"].size() << " bytes";
  EXPECT_EQ(host.deviceEvents,
            (std::vector<std::string>{"open LPT1", "close LPT1", "open LPT1", "close LPT1"}));
  EXPECT_EQ(host.fileEvents,
            (std::vector<std::string>{"open /ONE.PIC", "close /ONE.PIC", "open /TWO.PIC", "close /TWO.PIC"}));
  // "Printing" is blanked by the loop before the next question.
  EXPECT_EQ(r.screen.find("Printing"), std::string::npos) << r.screen;
}

TEST(WholeRun, AHorizontalLineReachesTheFxHighPassOfItsWord) {
  // Move to PIC (100, 200), draw to (3200, 200): at FX HiRes, Half size, dots (24, 53) to
  // (779, 53). Dot row 53 is row 5 of word 3, which the interleaved layout puts in bit 2 of
  // the high byte (0x04).
  ScriptedHost host;
  host.AddFile("LINE.PIC", PicFile(std::string("\xA0\x00\x64\x00\xC8\xA2\x0C\x80\x00\xC8", 10)));
  host.Type("\r\r\r\r").Type("LINE\r\r").Type("n\r").Type("\r");
  RunResult r = RunWith(host);
  ASSERT_EQ(r.exitCode, 0) << r.screen;

  std::string g = std::string(10, ' ') + kEsc + "L\x0d\x03";
  std::string lineWord = g + std::string(24, '\0') + std::string(756, '\x04') + std::string(1, '\0') + "\r" +
                         kEsc + "J\x01" + g + std::string(781, '\0') + "\r" + kEsc + "J\x17";
  std::string want = "\n\n\n";
  for (int j = 39; j >= 0; --j) want += j == 3 ? lineWord : BlankFxHiResWord();
  want += kEsc + "2";
  EXPECT_TRUE(host.printed["LPT1"] == want) << "got " << host.printed["LPT1"].size() << " bytes";
}

// A 0xD0 polygon prints as the closed outline through all its points, as a 0x30 of the same
// points does, and no longer as the chord to its third point and back.
TEST(WholeRun, AFilledAndOutlinedPolygonPrintsItsWholeOutline) {
  auto printed = [](const std::string& commands) {
    ScriptedHost host;
    host.AddFile("SLICE.PIC", PicFile(commands));
    host.Type("1\r0\r\r").Type("SLICE\r\r").Type("n\r").Type("\r");
    RunResult r = RunWith(host);
    EXPECT_EQ(r.exitCode, 0) << r.screen;
    return host.printed["LPT1"];
  };
  auto point = [](int x, int y) {
    return std::string{static_cast<char>(x >> 8), static_cast<char>(x & 0xFF), static_cast<char>(y >> 8),
                       static_cast<char>(y & 0xFF)};
  };
  const std::string corners = point(400, 300) + point(2800, 500) + point(2600, 2000) + point(600, 1800);
  const std::string outlined = printed(std::string("\xD0\x03") + corners);
  ASSERT_FALSE(outlined.empty());
  EXPECT_TRUE(outlined == printed(std::string("0\x03") + corners));
  const std::string chord = "\xA0" + point(400, 300) + "\xA2" + point(2600, 2000) + "\xA2" + point(400, 300);
  EXPECT_FALSE(outlined == printed(chord));
}

TEST(WholeRun, ALaserJetHalfPageAndAPrinterSwitchedOnAtTheRetry) {
  ScriptedHost host;
  host.AddFile("CHART.PIC", PicFile(""));
  host.portStatus[0x278] = {0x57, 0xDF};
  host.Type("1\r\r2\r").Type("CHART\r").Type("r").Type("\r").Type("n\r").Type("\r");
  RunResult r = RunWith(host);
  ASSERT_EQ(r.exitCode, 0) << r.screen;
  EXPECT_NE(r.screen.find("Enter PIC filename: CHART\nPrinter off!... Abort,Ignore,Retry\n"),
            std::string::npos)
      << r.screen;

  std::string header = kEsc + "*rB" + kEsc + "&a10C" + kEsc + "*r1A" + kEsc + "*b246W";
  const std::string& stream = host.printed["LPT2"];
  StreamReader in(stream);
  ASSERT_TRUE(in.Take("\n\n\n" + kEsc + "*t300R", "top margin"));
  for (int row = 0; row < 1291; ++row) {
    ASSERT_TRUE(in.Take(header, "row header " + std::to_string(row)));
    ASSERT_TRUE(in.TakeBytes(
        246, [](size_t) { return uint8_t{0}; }, "row " + std::to_string(row)));
  }
  EXPECT_TRUE(in.Take(kEsc + "*rB", "end block"));
  EXPECT_TRUE(in.AtEnd());
}

TEST(WholeRun, CtrlCWhilePrintingEndsWith130AfterTheEndBlock) {
  struct {
    const char* printer;
    const char* answers;  // the start-up questions
    std::string endBlock;
  } cases[] = {{"LaserJet", "1\r0\r\r", kEsc + "*rB\f"},
               {"Epson FX", "0\r0\r0\r\r", kEsc + "2\f"},
               {"Epson LQ", "0\r1\r\r", kEsc + "2\f"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.printer);
    ScriptedHost whole;
    whole.AddFile("CHART.PIC", PicFile(""));
    whole.Type(c.answers).Type("CHART\r\r").Type("y\r").Type("\r");
    ASSERT_EQ(RunWith(whole).exitCode, 0);
    const std::string& full = whole.printed["LPT1"];

    // The empty chart's build takes 18 looks; the 40th falls in the first rows or bands.
    ScriptedHost host;
    host.AddFile("CHART.PIC", PicFile(""));
    host.Type(c.answers).Type("CHART\r\r").Type("y\r").PressDuringPass(Ascii(kBreakKey), 39);
    RunResult r = RunWith(host);
    EXPECT_EQ(r.exitCode, kExitInterrupted) << r.screen;
    EXPECT_EQ(host.KeysLeft(), 0u);
    EXPECT_EQ(host.deviceEvents, (std::vector<std::string>{"open LPT1", "close LPT1"}));
    const std::string& stream = host.printed["LPT1"];
    ASSERT_GT(stream.size(), c.endBlock.size());
    const size_t body = stream.size() - c.endBlock.size();
    EXPECT_EQ(stream.substr(body), c.endBlock);
    EXPECT_LT(stream.size(), full.size());
    EXPECT_EQ(stream.substr(0, body), full.substr(0, body)) << "the rows before Ctrl-C are not the run's own";
  }
}

TEST(WholeRun, AbortAtThePortCheckEndsBeforeTheFileIsOpened) {
  ScriptedHost host;
  host.AddFile("CHART.PIC", PicFile(""));
  host.defaultStatus = 0x00;
  host.Type("\r\r\r\r").Type("CHART\r").Type("a");
  RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(host.KeysLeft(), 0u);
  EXPECT_TRUE(host.deviceEvents.empty());
  EXPECT_TRUE(host.fileEvents.empty());
  EXPECT_EQ(r.screen.find("Eject after printing"), std::string::npos) << r.screen;
}

}  // namespace
}  // namespace picpress::test
