// The real programs end to end: picpress in a tmux pane prints two sample charts to a file,
// and what the file holds is the stream the scripted machine produces for the same keys; the
// preview then draws that file, and its PNGs (one pixel per dot) are the decoded pages dot for
// dot. Also the ways out of a chart on the real terminal: Esc while the chart is built, Esc,
// Ctrl-C and the signals while the printer holds up the writes, and Abort at a printer that is
// not there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "pic_writer.h"
#include "platform/pc/keys.h"
#include "platform/terminal/signals.h"
#include "png_reader.h"
#include "stream_decoder.h"
#include "test_support.h"
#include "tmux_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

const char* const kFirstQuestion = "Select  0)Epson  1)LaserJet :";
const char* const kFilePrompt = "Enter PIC filename:";
const char* const kSizeMenu = "   Select size: Half  Full  Manual";
const char* const kEjectQuestion = "Eject after printing(Y/N):";

struct Mode {
  const char* name;
  const char* paneAnswers;      // send-keys for the start-up questions
  const char* scriptedAnswers;  // the same keys for the scripted machine
};

const Mode kModes[] = {
    {"LaserJetHiRes", "1 Enter 0 Enter Enter", "1\r0\r\r"},
    {"LaserJetLoRes", "1 Enter 1 Enter Enter", "1\r1\r\r"},
    {"FxHiRes", "0 Enter 0 Enter 0 Enter Enter", "0\r0\r0\r\r"},
    {"FxLoRes", "0 Enter 0 Enter 1 Enter Enter", "0\r0\r1\r\r"},
    {"Lq", "0 Enter 1 Enter Enter", "0\r1\r\r"},
};

// One chart printed: its name at the file prompt, the keys at the size menu, eject y.
struct Chart {
  const char* name;
  const char* paneMenuKeys;
  std::vector<PcKey> scriptedMenuKeys;
};

const std::vector<Chart> kCharts = {
    {"BAR", "Enter", {Ascii(kEnterKey)}},
    {"LINE", "Right Enter", {Extended(ScanCode::Right), Ascii(kEnterKey)}},
};

// The whole run on the scripted machine: the printer's bytes.
std::string ScriptedStream(const std::filesystem::path& directory, const std::string& answers,
                           const std::vector<Chart>& charts) {
  ScriptedHost host;
  // The very directory the real program reads.
  host.realFiles = true;
  host.currentDirectory = directory;
  // The real machine's free memory differs; the stream must not depend on it.
  host.freeMemory = 10'000'000;
  host.Type(answers);
  for (const Chart& chart : charts) {
    host.Type(std::string(chart.name) + "\r");
    for (PcKey key : chart.scriptedMenuKeys) host.Press(key);
    host.Type("y\r");
  }
  host.Type("\r");
  RunResult run = RunWith(host);
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  return host.printed["LPT1"];
}

// Where two streams first differ, for the failure message.
std::string Difference(const std::string& got, const std::string& want) {
  auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
  return "got " + std::to_string(got.size()) + " bytes, want " + std::to_string(want.size()) +
         "; first difference at byte " + std::to_string(g - got.begin());
}

// The pane from the first question to the file prompt.
::testing::AssertionResult StartUp(const TmuxPicpress& pane, const std::string& answers) {
  if (!pane.WaitForLastLine(kFirstQuestion)) return ::testing::AssertionFailure() << pane.Screen();
  pane.Keys(answers);
  if (!pane.WaitForLastLine(kFilePrompt)) return ::testing::AssertionFailure() << pane.Screen();
  return ::testing::AssertionSuccess();
}

// The chart's name, the size menu and the eject question; `ejectKeys` answers the last.
::testing::AssertionResult AskForChart(const TmuxPicpress& pane, const std::string& name,
                                       const std::string& menuKeys, const std::string& ejectKeys) {
  pane.Keys(name + " Enter");
  if (!pane.WaitForLastLine(kSizeMenu)) return ::testing::AssertionFailure() << pane.Screen();
  pane.Keys(menuKeys);
  if (!pane.WaitForLastLine(kEjectQuestion)) return ::testing::AssertionFailure() << pane.Screen();
  pane.Keys(ejectKeys);
  return ::testing::AssertionSuccess();
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed: the end-to-end terminal runs are skipped";
    const std::filesystem::path samples = std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples";
    for (const char* name : {"BAR.PIC", "LINE.PIC"})
      dir.Write(std::string(kChartDirectory) + name, ReadWholeFile(samples / name));
  }
  // The charts have a directory of their own; the printer's file and the PNGs stay outside it.
  static constexpr const char* kChartDirectory = "charts/";
  std::filesystem::path Charts() const { return dir.path() / kChartDirectory; }
  std::filesystem::path Capture() const { return dir.path() / "printer.out"; }
  // An 80 x 25 pane in the charts' directory whose LPT1 is `printer`.
  TmuxOptions PrinterAt(const std::filesystem::path& printer) const {
    TmuxOptions options;
    options.env["PICPRESS_LPT1"] = printer.string();
    options.workingDirectory = Charts();
    return options;
  }
  TempDir dir;
};

class EndToEndMode : public EndToEnd, public ::testing::WithParamInterface<Mode> {};

TEST_P(EndToEndMode, PrintedFileIsTheScriptedStreamAndThePreviewDrawsItsPages) {
  const Mode& mode = GetParam();
  {
    TmuxPicpress pane(dir, PrinterAt(Capture()));
    ASSERT_TRUE(StartUp(pane, mode.paneAnswers));
    for (const Chart& chart : kCharts) {
      SCOPED_TRACE(chart.name);
      ASSERT_TRUE(AskForChart(pane, chart.name, chart.paneMenuKeys, "y Enter"));
      ASSERT_TRUE(pane.WaitForLastLine(kFilePrompt)) << pane.Screen();
    }
    pane.Keys("Enter");
    ASSERT_EQ(pane.WaitForExit(), 0) << pane.Screen();
  }

  const std::string captured = ReadWholeFile(Capture());
  const std::string scripted = ScriptedStream(Charts(), mode.scriptedAnswers, kCharts);
  ASSERT_FALSE(scripted.empty());
  ASSERT_TRUE(captured == scripted) << Difference(captured, scripted);

  int status = 0;
  const std::filesystem::path out = dir.path() / "OUT.png";
  // The stream is drawn on letter, as the decoder below draws it, whatever the machine's paper.
  Shell(Quote(PICPRESS_PREVIEW_BINARY) + " --paper letter --dots " + Quote(Capture().string()) + " " +
            Quote(out.string()) + " >/dev/null 2>" + Quote((dir.path() / "preview.err").string()),
        &status);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadWholeFile(dir.path() / "preview.err");
  std::set<std::string> pngs;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    if (entry.path().extension() == ".png") pngs.insert(entry.path().filename().string());
  ASSERT_EQ(pngs, (std::set<std::string>{"OUT.png", "OUT-2.png"}));

  tools::DecodedStream decoded = tools::DecodeStream(captured);
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_EQ(decoded.pages.size(), 2u);
  for (size_t p = 0; p < 2; ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    const tools::PageBitmap& page = decoded.pages[p];
    EXPECT_GT(tools::CountDots(page), 1000);
    tools::GreyImage png;
    std::string error;
    ASSERT_TRUE(tools::ReadGreyPng((dir.path() / (p == 0 ? "OUT.png" : "OUT-2.png")).string(), png, error))
        << error;
    ASSERT_EQ(png.width, page.width);
    ASSERT_EQ(png.height, page.height);
    long wrong = 0;
    for (int y = 0; y < page.height; ++y)
      for (int x = 0; x < page.width; ++x) {
        uint8_t grey = png.grey[static_cast<size_t>(y) * page.width + x];
        wrong += grey != (tools::PageDot(page, x, y) ? 0 : 255);
      }
    EXPECT_EQ(wrong, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryPrinterMode, EndToEndMode, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// Esc typed right behind the eject answer reaches the build of a chart that takes a while:
// the run ends at once and the printer never opens.
TEST_F(EndToEnd, EscWhileTheChartIsBuiltEndsTheRunWithNothingPrinted) {
  tools::PicWriter pic = tools::NewPicWriter();
  for (int k = 0; k < 40000; ++k) {
    tools::PicMove(pic, {static_cast<int16_t>(k % 3200), 0});
    tools::PicDraw(pic, {static_cast<int16_t>(3200 - k % 3200), 2311});
  }
  dir.Write(std::string(kChartDirectory) + "MANY.PIC", tools::PicFinish(std::move(pic)));
  TmuxPicpress pane(dir, PrinterAt(Capture()));
  ASSERT_TRUE(StartUp(pane, "1 Enter 0 Enter Enter"));
  ASSERT_TRUE(AskForChart(pane, "MANY", "Right Enter", "y Enter Escape"));
  ASSERT_EQ(pane.WaitForExit(), 0) << pane.Screen();
  // The run ended inside the build: its progress line is the dialogue's last.
  std::vector<std::string> lines = Lines(pane.Screen());
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[lines.size() - 2], "Building ByteArray") << pane.Screen();
  EXPECT_TRUE(!std::filesystem::exists(Capture()) || std::filesystem::file_size(Capture()) == 0);
}

// The printer is a FIFO whose reader (this test) lets it fill up, so picpress's writes block;
// Esc pressed then stops the chart once the writes go on: the end block goes out, the
// printer closes, and the next file is asked for.
TEST_F(EndToEnd, EscWhileThePrinterHoldsUpTheWritesEndsThatChart) {
  const std::filesystem::path fifo = dir.path() / "lpt.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Held open from the start: picpress refuses a FIFO that nobody reads.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  // Closed however the test ends, so that a picpress still writing gets EPIPE and ends.
  std::unique_ptr<int, void (*)(int*)> closeReader(&reader, [](int* fd) { ::close(*fd); });
  const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  std::string captured;
  {
    TmuxPicpress pane(dir, PrinterAt(fifo));
    ASSERT_TRUE(StartUp(pane, "1 Enter 0 Enter Enter"));
    ASSERT_TRUE(AskForChart(pane, "LINE", "Right Enter", "y Enter"));
    bool full = PollUntil([&] {
      int pending = 0;
      return ::ioctl(reader, FIONREAD, &pending) == 0 && pending >= capacity - 4096;
    });
    ASSERT_TRUE(full) << pane.Screen();
    EXPECT_NE(pane.Screen().find("Printing"), std::string::npos) << pane.Screen();
    pane.Keys("Escape");
    // A slow reader, 4 KB a look: the rest of the chart would take seconds to go through,
    // far longer than the key takes to arrive.
    bool closed = PollUntil([&] {
      char buffer[4096];
      ssize_t n = ::read(reader, buffer, sizeof buffer);
      if (n > 0) captured.append(buffer, static_cast<size_t>(n));
      return n == 0;  // picpress closed its end
    });
    ASSERT_TRUE(closed) << pane.Screen();
    ASSERT_TRUE(pane.WaitForLastLine(kFilePrompt)) << pane.Screen();
    pane.Keys("Enter");
    ASSERT_EQ(pane.WaitForExit(), 0) << pane.Screen();
  }

  const std::string full = ScriptedStream(Charts(), "1\r0\r\r", {kCharts[1]});
  const std::string endBlock = "\x1b*rB\f";
  ASSERT_GT(captured.size(), endBlock.size());
  EXPECT_LT(captured.size(), full.size());
  EXPECT_EQ(captured.substr(captured.size() - endBlock.size()), endBlock);
  // Everything before the end block is the stream as far as it went.
  const std::string sent = captured.substr(0, captured.size() - endBlock.size());
  EXPECT_TRUE(full.compare(0, sent.size(), sent) == 0) << Difference(sent, full.substr(0, sent.size()));
}

// LPT1 as a FIFO whose reader is the test: held open from the start (picpress refuses a FIFO
// that nobody reads), read only when the test says so, and closed however the test ends, so
// that a picpress still writing gets EPIPE and ends.
class HeldFifo {
 public:
  explicit HeldFifo(const std::filesystem::path& path) : path_(path) {
    if (::mkfifo(path.c_str(), 0600) == 0) fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ >= 0) capacity_ = ::fcntl(fd_, F_GETPIPE_SZ);
  }
  ~HeldFifo() {
    if (fd_ >= 0) ::close(fd_);
  }
  HeldFifo(const HeldFifo&) = delete;
  HeldFifo& operator=(const HeldFifo&) = delete;

  bool Ready() const { return fd_ >= 0 && capacity_ > 0; }
  const std::filesystem::path& path() const { return path_; }
  // Polls until the FIFO is within a page of full: picpress's printer then takes nothing.
  bool Full() const {
    return PollUntil([&] {
      int pending = 0;
      return ::ioctl(fd_, FIONREAD, &pending) == 0 && pending >= capacity_ - 4096;
    });
  }
  // Reads everything until picpress closes its end; false when it does not within `patience`.
  bool ReadToTheEnd(std::string& into, std::chrono::milliseconds patience = kTmuxPatience) const {
    return PollUntil(
        [&] {
          char buffer[65536];
          ssize_t n;
          while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<size_t>(n));
          return n == 0;
        },
        patience);
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int capacity_ = 0;
};

// The process is gone, or a zombie that its shell has yet to collect.
bool Ended(pid_t pid) {
  std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  return stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z";
}

// The printer is a FIFO that nobody reads: once it is full, picpress waits for it with the
// keyboard. Esc stops the chart: the printer is offered the rest for a second, then closed, and
// the next file is asked for, well within two seconds.
TEST_F(EndToEnd, EscWhileThePrinterTakesNothingBringsTheDialogueBack) {
  HeldFifo fifo(dir.path() / "lpt.fifo");
  ASSERT_TRUE(fifo.Ready());
  TmuxPicpress pane(dir, PrinterAt(fifo.path()));
  ASSERT_TRUE(StartUp(pane, "1 Enter 0 Enter Enter"));
  ASSERT_TRUE(AskForChart(pane, "LINE", "Right Enter", "y Enter"));
  ASSERT_TRUE(fifo.Full()) << pane.Screen();
  std::this_thread::sleep_for(100ms);
  ASSERT_NE(pane.Screen().find("Printing"), std::string::npos) << pane.Screen();
  // Waiting for the printer and the keyboard together takes no CPU time.
  const pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  const long before = CpuTicks(pid);
  std::this_thread::sleep_for(400ms);
  EXPECT_LE(CpuTicks(pid) - before, 3) << "busy while the printer takes nothing";

  const auto pressed = std::chrono::steady_clock::now();
  pane.Keys("Escape");
  ASSERT_TRUE(pane.WaitForLastLine(kFilePrompt)) << pane.Screen();
  const auto took = std::chrono::steady_clock::now() - pressed;
  EXPECT_LT(took, 2s);
  // The printer was closed, holding what fitted: the stream as far as it went.
  std::string captured;
  ASSERT_TRUE(fifo.ReadToTheEnd(captured, 1s));
  const std::string full = ScriptedStream(Charts(), "1\r0\r\r", {kCharts[1]});
  ASSERT_FALSE(captured.empty());
  EXPECT_TRUE(full.compare(0, captured.size(), captured) == 0) << Difference(captured, full);
  pane.Keys("Enter");
  ASSERT_EQ(pane.WaitForExit(), 0) << pane.Screen();
}

// Ctrl-C and SIGTERM while the printer takes nothing end the run in order, within two seconds
// (after the printer's second of grace, before the emergency exit's two): the exit code, the
// terminal's mode and its normal screen back, and the final screen shown there.
TEST_F(EndToEnd, CtrlCOrSigtermWhileThePrinterTakesNothingEndTheRunInOrder) {
  struct Ending {
    const char* name;
    int exitCode;
  };
  for (const Ending& e : {Ending{"Ctrl-C", 130}, Ending{"SIGTERM", 128 + SIGTERM}}) {
    SCOPED_TRACE(e.name);
    TempDir here;
    HeldFifo fifo(here.path() / "lpt.fifo");
    ASSERT_TRUE(fifo.Ready());
    TmuxOptions options = PrinterAt(fifo.path());
    TmuxPicpress pane(here, options);
    ASSERT_TRUE(StartUp(pane, "1 Enter 0 Enter Enter"));
    ASSERT_TRUE(AskForChart(pane, "LINE", "Right Enter", "y Enter"));
    ASSERT_TRUE(fifo.Full()) << pane.Screen();
    const pid_t pid = pane.ProgramPid();
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(100ms);
    ASSERT_FALSE(Ended(pid)) << pane.Screen();

    const auto sent = std::chrono::steady_clock::now();
    if (e.exitCode == 130)
      pane.Keys("C-c");
    else
      ASSERT_EQ(::kill(pid, SIGTERM), 0);
    ASSERT_TRUE(PollUntil([pid] { return Ended(pid); }, 10s));
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_GE(took, 900ms) << "the printer had its second";
    EXPECT_LT(took, 2s);
    ASSERT_EQ(pane.WaitForExit(), e.exitCode) << pane.Screen();
    std::vector<std::string> lines = Lines(pane.Screen());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "EXIT=" + std::to_string(e.exitCode) + " TTY=restored");
    EXPECT_EQ(lines[lines.size() - 2], "Printing") << pane.Screen();
    EXPECT_FALSE(pane.AlternateScreen());
  }
}

// A signal while the page goes to a FIFO that is read (here after a pause, so that the signal
// finds the page half sent): the printer gets the rest of the row in hand and the end block
// before the run ends, so the stream stops at a row boundary and leaves raster graphics.
TEST_F(EndToEnd, SighupDuringThePageEndsItsStreamWithTheEndBlock) {
  HeldFifo fifo(dir.path() / "lpt.fifo");
  ASSERT_TRUE(fifo.Ready());
  TmuxPicpress pane(dir, PrinterAt(fifo.path()));
  ASSERT_TRUE(StartUp(pane, "1 Enter 0 Enter Enter"));
  ASSERT_TRUE(AskForChart(pane, "LINE", "Right Enter", "y Enter"));
  ASSERT_TRUE(fifo.Full()) << pane.Screen();
  const pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGHUP), 0);
  std::string captured;
  ASSERT_TRUE(fifo.ReadToTheEnd(captured, 2s)) << pane.Screen();
  ASSERT_EQ(pane.WaitForExit(), 128 + SIGHUP) << pane.Screen();
  EXPECT_EQ(Lines(pane.Screen()).back(), "EXIT=129 TTY=restored");

  const std::string full = ScriptedStream(Charts(), "1\r0\r\r", {kCharts[1]});
  const std::string endBlock = "\x1b*rB\f";
  ASSERT_GT(captured.size(), endBlock.size());
  EXPECT_LT(captured.size(), full.size());
  EXPECT_EQ(captured.substr(captured.size() - endBlock.size()), endBlock);
  const std::string page = captured.substr(0, captured.size() - endBlock.size());
  EXPECT_TRUE(full.compare(0, page.size(), page) == 0) << Difference(page, full.substr(0, page.size()));
  // Where the page stops, the whole stream goes on with a row header (the same before every row).
  const size_t firstRow = full.find("\x1b*rB");
  ASSERT_NE(firstRow, std::string::npos);
  const std::string rowHeader = full.substr(firstRow, full.find('W', firstRow) + 1 - firstRow);
  EXPECT_EQ(full.compare(page.size(), rowHeader.size(), rowHeader), 0)
      << "stopped inside a row at " << page.size();
}

// No printer where PICPRESS_LPT1 points: the port check offers Abort, and A ends the run
// before any file is made.
TEST_F(EndToEnd, AbortAtAPrinterThatIsNotThere) {
  const std::filesystem::path missing = dir.path() / "no-such-dir" / "lpt1.out";
  TmuxPicpress pane(dir, PrinterAt(missing));
  ASSERT_TRUE(StartUp(pane, "1 Enter 0 Enter Enter"));
  pane.Keys("BAR Enter");
  ASSERT_TRUE(pane.WaitForLastLine("Printer off!... Abort,Ignore,Retry")) << pane.Screen();
  pane.Keys("a");
  ASSERT_EQ(pane.WaitForExit(), 0) << pane.Screen();
  EXPECT_EQ(pane.Screen().find("Select size"), std::string::npos) << pane.Screen();
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

}  // namespace
}  // namespace picpress::test
