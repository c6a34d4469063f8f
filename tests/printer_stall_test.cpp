// A printer that stops taking bytes: the keyboard is still read, Esc stops the page at a row
// boundary, Ctrl-C and the ending signals end the run, and every way out that leaves a working
// device sends it the end block first, within a bounded time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/pc/channels.h"
#include "platform/pc/screen_text.h"
#include "printer_test_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

// A LaserJet at 300 dpi on LPT1, a blank chart at the Half size, eject Y: 1291 rows of a
// 22-byte header and 246 data bytes after the ten bytes of the top margin.
constexpr size_t kTopMarginBytes = 3 + 7;
constexpr size_t kRowBytes = 22 + 246;
constexpr size_t kRows = 1291;
const std::string kLaserJetEnd = "\x1b*rB\f";

void ScriptChart(ScriptedHost& host) {
  host.AddFile("CHART.PIC", PicFile(""));
  host.Type("1\r0\r\r").Type("CHART\r").Type("\r").Type("y\r");
}

// The stream of the whole chart, as a printer that takes everything receives it.
std::string WholeStream() {
  ScriptedHost host;
  ScriptChart(host);
  host.Type("\r");
  EXPECT_EQ(RunWith(host).exitCode, kExitOk);
  return host.printed["LPT1"];
}

// Reads the FIFO until the writer closes it, pausing after every read; what it read.
std::string ReadToTheEnd(int fd, std::chrono::milliseconds pause) {
  std::string got;
  char buffer[4096];
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 5000) > 0) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<size_t>(n));
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) break;
    std::this_thread::sleep_for(pause);
  }
  return got;
}

// LPT1 is a FIFO of one page (4 KB) whose reader, held by the test, reads nothing unless told
// to: the first buffer the program hands over fills it, and the program waits.
class StalledPrinter : public ::testing::Test {
 protected:
  void SetUp() override {
    fifo = dir.path() / "lpt1.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
    ASSERT_GT(capacity, 0);
    ASSERT_LT(static_cast<size_t>(capacity), kWriteBufferBytes);
    host.realPorts = LinuxPrinterPorts({{'1', fifo.string()}});
    ScriptChart(host);
  }
  void TearDown() override {
    if (drainer.joinable()) drainer.join();
    ::close(reader);
  }
  // From now on a reader takes everything, a page after every pause, until the program
  // closes the printer.
  void StartReading(std::chrono::milliseconds pause = 0ms) {
    drainer = std::thread([this, pause] { drained = ReadToTheEnd(reader, pause); });
  }
  // What the FIFO holds now.
  std::string Held() const {
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(reader, buffer, sizeof buffer)) > 0) got.append(buffer, static_cast<size_t>(n));
    return got;
  }
  RunResult TimedRun(PcBounds bounds = {}) {
    auto start = std::chrono::steady_clock::now();
    RunResult r = RunWith(host, bounds);
    took = std::chrono::steady_clock::now() - start;
    return r;
  }

  TempDir dir;
  std::filesystem::path fifo;
  int reader = -1;
  int capacity = 0;
  ScriptedHost host;
  std::thread drainer;
  std::string drained;
  std::chrono::steady_clock::duration took{};
};

TEST_F(StalledPrinter, EscStopsThePageTheEndBlockIsOfferedForTheGraceAndTheListingComesBack) {
  host.PressWhilePrinterWaits(Ascii(kEscKey)).Type("\r");
  RunResult r = TimedRun();
  ASSERT_EQ(r.exitCode, kExitOk) << r.screen;
  EXPECT_EQ(host.KeysLeft(), 0u);
  // The dialogue went on to the next file: the prompt came back under the blanked "Printing".
  std::vector<std::string> lines = Lines(r.screen);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "Enter PIC filename:") << r.screen;
  EXPECT_NE(r.screen.find("Enter PIC filename: CHART"), std::string::npos) << r.screen;
  // The device took nothing after its first page: it was offered the rest for the grace (the
  // program's own, 1 s), on the host's clock, and then let go.
  EXPECT_GE(host.clock.Now(), kDeviceGrace);
  EXPECT_LT(host.clock.Now(), kDeviceGrace + 500ms);
  EXPECT_LT(took, 2s);
  EXPECT_EQ(Held(), WholeStream().substr(0, static_cast<size_t>(capacity)));
}

TEST_F(StalledPrinter, AfterEscTheRowInHandAndTheEndBlockFollowWhenTheDeviceTakesThem) {
  // The reader comes back as Esc is taken, at the row boundary after the stall.
  host.Then([this] { StartReading(); }).PressWhilePrinterWaits(Ascii(kEscKey)).Type("\r");
  RunResult r = TimedRun();
  ASSERT_EQ(r.exitCode, kExitOk) << r.screen;
  drainer.join();
  const std::string& got = drained;
  const std::string whole = WholeStream();
  ASSERT_GT(got.size(), kWriteBufferBytes);
  ASSERT_LT(got.size(), whole.size());
  // What went out is the stream up to a row boundary (the rows the body had produced when the
  // device stalled, and the rest of the row in hand), then the end block.
  const std::string sent = got.substr(0, got.size() - kLaserJetEnd.size());
  EXPECT_EQ(got.substr(sent.size()), kLaserJetEnd);
  EXPECT_EQ((sent.size() - kTopMarginBytes) % kRowBytes, 0u) << sent.size();
  EXPECT_TRUE(whole.compare(0, sent.size(), sent) == 0);
  EXPECT_LT(took, 2s);
}

// A printer that takes its bytes slowly after Esc, a page every 80 ms: the rest of what it was
// given (more than fifteen pages) takes it more than the grace, but as it keeps taking bytes it
// gets to the end block.
TEST_F(StalledPrinter, AfterEscASlowPrinterThatKeepsTakingBytesGetsTheEndBlock) {
  host.Then([this] { StartReading(80ms); }).PressWhilePrinterWaits(Ascii(kEscKey)).Type("\r");
  RunResult r = TimedRun(kShortGrace);
  ASSERT_EQ(r.exitCode, kExitOk) << r.screen;
  drainer.join();
  EXPECT_GT(took, kShortGrace.deviceGrace + 500ms);
  ASSERT_GT(drained.size(), kWriteBufferBytes);
  EXPECT_EQ(drained.substr(drained.size() - kLaserJetEnd.size()), kLaserJetEnd);
  const std::string sent = drained.substr(0, drained.size() - kLaserJetEnd.size());
  EXPECT_EQ((sent.size() - kTopMarginBytes) % kRowBytes, 0u) << sent.size();
  EXPECT_EQ(Lines(r.screen).back(), "Enter PIC filename:") << r.screen;
}

TEST_F(StalledPrinter, OtherKeysWhileStalledAreDroppedAndNoByteIsLostOrMoved) {
  // The 'x' is taken and dropped at the next row, and the reader comes back then.
  host.Then([this] { StartReading(); }).PressWhilePrinterWaits(Ascii('x')).Type("\r");
  RunResult r = RunWith(host);
  ASSERT_EQ(r.exitCode, kExitOk) << r.screen;
  drainer.join();
  const std::string whole = WholeStream();
  ASSERT_EQ(whole.size(), kTopMarginBytes + kRows * kRowBytes + kLaserJetEnd.size());
  EXPECT_TRUE(drained == whole) << "got " << drained.size() << " bytes of " << whole.size();
  EXPECT_EQ(host.KeysLeft(), 0u);
}

struct StalledEnd {
  const char* name;
  int exitCode;
  bool byKey;  // Ctrl-C is a key; the signals arrive as news
};

TEST_F(StalledPrinter, CtrlCAndTheEndingSignalsEndTheRunWithinTheGrace) {
  const StalledEnd cases[] = {
      {"Ctrl-C", kExitInterrupted, true}, {"SIGTERM", 143, false}, {"SIGHUP", 129, false}};
  for (const StalledEnd& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost run;
    run.realPorts = host.realPorts;
    ScriptChart(run);
    if (c.byKey)
      run.PressWhilePrinterWaits(Ascii(kBreakKey));
    else
      run.EndWhilePrinterWaits(c.exitCode);
    auto start = std::chrono::steady_clock::now();
    RunResult r = RunWith(run, kShortGrace);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.screen;
    EXPECT_EQ(run.KeysLeft(), 0u);
    EXPECT_EQ(Lines(r.screen).back(), "Printing") << r.screen;
    EXPECT_GE(run.clock.Now(), kShortGrace.deviceGrace);
    EXPECT_LT(elapsed, 2s);
    // The device took its one page before the stall and nothing after; emptied for the next case.
    EXPECT_EQ(Held().size(), static_cast<size_t>(capacity));
  }
}

// --- the end block on every exit, on a printer that takes everything ---

struct PrinterEnd {
  const char* name;
  PrinterMode mode;
  PageRaster raster;
  const char* eject;
  std::string before;   // the stream up to the stop: top margin, two rows, words or bands
  std::string endPart;  // what follows
};

std::vector<PrinterEnd> PrinterEnds() {
  const std::string ljRow =
      kEsc + "*rB" + kEsc + "&a10C" + kEsc + "*r1A" + kEsc + "*b2W" + std::string(2, '\0');
  const std::string fxPass =
      std::string(10, ' ') + kEsc + "L" + std::string("\x01\x00", 2) + std::string(1, '\0');
  const std::string fxWord = fxPass + "\r" + kEsc + "J\x01" + fxPass + "\r" + kEsc + "J\x17";
  const std::string lqBand =
      std::string(10, ' ') + kEsc + "*\x27" + std::string("\x01\x00", 2) + std::string(3, '\0') + "\r\n";
  return {
      {"LaserJet", PrinterMode::LaserJetHiRes, MakeRaster(4, 0), "Y",
       "\n\n\n" + kEsc + "*t300R" + ljRow + ljRow, kEsc + "*rB\f"},
      {"LQ", PrinterMode::Lq, MakeRaster(0, 5), "Y", "\n\n\n" + kEsc + "3\x18" + lqBand + lqBand,
       kEsc + "2\f"},
      {"FX", PrinterMode::FxHiRes, MakeRaster(0, 4), "N", "\n\n\n" + fxWord + fxWord, kEsc + "2"},
  };
}

struct EndingExit {
  const char* name;
  int exitCode;
  std::function<void(ScriptedHost&)> atTheThirdLook;
};

TEST(EndBlockOnEveryExit, CtrlCSigtermAndSighupDuringThePageStillEndIt) {
  const EndingExit exits[] = {
      {"Ctrl-C", kExitInterrupted, [](ScriptedHost& h) { h.PressDuringPass(Ascii(kBreakKey), 2); }},
      {"SIGTERM", 143, [](ScriptedHost& h) { h.EndDuringPass(143, 2); }},
      {"SIGHUP", 129, [](ScriptedHost& h) { h.EndDuringPass(129, 2); }},
  };
  for (const PrinterEnd& p : PrinterEnds()) {
    for (const EndingExit& e : exits) {
      SCOPED_TRACE(std::string(p.name) + ", " + e.name);
      ScriptedHost host;
      e.atTheThirdLook(host);
      Pc pc(host);
      try {
        PrintRaster(pc, 1, Request(p.mode, 0.5f, 10, p.eject), p.raster);
        ADD_FAILURE() << "the page went on";
      } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.exitCode, e.exitCode);
        EXPECT_EQ(end.fatalNumber, 0);
      }
      EXPECT_EQ(host.printed["LPT1"], p.before + p.endPart);
      EXPECT_EQ(host.deviceEvents, (std::vector<std::string>{"open LPT1", "close LPT1"}));
      EXPECT_FALSE(pc.channels[1].open);
    }
  }
}

// The whole run: the exit code comes through, and the page that was being printed is ended.
TEST(EndBlockOnEveryExit, AWholeRunEndedBySigtermDuringThePage) {
  ScriptedHost host;
  ScriptChart(host);
  host.EndDuringPass(143, 18 + 100);  // the build's looks, then a hundred rows
  RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, 143);
  EXPECT_EQ(Lines(r.screen).back(), "Printing") << r.screen;
  const std::string& stream = host.printed["LPT1"];
  EXPECT_EQ(stream.size(), kTopMarginBytes + 100 * kRowBytes + kLaserJetEnd.size());
  EXPECT_EQ(stream.substr(stream.size() - kLaserJetEnd.size()), kLaserJetEnd);
  EXPECT_EQ(stream.substr(0, stream.size() - kLaserJetEnd.size()),
            WholeStream().substr(0, stream.size() - kLaserJetEnd.size()));
}

}  // namespace
}  // namespace picpress::test
