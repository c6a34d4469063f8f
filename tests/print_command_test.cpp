// `picpress print` on the scripted machine: the bytes it sends against the bytes of the
// dialogue given the same answers, and what each failing chart or destination does.
#include "control/print_command.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "platform/pc/program_end.h"
#include "render_test_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

std::string ReadSample(const std::string& name) {
  return ReadWholeFile(std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / name);
}

std::vector<std::string> Words(std::initializer_list<std::vector<std::string>> groups) {
  std::vector<std::string> words;
  for (const std::vector<std::string>& g : groups) words.insert(words.end(), g.begin(), g.end());
  return words;
}

PrintOptions OptionsOf(const std::vector<std::string>& args) {
  Command command = ParseCommandLine(Words({{"print"}, args}));
  EXPECT_EQ(command.kind, CommandKind::Print) << command.error;
  return command.print;
}

// A command run on a scripted host: the exit status and the lines it reported.
struct CommandRun {
  int status = -1;
  std::vector<std::string> reports;
};

CommandRun RunCommand(ScriptedHost& host, const std::vector<std::string>& args,
                      std::unique_ptr<InputFile> standardInput = nullptr) {
  CommandRun run;
  PrintCommandIo io;
  io.standardInput = std::move(standardInput);
  io.reportLine = [&run](const std::string& line) { run.reports.push_back(line); };
  run.status = RunPrintCommand(host, OptionsOf(args), std::move(io));
  return run;
}

// Bytes held in memory as an open file: standard input in these tests.
class BytesInput : public InputFile {
 public:
  explicit BytesInput(std::string bytes) : bytes_(std::move(bytes)) {}
  int64_t Read(uint8_t* buffer, size_t n, OsError&) override {
    size_t count = std::min(n, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<int64_t>(count);
  }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

// --- the same bytes as the dialogue -------------------------------------------------------

struct ModeCase {
  const char* name;
  const char* answers;  // the start-up questions, the port left at LPT1
  std::vector<std::string> options;
};

const ModeCase kModes[] = {
    {"LaserJet HiRes", "1\r0\r\r", {"--printer", "laserjet", "--resolution", "hi"}},
    {"LaserJet LoRes", "1\r1\r\r", {"--printer", "laserjet", "--resolution", "lo"}},
    {"FX HiRes", "0\r0\r0\r\r", {"--printer", "fx"}},
    {"FX LoRes", "0\r0\r1\r\r", {"--printer", "fx", "-r", "lo"}},
    {"LQ", "0\r1\r\r", {"--printer", "lq"}},
};

struct SizeCase {
  const char* name;
  std::function<void(ScriptedHost&)> keys;  // at the plot-size menu
  std::vector<std::string> options;
};

// Manual: Left goes to Manual, Enter takes it; each measure cleared with Alt-C and typed, Enter
// to the next field; Y into ROTATE, Esc leaves. TM 0.75 is 4.5 line feeds (to the even 4), LM
// 1.25 is 12.5 tenths (to the even 12).
void TypeManual(ScriptedHost& host) {
  host.Press(Extended(ScanCode::Left)).Type("\r");
  for (const char* value : {".75", "1.25", "3.5", "2.5"})
    host.Press(Extended(ScanCode::AltC)).Type(value).Type("\r");
  host.Type("y").Press(Ascii(kEscKey));
}

const SizeCase kSizes[] = {
    {"Half", [](ScriptedHost& h) { h.Type("\r"); }, {}},
    {"Full", [](ScriptedHost& h) { h.Press(Extended(ScanCode::Right)).Type("\r"); }, {"--size", "full"}},
    {"Manual", TypeManual, {"--size", ".75,1.25,3.5,2.5,Y"}},
};

struct Chart {
  std::string name;
  std::string bytes;
};

// The stream LPT1 receives when the dialogue prints the charts in one run with these answers.
std::string DialogueStream(const ModeCase& mode, const SizeCase& size, const std::string& eject,
                           const std::vector<Chart>& charts) {
  ScriptedHost host;
  host.freeMemory = 20'000'000;
  host.Type(mode.answers);
  for (const Chart& chart : charts) {
    host.AddFile(chart.name, chart.bytes);
    host.Type(chart.name + "\r");
    size.keys(host);
    host.Type(eject + "\r");
  }
  host.Type("\r");
  RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, 0) << r.screen;
  EXPECT_EQ(host.KeysLeft(), 0u) << r.screen;
  return host.printed["LPT1"];
}

std::string CommandStream(const std::vector<std::string>& args, const std::vector<Chart>& charts) {
  ScriptedHost host;
  host.freeMemory = 20'000'000;
  std::vector<std::string> names;
  for (const Chart& chart : charts) {
    host.AddFile(chart.name, chart.bytes);
    names.push_back(chart.name);
  }
  CommandRun run = RunCommand(host, Words({args, names}));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.reports.empty()) << run.reports.front();
  return host.printed["LPT1"];
}

TEST(PrintCommand, SendsTheDialoguesBytesInEveryModeSizeAndEject) {
  const std::vector<Chart> bar{{"BAR.PIC", ReadSample("BAR.PIC")}};
  ASSERT_FALSE(bar[0].bytes.empty());
  for (const ModeCase& mode : kModes) {
    for (const SizeCase& size : kSizes) {
      for (bool eject : {true, false}) {
        SCOPED_TRACE(std::string(mode.name) + ", " + size.name + (eject ? ", eject" : ", no eject"));
        const std::string want = DialogueStream(mode, size, eject ? "y" : "n", bar);
        ASSERT_GT(want.size(), 1000u);
        const std::vector<std::string> ejectOption{eject ? "--eject" : "--no-eject"};
        const std::string got = CommandStream(Words({mode.options, size.options, ejectOption}), bar);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want) << "first difference at byte "
                                 << std::mismatch(got.begin(), got.end(), want.begin()).first - got.begin();
      }
    }
  }
}

TEST(PrintCommand, EachChartIsAPassOfItsOwnAsInTheDialogue) {
  // The first chart leaves a large text size and a current point; the second draws a text
  // and a line from wherever it starts.
  const std::vector<Chart> charts{
      {"FIRST.PIC", PicFile(Size(400) + Move(3000, 2000) + Text(1, "AB"))},
      {"SECOND.PIC", PicFile(Text(1, "CD") + Draw(1600, 1200))},
  };
  const ModeCase& lq = kModes[4];
  const SizeCase& half = kSizes[0];
  const std::string together = CommandStream(lq.options, charts);
  EXPECT_TRUE(together == DialogueStream(lq, half, "y", charts));
  // The second chart prints as it does alone: nothing carries over.
  const std::string alone = CommandStream(lq.options, {charts[1]});
  ASSERT_GT(together.size(), alone.size());
  EXPECT_TRUE(together.substr(together.size() - alone.size()) == alone);
  EXPECT_TRUE(together.substr(0, together.size() - alone.size()) == CommandStream(lq.options, {charts[0]}));
}

TEST(PrintCommand, AChartFromStandardInputPrintsAsTheFileDoes) {
  const std::string bar = ReadSample("BAR.PIC");
  ScriptedHost host;
  host.freeMemory = 20'000'000;
  CommandRun run = RunCommand(host, {"-p", "laserjet", "-"}, std::make_unique<BytesInput>(bar));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(host.printed["LPT1"] == CommandStream({"-p", "laserjet"}, {{"BAR.PIC", bar}}));
}

TEST(PrintCommand, APortSendsToThatPortsDevice) {
  ScriptedHost host;
  host.AddFile("A.PIC", PicFile(""));
  CommandRun run = RunCommand(host, {"-p", "fx", "--port", "3", "A.PIC"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(host.deviceEvents, (std::vector<std::string>{"open LPT3", "close LPT3"}));
  EXPECT_TRUE(host.printed["LPT3"] == CommandStream({"-p", "fx"}, {{"A.PIC", PicFile("")}}));
}

// --- failing charts ----------------------------------------------------------------------

// The scripted host with memory that can run short for one chart.
class ShortOfMemoryHost : public ScriptedHost {
 public:
  std::deque<int64_t> memory;  // for each look in turn; then freeMemory
  int64_t FreeMemoryBytes() override {
    if (memory.empty()) return freeMemory;
    int64_t bytes = memory.front();
    memory.pop_front();
    return bytes;
  }
};

TEST(PrintCommand, AChartThatFailsBeforePrintingSendsNothingAndTheNextStillPrints) {
  const std::string good = PicFile(Move(100, 100) + Draw(3000, 2000));
  const std::string goodStream = CommandStream({"-p", "fx"}, {{"GOOD.PIC", good}});
  ASSERT_FALSE(goodStream.empty());
  struct Case {
    const char* what;
    std::function<void(ShortOfMemoryHost&)> setUp;
    const char* bad;  // the chart between two good ones
    std::string report;
  } cases[] = {
      {"no such file", [](ShortOfMemoryHost&) {}, "NONE.PIC",
       "picpress: NONE.PIC: Fatal error 53: File not found - NONE.PIC: No such file or directory"},
      {"a directory", [](ShortOfMemoryHost& h) { h.AddDirectory("DIR.PIC"); }, "DIR.PIC",
       "picpress: DIR.PIC: Fatal error 75: Path/File access error - DIR.PIC: Is a directory"},
      {"unreadable",
       [](ShortOfMemoryHost& h) {
         h.AddFile("BAD.PIC", PicFile(""));
         h.refuseFileRead["/BAD.PIC"] = {EIO, "Input/output error"};
       },
       "BAD.PIC", "picpress: BAD.PIC: Fatal error 57: Device I/O error - BAD.PIC: Input/output error"},
      {"fatal while drawn",
       [](ShortOfMemoryHost& h) { h.AddFile("BAD.PIC", PicFile(Move(0, 0) + Draw(-100, 0))); }, "BAD.PIC",
       "picpress: BAD.PIC: Fatal error 09: Subscript out of range"},
      {"larger than memory",
       [](ShortOfMemoryHost& h) {
         h.AddFile("BIG.PIC", PicFile(""));
         h.memory = {600000, 5000};  // the first good chart, then the big one
       },
       "BIG.PIC", "picpress: BIG.PIC: Print size exceeds memory"},
      // Not a chart: refused before its pass, whatever it would have drawn.
      {"a text file", [](ShortOfMemoryHost& h) { h.AddFile("BAD.PIC", "root:x:0:0:root:/root:/bin/bash\n"); },
       "BAD.PIC", "picpress: BAD.PIC: not a Lotus PIC chart"},
      {"an empty file", [](ShortOfMemoryHost& h) { h.AddFile("BAD.PIC", ""); }, "BAD.PIC",
       "picpress: BAD.PIC: not a Lotus PIC chart"},
      {"a header cut short", [](ShortOfMemoryHost& h) { h.AddFile("BAD.PIC", PicFile("").substr(0, 16)); },
       "BAD.PIC", "picpress: BAD.PIC: not a Lotus PIC chart"},
      {"lines without the header",
       [](ShortOfMemoryHost& h) { h.AddFile("BAD.PIC", Move(100, 100) + Draw(3000, 2000) + "`"); }, "BAD.PIC",
       "picpress: BAD.PIC: not a Lotus PIC chart"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShortOfMemoryHost host;
    host.AddFile("GOOD.PIC", good);
    c.setUp(host);
    CommandRun run = RunCommand(host, {"-p", "fx", "GOOD.PIC", c.bad, "GOOD.PIC"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.reports, std::vector<std::string>{c.report});
    EXPECT_TRUE(host.printed["LPT1"] == goodStream + goodStream) << host.printed["LPT1"].size() << " bytes";
    EXPECT_EQ(host.deviceEvents,
              (std::vector<std::string>{"open LPT1", "close LPT1", "open LPT1", "close LPT1"}));
  }
}

// --force reads a file as the dialogue does, from its first byte: the commands without the
// header print as they do with it.
TEST(PrintCommand, ForceReadsAFileThatDoesNotBeginAsAChart) {
  const std::string lines = Move(100, 100) + Draw(3000, 2000);
  const std::string withHeader = CommandStream({"-p", "fx"}, {{"GOOD.PIC", PicFile(lines)}});
  ASSERT_FALSE(withHeader.empty());
  ScriptedHost host;
  host.AddFile("BARE.PIC", lines + "`");
  CommandRun run = RunCommand(host, {"-p", "fx", "--force", "BARE.PIC"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(run.reports.empty());
  EXPECT_TRUE(host.printed["LPT1"] == withHeader);
}

TEST(PrintCommand, ChartsThatAllFailGiveOneReportEach) {
  ScriptedHost host;
  CommandRun run = RunCommand(host, {"-p", "lq", "ONE", "TWO"});
  EXPECT_EQ(run.status, 1);
  ASSERT_EQ(run.reports.size(), 2u);
  EXPECT_EQ(run.reports[0].rfind("picpress: ONE: Fatal error 53", 0), 0u) << run.reports[0];
  EXPECT_EQ(run.reports[1].rfind("picpress: TWO: Fatal error 53", 0), 0u) << run.reports[1];
  EXPECT_TRUE(host.deviceEvents.empty());
}

// --- a destination that fails ------------------------------------------------------------

// A printer that takes `room` bytes, then refuses the rest.
class FailingPrinterHost : public ScriptedHost {
 public:
  size_t room = 0;
  std::string taken;
  std::unique_ptr<OutputDevice> OpenPrinter(const std::string& portName, OsError& error) override {
    deviceEvents.push_back("open " + portName);
    (void)error;
    return std::make_unique<Device>(*this);
  }

 private:
  class Device : public OutputDevice {
   public:
    explicit Device(FailingPrinterHost& host) : host_(host) {}
    int64_t Offer(const uint8_t* bytes, size_t n, OsError& error) override {
      if (host_.taken.size() + n > host_.room) {
        error = {EIO, "/dev/lp0: Input/output error"};
        return -1;
      }
      host_.taken.append(reinterpret_cast<const char*>(bytes), n);
      return static_cast<int64_t>(n);
    }
    bool Close(OsError&) override {
      host_.deviceEvents.push_back("close");
      return true;
    }

   private:
    FailingPrinterHost& host_;
  };
};

TEST(PrintCommand, ADestinationThatFailsWhileAPageIsSentEndsTheCommand) {
  FailingPrinterHost host;
  host.freeMemory = 20'000'000;
  host.room = 100'000;  // more than one write buffer: the failure comes in the middle of the page
  host.AddFile("A.PIC", PicFile("")).AddFile("B.PIC", PicFile(""));
  CommandRun run = RunCommand(host, {"-p", "laserjet", "A.PIC", "B.PIC"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.reports,
            std::vector<std::string>{
                "picpress: A.PIC: Fatal error 57: Device I/O error - LPT1: /dev/lp0: Input/output error"});
  EXPECT_EQ(host.fileEvents, (std::vector<std::string>{"open /A.PIC", "close /A.PIC"}));
  EXPECT_EQ(host.deviceEvents, (std::vector<std::string>{"open LPT1", "close"}));
  EXPECT_GT(host.taken.size(), 0u);
}

TEST(PrintCommand, ADestinationRefusedAtItsOpenEndsTheCommand) {
  ScriptedHost host;
  host.AddFile("A.PIC", PicFile("")).AddFile("B.PIC", PicFile(""));
  host.refuseOpen["LPT2"] = {ENXIO, "/tmp/fifo: no program is reading the FIFO"};
  CommandRun run = RunCommand(host, {"-p", "fx", "--port", "2", "A.PIC", "B.PIC"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.reports,
            std::vector<std::string>{"picpress: A.PIC: Fatal error 68: Device unavailable - LPT2: "
                                     "/tmp/fifo: no program is reading the FIFO"});
  EXPECT_EQ(host.fileEvents, (std::vector<std::string>{"open /A.PIC", "close /A.PIC"}));
}

// An end thrown at a key look, as the batch host hands an ending signal over: the next look at
// the keyboard ends the run.
class EndingHost : public ScriptedHost {
 public:
  int pollsBeforeEnd = 0;
  std::function<void()> end = [] { EndBySignal(SIGTERM); };
  std::optional<PcKey> PollKey(const Machine& machine) override {
    if (pollsBeforeEnd-- == 0) end();
    return ScriptedHost::PollKey(machine);
  }
};

TEST(PrintCommand, AnEndingSignalStopsTheCommandWithItsCode) {
  EndingHost host;
  host.pollsBeforeEnd = 3;  // in the first chart's drawing
  host.AddFile("A.PIC", PicFile(Text(1, "AB") + Text(1, "CD") + Text(1, "EF"))).AddFile("B.PIC", PicFile(""));
  CommandRun run = RunCommand(host, {"-p", "fx", "A.PIC", "B.PIC"});
  EXPECT_EQ(run.status, 143);
  EXPECT_TRUE(run.reports.empty());
  EXPECT_TRUE(host.deviceEvents.empty());
  EXPECT_EQ(host.fileEvents, (std::vector<std::string>{"open /A.PIC", "close /A.PIC"}));
}

// What the command makes of an end inside a chart's drawing comes from the end itself: its kind
// says whether the command goes on, its own line is the report, whatever the screen shows.
TEST(PrintCommand, EachKindOfEndInAChartHasItsOwnOutcome) {
  struct Case {
    const char* kind;
    std::function<void()> end;
    int status;
    std::vector<std::string> reports;
    bool nextPrinted;
  } cases[] = {
      {"signal", [] { EndBySignal(SIGHUP); }, 129, {}, false},
      {"fatal",
       [] { FatalError(kDeviceFault, "LPT1: gone"); },
       1,
       {"picpress: A.PIC: Fatal error 25: Device fault - LPT1: gone"},
       true},
      {"size refused", [] { EndOnRefusedSize("refused"); }, 1, {"picpress: A.PIC: refused"}, true},
      {"Esc", [] { EndOnEsc(); }, 0, {}, false},
      {"ordinary", [] { EndProgram(); }, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EndingHost host;
    host.pollsBeforeEnd = 3;  // in the first chart's drawing, its "Building ByteArray" line open
    host.end = c.end;
    host.AddFile("A.PIC", PicFile(Text(1, "AB") + Text(1, "CD") + Text(1, "EF")))
        .AddFile("B.PIC", PicFile(""));
    CommandRun run = RunCommand(host, {"-p", "fx", "A.PIC", "B.PIC"});
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.reports, c.reports);
    const std::vector<std::string> nextPrinted = {"open LPT1", "close LPT1"};
    EXPECT_EQ(host.deviceEvents, c.nextPrinted ? nextPrinted : std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace picpress::test
