// The CUPS filter on a scheduler of the tests' own whose ServerBin and DataDir are the
// system's with picpress's filter, types and conversions from a staging install added: `lp`
// of a chart to a queue made with picpress's PPD delivers exactly the `picpress print` stream.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "cups_scheduler.h"
#include "loopback_listener.h"
#include "port_run_support.h"
#include "test_support.h"
#include "tools_run_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// DIRECTORY holds a link to each entry of SYSTEM but `own`, a directory holding a link to
// each of SYSTEM/own plus `extra` (name -> target).
bool LinkTree(const fs::path& directory, const fs::path& system, const std::string& own,
              const std::vector<std::pair<std::string, fs::path>>& extra, std::string& problem) {
  try {
    fs::create_directories(directory / own);
    for (const fs::directory_entry& entry : fs::directory_iterator(system)) {
      if (entry.path().filename() != own)
        fs::create_symlink(entry.path(), directory / entry.path().filename());
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(system / own))
      fs::create_symlink(entry.path(), directory / own / entry.path().filename());
    for (const auto& [name, target] : extra) {
      if (!fs::exists(target)) {
        problem = "not staged: " + target.string();
        return false;
      }
      fs::remove(directory / own / name);
      fs::create_symlink(target, directory / own / name);
    }
  } catch (const fs::filesystem_error& error) {
    problem = error.what();
    return false;
  }
  // CUPS runs no filter from a directory that others may write to.
  for (const fs::path& made : {directory, directory / own}) ::chmod(made.c_str(), 0755);
  return true;
}

// Installs the build into DIRECTORY/stage and makes the scheduler's ServerBin and DataDir.
bool StageFilter(const std::string& directory, std::string& lines) {
  const fs::path d = directory;
  const fs::path stage = d / "stage";
  TempDir output;
  const ProgramRun install = RunProgram(
      output, {PICPRESS_CMAKE_COMMAND, "--install", PICPRESS_BUILD_DIR, "--prefix", stage.string()});
  if (install.exitCode != 0) {
    lines = "cmake --install: " + install.out + install.err;
    return false;
  }
  if (!LinkTree(d / "serverbin", PICPRESS_SYSTEM_CUPS_SERVERBIN, "filter",
                {{"picpress", stage / PICPRESS_CUPS_SERVERBIN / "filter" / "picpress"}}, lines) ||
      !LinkTree(d / "data", PICPRESS_SYSTEM_CUPS_DATADIR, "mime",
                {{"picpress.types", stage / PICPRESS_CUPS_DATADIR / "mime" / "picpress.types"},
                 {"picpress.convs", stage / PICPRESS_CUPS_DATADIR / "mime" / "picpress.convs"}},
                lines))
    return false;
  lines = "ServerBin " + (d / "serverbin").string() + "\nDataDir " + (d / "data").string() + "\n";
  return true;
}

std::string Uri(const LoopbackPrinter& printer) {
  return "socket://127.0.0.1:" + std::to_string(printer.Port()) + "/?waiteof=false&snmp=false";
}

class CupsFilterOnAScheduler : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindCupsProgram("cupsd").empty()) GTEST_SKIP() << "cupsd is not installed (Debian: cups-daemon)";
    scheduler = std::make_unique<PrivateCupsScheduler>(StageFilter);
    ASSERT_TRUE(scheduler->Running()) << scheduler->Problem();
    stage = fs::path(scheduler->Directory()) / "stage";
    chart = dir.Write("sales.pic", SampleBytes("BAR.PIC")).string();
  }
  void TearDown() override { scheduler.reset(); }
  void AddQueue(const std::string& queue, const LoopbackPrinter& printer,
                const std::vector<std::string>& driver) {
    std::vector<std::string> args = {"lpadmin", "-p", queue, "-E", "-v", Uri(printer)};
    args.insert(args.end(), driver.begin(), driver.end());
    const CupsCommand added = scheduler->Run(args);
    ASSERT_EQ(added.exitCode, 0) << added.output;
  }
  void Print(const std::vector<std::string>& args) {
    std::vector<std::string> lp = {"lp"};
    lp.insert(lp.end(), args.begin(), args.end());
    const CupsCommand printed = scheduler->Run(lp);
    ASSERT_EQ(printed.exitCode, 0) << printed.output;
  }
  std::string Ppd(const std::string& model) const {
    return (stage / PICPRESS_PPD_DIR / ("picpress-" + model + ".ppd")).string();
  }

  TempDir dir;
  std::unique_ptr<PrivateCupsScheduler> scheduler;
  fs::path stage;
  std::string chart;
};

TEST_F(CupsFilterOnAScheduler, APicpressQueueDeliversThePrintCommandsStream) {
  LoopbackPrinter fx;
  LoopbackPrinter laserjet;
  AddQueue("old-fx", fx, {"-P", Ppd("fx")});
  AddQueue("old-laserjet", laserjet, {"-P", Ppd("laserjet")});
  Print({"-d", "old-fx", "-o", "PicpressResolution=LoRes", "-o", "PicpressSize=Full", chart});
  Print({"-d", "old-laserjet", "-n", "2", "-t", "Sales; rm -rf /", chart});

  const ChildRun fxStream =
      RunBinary(PICPRESS_BINARY, {"print", "-p", "fx", "-r", "lo", "-s", "full", "-o", "-", chart});
  const ChildRun laserjetStream =
      RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", "-", chart, chart});
  ASSERT_EQ(fxStream.ExitCode() + laserjetStream.ExitCode(), 0) << fxStream.err << laserjetStream.err;
  const std::vector<std::string> fxJobs = fx.Ended(1, 60s);
  ASSERT_EQ(fxJobs.size(), 1u) << scheduler->Log();
  EXPECT_TRUE(fxJobs[0] == fxStream.out) << fxJobs[0].size() << " bytes, want " << fxStream.out.size();
  const std::vector<std::string> laserjetJobs = laserjet.Ended(1, 60s);
  ASSERT_EQ(laserjetJobs.size(), 1u) << scheduler->Log();
  EXPECT_TRUE(laserjetJobs[0] == laserjetStream.out)
      << laserjetJobs[0].size() << " bytes, want " << laserjetStream.out.size();
}

}  // namespace
}  // namespace picpress::test
