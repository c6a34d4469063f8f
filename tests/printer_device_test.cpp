// The printer ports on Linux: which path a port names, the BIOS table and status they give,
// and how devices that refuse bytes end the run.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "control/run.h"
#include "platform/linux/printer_ports.h"
#include "platform/pc/channels.h"
#include "platform/pc/screen_text.h"
#include "printer_test_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

// Offer's count has to equal the whole length, so a partial take and a failure both come back as
// false; nothing is retried.
bool Write(OutputDevice& device, const std::string& bytes, OsError& error) {
  // Every device these tests write takes the bytes at once.
  return device.Offer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error) ==
         static_cast<int64_t>(bytes.size());
}

// Reads what has arrived on fd, waiting at most a moment for the first byte.
std::string Drain(int fd) {
  // Collects until the line goes quiet: up to 1000 ms for the first byte, then 50 ms for each
  // further piece, so a sender that writes in several pieces is still read whole.
  std::string got;
  char buf[4096];
  struct pollfd p {
    fd, POLLIN, 0
  };
  while (::poll(&p, 1, got.empty() ? 1000 : 50) > 0) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A FIFO whose writer has closed keeps poll returning at once with a hang-up, and read then
    // gives 0. Without this break the loop would never end.
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

TEST(LinuxPrinterPorts, PortNamesAndPaths) {
  // A mapping is keyed by the one character after "LPT", so letters work as well as digits. It
  // goes before the default, which for digit n is /dev/lp(n-1): LPT3 gives /dev/lp2. With neither
  // a mapping nor a default the path is empty, as for LPTy and LPT0.
  LinuxPrinterPorts ports({{'2', "/tmp/second.prn"}, {'x', "/tmp/x.prn"}});
  EXPECT_EQ(ports.PathFor("LPT1"), "/dev/lp0");
  EXPECT_EQ(ports.PathFor("LPT2"), "/tmp/second.prn");
  EXPECT_EQ(ports.PathFor("LPT3"), "/dev/lp2");
  EXPECT_EQ(ports.PathFor("LPTx"), "/tmp/x.prn");
  EXPECT_EQ(ports.PathFor("LPTy"), "");
  EXPECT_EQ(ports.PathFor("LPT0"), "");
  EXPECT_EQ(ports.PathFor("COM1"), "");

  ::setenv("PICPRESS_LPT3", "/tmp/third.prn", 1);
  ::setenv("PICPRESS_LPT4", "", 1);
  ::setenv("PICPRESS_LPT~", "/tmp/tilde.prn", 1);
  ::setenv("PICPRESS_LPT55", "/tmp/no.prn", 1);  // not a port's name
  // The variables are read once, here. The expectations below run after they are unset, so they
  // also show that the object keeps its own copy of the settings.
  LinuxPrinterPorts env = LinuxPrinterPorts::FromEnvironment();
  for (const char* name : {"PICPRESS_LPT3", "PICPRESS_LPT4", "PICPRESS_LPT~", "PICPRESS_LPT55"})
    ::unsetenv(name);
  EXPECT_EQ(env.PathFor("LPT3"), "/tmp/third.prn");
  EXPECT_EQ(env.PathFor("LPT4"), "/dev/lp3") << "an empty setting leaves the default";
  EXPECT_EQ(env.PathFor("LPT~"), "/tmp/tilde.prn");
  // PICPRESS_LPT55 must not be taken for port 5 with something after it, so LPT5 keeps its
  // default.
  EXPECT_EQ(env.PathFor("LPT5"), "/dev/lp4");
}

TEST(LinuxPrinterPorts, TableWordsAndStatusFollowTheDevices) {
  TempDir dir;
  std::filesystem::path existing = dir.Write("existing.prn", "");
  // The four mappings cover an existing file, a path whose directory is absent, a file not made
  // yet in a directory that exists, and a directory itself.
  LinuxPrinterPorts ports({{'1', existing.string()},
                           {'2', (dir.path() / "no-such-dir" / "lp").string()},
                           {'3', (dir.path() / "to-be-made.prn").string()},
                           {'4', dir.path().string()}});
  Machine m;
  ports.FillPortTable(m);
  // The table has one 16-bit word for each port from offset 0x08 on, so LPT1 to LPT4 are at 0x08,
  // 0x0A, 0x0C and 0x0E. A word of 0 means that the port is absent.
  EXPECT_EQ(m.BiosWord(0x08), 0x378);
  EXPECT_EQ(m.BiosWord(0x0A), 0) << "nothing can be made there";
  EXPECT_EQ(m.BiosWord(0x0C), 0x3BC) << "a mapped file is made by the first print";
  EXPECT_EQ(m.BiosWord(0x0E), 0) << "a directory is no printer";

  // Only bit 3 of the status byte is looked at: 0x08 counts as ready and 0xF7 does not.
  auto ready = [](uint8_t status) { return (status & 0x08) != 0; };
  EXPECT_TRUE(ready(ports.ReadStatus(0x378)));
  // 0x278 and 0x2BC are the addresses of the second and fourth ports. Their table words are 0, yet
  // a program may ask them directly and must be told not ready, as it is for address 0.
  EXPECT_FALSE(ready(ports.ReadStatus(0x278)));
  EXPECT_TRUE(ready(ports.ReadStatus(0x3BC)));
  EXPECT_FALSE(ready(ports.ReadStatus(0x2BC)));
  EXPECT_FALSE(ready(ports.ReadStatus(0)));
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "to-be-made.prn")) << "asking makes nothing";

  // A character device without printer status reads ready.
  EXPECT_TRUE(ready(LinuxPrinterPorts({{'1', "/dev/null"}}).ReadStatus(0x378)));
}

TEST(LinuxPrinterPorts, AFileIsMadeThenAppendedToAndEveryByteArrivesUnchanged) {
  TempDir dir;
  std::filesystem::path file = dir.path() / "out.prn";
  LinuxPrinterPorts ports({{'1', file.string()}});
  // The length is given because the literal holds a zero byte; without it the string would end
  // after four bytes. CR, LF and 0x1A are bytes that a text-mode write might change or take as an
  // end of file.
  const std::string first("\x1a\x0d\x0a\xff\x00\x1b", 6);
  // Each round opens, writes and closes anew. The first has to create the file and the second has
  // to add to it, so truncating on open would lose the first six bytes.
  for (const std::string& bytes : {first, std::string("second")}) {
    OsError error;
    std::unique_ptr<OutputDevice> device = ports.Open("LPT1", error);
    ASSERT_TRUE(device) << error.reason;
    ASSERT_TRUE(Write(*device, bytes, error)) << error.reason;
    ASSERT_TRUE(device->Close(error)) << error.reason;
  }
  EXPECT_EQ(ReadWholeFile(file), first + "second");
}

TEST(LinuxPrinterPorts, AnUnmappedDefaultDeviceIsNeverMade) {
  TempDir dir;
  // The default /dev/lpN names are opened as they are; only a mapped path is created.
  LinuxPrinterPorts ports({});
  if (std::filesystem::exists("/dev/lp7")) GTEST_SKIP() << "this machine has /dev/lp7";
  OsError error;
  EXPECT_FALSE(ports.Open("LPT8", error));
  EXPECT_EQ(error.number, ENOENT);
  EXPECT_NE(error.reason.find("/dev/lp7"), std::string::npos) << error.reason;
  EXPECT_FALSE(std::filesystem::exists("/dev/lp7"));
  // LPTz has neither a mapping nor a default, so there is no path to try and the number is ENODEV,
  // not the ENOENT of a path that isn't there.
  EXPECT_FALSE(ports.Open("LPTz", error));
  EXPECT_EQ(error.number, ENODEV);
}

// A FIFO as the printer, in a directory of its own.
class FifoPort : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so every test gets its own directory and a
  // FIFO that nobody has opened yet.
  void SetUp() override {
    fifo = dir.path() / "printer.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  }
  TempDir dir;
  std::filesystem::path fifo;
};

TEST_F(FifoPort, WithAReaderTheBytesFlow) {
  // The reader has to be there before the port is opened, and it must be non-blocking: a blocking
  // open would wait for a writer that this same thread has yet to create.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LinuxPrinterPorts ports({{'1', fifo.string()}});
  OsError error;
  std::unique_ptr<OutputDevice> device = ports.Open("LPT1", error);
  ASSERT_TRUE(device) << error.reason;
  ASSERT_TRUE(Write(*device, std::string("\x1b*rB\x0c", 5), error));
  ASSERT_TRUE(device->Close(error));
  // The bytes wait in the pipe after the writer has closed, because the reader is still open.
  EXPECT_EQ(Drain(reader), std::string("\x1b*rB\x0c", 5));
  ::close(reader);
}

TEST_F(FifoPort, WithoutAReaderTheOpenIsRefusedAtOnce) {
  LinuxPrinterPorts ports({{'1', fifo.string()}});
  // The status can't tell that nobody is reading: the FIFO reads ready, and the fault shows only
  // at the open below.
  EXPECT_TRUE((ports.ReadStatus(0x378) & 0x08) != 0);
  OsError error;
  EXPECT_FALSE(ports.Open("LPT1", error));
  // ENXIO is what a non-blocking open for writing gives on a FIFO without a reader. A blocking
  // open would hang here instead.
  EXPECT_EQ(error.number, ENXIO);
  EXPECT_NE(error.reason.find(fifo.string()), std::string::npos) << error.reason;
  EXPECT_NE(error.reason.find("no program is reading"), std::string::npos) << error.reason;
}

TEST_F(FifoPort, AReaderThatGoesAwayIsAnErrorNotASignal) {
  // This reader exists only so that the open succeeds. It is closed before the write, which then
  // meets a pipe with no read end.
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  LinuxPrinterPorts ports({{'1', fifo.string()}});
  OsError error;
  std::unique_ptr<OutputDevice> device = ports.Open("LPT1", error);
  ASSERT_TRUE(device) << error.reason;
  ::close(reader);
  // SIGPIPE would end this test binary here.
  EXPECT_FALSE(Write(*device, "bytes", error));
  EXPECT_EQ(error.number, EPIPE);
  EXPECT_NE(error.reason.find(fifo.string()), std::string::npos) << error.reason;
  sigset_t pending;
  // A SIGPIPE that was merely blocked during the write would still be pending here and would
  // strike as soon as it was unblocked.
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE left behind";
  sigset_t mask;
  // With a null new set the call changes nothing and only reads the current mask.
  pthread_sigmask(SIG_SETMASK, nullptr, &mask);
  EXPECT_EQ(sigismember(&mask, SIGPIPE), 0) << "the signal mask is as it was";
  device->Close(error);
}

TEST(LinuxPrinterPorts, ATerminalIsRawWhileOpenAndRestoredAfter) {
  int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
    GTEST_SKIP() << "no pseudo-terminals here";
  // ptsname may return a static buffer that a later call overwrites, so the path is copied.
  std::string slavePath = ::ptsname(master);
  // Held open throughout, so the settings can be read before, during and after the device's own
  // use of the terminal, and so the master doesn't see a hang-up when the device closes.
  int slave = ::open(slavePath.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  struct termios before {};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);
  // The checks below mean something only if output processing is on to begin with.
  ASSERT_TRUE(before.c_oflag & OPOST) << "a fresh terminal translates line ends";

  LinuxPrinterPorts ports({{'1', slavePath}});
  OsError error;
  std::unique_ptr<OutputDevice> device = ports.Open("LPT1", error);
  ASSERT_TRUE(device) << error.reason;
  struct termios during {};
  ASSERT_EQ(::tcgetattr(slave, &during), 0);
  EXPECT_FALSE(during.c_oflag & OPOST);
  EXPECT_FALSE(during.c_lflag & ICANON);
  // Were each line feed turned into CR LF, these five bytes would arrive as seven. 0x03 and 0x1A
  // are the usual interrupt and suspend characters and must pass as data.
  ASSERT_TRUE(Write(*device, std::string("\x0a\x0d\x1a\x03\x0a", 5), error)) << error.reason;
  ASSERT_TRUE(device->Close(error)) << error.reason;
  EXPECT_EQ(Drain(master), std::string("\x0a\x0d\x1a\x03\x0a", 5));

  struct termios after {};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  ::close(slave);
  ::close(master);
}

// --- faults through the program's own channel and printing phase ---

struct FaultCase {
  const char* name;
  std::string path;  // LPT1's mapping
  int fatalNumber;
  // Text that the fatal report must contain, besides the port and the path.
  std::string reason;
};

class DeviceFaults : public FifoPort {
 protected:
  // The paths depend on dir and fifo, so this may be called only after SetUp. The first two cases
  // fail when the port is opened; /dev/full opens normally and fails with ENOSPC once bytes are
  // written.
  std::vector<FaultCase> Cases() const {
    return {
        {"missing device", (dir.path() / "gone" / "lp0").string(), kFileNotFound,
         "No such file or directory"},
        {"FIFO without reader", fifo.string(), kDeviceUnavailable, "no program is reading the FIFO"},
        {"/dev/full", "/dev/full", kDiskFull, "No space left on device"},
    };
  }
};

TEST_F(DeviceFaults, ThePrintingPhaseEndsWithTheFatalReport) {
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.realPorts = LinuxPrinterPorts({{'1', c.path}});
    Pc pc(host);
    try {
      PrintRaster(pc, 1, Request(PrinterMode::FxHiRes), MakeRaster(780, 39));
      // ADD_FAILURE records the failure without leaving the test, so the remaining cases still
      // run.
      ADD_FAILURE() << "the pass went on";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exitCode, kExitFatal);
      EXPECT_EQ(end.fatalNumber, c.fatalNumber);
      EXPECT_NE(end.report.find("LPT1"), std::string::npos) << end.report;
      EXPECT_NE(end.report.find(c.path), std::string::npos) << end.report;
      EXPECT_NE(end.report.find(c.reason), std::string::npos) << end.report;
    }
  }
}

TEST_F(DeviceFaults, AReaderThatLeavesMidwayIsADeviceFault) {
  int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  ScriptedHost host;
  host.realPorts = LinuxPrinterPorts({{'1', fifo.string()}});
  Pc pc(host);
  OpenDeviceChannel(pc, 1, "LPT1");
  ::close(reader);
  try {
    // Two buffers' worth can't all stay in the channel's buffer, so at least one write has to
    // reach the FIFO inside this try block.
    WriteRecords(pc, 1, std::string(2 * kWriteBufferBytes, 'x'));
    ADD_FAILURE() << "the bytes were taken";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, kExitFatal);
    // A reader that leaves after the open gives kDeviceFault, whereas one missing at the open
    // gives kDeviceUnavailable.
    EXPECT_EQ(end.fatalNumber, kDeviceFault);
    EXPECT_NE(end.report.find("LPT1"), std::string::npos) << end.report;
  }
  CloseAllChannelsQuietly(pc);
}

// Drives the whole program by typed keys instead of calling PrintRaster, so the report is looked
// for on the final screen and not in a caught ProgramEnd.
TEST_F(DeviceFaults, AWholeRunEndsWith255AndTheReportOnScreen) {
  for (const FaultCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.AddFile("CHART.PIC", PicFile(""));
    host.realPorts = LinuxPrinterPorts({{'1', c.path}});
    host.Type("\r\r\r\r").Type("CHART\r");
    // A missing device reads as not ready: go on anyway.
    if (c.fatalNumber == kFileNotFound) host.Type("i");
    host.Type("\r").Type("n\r");  // Enter on the plot-size menu (Half), then the eject answer
    RunResult r = RunWith(host);
    EXPECT_EQ(r.exitCode, kExitFatal);
    // The two sides must agree in every case: the warning appears for the missing device and for
    // no other, since the FIFO and /dev/full both read ready and fail only later.
    EXPECT_EQ(r.screen.find("Printer off!") != std::string::npos, c.fatalNumber == kFileNotFound) << r.screen;
    char head[32];
    // The number is padded to two digits, so 5 would read "05". The report must start on the line
    // right after "Printing". The text takes 23 characters and a terminator, which fits in 32.
    std::snprintf(head, sizeof head, "Printing\nFatal error %02d", c.fatalNumber);
    EXPECT_NE(r.screen.find(head), std::string::npos) << r.screen;
    EXPECT_NE(r.screen.find(c.reason), std::string::npos) << r.screen;
    // A key left over would mean that the run ended before a prompt this script answers.
    EXPECT_EQ(host.KeysLeft(), 0u);
  }
}

}  // namespace
}  // namespace picpress::test
