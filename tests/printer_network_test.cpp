// Network printers as ports (socket://HOST[:PORT]): the settings, the port check, one connection
// per chart with every byte as the scripted capture has it, and the printers that refuse, never
// answer, close early or take nothing. Every printer here is a listener on 127.0.0.1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>

#include "loopback_listener.h"
#include "platform/linux/network_printer.h"
#include "platform/linux/port_target.h"
#include "platform/linux/printer_ports.h"
#include "port_run_support.h"
#include "printer_test_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

// --- the settings ---

struct TargetCase {
  const char* setting;
  PortTargetKind kind;
  const char* host;  // or the queue, or the path
  uint16_t port;
};

TEST(PortTargets, SettingsNamePathsNetworkPrintersAndQueues) {
  const TargetCase cases[] = {
      {"/dev/usb/lp0", PortTargetKind::Path, "/dev/usb/lp0", 0},
      {"charts.prn", PortTargetKind::Path, "charts.prn", 0},
      {"./cups:draft", PortTargetKind::Path, "./cups:draft", 0},
      {"socket:/printer", PortTargetKind::Path, "socket:/printer", 0},
      {"socket://10.0.0.5", PortTargetKind::NetworkPrinter, "10.0.0.5", 9100},
      {"socket://printer.local:9101", PortTargetKind::NetworkPrinter, "printer.local", 9101},
      {"SOCKET://Office-LJ_2:65535/", PortTargetKind::NetworkPrinter, "Office-LJ_2", 65535},
      {"socket://[::1]:631", PortTargetKind::NetworkPrinter, "::1", 631},
      {"socket://[fe80::1%eth0]", PortTargetKind::NetworkPrinter, "fe80::1%eth0", 9100},
      {"cups:Office_LaserJet", PortTargetKind::CupsQueue, "Office_LaserJet", 0},
      {"CUPS:lq-2550", PortTargetKind::CupsQueue, "lq-2550", 0},
      {"cups:", PortTargetKind::CupsQueue, "", 0},  // the default destination
  };
  for (const TargetCase& c : cases) {
    SCOPED_TRACE(c.setting);
    const PortTarget t = ParsePortTarget(c.setting);
    ASSERT_EQ(t.kind, c.kind) << t.problem;
    const std::string named = c.kind == PortTargetKind::Path        ? t.path
                              : c.kind == PortTargetKind::CupsQueue ? t.queue
                                                                    : t.host;
    EXPECT_EQ(named, c.host);
    EXPECT_EQ(t.port, c.kind == PortTargetKind::NetworkPrinter ? c.port : kAppSocketPort);
  }
}

TEST(PortTargets, MalformedSettingsSayWhatIsWrong) {
  const std::pair<std::string, const char*> cases[] = {
      {"socket://", "no host"},
      {"socket://:9100", "no host"},
      {"socket://::1", "no host"},
      {"socket://printer:", "\"\" is no port"},
      {"socket://printer:0", "\"0\" is no port"},
      {"socket://printer:65536", "\"65536\" is no port"},
      {"socket://printer:9100/?waiteof=false", "\"9100/?waiteof=false\" is no port"},
      {"socket://printer/queue", "\"printer/queue\" is no host"},
      {"socket://two words", "is no host"},
      {"socket://[::1", "no ] after the IPv6 address"},
      {"socket://[::1]9100", "\"9100\" after the host"},
      {"cups:two words", "is no CUPS queue name"},
      {"cups:a/b", "is no CUPS queue name"},
      {"cups:" + std::string(128, 'q'), "longer than 127"},
  };
  for (const auto& [setting, problem] : cases) {
    SCOPED_TRACE(setting);
    const PortTarget t = ParsePortTarget(setting);
    ASSERT_EQ(t.kind, PortTargetKind::Malformed);
    EXPECT_NE(t.problem.find(problem), std::string::npos) << t.problem;
  }
  EXPECT_EQ(ParsePortTarget("cups:" + std::string(127, 'q')).kind, PortTargetKind::CupsQueue);
}

TEST(PortTargets, NetworkPrintersAreNamedWithTheirPort) {
  EXPECT_EQ(NetworkPrinterName("10.0.0.5", 9100), "10.0.0.5:9100");
  EXPECT_EQ(NetworkPrinterName("::1", 631), "[::1]:631");
}

TEST(PortTargets, AWellFormedSettingHasATableWordAndAMalformedOneNone) {
  LinuxPrinterPorts ports({{'1', "socket://192.0.2.7"},
                           {'2', "cups:office"},
                           {'3', "socket://printer:99999"},
                           {'4', "cups:two words"}});
  Machine m;
  ports.FillPortTable(m);
  EXPECT_EQ(m.BiosWord(0x08), 0x378);
  EXPECT_EQ(m.BiosWord(0x0A), 0x278);
  EXPECT_EQ(m.BiosWord(0x0C), 0);
  EXPECT_EQ(m.BiosWord(0x0E), 0);
  EXPECT_EQ((ports.ReadStatus(0x3BC) & 0x08), 0);
  OsError error;
  EXPECT_FALSE(ports.Open("LPT3", error));
  EXPECT_EQ(error.number, EINVAL);
  EXPECT_NE(error.reason.find("socket://printer:99999: \"99999\" is no port"), std::string::npos)
      << error.reason;
}

// --- charts on a printer at 127.0.0.1 ---

// A LaserJet at 300 dpi on LPT1; BAR at the Half size with eject, LINE without, then the end.
void ScriptTwoCharts(ScriptedHost& host) {
  host.AddFile("BAR.PIC", SampleBytes("BAR.PIC")).AddFile("LINE.PIC", SampleBytes("LINE.PIC"));
  host.Type("1\r0\r\r").Type("BAR\r\r").Type("y\r").Type("LINE\r\r").Type("n\r").Type("\r");
}

TEST(NetworkPrinter, EachChartGoesOverAConnectionOfItsOwnByteForByte) {
  ScriptedHost captured;
  ScriptTwoCharts(captured);
  const RunResult want = RunWith(captured);
  ASSERT_EQ(want.exitCode, kExitOk) << want.screen;

  LoopbackPrinter printer;
  ScriptedHost host;
  host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}});
  ScriptTwoCharts(host);
  const RunResult got = RunWith(host);
  ASSERT_EQ(got.exitCode, kExitOk) << got.screen;
  EXPECT_EQ(got.screen, want.screen);

  // The port check's connection before each chart brings nothing; each chart's brings the chart,
  // the first one up to its end block and form feed.
  const std::vector<std::string> connections = printer.Ended(4, 10s);
  ASSERT_EQ(connections.size(), 4u);
  EXPECT_EQ(connections[0], "");
  EXPECT_EQ(connections[2], "");
  EXPECT_TRUE(connections[1] + connections[3] == captured.printed["LPT1"])
      << connections[1].size() << " + " << connections[3].size() << " bytes of "
      << captured.printed["LPT1"].size();
  ASSERT_GT(connections[1].size(), 5u);
  EXPECT_EQ(connections[1].substr(connections[1].size() - 5), kEsc + "*rB\f");
}

class NobodyListens : public ::testing::Test {
 protected:
  void SetUp() override {
    host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}});
    ScriptBar(host);
  }
  std::string Name() const { return "network printer 127.0.0.1:" + std::to_string(printer.Port()); }
  LoopbackPrinter printer{PrinterReading::All, 0, false};
  ScriptedHost host;
};

TEST_F(NobodyListens, ThePortHasATableWordButReadsNotReadyAndTheOpenSaysWhy) {
  Machine m;
  host.realPorts->FillPortTable(m);
  EXPECT_EQ(m.BiosWord(0x08), 0x378);
  EXPECT_EQ((host.realPorts->ReadStatus(0x378) & 0x08), 0);
  OsError error;
  EXPECT_FALSE(host.realPorts->Open("LPT1", error));
  EXPECT_EQ(error.number, ECONNREFUSED);
  EXPECT_EQ(error.reason, Name() + ": Connection refused");
}

TEST_F(NobodyListens, PrinterOffThenRetryOnceItListensPrintsTheChart) {
  host.Then([this] { printer.Listen(); }).Type("r").Type("\r").Type("y\r").Type("\r");
  const RunResult r = RunWith(host);
  ASSERT_EQ(r.exitCode, kExitOk) << r.screen;
  std::vector<std::string> lines = Lines(r.screen);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Printer off!... Abort,Ignore,Retry"), 1) << r.screen;
  const std::vector<std::string> connections = printer.Ended(2, 10s);
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_EQ(connections[0], "");
  EXPECT_TRUE(connections[1] == BarStream()) << connections[1].size() << " bytes";
}

TEST_F(NobodyListens, IgnoreGoesOnToTheFatalReportNamingThePrinter) {
  host.Type("i").Type("\r").Type("y\r");
  const RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, kExitFatal);
  EXPECT_NE(r.screen.find("Printer off!"), std::string::npos) << r.screen;
  EXPECT_EQ(ReportOnScreen(r.screen),
            "Fatal error 68: Device unavailable - LPT1: " + Name() + ": Connection refused");
  EXPECT_EQ(host.KeysLeft(), 0u);
}

// The connect bound given shorter than the program's 2 s (the binary's name-lookup test waits
// that one).
TEST(NetworkPrinter, OneThatNeverAnswersTimesOutAtTheCheckAndAtTheOpen) {
  SilentPrinter printer;
  if (!printer.Full()) GTEST_SKIP() << "this kernel answered every connection to a full listener";
  NetworkReach reach;
  reach.connectBound = 500ms;
  ScriptedHost host;
  host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}}, reach);
  ScriptBar(host);
  host.Type("i").Type("\r").Type("y\r");
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = RunWith(host);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exitCode, kExitFatal);
  EXPECT_NE(r.screen.find("Printer off!"), std::string::npos) << r.screen;
  const std::string report = ReportOnScreen(r.screen);
  EXPECT_EQ(report.rfind("Fatal error 24: Device timeout - LPT1: network printer 127.0.0.1:", 0), 0u)
      << report;
  EXPECT_NE(report.find(": no connection within 500 ms (Connection timed out)"), std::string::npos) << report;
  // Two bounded waits: the check's and the open's.
  EXPECT_GE(took, 2 * reach.connectBound - 100ms);
  EXPECT_LT(took, 2 * reach.connectBound + 1500ms);
}

TEST(NetworkPrinter, OneThatClosesTheConnectionEarlyIsAFatalReportNamingIt) {
  LoopbackPrinter printer(PrinterReading::CloseEarly, 1000);
  ScriptedHost host;
  host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}});
  ScriptBar(host);
  host.Type("\r").Type("y\r");
  const RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, kExitFatal);
  const std::string report = ReportOnScreen(r.screen);
  const std::string head =
      "Fatal error 25: Device fault - LPT1: network printer 127.0.0.1:" + std::to_string(printer.Port()) +
      ": the connection broke (";
  EXPECT_EQ(report.rfind(head, 0), 0u) << report;
  const std::string why = report.substr(std::min(report.size(), head.size()));
  EXPECT_TRUE(why == "Connection reset by peer)" || why == "Broken pipe)") << report;
  const std::vector<std::string> connections = printer.Ended(2, 10s);
  ASSERT_EQ(connections.size(), 2u);
  EXPECT_TRUE(connections[1] == BarStream().substr(0, 1000));
}

// --- printers that talk back ---

struct Talker {
  const char* name;
  TalkBack how;
};

// Status readback as a LaserJet sends it while it reads at its pace, and a fast reader that
// floods the connection with status.
const Talker kTalkers[] = {
    {"reads 16 KB every 30 ms, status every 100 ms", {16 * 1024, 30ms, 100ms}},
    {"reads at once, floods status", {1024 * 1024, 0ms, 0ms}},
};

TEST(NetworkPrinter, OneThatTalksBackGetsTheWholeChartEveryTime) {
  const std::string whole = BarStream();
  for (const Talker& t : kTalkers) {
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE(std::string(t.name) + ", run " + std::to_string(run));
      TalkingPrinter printer(t.how);
      ScriptedHost host;
      host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}});
      ScriptBarToTheEnd(host);
      const RunResult r = RunWith(host);
      ASSERT_EQ(r.exitCode, kExitOk) << r.screen;
      const std::vector<std::string> connections = printer.Ended(2, 10s);
      ASSERT_EQ(connections.size(), 2u);
      EXPECT_TRUE(connections[1] == whole) << connections[1].size() << " bytes of " << whole.size();
    }
  }
}

TEST(NetworkPrinter, OneThatResetsAfterTheLastBytesWereSentIsAFatalReport) {
  // The reset comes once the chart's end is in the kernel's hands: only waiting for the
  // printer's own end of the stream finds it.
  const std::string whole = BarStream();
  TalkBack how;
  how.resetAfter = whole.size() - 20000;
  TalkingPrinter printer(how);
  ScriptedHost host;
  host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}});
  ScriptBarToTheEnd(host);
  const RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, kExitFatal) << r.screen;
  EXPECT_EQ(ReportOnScreen(r.screen), "Fatal error 25: Device fault - LPT1: network printer 127.0.0.1:" +
                                          std::to_string(printer.Port()) +
                                          ": the connection broke (Connection reset by peer)");
}

// --- the end of a chart ---

// BAR on an Epson FX at HiRes, Half size, with eject: 64 KB, which the kernel takes in one offer
// for a printer, so that every wait for the printer is one for the end of the stream.
void ScriptBarOnAnFx(ScriptedHost& host) {
  host.freeMemory = 20'000'000;
  host.AddFile("BAR.PIC", SampleBytes("BAR.PIC"));
  host.Type("0\r0\r0\r\rBAR\r\ry\r");
}

// A printer that reads nothing, with a small receive buffer: the end of the chart stays unsent.
TalkBack ReadingNothing() {
  TalkBack how;
  how.chunk = 0;
  how.smallBuffer = true;
  return how;
}

NetworkReach EndBound(Milliseconds bound) {
  NetworkReach reach;
  reach.endBound = bound;
  return reach;
}

struct EndStop {
  const char* name;
  bool key;       // a key, else the news of an ending signal
  uint8_t ascii;  // the key
  int exitCode;
  const char* lastLine;
};

TEST(NetworkPrinter, EscCtrlCAndTheEndingSignalsStopTheWaitForTheEndOfAChart) {
  const EndStop stops[] = {{"Esc", true, kEscKey, kExitOk, "Enter PIC filename:"},
                           {"Ctrl-C", true, kBreakKey, kExitInterrupted, "Printing"},
                           {"SIGTERM", false, 0, 143, "Printing"},
                           {"SIGHUP", false, 0, 129, "Printing"}};
  for (const EndStop& s : stops) {
    SCOPED_TRACE(s.name);
    TalkingPrinter printer(ReadingNothing());
    ScriptedHost host;
    host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}});
    ScriptBarOnAnFx(host);
    // The third wait: the end of the stream is being waited for, and not for the first time.
    if (s.key) {
      host.PressWhilePrinterWaits(Ascii(s.ascii), 2);
    } else {
      host.EndWhilePrinterWaits(s.exitCode, 2);
    }
    if (s.exitCode == kExitOk) host.Type("\r");
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunWith(host);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exitCode, s.exitCode) << r.screen;
    EXPECT_EQ(host.KeysLeft(), 0u);
    EXPECT_EQ(Lines(r.screen).back(), s.lastLine) << r.screen;
    EXPECT_EQ(r.screen.find("Fatal error"), std::string::npos) << r.screen;
    EXPECT_GE(host.printerWaits, 3);
    // Well before the bound of 5 s.
    EXPECT_LT(took, 1500ms);
  }
}

TEST(NetworkPrinter, TheEndOfAChartWaitsWhileThePrinterTakesBytesAndNoLongerOnceItStopsOrHasThemAll) {
  const std::string whole = [] {
    ScriptedHost captured;
    ScriptBarOnAnFx(captured);
    captured.Type("\r");
    EXPECT_EQ(RunWith(captured).exitCode, kExitOk);
    return captured.printed["LPT1"];
  }();
  // 4 KB every 50 ms through a buffer of 4 KB: the end takes far longer than the bound, but
  // the printer takes more all the time.
  TalkBack slow;
  slow.chunk = 4096;
  slow.readPause = 50ms;
  slow.smallBuffer = true;
  {
    TalkingPrinter printer(slow);
    ScriptedHost host;
    host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}}, EndBound(300ms));
    ScriptBarOnAnFx(host);
    host.Type("\r");
    const RunResult r = RunWith(host);
    EXPECT_EQ(r.exitCode, kExitOk) << r.screen;
    const std::vector<std::string> connections = printer.Ended(2, 10s);
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_TRUE(connections[1] == whole) << connections[1].size() << " bytes of " << whole.size();
  }
  // One that reads everything but keeps its side open: the kernel has handed it every byte.
  {
    TalkBack open;
    open.keepsOpen = true;
    TalkingPrinter printer(open);
    ScriptedHost host;
    host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}}, EndBound(300ms));
    ScriptBarOnAnFx(host);
    host.Type("\r");
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunWith(host);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exitCode, kExitOk) << r.screen;
    EXPECT_GE(took, 300ms);
    const std::vector<std::string> connections = printer.Ended(2, 10s);
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_TRUE(connections[1] == whole) << connections[1].size() << " bytes of " << whole.size();
  }
  // One that stops reading: the end never goes.
  TalkingPrinter printer(ReadingNothing());
  ScriptedHost host;
  host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}}, EndBound(300ms));
  ScriptBarOnAnFx(host);
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = RunWith(host);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exitCode, kExitFatal) << r.screen;
  EXPECT_EQ(
      ReportOnScreen(r.screen),
      "Fatal error 24: Device timeout - LPT1: network printer 127.0.0.1:" + std::to_string(printer.Port()) +
          ": the printer did not take the end of the chart within 300 ms (Connection "
          "timed out)");
  EXPECT_GE(took, 300ms);
  EXPECT_LT(took, 1300ms);
}

struct StallStop {
  const char* name;
  uint8_t key;
  int exitCode;
  const char* lastLine;
};

TEST(NetworkPrinter, EscAndCtrlCStopAPrinterThatTakesNothing) {
  const StallStop stops[] = {{"Esc", kEscKey, kExitOk, "Enter PIC filename:"},
                             {"Ctrl-C", kBreakKey, kExitInterrupted, "Printing"}};
  const std::string whole = BarStream();
  for (const StallStop& s : stops) {
    SCOPED_TRACE(s.name);
    LoopbackPrinter printer(PrinterReading::Never);
    ScriptedHost host;
    host.realPorts = LinuxPrinterPorts({{'1', printer.Setting()}});
    ScriptBar(host);
    host.Type("\r").Type("y\r").PressWhilePrinterWaits(Ascii(s.key));
    if (s.exitCode == kExitOk) host.Type("\r");
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = RunWith(host, kShortGrace);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.exitCode, s.exitCode) << r.screen;
    EXPECT_EQ(host.KeysLeft(), 0u);
    EXPECT_EQ(Lines(r.screen).back(), s.lastLine) << r.screen;
    EXPECT_LT(took, 2s);
    // What the kernel took before the stall still arrives once the printer reads: the stream's
    // beginning and no more.
    printer.StartReading();
    const std::vector<std::string> connections = printer.Ended(2, 10s);
    ASSERT_EQ(connections.size(), 2u);
    const std::string& got = connections[1];
    EXPECT_GT(got.size(), 0u);
    EXPECT_LT(got.size(), whole.size());
    EXPECT_TRUE(whole.compare(0, got.size(), got) == 0);
  }
}

}  // namespace
}  // namespace picpress::test
