// The real picpress from a script: its standard streams on pipes (or a pseudo-terminal where a
// test needs one), its exit status, its messages and the bytes it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "loopback_listener.h"
#include "render_test_support.h"
#include "test_support.h"
#include "version.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The stream the dialogue sends for one chart on an Epson FX at HiRes, Half size, with the
// eject answer: the reference for the bytes the binary writes.
std::string DialogueStream(const std::string& pic, const std::string& eject = "y") {
  // The eject answer is spliced into the typed keys, so "n" is the counterpart of --no-eject and
  // the default "y" that of a command line without it. A failing exit code is reported with the
  // screen text but does not stop the caller, which then compares against whatever was printed.
  ScriptedHost host;
  host.freeMemory = 20'000'000;
  host.AddFile("C.PIC", pic);
  host.Type("0\r0\r0\r\rC\r\r" + eject + "\r\r");
  RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, 0) << r.screen;
  return host.printed["LPT1"];
}

// Held as a beginning only. The tests check it with rfind(text, 0) == 0, which can match at
// position 0 alone and so is a prefix test.
const std::string kUsageStart = "usage: picpress print --printer laserjet|fx|lq";

// None of these runs names a printer or needs a terminal, so the plain pipes of RunBinary are
// enough. The help text is kept from the first run and the version text from the second, and later
// spellings must give exactly the same output.
TEST(PicpressBinary, HelpVersionAndPortsNeedNoTerminal) {
  ChildRun help = Picpress({"--help"});
  EXPECT_EQ(help.ExitCode(), 0);
  EXPECT_EQ(help.out.rfind("usage: picpress ", 0), 0u) << help.out;
  EXPECT_NE(
      help.out.find("Exit status: 0 when every chart printed, 1 when any failed, 2 for a wrong command"),
      std::string::npos);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(Picpress({"print", "--help"}).out, help.out);

  ChildRun version = Picpress({"--version"});
  EXPECT_EQ(version.ExitCode(), 0);
  // The version line, then the copyright and the licence as coreutils print them.
  std::vector<std::string> versionLines = Lines(version.out);
  // An assertion rather than an expectation, because the lines below are indexed and a shorter
  // output would be read past its end.
  ASSERT_EQ(versionLines.size(), 4u) << version.out;
  EXPECT_EQ(versionLines[0], std::string("picpress ") + kVersion);
  EXPECT_EQ(versionLines[1].rfind("Copyright (C) 2026 ", 0), 0u) << versionLines[1];
  EXPECT_EQ(versionLines[2].rfind("License: ", 0), 0u) << versionLines[2];
  EXPECT_EQ(versionLines[3], "There is NO WARRANTY, to the extent permitted by law.");
  EXPECT_EQ(version.err, "");
  // The middle line would otherwise print x.pic, a file this test never makes: the abbreviated
  // --vers has to win before the chart is looked for. The program's name is missing from the last
  // line, since Picpress adds it.
  for (const std::vector<std::string>& asked : {std::vector<std::string>{"print", "--version"},
                                                {"print", "-p", "fx", "--vers", "x.pic"},
                                                {"ports", "--version"}})
    EXPECT_EQ(Picpress(asked).out, version.out) << asked.back();
  ChildRun preview = RunBinary(PICPRESS_PREVIEW_BINARY, {"--version"});
  EXPECT_EQ(preview.ExitCode(), 0);
  EXPECT_EQ(preview.out, std::string("picpress-preview ") + kVersion + "\n");

  // The ports are mapped into a fresh directory and CUPS_SERVER names a socket that does not exist
  // there, so a print scheduler running on the test machine cannot change the last line.
  TempDir dir;
  ChildSetup mapped;
  mapped.env = {{"PICPRESS_LPT2", (dir.path() / "second.prn").string()},
                {"PICPRESS_LPT7", (dir.path() / "seventh.prn").string()},
                {"CUPS_SERVER", (dir.path() / "no-cupsd.sock").string()}};
  ChildRun ports = Picpress({"ports"}, mapped);
  EXPECT_EQ(ports.ExitCode(), 0) << ports.err;
  std::vector<std::string> lines = Lines(ports.out);
  // Six lines: LPT1 at index 0, the mapped LPT2 at 1, the mapped LPT7 at 4 and the CUPS line at 5.
  // Those at 2 and 3 are counted but not compared.
  ASSERT_EQ(lines.size(), 6u) << ports.out;
  EXPECT_EQ(lines[5], "CUPS queues: not listed: no CUPS scheduler at " +
                          (dir.path() / "no-cupsd.sock").string() + " (No such file or directory)");
  EXPECT_EQ(lines[0].rfind("LPT1: /dev/lp0 (", 0), 0u);
  EXPECT_EQ(lines[1], "LPT2: " + (dir.path() / "second.prn").string() +
                          " (file to be made, from PICPRESS_LPT2): ready");
  // LPT7 is listed although it counts as no printer port; text after that phrase is left open.
  EXPECT_EQ(lines[4].rfind("LPT7: " + (dir.path() / "seventh.prn").string() +
                               " (file to be made, from PICPRESS_LPT7): no printer port",
                           0),
            0u)
      << lines[4];
}

// Each command line is refused with exit status 2, one message and one usage line. Wherever a
// destination is given it is the same path, so a file made by one case would also fail the cases
// after it.
TEST(PicpressBinary, AWrongCommandLineExitsTwoWithAUsageLineBeforeAnythingIsWritten) {
  TempDir dir;
  const std::string out = (dir.path() / "out.prn").string();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"print", "-o", out, Sample("BAR.PIC")}, "picpress: --printer laserjet, fx or lq is required"},
      {{"print", "-p", "fx", "-o", out}, "picpress: no chart to print"},
      {{"print", "-p", "fx", "-o", out, "--size", "6.5x4.3", Sample("BAR.PIC")},
       "picpress: --size wants half, full or TM,LM,W,H[,Y|N] in inches, not '6.5x4.3'"},
      {{"print", "-p", "lq", "-r", "lo", "-o", out, Sample("BAR.PIC")},
       "picpress: --resolution does not apply to an LQ, which has one resolution"},
      {{"print", "-p", "fx", "--landscape", "-o", out, Sample("BAR.PIC")},
       "picpress: unknown option --landscape"},
      {{"frobnicate"}, "picpress: unknown command 'frobnicate'"},
      {{"print", "--p", "fx", "-o", out, Sample("BAR.PIC")},
       "picpress: ambiguous option --p: --printer or --port"},
  };
  // The trace names the case by its expected message, which is unique in the table.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ChildRun run = Picpress(c.args);
    EXPECT_EQ(run.ExitCode(), 2);
    std::vector<std::string> lines = Lines(run.err);
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0], c.message);
    EXPECT_EQ(lines[1].rfind(kUsageStart, 0), 0u);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(fs::exists(out));
  }
}

// The order matters: both failures come before the good chart, so its bytes in all.prn show that
// the run went on. One failure is a file that cannot be found, the other a file that is read but
// draws from (0, 0) to (-100, 0).
TEST(PicpressBinary, AFailingChartIsReportedAndTheNextStillPrints) {
  TempDir dir;
  const std::string bar = ReadWholeFile(Sample("BAR.PIC"));
  dir.Write("bad.pic", PicFile(Move(0, 0) + Draw(-100, 0)));  // a line off the page: fatal error 09
  dir.Write("bar.pic", bar);
  ChildSetup setup;
  // Relative names resolve against this directory, and the messages repeat them as typed, without
  // the temporary path.
  setup.directory = dir.path();
  ChildRun run = Picpress({"print", "-p", "fx", "-o", "all.prn", "missing.pic", "bad.pic", "bar.pic"}, setup);
  EXPECT_EQ(run.ExitCode(), 1);
  EXPECT_EQ(run.err,
            "picpress: missing.pic: Fatal error 53: File not found - missing.pic: No such file or directory\n"
            "picpress: bad.pic: Fatal error 09: Subscript out of range\n");
  // Comparing inside EXPECT_TRUE keeps a mismatch from filling the log with raw printer bytes; the
  // other stream comparisons do the same.
  EXPECT_TRUE(ReadWholeFile(dir.path() / "all.prn") == DialogueStream(bar)) << "only the good chart";
  EXPECT_EQ(run.out, "");
}

// The dash has two meanings here: as the value of --output it is standard output, and as a chart
// name it is standard input. The expected stream uses the "n" answer because of --no-eject.
TEST(PicpressBinary, ChartFromStandardInputToStandardOutput) {
  const std::string line = ReadWholeFile(Sample("LINE.PIC"));
  ChildSetup setup;
  setup.input = line;
  ChildRun run = Picpress({"print", "--printer", "fx", "--no-eject", "--output", "-", "-"}, setup);
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out == DialogueStream(line, "n")) << run.out.size() << " bytes";

  // With no destination named, a pipe on standard output takes the bytes.
  ChildRun unnamed = Picpress({"print", "--printer", "fx", "--no-eject", "-"}, setup);
  EXPECT_EQ(unnamed.ExitCode(), 0) << unnamed.err;
  EXPECT_TRUE(unnamed.out == run.out);
}

// Standard error stays on its pipe, so the message can be read apart from the terminal, whose
// master fills run.out. The refusal counts as a wrong command, exit status 2, and not as a failed
// chart.
TEST(PicpressBinary, ATerminalOnStandardOutputIsNoDestination) {
  ChildSetup setup;
  setup.outputOnTerminal = true;
  ChildRun run = Picpress({"print", "-p", "fx", Sample("BAR.PIC")}, setup);
  EXPECT_EQ(run.ExitCode(), 2);
  std::vector<std::string> lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 2u) << run.err;
  EXPECT_EQ(lines[0],
            "picpress: standard output is a terminal: name a destination (--output FILE, --output - "
            "or --port N)");
  EXPECT_EQ(lines[1].rfind(kUsageStart, 0), 0u);
  EXPECT_EQ(run.out, "") << "nothing reached the terminal";
}

// The steps share one file and depend on their order: the old bytes give way to two copies of the
// stream, --append makes that three, and a run whose only chart is missing leaves nothing.
TEST(PicpressBinary, AnOutputFileIsTruncatedOnceOrAddedTo) {
  TempDir dir;
  const std::string bar = ReadWholeFile(Sample("BAR.PIC"));
  const std::string one = DialogueStream(bar);
  const fs::path out = dir.Write("out.prn", "old bytes");
  // Two charts in one run show that the file is truncated at the start and not again for the
  // second, which would leave one copy.
  ChildRun both = Picpress({"print", "-p", "fx", "-o", out.string(), Sample("BAR.PIC"), Sample("BAR.PIC")});
  EXPECT_EQ(both.ExitCode(), 0) << both.err;
  EXPECT_TRUE(ReadWholeFile(out) == one + one);

  ChildRun added = Picpress({"print", "-p", "fx", "-o", out.string(), "--append", Sample("BAR.PIC")});
  EXPECT_EQ(added.ExitCode(), 0) << added.err;
  EXPECT_TRUE(ReadWholeFile(out) == one + one + one);

  // Every chart failing still leaves the file truncated, as it was opened at the start.
  ChildRun none = Picpress({"print", "-p", "fx", "-o", out.string(), (dir.path() / "nothing.pic").string()});
  EXPECT_EQ(none.ExitCode(), 1);
  EXPECT_EQ(ReadWholeFile(out), "");

  // The parent directory does not exist, so the file cannot be opened. That is a failure with exit
  // status 1 and a single line, without the usage text of a wrong command.
  ChildRun nowhere =
      Picpress({"print", "-p", "fx", "-o", (dir.path() / "no" / "dir.prn").string(), Sample("BAR.PIC")});
  EXPECT_EQ(nowhere.ExitCode(), 1);
  EXPECT_EQ(nowhere.err,
            "picpress: " + (dir.path() / "no" / "dir.prn").string() + ": No such file or directory\n");
}

// The same chart is printed without and with -v. The verbose run adds a missing chart last, so the
// error line has to follow the five lines of the good one on the same stream.
TEST(PicpressBinary, VerboseShowsThePassesOwnLines) {
  TempDir dir;
  ChildRun quiet = Picpress({"print", "-p", "lq", "-o", (dir.path() / "q.prn").string(), Sample("BAR.PIC")});
  EXPECT_EQ(quiet.ExitCode(), 0);
  EXPECT_EQ(quiet.err, "") << "only errors by default";

  ChildRun verbose = Picpress(
      {"print", "-p", "lq", "-v", "-o", (dir.path() / "v.prn").string(), Sample("BAR.PIC"), "gone.pic"});
  EXPECT_EQ(verbose.ExitCode(), 1);
  std::vector<std::string> lines = Lines(verbose.err);
  ASSERT_EQ(lines.size(), 6u) << verbose.err;
  EXPECT_EQ(lines[0].rfind("Available memory: ", 0), 0u) << lines[0];
  // The figures agree with each other: 1170 times 49 is 57330, and twice that is 114660. A change
  // to the LQ's default size or resolution may alter them.
  EXPECT_EQ(lines[1], "2*ByteArray( 1170 , 49 )= 114660 ");
  EXPECT_EQ(lines[2], "<Esc> to abort");
  EXPECT_EQ(lines[3].rfind("Building ByteArray.", 0), 0u) << lines[3];
  EXPECT_EQ(lines[4], "Printing");
  EXPECT_EQ(lines[5],
            "picpress: gone.pic: Fatal error 53: File not found - gone.pic: No such file or directory");
}

// Three ports in three states: LPT3 maps to a file that exists, LPT2 to a path in a missing
// directory, and LPT6 is not mapped. The first must keep "before " ahead of the chart, since a
// port adds to its file without --append being given.
TEST(PicpressBinary, APortIsCheckedWithoutAPromptAndAppendedTo) {
  TempDir dir;
  const std::string bar = ReadWholeFile(Sample("BAR.PIC"));
  const fs::path lpt = dir.Write("lpt3.prn", "before ");
  ChildSetup setup;
  setup.env = {{"PICPRESS_LPT3", lpt.string()}, {"PICPRESS_LPT2", (dir.path() / "no" / "lp").string()}};
  ChildRun run = Picpress({"print", "-p", "fx", "--port", "3", Sample("BAR.PIC")}, setup);
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_TRUE(ReadWholeFile(lpt) == "before " + DialogueStream(bar));

  ChildRun missing = Picpress({"print", "-p", "fx", "--port", "2", Sample("BAR.PIC")}, setup);
  EXPECT_EQ(missing.ExitCode(), 1);
  EXPECT_EQ(missing.err,
            "picpress: LPT2: " + (dir.path() / "no" / "lp").string() +
                " (file to be made, from PICPRESS_LPT2): not found: No such file or directory\n");
  // Without a setting, port 6 stands for /dev/lp5, just as LPT1 is /dev/lp0 in the port list. The
  // expected text relies on the test machine having no such device.
  ChildRun unmapped = Picpress({"print", "-p", "fx", "--port", "6", Sample("BAR.PIC")}, setup);
  EXPECT_EQ(unmapped.ExitCode(), 1);
  EXPECT_NE(unmapped.err.find("picpress: LPT6: /dev/lp5 (no device): no printer port"), std::string::npos)
      << unmapped.err;
}

// The first run names the printer directly and the second reaches it through a port setting. Both
// use the one listener, so its record holds the connections of both runs in order.
TEST(PicpressBinary, ANetworkPrinterTakesEachChartOverAConnectionOfItsOwn) {
  const std::string bar = ReadWholeFile(Sample("BAR.PIC"));
  const std::string line = ReadWholeFile(Sample("LINE.PIC"));
  LoopbackPrinter printer;
  ChildRun direct =
      Picpress({"print", "-p", "fx", "-o", printer.Setting(), Sample("BAR.PIC"), Sample("LINE.PIC")});
  EXPECT_EQ(direct.ExitCode(), 0) << direct.err;
  ChildSetup setup;
  setup.env = {{"PICPRESS_LPT2", printer.Setting()}};
  ChildRun mapped = Picpress({"print", "-p", "fx", "--port", "2", Sample("BAR.PIC")}, setup);
  EXPECT_EQ(mapped.ExitCode(), 0) << mapped.err;
  // The port checks' connections (at the start and before each chart) bring nothing; each chart
  // has a connection of its own.
  const std::vector<std::string> expected = {"", "", DialogueStream(bar), "", DialogueStream(line),
                                             "", "", DialogueStream(bar)};
  // Eight connections: the first run makes one check at the start, then a check and a chart twice,
  // which is five; the second makes a start check, a check and a chart, which is three. An extra
  // or missing check shifts the list and fails the comparison.
  const std::vector<std::string> got = printer.Ended(expected.size(), 10s);
  EXPECT_TRUE(got == expected) << got.size() << " connections";

  // Here the connection is to be refused. The message names the setting as given and the exit
  // status is 1.
  LoopbackPrinter nobody(PrinterReading::All, 0, false);
  ChildRun refused = Picpress({"print", "-p", "fx", "-o", nobody.Setting(), Sample("BAR.PIC")});
  EXPECT_EQ(refused.ExitCode(), 1);
  EXPECT_EQ(refused.err,
            "picpress: " + nobody.Setting() + " (network printer): not ready: Connection refused\n");
  // An address without a host also ends with 1, not with the 2 of a wrong command line.
  ChildRun malformed = Picpress({"print", "-p", "fx", "-o", "socket://", Sample("BAR.PIC")});
  EXPECT_EQ(malformed.ExitCode(), 1);
  EXPECT_NE(malformed.err.find("not understood: no host"), std::string::npos) << malformed.err;
}

// The progress text goes to standard error, so it can appear while the printer bytes travel
// through standard output. Comparing with the quiet run at the end shows that it leaves those
// bytes alone.
TEST(PicpressBinary, ProgressOfTheBytesSentShowsOnATerminal) {
  // Standard output is a pipe, a slow destination; standard error a terminal.
  ChildSetup setup;
  setup.errorsOnTerminal = true;
  ChildRun run = Picpress({"print", "-p", "laserjet", "--size", "full", Sample("BAR.PIC")}, setup);
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  // The carriage return takes the cursor back to the start of the line, so each new count is drawn
  // over the last one.
  EXPECT_NE(run.err.find("\rPrinting: "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" bytes sent to standard output"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.back(), '\r') << "the line is cleared at the end";

  // Standard error is still a terminal here; -q alone silences the progress.
  ChildRun quiet = Picpress({"print", "-q", "-p", "laserjet", "--size", "full", Sample("BAR.PIC")}, setup);
  EXPECT_EQ(quiet.ExitCode(), 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_TRUE(quiet.out == run.out);
}

TEST(PicpressBinary, AnEndingSignalStopsTheCommandWithItsCode) {
  // A LaserJet Full page is far more than a pipe holds: with nobody reading, picpress waits in
  // a write when the signal comes, and ends at its next look once the write is through.
  ChildSetup setup;
  // RunBinary calls this before its first read, so the output pipe stays full during the 300 ms
  // and the signal finds the child blocked. Reading starts once the hook returns, which lets the
  // pending write finish.
  setup.whileRunning = [](pid_t pid) {
    std::this_thread::sleep_for(300ms);
    ::kill(pid, SIGTERM);
  };
  ChildRun run =
      Picpress({"print", "-p", "laserjet", "--size", "full", Sample("BAR.PIC"), Sample("BAR.PIC")}, setup);
  // SIGTERM is 15, so the status is 143. ExitCode() gives -1 for a child killed by a signal, so
  // this also shows that picpress caught the signal and exited by itself.
  EXPECT_EQ(run.ExitCode(), 128 + SIGTERM) << run.status;
  EXPECT_EQ(run.err, "");
  // The same two charts without a signal give the full length to compare with: a shorter output
  // shows that the run was cut off.
  ChildRun whole =
      Picpress({"print", "-p", "laserjet", "--size", "full", Sample("BAR.PIC"), Sample("BAR.PIC")});
  EXPECT_LT(run.out.size(), whole.out.size());
}

// Unlike the test above, nobody ever empties the destination, so the blocked write cannot complete
// and the signal itself has to end the wait.
TEST(PicpressBinary, AReaderThatStopsReadingIsWaitedForWithoutSpinningAndASignalEndsTheWait) {
  TempDir dir;
  const std::string fifo = (dir.path() / "printer").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A reader that is there but takes nothing: the FIFO fills and stays full.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // The reader has to be open before the child starts, or the FIFO would have no reading end.
  // O_NONBLOCK lets this open return at once instead of waiting for a writer.
  ASSERT_GE(reader, 0);
  ChildSetup setup;
  // The long pause gives a busy loop time to show: spinning for 1.5 s would use about that much
  // CPU time, above the 1.0 s limit checked below.
  setup.whileRunning = [](pid_t pid) {
    std::this_thread::sleep_for(1500ms);
    ::kill(pid, SIGTERM);
  };
  // The measured time includes the pause in the hook, so the 5 s limit leaves 3.5 s for the child
  // to end after the signal.
  const auto start = std::chrono::steady_clock::now();
  ChildRun run =
      Picpress({"print", "-p", "laserjet", "--size", "full", "-o", fifo, Sample("BAR.PIC")}, setup);
  const auto took = std::chrono::steady_clock::now() - start;
  ::close(reader);
  EXPECT_EQ(run.ExitCode(), 128 + SIGTERM) << run.err;
  EXPECT_EQ(run.err, "");
  // The signal at 1.5 s, then at most the second of grace for the end block.
  EXPECT_LT(took, 5s);
  // cpuSeconds adds up user and system time, so a loop of failing system calls counts as well as
  // one in the program's own code.
  EXPECT_LT(run.cpuSeconds, 1.0) << "the wait for the printer spins";
}

}  // namespace
}  // namespace picpress::test
