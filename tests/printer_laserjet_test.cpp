// The LaserJet stream and the printing frame around it, byte for byte.
#include <gtest/gtest.h>

#include "platform/pc/console.h"
#include "platform/pc/screen_text.h"
#include "printer/stream_parts.h"
#include "printer_test_support.h"

namespace picpress::test {
namespace {

// One LaserJet preset. rasterLines and rasterWords are highest indexes, so 1290 and 122 mean 1291
// rows of 123 words.
struct LaserJetHalf {
  PrinterMode mode;
  int16_t rasterLines, rasterWords;
  std::string resolutionCommand;
  // Sent again before each row: end raster, move to the margin column, start raster there, then
  // announce the row's bytes. 123 words make the 246 of the first case, and 62 words the 124 of
  // the second.
  std::string rowHeader;
};

TEST(LaserJetStream, HalfPresetRowsAndWords) {
  const LaserJetHalf cases[] = {
      {PrinterMode::LaserJetHiRes, 1290, 122, kEsc + "*t300R",
       kEsc + "*rB" + kEsc + "&a10C" + kEsc + "*r1A" + kEsc + "*b246W"},
      {PrinterMode::LaserJetLoRes, 645, 61, kEsc + "*t150R",
       kEsc + "*rB" + kEsc + "&a10C" + kEsc + "*r1A" + kEsc + "*b124W"},
  };
  for (const LaserJetHalf& c : cases) {
    SCOPED_TRACE(c.resolutionCommand);
    PageRaster raster = MakeRaster(c.rasterLines, c.rasterWords, true);
    FillPattern(raster);
    ScriptedHost host;
    std::string stream = Print(host, Request(c.mode), raster);

    StreamReader in(stream);
    ASSERT_TRUE(in.Take("\n\n\n" + c.resolutionCommand, "top margin and resolution"));
    int rows = 0;
    // Rows go out from the highest index down to 0, but the words within a row go upward from 0.
    for (int r = c.rasterLines; r >= 0; --r, ++rows) {
      ASSERT_TRUE(in.Take(c.rowHeader, "row header of row " + std::to_string(r)));
      size_t rowBytes = 2 * (c.rasterWords + 1);
      ASSERT_TRUE(in.TakeBytes(
          rowBytes,
          [&](size_t b) {
            uint16_t w = PatternWord(r, static_cast<int>(b / 2));
            return static_cast<uint8_t>(b % 2 == 0 ? w >> 8 : w & 0xFF);
          },
          "row " + std::to_string(r)));
    }
    EXPECT_EQ(rows, c.rasterLines + 1);
    // The last row leaves raster graphics started, so the end block has to close it.
    EXPECT_TRUE(in.Take(kEsc + "*rB", "end block"));
    EXPECT_TRUE(in.AtEnd());
  }
}

TEST(LaserJetStream, WordsGoHighByteFirstAndUnsigned) {
  PageRaster raster = MakeRaster(0, 2);
  // All three words have their top bit set, so treating them as signed while splitting them into
  // bytes would show up here. Three words make the 6 in the byte count.
  raster.Word(0, 0) = 0x8001;
  raster.Word(0, 1) = 0xFFFF;
  raster.Word(0, 2) = 0xC000;
  ScriptedHost host;
  std::string stream = Print(host, Request(PrinterMode::LaserJetHiRes, 0.0f, 0), raster);
  EXPECT_EQ(stream, kEsc + "*t300R" + kEsc + "*rB" + kEsc + "&a0C" + kEsc + "*r1A" + kEsc + "*b6W" +
                        std::string("\x80\x01\xFF\xFF\xC0\x00", 6) + kEsc + "*rB");
}

// Rows of every width go out word by word, high byte first, whether a row's words fill the
// wide steps of the copy or leave some over; nothing is written past the row.
TEST(LaserJetStream, RowsOfEveryWidthGoHighByteFirst) {
  std::vector<uint16_t> words(21);
  // The high and low bytes differ in every word, so swapped bytes can't go unnoticed, and every
  // second word has its top bit set: word 0 is 0x0102 and word 1 is 0x8204.
  for (size_t k = 0; k < words.size(); ++k)
    words[k] = static_cast<uint16_t>(0x0102 * (k + 1) + 0x8000 * (k % 2));
  // Running from 0 to 21 covers the empty row and any remainder a copy in wider steps could leave.
  for (size_t n = 0; n <= words.size(); ++n) {
    SCOPED_TRACE(n);
    // One byte longer than the longest row, so even n = 21 leaves a '#' behind the end to reveal a
    // write that goes too far.
    std::string out(2 * words.size() + 1, '#');
    PutWordsHighByteFirst(words.data(), n, out.data());
    std::string expected;
    for (size_t k = 0; k < n; ++k)
      expected += {static_cast<char>(words[k] >> 8), static_cast<char>(words[k] & 0xFF)};
    EXPECT_EQ(out.substr(0, 2 * n), expected);
    EXPECT_EQ(out.substr(2 * n), std::string(out.size() - 2 * n, '#'));
  }
}

TEST(LaserJetStream, ControlBytesInTheRasterPassUnchanged) {
  // Two rows of one word each. Row 1 goes first, so 1A 0D comes before 0A 1A.
  PageRaster raster = MakeRaster(1, 0);
  raster.Word(1, 0) = 0x1A0D;
  raster.Word(0, 0) = 0x0A1A;
  ScriptedHost host;
  std::string stream = Print(host, Request(PrinterMode::LaserJetLoRes, 0.0f, 0), raster);
  std::string header = kEsc + "*rB" + kEsc + "&a0C" + kEsc + "*r1A" + kEsc + "*b2W";
  EXPECT_EQ(stream, kEsc + "*t150R" + header + "\x1a\x0d" + header + "\x0a\x1a" + kEsc + "*rB");
}

struct MarginCase {
  float tm;
  int16_t lm10;
  const char* eject;
  // tm times six, with halves going to the even number: 0.25 gives 1.5 and becomes 2, 0.75 gives
  // 4.5 and becomes 4. A negative margin gives none.
  int lineFeeds;
  // The column as it is written in the command. A negative lm10 becomes "0", since a sign would
  // make the move relative in PCL.
  const char* column;
  // Only an exact "Y" ejects the page; "y", "YES" and an empty answer don't.
  bool formFeed;
};

TEST(LaserJetStream, MarginsAndEject) {
  const MarginCase cases[] = {
      {0.0f, 0, "N", 0, "0", false}, {0.5f, 10, "Y", 3, "10", true},    {0.75f, 123, "y", 4, "123", false},
      {0.25f, 1, "", 2, "1", false}, {1.0f, 20, "YES", 6, "20", false}, {-1.0f, -5, "Y", 0, "0", true},
  };
  for (const MarginCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "TM " << c.tm << " LM10 " << c.lm10 << " eject '" << c.eject << "'");
    PageRaster raster = MakeRaster(0, 0);
    ScriptedHost host;
    std::string stream = Print(host, Request(PrinterMode::LaserJetHiRes, c.tm, c.lm10, c.eject), raster);
    std::string want = std::string(c.lineFeeds, '\n') + kEsc + "*t300R" + kEsc + "*rB" + kEsc + "&a" +
                       c.column + "C" + kEsc + "*r1A" + kEsc + "*b2W" + std::string(2, '\0') + kEsc + "*rB" +
                       (c.formFeed ? "\f" : "");
    EXPECT_EQ(stream, want);
  }
}

TEST(LaserJetStream, EscStopsBeforeTheNextRowAndTheEndBlockStillGoesOut) {
  PageRaster raster = MakeRaster(4, 0);
  std::string header = kEsc + "*rB" + kEsc + "&a10C" + kEsc + "*r1A" + kEsc + "*b2W";
  struct {
    // Keys are polled once before each row, so Esc after n polls lets n rows out. With 4 it comes
    // just before the last of the five rows.
    int afterPolls;
    const char* eject;
    int rowsSent;
  } cases[] = {{0, "Y", 0}, {0, "N", 0}, {2, "N", 2}, {4, "Y", 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "Esc after " << c.afterPolls << " rows");
    ScriptedHost host;
    host.PressDuringPass(Ascii(kEscKey), c.afterPolls);
    std::string stream = Print(host, Request(PrinterMode::LaserJetHiRes, 0.5f, 10, c.eject), raster);
    std::string want = "\n\n\n" + kEsc + "*t300R";
    for (int r = 0; r < c.rowsSent; ++r) want += header + std::string(2, '\0');
    want += kEsc + "*rB" + (std::string(c.eject) == "Y" ? "\f" : "");
    EXPECT_EQ(stream, want);
    EXPECT_EQ(host.KeysLeft(), 0u);
    // Esc ends the pass early but not the frame around it: the device is still closed, and only
    // once.
    EXPECT_EQ(host.deviceEvents, (std::vector<std::string>{"open LPT1", "close LPT1"}));
  }
}

TEST(LaserJetStream, OtherKeysDuringThePassAreDropped) {
  // Three rows give one poll for each of the three keys. All the rows must go out, and no key may
  // be left to answer a later prompt.
  PageRaster raster = MakeRaster(2, 0);
  ScriptedHost host;
  host.PressDuringPass(Ascii('x')).PressDuringPass(Extended(ScanCode::Up)).PressDuringPass(Ascii(kEnterKey));
  std::string stream = Print(host, Request(PrinterMode::LaserJetHiRes), raster);
  EXPECT_EQ(host.KeysLeft(), 0u);
  std::string row = kEsc + "*rB" + kEsc + "&a10C" + kEsc + "*r1A" + kEsc + "*b2W" + std::string(2, '\0');
  EXPECT_EQ(stream, "\n\n\n" + kEsc + "*t300R" + row + row + row + kEsc + "*rB");
}

TEST(PrintingFrame, PrintingStaysOnItsLineAndTheDeviceIsOpenedAndClosedOnce) {
  ScriptedHost host;
  host.startRow = 4;
  Pc pc(host);
  PrintRequest request = Request(PrinterMode::FxLoRes);
  // Naming another port than LPT1 shows that the device comes from the request.
  request.PortName = "LPT2";
  PrintRaster(pc, 1, request, MakeRaster(0, 0));
  // The cursor starts on row 4, and the word goes on the row below it.
  EXPECT_EQ(ScreenRow(pc.machine, 5), "Printing");
  EXPECT_EQ(CursorRow(pc), 5);
  // Column 8 is just past the eight letters of "Printing", so no line end was written after the
  // word.
  EXPECT_EQ(pc.machine.video.cursorColumn, 8);
  EXPECT_EQ(host.screen.video.memory, pc.machine.video.memory) << "the word is shown before the bytes go out";
  EXPECT_EQ(host.deviceEvents, (std::vector<std::string>{"open LPT2", "close LPT2"}));
  EXPECT_EQ(host.printed.count("LPT1"), 0u);
  EXPECT_FALSE(pc.channels[1].open);
}

TEST(PrintingFrame, ARefusedOpenIsFatalAndSendsNothing) {
  ScriptedHost host;
  // 5 is EIO on Linux, which the program has to report as kDeviceIoError.
  host.refuseOpen["LPT1"] = OsError{5, "/dev/lp0: Input/output error"};
  Pc pc(host);
  try {
    PrintRaster(pc, 1, Request(PrinterMode::LaserJetHiRes), MakeRaster(0, 0));
    FAIL() << "the pass went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, kExitFatal);
    EXPECT_EQ(end.fatalNumber, kDeviceIoError);
    EXPECT_NE(end.report.find("LPT1"), std::string::npos) << end.report;
    EXPECT_NE(end.report.find("Input/output error"), std::string::npos) << end.report;
  }
  EXPECT_EQ(host.printed.count("LPT1"), 0u);
  // The word is put on the screen before the open is tried, so it is there even when the open is
  // refused.
  EXPECT_EQ(ScreenRow(pc.machine, 1), "Printing");
}

}  // namespace
}  // namespace picpress::test
