// The CUPS filter on a scheduler of the tests' own whose ServerBin and DataDir are the
// system's with picpress's filter, types and conversions from a staging install added: `lp`
// of a chart to a queue made with picpress's PPD delivers exactly the `picpress print` stream,
// and on a queue with CUPS's sample LaserJet driver a PCL page whose dots are the chart's PDF
// page drawn at 300 dpi: the chart at its size and place on the job's paper.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "cups_scheduler.h"
#include "loopback_listener.h"
#include "page_bitmap.h"
#include "png_reader.h"
#include "port_run_support.h"
#include "test_support.h"
#include "tools_run_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// DIRECTORY holds a link to each entry of SYSTEM but those of `own`: each of them a directory
// holding a link to each entry of SYSTEM's, plus its extra entries (name -> target).
using OwnEntries = std::vector<std::pair<std::string, fs::path>>;
bool LinkTree(const fs::path& directory, const fs::path& system, const std::map<std::string, OwnEntries>& own,
              std::string& problem) {
  try {
    fs::create_directories(directory);
    for (const fs::directory_entry& entry : fs::directory_iterator(system)) {
      if (!own.contains(entry.path().filename().string()))
        fs::create_symlink(entry.path(), directory / entry.path().filename());
    }
    for (const auto& [name, extra] : own) {
      fs::create_directory(directory / name);
      for (const fs::directory_entry& entry : fs::directory_iterator(system / name))
        fs::create_symlink(entry.path(), directory / name / entry.path().filename());
      for (const auto& [entry, target] : extra) {
        if (!fs::exists(target)) {
          problem = "not staged: " + target.string();
          return false;
        }
        fs::remove(directory / name / entry);
        fs::create_symlink(target, directory / name / entry);
      }
      // CUPS runs no filter from a directory that others may write to.
      ::chmod((directory / name).c_str(), 0755);
    }
  } catch (const fs::filesystem_error& error) {
    problem = error.what();
    return false;
  }
  ::chmod(directory.c_str(), 0755);
  return true;
}

// Installs the build into DIRECTORY/stage and makes the scheduler's ServerBin and DataDir.
bool StageFilter(const std::string& directory, std::string& lines) {
  const fs::path d = directory;
  const fs::path stage = d / "stage";
  // The filters run as the lp user and keep their temporary files in the scheduler's TempDir.
  ::chmod((d / "tmp").c_str(), 01777);
  TempDir output;
  const ProgramRun install = RunProgram(
      output, {PICPRESS_CMAKE_COMMAND, "--install", PICPRESS_BUILD_DIR, "--prefix", stage.string()});
  if (install.exitCode != 0) {
    lines = "cmake --install: " + install.out + install.err;
    return false;
  }
  // The PPDs where cups-driverd finds them as it finds /usr/share/ppd/picpress, for lpadmin -m.
  if (!LinkTree(d / "serverbin", PICPRESS_SYSTEM_CUPS_SERVERBIN,
                {{"filter", {{"picpress", stage / PICPRESS_CUPS_SERVERBIN / "filter" / "picpress"}}}},
                lines) ||
      !LinkTree(d / "data", PICPRESS_SYSTEM_CUPS_DATADIR,
                {{"mime",
                  {{"picpress.types", stage / PICPRESS_CUPS_DATADIR / "mime" / "picpress.types"},
                   {"picpress.convs", stage / PICPRESS_CUPS_DATADIR / "mime" / "picpress.convs"}}},
                 {"model", {{"picpress", stage / PICPRESS_PPD_DIR}}}},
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
  // The three drivers as lpinfo lists them, by the names lpadmin -m takes (cups-driverd puts
  // the manufacturer before a nickname that does not begin with it).
  const CupsCommand drivers = scheduler->Run({"lpinfo", "-m"});
  ASSERT_EQ(drivers.exitCode, 0) << drivers.output;
  for (const char* driver :
       {"picpress/picpress-fx.ppd Epson FX (picpress)\n", "picpress/picpress-lq.ppd Epson LQ (picpress)\n",
        "picpress/picpress-laserjet.ppd HP LaserJet PCL (picpress)\n"})
    EXPECT_NE(drivers.output.find(driver), std::string::npos) << driver << drivers.output;
  LoopbackPrinter fx;
  LoopbackPrinter laserjet;
  AddQueue("old-fx", fx, {"-m", "picpress/picpress-fx.ppd"});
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

// CUPS hands the filter only what it typed as a chart; a job that says it is one but is not is
// refused by the filter with an ERROR: line, and nothing reaches the printer. A file of another
// type is refused by the queue itself, which takes nothing but charts.
TEST_F(CupsFilterOnAScheduler, AFileThatIsNotAChartIsRefused) {
  LoopbackPrinter fx;
  AddQueue("old-fx", fx, {"-P", Ppd("fx"), "-o", "printer-error-policy=abort-job"});
  const std::string text = dir.Write("notes.txt", "Quarterly sales, 1987\n").string();
  Print({"-d", "old-fx", "-o", "document-format=image/x-lotus-1-2-3-chart", text});
  const CupsCommand plain = scheduler->Run({"lp", "-d", "old-fx", text});
  EXPECT_NE(plain.exitCode, 0) << plain.output;
  EXPECT_NE(plain.output.find("Unsupported document-format"), std::string::npos) << plain.output;

  // cupsd logs a filter's ERROR: line at its error level: "E [date] [Job N] ...".
  const std::string refusal = "[Job 1] the job is not a Lotus PIC chart";
  std::string log = scheduler->Log();
  for (int look = 0; look < 300 && log.find(refusal) == std::string::npos; ++look) {
    std::this_thread::sleep_for(50ms);
    log = scheduler->Log();
  }
  const size_t found = log.find(refusal);
  ASSERT_NE(found, std::string::npos) << log;
  const size_t line = log.rfind('\n', found) + 1;
  EXPECT_EQ(log.substr(line, 2), "E ") << log.substr(line, found - line + refusal.size());
  EXPECT_TRUE(fx.Ended(1, 1s).empty());
}

// A page as rastertohp sends it (ESC E; ESC &l page settings, ESC *t resolution, ESC *r width
// and height, ESC &a place in decipoints, ESC *r1A, ESC *b#Y blank rows, ESC *b#M compression,
// ESC *b#W rows; a form feed ends the page), its dots placed on the whole sheet at 300 dpi: a
// LaserJet's logical page starts 75 dots from the left edge of letter paper and 71 of A4.
struct PclPages {
  std::string error;  // "" when the stream was read to its end
  std::vector<tools::PageBitmap> pages;
};

PclPages DecodeRasterPcl(const std::string& bytes) {
  PclPages result;
  bool a4 = false;
  int resolution = 0;
  int rasterWidth = 0;
  double placeX = 0;  // decipoints from the logical page's corner
  double placeY = 0;
  int compression = 0;
  long originX = 0;
  long originY = 0;
  long row = -1;  // -1: no raster started on this page
  tools::PageBitmap page;
  auto fail = [&](size_t at, const std::string& what) {
    result.error = "byte " + std::to_string(at) + ": " + what;
    return result;
  };
  auto startPage = [&] {
    page = a4 ? tools::BlankPageOfDots(2480, 3508, 300, 300) : tools::BlankPage(8.5, 11, 300, 300);
  };
  startPage();
  bool inked = false;
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x0C) {
      result.pages.push_back(page);
      startPage();
      row = -1;
      inked = false;
      ++i;
      continue;
    }
    if (b != 0x1B || i + 1 >= bytes.size()) return fail(i, "not a PCL command");
    const char kind = bytes[i + 1];
    if (kind == 'E') {
      i += 2;
      continue;
    }
    if ((kind != '&' && kind != '*') || i + 2 >= bytes.size())
      return fail(i, "a PCL command this test does not read");
    const char group = bytes[i + 2];
    i += 3;
    for (bool more = true; more;) {
      size_t end = i;
      while (end < bytes.size() && (std::isdigit(static_cast<unsigned char>(bytes[end])) ||
                                    bytes[end] == '-' || bytes[end] == '+' || bytes[end] == '.'))
        ++end;
      if (end >= bytes.size()) return fail(i, "a command cut short");
      const double value = end > i ? std::stod(bytes.substr(i, end - i)) : 0;
      const char letter = bytes[end];
      more = std::islower(static_cast<unsigned char>(letter)) != 0;
      const char command = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
      i = end + 1;
      const int n = static_cast<int>(value);
      if (kind == '&' && group == 'l' && command == 'A') {
        a4 = n == 26;
        if (!inked) startPage();
      } else if (kind == '*' && group == 't' && command == 'R') {
        resolution = n;
      } else if (kind == '*' && group == 'r' && command == 'S') {
        rasterWidth = n;
      } else if (kind == '&' && group == 'a' && command == 'H') {
        placeX = value;
      } else if (kind == '&' && group == 'a' && command == 'V') {
        placeY = value;
      } else if (kind == '*' && group == 'r' && command == 'A') {
        if (resolution != 300) return fail(i, "a raster at " + std::to_string(resolution) + " dpi");
        originX = (a4 ? 71 : 75) + std::lround(placeX * 300 / 720);
        originY = std::lround(placeY * 300 / 720);
        row = 0;
      } else if (kind == '*' && group == 'b' && command == 'Y') {
        row += n;
      } else if (kind == '*' && group == 'b' && command == 'M') {
        compression = n;
      } else if (kind == '*' && group == 'b' && command == 'W') {
        if (row < 0 || i + static_cast<size_t>(n) > bytes.size()) return fail(i, "raster data out of place");
        std::string dots;
        if (compression == 0) {
          dots = bytes.substr(i, static_cast<size_t>(n));
        } else if (compression == 2) {  // PackBits
          for (size_t j = i; j < i + static_cast<size_t>(n);) {
            const int count = static_cast<signed char>(bytes[j++]);
            if (count >= 0) {
              dots.append(bytes, j, static_cast<size_t>(count) + 1);
              j += static_cast<size_t>(count) + 1;
            } else if (count != -128) {
              dots.append(static_cast<size_t>(1 - count), bytes[j++]);
            }
          }
        } else {
          return fail(i, "compression mode " + std::to_string(compression));
        }
        for (size_t x = 0; x < dots.size() * 8 && static_cast<int>(x) < rasterWidth; ++x) {
          if ((static_cast<unsigned char>(dots[x / 8]) & (0x80 >> (x % 8))) != 0) {
            tools::SetPageDot(page, originX + static_cast<long>(x), originY + row);
            inked = true;
          }
        }
        ++row;
        i += static_cast<size_t>(n);
      }
      // Anything else (&l margins and copies, &k pitch, *r end of raster) places no dot.
    }
  }
  if (inked) result.pages.push_back(page);
  return result;
}

struct Ink {
  long left = -1, top = -1, right = -1, bottom = -1;  // the outermost printed dots
};

Ink InkOf(const tools::PageBitmap& page) {
  Ink ink;
  for (long y = 0; y < page.height; ++y) {
    for (long x = 0; x < page.width; ++x) {
      if (!tools::PageDot(page, x, y)) continue;
      if (ink.top < 0) ink.top = y;
      ink.bottom = y;
      if (ink.left < 0 || x < ink.left) ink.left = x;
      if (x > ink.right) ink.right = x;
    }
  }
  return ink;
}

// The dots of `page` that lie further than `reach` dots (across or down) from every dot of
// `other` moved by (dx, dy).
long DotsAwayFrom(const tools::PageBitmap& page, const tools::PageBitmap& other, long dx, long dy,
                  int reach) {
  long away = 0;
  for (long y = 0; y < page.height; ++y) {
    for (long x = 0; x < page.width; ++x) {
      if (!tools::PageDot(page, x, y)) continue;
      bool near = false;
      for (long ry = -reach; ry <= reach && !near; ++ry)
        for (long rx = -reach; rx <= reach && !near; ++rx)
          near = tools::PageDot(other, x - dx + rx, y - dy + ry);
      if (!near) ++away;
    }
  }
  return away;
}

// A PDF page drawn at 300 dpi in black and white, without smoothing, as a printer would.
bool DrawPdfPage(const fs::path& pdf, tools::PageBitmap& page, std::string& problem) {
  const std::string pdftoppm = FindProgram("pdftoppm");
  if (pdftoppm.empty()) {
    problem = "pdftoppm is not installed (Debian: poppler-utils)";
    return false;
  }
  TempDir out;
  const ProgramRun drawn =
      RunProgram(out, {pdftoppm, "-r", "300", "-aa", "no", "-aaVector", "no", "-gray", "-png", "-singlefile",
                       pdf.string(), (out.path() / "page").string()});
  tools::GreyImage image;
  if (drawn.exitCode != 0 || !tools::ReadGreyPng((out.path() / "page.png").string(), image, problem)) {
    problem = "pdftoppm: " + drawn.err + problem;
    return false;
  }
  page = tools::BlankPageOfDots(image.width, image.height, 300, 300);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.grey[static_cast<size_t>(y) * image.width + x] < 128) tools::SetPageDot(page, x, y);
  return true;
}

// The PDF route, on letter (the driver's default) and on A4 (the job's media): the page the
// printer gets is the chart's PDF page: the same ink, the same size, within a few dots of the
// same place (on letter exactly there; on A4 the sample driver sends its raster, whose imageable
// area begins 75 dots from the paper's edge, to the logical page's corner, which a LaserJet puts
// at 71), and dot for dot once that offset is taken out, give or take the two renderers'
// rounding of a stroke's edge. A chart scaled to fit, moved, or placed for the other paper is
// tens of dots off.
constexpr long kPlace = 5;
constexpr int kReach = 2;

TEST_F(CupsFilterOnAScheduler, AQueueWithADriverPrintsTheChartsPdfPage) {
  const ChildRun convert = RunBinary(PICPRESS_BINARY, {"convert", "--help"});
  if (convert.err.find("unknown command 'convert'") != std::string::npos)
    GTEST_SKIP() << "picpress convert is not built: the filter's PDF route has nothing to run";
  LoopbackPrinter printer;
  AddQueue("office", printer, {"-m", "drv:///sample.drv/laserjet.ppd"});
  struct Job {
    const char* paper;
    std::vector<std::string> options;
  };
  const Job jobs[] = {{"letter", {}}, {"a4", {"-o", "media=A4"}}};
  for (const Job& job : jobs) {
    SCOPED_TRACE(job.paper);
    std::vector<std::string> lp = {"-d", "office"};
    lp.insert(lp.end(), job.options.begin(), job.options.end());
    lp.push_back(chart);
    Print(lp);
  }
  const std::vector<std::string> delivered = printer.Ended(2, 120s);
  ASSERT_EQ(delivered.size(), 2u) << scheduler->Log();
  for (size_t j = 0; j < 2; ++j) {
    SCOPED_TRACE(jobs[j].paper);
    // What the filter makes of the job: the chart at the Full size on a page of that paper, in
    // black and white for a printer without colours.
    const fs::path pdf = dir.path() / (std::string(jobs[j].paper) + ".pdf");
    const ChildRun made = RunBinary(PICPRESS_BINARY, {"convert", "--format", "pdf", "--page", jobs[j].paper,
                                                      "--size", "full", "--mono", "-o", pdf.string(), chart});
    ASSERT_EQ(made.ExitCode(), 0) << made.err;
    tools::PageBitmap want;
    std::string problem;
    ASSERT_TRUE(DrawPdfPage(pdf, want, problem)) << problem;

    const PclPages got = DecodeRasterPcl(delivered[j]);
    ASSERT_EQ(got.error, "");
    ASSERT_EQ(got.pages.size(), 1u);
    const tools::PageBitmap& page = got.pages[0];
    EXPECT_EQ(page.height, want.height);
    EXPECT_GT(tools::CountDots(page), tools::CountDots(want) / 2);
    const Ink printed = InkOf(page);
    const Ink drawn = InkOf(want);
    EXPECT_NEAR(printed.right - printed.left, drawn.right - drawn.left, 2);
    EXPECT_NEAR(printed.bottom - printed.top, drawn.bottom - drawn.top, 2);
    const long dx = printed.left - drawn.left;
    const long dy = printed.top - drawn.top;
    EXPECT_LE(std::abs(dx), kPlace);
    EXPECT_LE(std::abs(dy), kPlace);
    EXPECT_EQ(DotsAwayFrom(page, want, dx, dy, kReach), 0);
    EXPECT_EQ(DotsAwayFrom(want, page, -dx, -dy, kReach), 0);
  }
}

}  // namespace
}  // namespace picpress::test
