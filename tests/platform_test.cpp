// The PC stand-in: console scrolling and wrapping, DOS channels, the file existence test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/program_end.h"
#include "platform/pc/screen_text.h"
#include "screen/file_exists.h"
#include "test_support.h"

namespace picpress::test {
namespace {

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

TEST(Console, ControlBytesFromFilesAreShownAsCharacters) {
  ScriptedHost host;
  Pc pc(host);
  ConsoleWrite(pc, std::string("a\x1b[2Jb\x01", 7));
  EXPECT_EQ(ScreenRow(pc.machine, 1), std::string("a\x1b[2Jb\x01", 7));
}

TEST(Channels, ReadsThroughTheBufferAndGivesZerosPastTheEnd) {
  TempDir dir;
  std::string bytes(70000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
  dir.Write("BIG.PIC", bytes);
  ScriptedHost host;
  host.currentDirectory = dir.path();
  Pc pc(host);
  OpenFileChannel(pc, 1, "big.pic");
  bool same = true;
  for (size_t i = 0; i < bytes.size(); ++i) same &= ReadRecord(pc, 1) == static_cast<uint8_t>(bytes[i]);
  EXPECT_TRUE(same);
  EXPECT_FALSE(PassedEndOfFile(pc, 1));
  EXPECT_EQ(ReadRecord(pc, 1), 0);
  EXPECT_EQ(ReadRecord(pc, 1), 0);
  EXPECT_TRUE(PassedEndOfFile(pc, 1));
  CloseAllChannels(pc);
}

TEST(Channels, WritesInOrderAcrossBufferFlushes) {
  ScriptedHost host;
  Pc pc(host);
  OpenDeviceChannel(pc, 1, "LPT1");
  std::string sent;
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
    FAIL() << "the open went through";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, kExitFatal);
    EXPECT_EQ(end.fatalNumber, kPermissionDenied);
    EXPECT_EQ(end.report, "Fatal error 70: Permission denied - LPT2: Permission denied");
  }
}

TEST(FileExists, MatchesOrdinaryFilesOnly) {
  TempDir dir;
  ScriptedHost host;
  host.currentDirectory = dir.path();
  Pc pc(host);
  auto exists = [&](const std::string& spec) {
    int16_t found = 7;
    FileExists(pc, spec, found);
    return found;
  };
  std::filesystem::create_directories(dir.path() / "D.PIC");
  dir.Write(".h.pic", "");
  EXPECT_EQ(exists("*.PIC"), 0);
  chmod(dir.Write("ro.pic", "").c_str(), 0444);
  EXPECT_EQ(exists("*.PIC"), -1);
  EXPECT_EQ(exists("R?.PIC"), -1);
  EXPECT_EQ(exists("*.pi"), 0);
  EXPECT_EQ(exists("nodir\\*.PIC"), 0);
  EXPECT_EQ(exists("D.PIC"), 0);
  std::string longName(80, 'n');
  dir.Write(longName + ".PIC", "");
  EXPECT_EQ(exists(longName + ".PIC"), -1);  // looked up whole, not cut at 63 characters
}

TEST(DosPattern, SplitsAtTheLastDotAndIgnoresCase) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.PIC", "sales.pic", true},     {"*.PIC", "a.b.PIC", true},      {"*.PIC", "sales.pics", false},
      {"*.PIC", "PIC", false},          {"SALES.", "SALES", true},       {"SALES.", "SALES.PIC", false},
      {"S?LES.PIC", "sales.pic", true}, {"SALE?.PIC", "SALE.PIC", true}, {"*", "anything.at.all", true},
      {"*.*", "noext", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MatchesDosPattern(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace picpress::test
