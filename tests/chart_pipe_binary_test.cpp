// The real picpress reading its charts from FIFOs and pipes: the open waits for a late writer
// as cat's does, and every wait of the command (for a writer, for the bytes of a silent pipe,
// for a port check) ends on an ending signal with 128 + n.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "loopback_listener.h"
#include "test_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Writes all of `bytes` to `fd`, which may be non-blocking.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      std::this_thread::sleep_for(1ms);
      continue;
    }
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

TEST(ChartPipes, AChartFromALateWriterPrintsAsTheSameChartFromAFile) {
  TempDir dir;
  const fs::path fifo = dir.path() / "late.pic";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string bar = ReadWholeFile(Sample("BAR.PIC"));
  const fs::path fromFile = dir.path() / "file.prn";
  const fs::path fromFifo = dir.path() / "fifo.prn";
  ChildRun reference =
      RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", fromFile, Sample("BAR.PIC")});
  ASSERT_EQ(reference.ExitCode(), 0) << reference.err;

  bool wrote = false;
  ChildSetup setup;
  setup.whileRunning = [&](pid_t) {
    std::this_thread::sleep_for(400ms);
    // Non-blocking: a picpress that has already ended has no reader there (ENXIO).
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (writer < 0) return;
    // In two parts with a pause between, as a slow producer writes.
    wrote = WriteAll(writer, bar.substr(0, 1000));
    std::this_thread::sleep_for(100ms);
    wrote = wrote && WriteAll(writer, bar.substr(1000));
    ::close(writer);
  };
  ChildRun run = RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", fromFifo, fifo}, setup);
  EXPECT_TRUE(wrote) << "picpress did not wait for the writer";
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(ReadWholeFile(fromFifo) == ReadWholeFile(fromFile)) << "the chart from the FIFO differs";
}

// Where the command waits when the signal comes.
enum class Wait { ForAWriter, OnASilentFifo, OnSilentStandardInput, InThePortCheck };

TEST(ChartPipes, AnEndingSignalEndsEveryWaitWithItsCode) {
  struct Case {
    const char* what;
    Wait wait;
    int signal;
    Clock::duration bound;  // from the signal to the end
  } cases[] = {
      {"no writer yet, SIGINT", Wait::ForAWriter, SIGINT, 2s},
      {"no writer yet, SIGTERM", Wait::ForAWriter, SIGTERM, 2s},
      {"a silent FIFO, SIGINT", Wait::OnASilentFifo, SIGINT, 2s},
      {"a silent FIFO, SIGTERM", Wait::OnASilentFifo, SIGTERM, 2s},
      {"silent standard input, SIGTERM", Wait::OnSilentStandardInput, SIGTERM, 2s},
      {"silent standard input, SIGHUP", Wait::OnSilentStandardInput, SIGHUP, 2s},
      // The check of a printer that never answers runs to its 2 s bound.
      {"the port check, SIGINT", Wait::InThePortCheck, SIGINT, 4s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const fs::path fifo = dir.path() / "chart.pic";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A writer that is there and writes nothing; for ForAWriter there is none.
    int writer = -1;
    if (c.wait == Wait::OnASilentFifo || c.wait == Wait::OnSilentStandardInput) {
      writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(writer, 0);
    }
    std::optional<SilentPrinter> printer;
    const fs::path out = dir.path() / "out.prn";
    std::vector<std::string> args = {"print", "-p", "fx", "-o", out.string(), fifo.string()};
    std::string binary = PICPRESS_BINARY;
    if (c.wait == Wait::InThePortCheck) {
      printer.emplace();
      ASSERT_TRUE(printer->Full());
      args = {"print", "-p", "fx", "-o", printer->Setting(), Sample("BAR.PIC")};
    } else if (c.wait == Wait::OnSilentStandardInput) {
      binary = "/bin/sh";
      args = {"-c", "exec \"$0\" print -p fx -o \"$1\" - <\"$2\"", PICPRESS_BINARY, out.string(),
              fifo.string()};
    }
    Clock::time_point signalled;
    ChildSetup setup;
    setup.whileRunning = [&](pid_t pid) {
      std::this_thread::sleep_for(400ms);
      signalled = Clock::now();
      ::kill(pid, c.signal);
    };
    ChildRun run = RunBinary(binary.c_str(), args, setup);
    const Clock::duration took = Clock::now() - signalled;
    if (writer >= 0) ::close(writer);
    EXPECT_EQ(run.ExitCode(), 128 + c.signal) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_LT(took, c.bound);
    if (c.wait != Wait::InThePortCheck) {
      EXPECT_TRUE(ReadWholeFile(out).empty()) << "a page was printed";
    }
  }
}

}  // namespace
}  // namespace picpress::test
