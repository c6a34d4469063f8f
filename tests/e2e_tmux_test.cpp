// The real programs end to end: picpress in a tmux pane prints two sample charts to a file,
// and what the file holds is the stream the scripted machine produces for the same keys; the
// preview then draws that file, and its PNGs (one pixel per dot) are the decoded pages dot for
// dot. Also the three ways out of a chart on the real terminal: Esc while the chart is built,
// Esc while the printer holds up the writes, and Abort at a printer that is not there.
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
  Shell(Quote(PICPRESS_PREVIEW_BINARY) + " --dots " + Quote(Capture().string()) + " " + Quote(out.string()) +
            " >/dev/null 2>" + Quote((dir.path() / "preview.err").string()),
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

// The printer is a FIFO that nobody reads, so once it is full picpress's write waits in the
// kernel and the run cannot come round to a key look. SIGTERM then ends it through the
// emergency exit, no sooner than the grace period and soon after it: exit code 143, the
// terminal's mode and its normal screen back.
TEST_F(EndToEnd, SigtermWhileAPrinterWriteBlocksEndsAfterTheGracePeriod) {
  const std::filesystem::path fifo = dir.path() / "lpt.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  std::unique_ptr<int, void (*)(int*)> closeReader(&reader, [](int* fd) { ::close(*fd); });
  const int capacity = ::fcntl(reader, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);

  TmuxPicpress pane(dir, PrinterAt(fifo));
  ASSERT_TRUE(StartUp(pane, "1 Enter 0 Enter Enter"));
  ASSERT_TRUE(AskForChart(pane, "LINE", "Right Enter", "y Enter"));
  bool full = PollUntil([&] {
    int pending = 0;
    return ::ioctl(reader, FIONREAD, &pending) == 0 && pending >= capacity - 4096;
  });
  ASSERT_TRUE(full) << pane.Screen();
  const pid_t pid = pane.ProgramPid();
  ASSERT_GT(pid, 0);
  // The process is gone, or a zombie that its shell has yet to collect.
  auto ended = [pid] {
    std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
    return stat.empty() || stat.substr(stat.rfind(')') + 2, 1) == "Z";
  };
  std::this_thread::sleep_for(100ms);
  ASSERT_FALSE(ended()) << pane.Screen();

  const auto signalled = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  ASSERT_TRUE(PollUntil(ended, 10s));
  const auto took = std::chrono::steady_clock::now() - signalled;
  EXPECT_GE(took, kEndSignalGrace);
  EXPECT_LT(took, kEndSignalGrace + 1s);
  ASSERT_EQ(pane.WaitForExit(), 128 + SIGTERM) << pane.Screen();
  EXPECT_EQ(Lines(pane.Screen()).back(), "EXIT=143 TTY=restored");
  EXPECT_FALSE(pane.AlternateScreen());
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
