// The batch host on its own: no keyboard to wait on, the console's lines only when asked,
// the progress of the bytes sent, an ending signal at the next look, and its destinations.
#include "platform/batch/batch_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/pc/console.h"
#include "platform/pc/program_end.h"
#include "test_support.h"

namespace picpress::test {
namespace {

// A destination that keeps what it gets.
class KeptDestination : public Destination {
 public:
  explicit KeptDestination(bool slow) : slow_(slow) {}
  std::string Name() const override { return "the test's printer"; }
  bool Slow() const override { return slow_; }
  // Each call makes a new device that refers back to this destination, so bytes and closes add up
  // over every chart opened. The destination must outlive its devices.
  std::unique_ptr<OutputDevice> OpenForChart(OsError&) override { return std::make_unique<Device>(*this); }
  bool Finish(OsError&) override { return true; }
  std::string bytes;
  int closes = 0;
  // Read anew at each Readiness call, so a test can set it before or after the device is opened.
  PrinterReadiness readiness;  // what its devices say about waiting for them

 private:
  class Device : public OutputDevice {
   public:
    explicit Device(KeptDestination& d) : d_(d) {}
    // Takes the whole offer in one call and never reports a short count or an error, so a caller
    // has nothing left to offer again.
    int64_t Offer(const uint8_t* bytes, size_t n, OsError&) override {
      d_.bytes.append(reinterpret_cast<const char*>(bytes), n);
      return static_cast<int64_t>(n);
    }
    bool Close(OsError&) override {
      ++d_.closes;
      return true;
    }
    PrinterReadiness Readiness() const override { return d_.readiness; }

   private:
    KeptDestination& d_;
  };
  bool slow_;
};

// Standard error stood in for by a file of the test's.
struct Messages {
  // Declared before path because members are initialised in this order and path is built from dir.
  // Destruction runs the other way, after the destructor body has closed the descriptor.
  TempDir dir;
  std::filesystem::path path = dir.path() / "stderr";
  MessageStream stream;
  Messages() { stream.fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600); }
  ~Messages() { ::close(stream.fd); }
  std::string Text() const { return ReadWholeFile(path); }
};

// Makes a single offer and does not retry: a device that takes only part of the bytes, or reports
// an error, gives false.
bool Write(OutputDevice& device, const std::string& bytes) {
  OsError error;
  return device.Offer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), error) ==
         static_cast<int64_t>(bytes.size());
}

TEST(BatchHost, AWaitForAKeyIsAFatalErrorNotAHang) {
  KeptDestination destination(false);
  Messages messages;
  std::unique_ptr<Host> host = MakeBatchHost(destination, messages.stream, nullptr, {});
  Machine machine;
  // With a null signals pointer a look has nothing to find, so it comes back empty instead of
  // throwing.
  EXPECT_FALSE(host->PollKey(machine).has_value());
  try {
    host->WaitKey(machine);
    // Reached only if WaitKey returns. Without it a host that handed back some key would pass the
    // test unnoticed.
    ADD_FAILURE() << "WaitKey returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.fatalNumber, kIllegalFunctionCall);
    EXPECT_NE(end.report.find("no keyboard"), std::string::npos) << end.report;
  }
}

TEST(BatchHost, TheConsolesTextReachesStderrOnlyWithVerbose) {
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    KeptDestination destination(false);
    Messages messages;
    {
      // The inner block destroys pc and then the host before the text is read. The verbose text is
      // expected to end in a newline that no call here writes.
      std::unique_ptr<Host> host =
          MakeBatchHost(destination, messages.stream, nullptr, {.echoConsole = verbose});
      Pc pc(*host);
      ConsoleWriteLine(pc, "Available memory: 1");
      // The bell must not reach the stream, and the line is left open on purpose: the report that
      // follows has to be put on a new line, which is the newline expected after "ByteArray..".
      ConsoleWrite(pc, "Building ByteArray\a..");
      // A report starts on a line of its own.
      messages.stream.WriteLine("picpress: A.PIC: Fatal error 09: Subscript out of range");
      ConsoleWrite(pc, "Printing");
    }
    EXPECT_EQ(messages.Text(), verbose ? "Available memory: 1\nBuilding ByteArray..\n"
                                         "picpress: A.PIC: Fatal error 09: Subscript out of range\nPrinting\n"
                                       : "picpress: A.PIC: Fatal error 09: Subscript out of range\n");
  }
}

TEST(BatchHost, EveryPortIsTheDestinationAndASlowOneShowsTheBytesSent) {
  for (bool slow : {false, true}) {
    SCOPED_TRACE(slow ? "slow" : "a file");
    KeptDestination destination(slow);
    Messages messages;
    std::unique_ptr<Host> host = MakeBatchHost(destination, messages.stream, nullptr, {.showProgress = true});
    OsError error;
    // LPT3 is just one name out of several; the bytes must still arrive in the destination given
    // to MakeBatchHost.
    std::unique_ptr<OutputDevice> device = host->OpenPrinter("LPT3", error);
    ASSERT_TRUE(device);
    EXPECT_TRUE(Write(*device, std::string(1000, 'x')));
    EXPECT_TRUE(device->Close(error));
    EXPECT_EQ(destination.bytes, std::string(1000, 'x'));
    // The close must be handed on to the destination's device exactly once, also when the progress
    // count stands in between.
    EXPECT_EQ(destination.closes, 1);
    // The leading carriage return takes no column, hence the size() - 1 blanks below: the string
    // has 48 characters, of which 47 are visible and need blanking.
    const std::string shown = "\rPrinting: 1000 bytes sent to the test's printer";
    // Cleared when the chart is through: blanks over the line, back to its start.
    EXPECT_EQ(messages.Text(), slow ? shown + "\r" + std::string(shown.size() - 1, ' ') + "\r" : "");
  }
}

// A device that hands its bytes on (the count of the bytes sent, a chart's share of a file held
// for the command) is waited for as the device beneath it is.
TEST(BatchHost, ADeviceThatHandsItsBytesOnIsWaitedForAsTheOneBeneath) {
  KeptDestination destination(true);
  // The values are only compared, never polled, so 42 need not be an open descriptor. All three
  // are set so that a wrapper that drops one of them is noticed.
  destination.readiness = {42, Milliseconds{7}, POLLIN};
  Messages messages;
  std::unique_ptr<Host> host = MakeBatchHost(destination, messages.stream, nullptr, {.showProgress = true});
  OsError error;
  std::unique_ptr<OutputDevice> counted = host->OpenPrinter("LPT1", error);
  ASSERT_TRUE(counted);
  const PrinterReadiness readiness = counted->Readiness();
  EXPECT_EQ(readiness.descriptor, 42);
  EXPECT_EQ(readiness.lookAgain, Milliseconds{7});
  EXPECT_EQ(readiness.events, POLLIN);

  TempDir dir;
  std::unique_ptr<Destination> file = OpenFileDestination((dir.path() / "out.prn").string(), false, error);
  ASSERT_TRUE(file) << error.reason;
  std::unique_ptr<OutputDevice> share = file->OpenForChart(error);
  ASSERT_TRUE(share) << error.reason;
  // The number of a real descriptor can't be known beforehand, so the test asks only that there is
  // one.
  EXPECT_GE(share->Readiness().descriptor, 0) << "the file's own descriptor";
}

// The wake descriptor is made when a wait first asks for it: before the signal or after, the
// signal makes it readable, and it is the same descriptor at every ask.
TEST(BatchSignals, TheWakeDescriptorIsWokenWhenItWasMadeBeforeTheSignal) {
  BatchSignals signals;
  const int wake = signals.WakeDescriptor();
  ASSERT_GE(wake, 0);
  char byte = 0;
  // The descriptor has to be non-blocking: a blocking one would hang the test here instead of
  // returning -1.
  EXPECT_EQ(::read(wake, &byte, 1), -1) << "nothing to read before a signal";
  // raise returns only after the handler has run in this thread, so the read below needs no
  // waiting or retry.
  ASSERT_EQ(::raise(SIGTERM), 0);
  EXPECT_EQ(signals.WakeDescriptor(), wake);
  EXPECT_EQ(::read(wake, &byte, 1), 1);
}

TEST(BatchHost, AnEndingSignalEndsTheRunAtTheNextLook) {
  KeptDestination destination(false);
  Messages messages;
  // Must exist before the raise, or the default action of SIGHUP would end the test process.
  // Declared before the host, it also outlives the host that holds its address.
  BatchSignals signals;
  std::unique_ptr<Host> host = MakeBatchHost(destination, messages.stream, &signals, {});
  Machine machine;
  EXPECT_FALSE(host->PollKey(machine).has_value());
  ASSERT_EQ(::raise(SIGHUP), 0);  // noted, not obeyed at once
  EXPECT_EQ(signals.EndSignal(), SIGHUP);
  char byte = 0;
  // Here the descriptor is first asked for after the signal, the opposite order to the test above.
  // The read takes the byte away, and the next look must still end the run, so the look can't
  // depend on that byte.
  EXPECT_EQ(::read(signals.WakeDescriptor(), &byte, 1), 1) << "the wake descriptor is readable";
  try {
    host->PollKey(machine);
    ADD_FAILURE() << "the look went on";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, 128 + SIGHUP);
    EXPECT_EQ(end.fatalNumber, 0);
  }
}

// A port check that a signal interrupts: the check then fails, as a check cut short does.
class InterruptedCheck : public KeptDestination {
 public:
  InterruptedCheck() : KeptDestination(false) {}
  std::unique_ptr<OutputDevice> OpenForChart(OsError& error) override {
    ::raise(SIGTERM);
    // The host gets an ordinary open error together with a noted signal. The signal must win: the
    // run ends with 128 + 15 = 143, not with a report of this error.
    error = {ENODEV, "not ready: Interrupted system call"};
    return nullptr;
  }
};

TEST(BatchHost, ASignalDuringAPortCheckOrAChartsOpenEndsTheRunWithItsCode) {
  struct Case {
    const char* what;
    std::function<void(Host&, const std::string&)> act;
  } cases[] = {
      {"the port check before a chart",
       [](Host& host, const std::string&) {
         OsError error;
         host.OpenPrinter("LPT1", error);
       }},
      {"the open of a FIFO with no writer",
       [](Host& host, const std::string& fifo) {
         ::raise(SIGTERM);
         // Raised before the open, since nobody ever writes to this FIFO: an open that waited
         // without minding the signal would never return.
         OsError error;
         host.OpenInputFile(fifo, error);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string fifo = (dir.path() / "chart.pic").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    InterruptedCheck destination;
    Messages messages;
    // Made anew for each case, so the signal noted in the first can't be what ends the second.
    BatchSignals signals;
    std::unique_ptr<Host> host = MakeBatchHost(destination, messages.stream, &signals, {});
    try {
      c.act(*host, fifo);
      ADD_FAILURE() << "the run went on";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exitCode, 128 + SIGTERM);
      // Zero tells an end by signal from a fatal error of the program, such as a failed open would
      // give.
      EXPECT_EQ(end.fatalNumber, 0) << end.report;
    }
  }
}

TEST(BatchDestinations, AFileIsTruncatedOnceAndSharedByEveryChart) {
  TempDir dir;
  const std::filesystem::path file = dir.Write("out.prn", "old");
  OsError error;
  // False means start afresh: "old" is gone as soon as the destination is opened, before any
  // chart, as the empty read below shows.
  std::unique_ptr<Destination> destination = OpenFileDestination(file.string(), false, error);
  ASSERT_TRUE(destination) << error.reason;
  EXPECT_FALSE(destination->Slow());
  EXPECT_EQ(ReadWholeFile(file), "");
  for (const char* chart : {"one", "two"}) {
    std::unique_ptr<OutputDevice> device = destination->OpenForChart(error);
    ASSERT_TRUE(device);
    EXPECT_TRUE(Write(*device, chart));
    // Closing one chart's device leaves the destination usable: the second chart lands behind the
    // first, giving "onetwo".
    EXPECT_TRUE(device->Close(error));
  }
  EXPECT_TRUE(destination->Finish(error));
  EXPECT_EQ(ReadWholeFile(file), "onetwo");

  // True keeps what the file holds, so "three" follows the earlier two charts.
  std::unique_ptr<Destination> appended = OpenFileDestination(file.string(), true, error);
  ASSERT_TRUE(appended);
  std::unique_ptr<OutputDevice> device = appended->OpenForChart(error);
  EXPECT_TRUE(Write(*device, "three"));
  EXPECT_TRUE(device->Close(error));
  EXPECT_TRUE(appended->Finish(error));
  EXPECT_EQ(ReadWholeFile(file), "onetwothree");

  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing without blocking fails with ENXIO when it has no reader, and that
  // is the system text in the reason below.
  EXPECT_FALSE(OpenFileDestination(fifo, false, error)) << "no reader: refused at once, not waited for";
  EXPECT_EQ(error.reason, fifo + ": no program is reading the FIFO (No such device or address)");
}

TEST(BatchDestinations, APortIsCheckedAtTheStartAndBeforeEveryChart) {
  TempDir dir;
  const std::filesystem::path lpt = dir.Write("lpt2.prn", "");
  const std::filesystem::path gone = dir.path() / "sub" / "lpt2.prn";
  std::filesystem::create_directories(gone.parent_path());
  OsError error;
  // The directory "none" was never made, so the port is refused when the destination is opened,
  // with no chart involved.
  EXPECT_FALSE(
      OpenPortDestination(LinuxPrinterPorts({{'2', (dir.path() / "none" / "x").string()}}), '2', error));
  EXPECT_EQ(error.number, ENOENT);
  EXPECT_EQ(error.reason.rfind("LPT2: ", 0), 0u) << error.reason;

  // Here the directory exists but the file does not, and that is enough for the port to be
  // accepted.
  std::unique_ptr<Destination> port =
      OpenPortDestination(LinuxPrinterPorts({{'2', gone.string()}}), '2', error);
  ASSERT_TRUE(port) << error.reason;
  EXPECT_EQ(port->Name(), "LPT2 (" + gone.string() + ")");
  std::unique_ptr<OutputDevice> device = port->OpenForChart(error);
  ASSERT_TRUE(device) << error.reason;
  EXPECT_TRUE(Write(*device, "chart"));
  EXPECT_TRUE(device->Close(error));
  EXPECT_EQ(ReadWholeFile(gone), "chart");
  // The port's directory goes away before the next chart: the check refuses it.
  std::filesystem::remove_all(gone.parent_path());
  // The same destination that printed a moment ago now gives a null device, so the result of the
  // first check is not kept for later charts.
  EXPECT_FALSE(port->OpenForChart(error));
  EXPECT_NE(error.reason.find("not found"), std::string::npos) << error.reason;
}

}  // namespace
}  // namespace picpress::test
