// `picpress print` to network printers: every byte of a chart reaches a printer that talks back,
// and a chart that does not reach it all is a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "loopback_listener.h"
#include "test_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

ChildRun Picpress(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
  return RunBinary(PICPRESS_BINARY, args, setup);
}

std::string Sample(const std::string& name) {
  return (fs::path(PICPRESS_SOURCE_DIR) / "samples" / name).string();
}

// BAR on a LaserJet, as `picpress print` writes it to a file.
std::string BarToAFile() {
  TempDir dir;
  const fs::path file = dir.path() / "bar.prn";
  const ChildRun run = Picpress({"print", "-p", "laserjet", "-o", file.string(), Sample("BAR.PIC")});
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  return ReadWholeFile(file);
}

TEST(NetworkPrinterBinary, APrinterThatTalksBackGetsTheWholeChartEveryTime) {
  const std::string whole = BarToAFile();
  ASSERT_GT(whole.size(), 100000u);
  const TalkBack talkers[] = {{16 * 1024, 30ms, 100ms}, {1024 * 1024, 0ms, 0ms}};
  for (const TalkBack& how : talkers) {
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE("read pause " + std::to_string(how.readPause.count()) + " ms, run " + std::to_string(run));
      TalkingPrinter printer(how);
      const ChildRun r = Picpress({"print", "-p", "laserjet", "-o", printer.Setting(), Sample("BAR.PIC")});
      EXPECT_EQ(r.ExitCode(), 0) << r.err;
      EXPECT_EQ(r.err, "");
      // The checks' connections (at the start and before the chart) bring nothing.
      const std::vector<std::string> got = printer.Ended(3, 10s);
      ASSERT_EQ(got.size(), 3u);
      EXPECT_TRUE(got[2] == whole) << got[2].size() << " bytes of " << whole.size();
    }
  }
}

TEST(NetworkPrinterBinary, APrinterThatResetsMidChartIsAFailureNamingIt) {
  const std::string whole = BarToAFile();
  ASSERT_GT(whole.size(), 100000u);
  // Early, while bytes are still being sent, and late, once the last of them are in the
  // kernel's hands.
  for (const size_t after : {size_t{50000}, whole.size() - 20000}) {
    SCOPED_TRACE("reset after " + std::to_string(after) + " bytes");
    TalkBack how;
    how.resetAfter = after;
    TalkingPrinter printer(how);
    const ChildRun r = Picpress({"print", "-p", "laserjet", "-o", printer.Setting(), Sample("BAR.PIC")});
    EXPECT_EQ(r.ExitCode(), 1) << r.err;
    const std::string head =
        Sample("BAR.PIC") +
        ": Fatal error 25: Device fault - LPT1: network printer 127.0.0.1:" + std::to_string(printer.Port()) +
        ": the connection broke (";
    EXPECT_NE(r.err.find(head), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace picpress::test
