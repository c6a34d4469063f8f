// The PC stand-in: console scrolling and wrapping, DOS channels, the file existence test.
#include <gtest/gtest.h>

#include <optional>

#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/program_end.h"
#include "platform/pc/screen_text.h"
#include "screen/file_exists.h"
#include "test_support.h"

namespace picpress::test {
namespace {

// The cursor starts on row 24, so "last" and its line end reach row 25 without a scroll. The 80
// letters then fill row 25 and leave the cursor there. "b" is the 81st character, so it scrolls
// the page once: the letters go up to row 24 and "b" stands alone on row 25.
TEST(Console, ScrollsAtTheBottomRowAndWrapsAtColumn80) {
  ScriptedHost host;
  host.startRow = 24;
  Pc pc(host);
  ConsoleWriteLine(pc, "last");
  EXPECT_EQ(ScreenRow(pc.machine, 24), "last");
  EXPECT_EQ(ScreenRow(pc.machine, 25), "");
  EXPECT_EQ(CursorRow(pc), 25);
  ConsoleWrite(pc, std::string(80, 'a'));
  EXPECT_EQ(CursorRow(pc), 25);  // a full line does not move on until more text comes
  ConsoleWrite(pc, "b");
  EXPECT_EQ(ScreenRow(pc.machine, 24), std::string(80, 'a'));
  EXPECT_EQ(ScreenRow(pc.machine, 25), "b");
  Locate(pc, 3, 7);
  EXPECT_EQ(CursorRow(pc), 3);
  EXPECT_EQ(CursorColumn(pc), 7);
}

// Every cell the console clears, at a mode set or a scroll, is a space in light grey on black,
// whatever the video memory held before.
TEST(Console, ClearedAndScrolledInCellsAreBlanksInTheNormalAttribute) {
  auto allBlank = [](const Machine& m, int firstRow, int lastRow, int fromColumn) {
    for (int row = firstRow; row <= lastRow; ++row)
      for (int column = row == firstRow ? fromColumn : 1; column <= kScreenColumns; ++column) {
        // Rows and columns count from 1 and a cell takes two bytes, the character and then its
        // attribute: row 2, column 3 begins at kRowBytes + 4.
        const int at = (row - 1) * kRowBytes + (column - 1) * 2;
        if (m.video.memory[at] != ' ' || m.video.memory[at + 1] != 0x07) return false;
      }
    return true;
  };
  ScriptedHost host;
  host.videoMode = 0x12;  // a graphics mode: the first output sets a text mode
  Pc pc(host);
  EXPECT_TRUE(allBlank(pc.machine, 1, kScreenRows, 1)) << "as the host powered on";
  // The filler is neither a space nor the blank attribute, so a cell that the mode set fails to
  // clear shows up in the check.
  pc.machine.video.memory.fill(0x5A);
  ConsoleWrite(pc, "x");
  EXPECT_EQ(pc.machine.video.mode, 3);
  EXPECT_EQ(ScreenRow(pc.machine, 1), "x");
  EXPECT_TRUE(allBlank(pc.machine, 1, kScreenRows, 2)) << "the mode set cleared the page";

  pc.machine.video.memory.fill(0x5A);
  Locate(pc, kScreenRows, 1);
  // A newline on the last row forces one scroll. Row 1 then holds what row 2 held, still the
  // filler, whereas a clear of the whole page would leave a space there.
  ConsoleWrite(pc, "\n");
  EXPECT_TRUE(allBlank(pc.machine, kScreenRows, kScreenRows, 1)) << "the row the scroll brought in";
  EXPECT_EQ(pc.machine.video.memory[0], 0x5A) << "the rows above moved up, not cleared";
}

TEST(Console, ControlBytesFromFilesAreShownAsCharacters) {
  ScriptedHost host;
  Pc pc(host);
  // If the console obeyed ESC [ 2 J as a terminal does, the screen would be cleared instead of
  // showing these seven bytes.
  ConsoleWrite(pc, std::string("a\x1b[2Jb\x01", 7));
  EXPECT_EQ(ScreenRow(pc.machine, 1), std::string("a\x1b[2Jb\x01", 7));
}

TEST(Channels, ReadsThroughTheBufferAndGivesZerosPastTheEnd) {
  std::string bytes(70000, '\0');
  // Seven is odd, so the values repeat only after 256 bytes, and a read that slips by fewer gives
  // a wrong value. Byte 0 is 1, byte 36 is 253 and byte 37 wraps from 260 to 4.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  ScriptedHost host;
  host.currentDirectory = "/charts";
  host.AddFile("BIG.PIC", bytes);
  Pc pc(host);
  OpenFileChannel(pc, 1, "big.pic");
  bool same = true;
  // The &= does not short-circuit, so ReadRecord runs for every byte even after a mismatch and the
  // channel stands exactly at the end for the checks below.
  for (size_t i = 0; i < bytes.size(); ++i) same &= ReadRecord(pc, 1) == static_cast<uint8_t>(bytes[i]);
  EXPECT_TRUE(same);
  EXPECT_FALSE(PassedEndOfFile(pc, 1));
  EXPECT_EQ(ReadRecord(pc, 1), 0);
  EXPECT_EQ(ReadRecord(pc, 1), 0);
  EXPECT_TRUE(PassedEndOfFile(pc, 1));
  EXPECT_EQ(host.fileEvents, (std::vector<std::string>{"open /charts/BIG.PIC"}));
  CloseAllChannels(pc);
  EXPECT_EQ(host.fileEvents, (std::vector<std::string>{"open /charts/BIG.PIC", "close /charts/BIG.PIC"}));
}

// A file the system will not open or read ends the run with the fatal error of its errno,
// naming the file as the program named it.
TEST(Channels, ARefusedOrUnreadableFileIsAFatalErrorNamingItAndTheReason) {
  struct Case {
    const char* name;
    bool atOpen;
    OsError error;
    int fatal;
    const char* report;
  } cases[] = {
      {"locked.pic",
       true,
       {EACCES, "Permission denied"},
       kPermissionDenied,
       "Fatal error 70: Permission denied - locked.pic: Permission denied"},
      {"LOCKED",
       false,
       {EIO, "Input/output error"},
       kDeviceIoError,
       "Fatal error 57: Device I/O error - LOCKED: Input/output error"},
      {"missing.pic",
       true,
       {},
       kFileNotFound,
       "Fatal error 53: File not found - missing.pic: No such file or directory"},
  };
  for (const Case& c : cases) {
    ScriptedHost host;
    host.AddFile("LOCKED.PIC", "\x01").AddFile("LOCKED", "\x01");
    // Both refusals are set in every pass, and the name in the case decides which one is met. The
    // third case names a file that was not added, so its reason comes from the host, not from the
    // empty error given here.
    host.refuseFileOpen["/LOCKED.PIC"] = c.error;
    host.refuseFileRead["/LOCKED"] = c.error;
    Pc pc(host);
    std::optional<ProgramEnd> end;
    try {
      OpenFileChannel(pc, 1, c.name);
      EXPECT_FALSE(c.atOpen) << c.name << " opened";
      ReadRecord(pc, 1);
    } catch (const ProgramEnd& e) {
      end = e;
    }
    ASSERT_TRUE(end) << c.name;
    EXPECT_EQ(end->exitCode, kExitFatal) << c.name;
    EXPECT_EQ(end->fatalNumber, c.fatal) << c.name;
    EXPECT_EQ(end->report, c.report);
  }
}

TEST(Channels, WritesInOrderAcrossBufferFlushes) {
  ScriptedHost host;
  Pc pc(host);
  OpenDeviceChannel(pc, 1, "LPT1");
  std::string sent;
  // The period of 251 shares no factor with a power of two, so neighbouring blocks of such a size
  // differ and a swapped or repeated one would show.
  for (int i = 0; i < 200000; ++i) sent += static_cast<char>(i % 251);
  WriteRecords(pc, 1, sent.substr(0, 100000));
  for (size_t i = 100000; i < sent.size(); ++i) WriteRecord(pc, 1, static_cast<uint8_t>(sent[i]));
  CloseChannel(pc, 1);
  EXPECT_EQ(host.printed["LPT1"], sent);
  EXPECT_EQ(host.deviceEvents, (std::vector<std::string>{"open LPT1", "close LPT1"}));
}

TEST(Channels, BytesSentBeforeAFatalEndStillReachTheDevice) {
  ScriptedHost host;
  Pc pc(host);
  OpenDeviceChannel(pc, 1, "LPT1");
  WriteRecords(pc, 1, "\x1b*rB");
  CloseAllChannelsQuietly(pc);
  EXPECT_EQ(host.printed["LPT1"], "\x1b*rB");
  EXPECT_EQ(host.deviceEvents, (std::vector<std::string>{"open LPT1", "close LPT1"}));
}

TEST(Channels, ARefusedDeviceIsAFatalErrorNamingItAndTheReason) {
  ScriptedHost host;
  host.refuseOpen["LPT2"] = {EACCES, "Permission denied"};
  Pc pc(host);
  try {
    OpenDeviceChannel(pc, 1, "LPT2");
    // Without this an open that succeeds would pass the test, as the checks stand only in the
    // handler.
    FAIL() << "the open went through";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, kExitFatal);
    EXPECT_EQ(end.fatalNumber, kPermissionDenied);
    EXPECT_EQ(end.report, "Fatal error 70: Permission denied - LPT2: Permission denied");
  }
}

TEST(FileExists, MatchesOrdinaryFilesOnly) {
  ScriptedHost host;
  host.currentDirectory = "/charts";
  Pc pc(host);
  auto exists = [&](const std::string& pattern) { return FileExists(pc, pattern); };
  host.AddDirectory("D.PIC");
  host.AddFile(".h.pic", "");
  // The order of the steps matters: at this point only a directory and a dot file could match, and
  // it is the ro.pic added next that turns the same pattern true.
  EXPECT_FALSE(exists("*.PIC"));
  host.AddFile("ro.pic", "");
  EXPECT_TRUE(exists("*.PIC"));
  EXPECT_TRUE(exists("R?.PIC"));
  EXPECT_FALSE(exists("*.pi"));
  EXPECT_FALSE(exists("nodir\\*.PIC"));
  EXPECT_FALSE(exists("D.PIC"));
  std::string longName(80, 'n');
  host.AddFile(longName + ".PIC", "");
  EXPECT_TRUE(exists(longName + ".PIC"));  // looked up whole, not cut at 63 characters
  EXPECT_TRUE(host.fileEvents.empty());    // looked up, never opened
}

// "a.b.PIC" splits into "a.b" and "PIC", while the bare name "PIC" has no extension and so fails
// "*.PIC". A ? at the end of a part may stand for no character, which lets "SALE?" match "SALE". A
// star in the name is an ordinary character: "A*.PIC" does not match "*A.PIC".
TEST(DosPattern, SplitsAtTheLastDotAndIgnoresCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.PIC", "sales.pic", true},
      {"*.PIC", "a.b.PIC", true},
      {"*.PIC", "sales.pics", false},
      {"*.PIC", "PIC", false},
      {"SALES.", "SALES", true},
      {"SALES.", "SALES.PIC", false},
      {"S?LES.PIC", "sales.pic", true},
      {"SALE?.PIC", "SALE.PIC", true},
      {"*", "anything.at.all", true},
      {"*.*", "noext", true},
      {"*.PIC", "*old*.pic", true},
      {"*.*", "*x", true},
      {"A*C", "A*BC", true},
      {"?*.PIC", "**.PIC", true},
      {"A*.PIC", "*A.PIC", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace picpress::test
