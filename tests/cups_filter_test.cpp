// The CUPS filter, run as CUPS runs it (job-id user title copies options [file], the queue's
// PPD in $PPD): on a queue made with picpress's own PPD it writes exactly what `picpress print`
// writes for the same choices; anything that is not a chart, and options that do not fit, are
// refused with an ERROR: line and nothing written.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "child_process.h"
#include "filter_job.h"
#include "port_run_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;

std::string PpdPath(const std::string& model) {
  return (fs::path(PICPRESS_BUILD_DIR) / "ppd" / ("picpress-" + model + ".ppd")).string();
}

ChildRun RunFilter(const std::vector<std::string>& args, const std::string& ppd,
                   const std::string& input = "") {
  ChildSetup setup;
  setup.input = input;
  setup.env["PPD"] = ppd;
  return RunBinary(PICPRESS_CUPS_FILTER_BINARY, args, setup);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEST(CupsFilter, OnPicpressQueuesTheJobIsThePrintCommandsStream) {
  TempDir dir;
  const std::string chart = dir.Write("job", SampleBytes("BAR.PIC")).string();
  // A queue whose administrator made Full the default (lpadmin -o PicpressSize=Full rewrites
  // the PPD's default so).
  std::string fullByDefault = ReadWholeFile(PpdPath("fx"));
  const std::string halfDefault = "*DefaultPicpressSize: Half";
  ASSERT_NE(fullByDefault.find(halfDefault), std::string::npos);
  fullByDefault.replace(fullByDefault.find(halfDefault), halfDefault.size(), "*DefaultPicpressSize: Full");
  const std::string fullPpd = dir.Write("full.ppd", fullByDefault).string();

  struct Case {
    const char* what;
    std::string ppd;
    const char* copies;
    const char* options;
    std::vector<std::string> print;  // picpress print's options for the same bytes
    bool fromStandardInput;
  };
  const Case cases[] = {
      {"FX, the PPD's defaults",
       PpdPath("fx"),
       "1",
       "",
       {"-p", "fx", "-r", "hi", "-s", "half", "--eject"},
       false},
      {"LaserJet, LoRes at Full",
       PpdPath("laserjet"),
       "1",
       "PicpressResolution=LoRes PicpressSize=Full",
       {"-p", "laserjet", "-r", "lo", "-s", "full"},
       true},
      {"LQ, a size of the job's own, no eject",
       PpdPath("lq"),
       "1",
       "picpress-size=0.5,1,4,3,Y noPicpressEject",
       {"-p", "lq", "-s", "0.5,1,4,3,Y", "--no-eject"},
       false},
      {"picpress-size wins over PicpressSize",
       PpdPath("laserjet"),
       "1",
       "PicpressSize=Full picpress-size=half",
       {"-p", "laserjet", "-s", "half"},
       false},
      {"the queue's own default", fullPpd, "1", "", {"-p", "fx", "-s", "full"}, false},
      {"copies, each a chart's pass of its own",
       PpdPath("fx"),
       "3",
       "PicpressEject=False",
       {"-p", "fx", "--no-eject", chart, chart},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> print = {"print"};
    print.insert(print.end(), c.print.begin(), c.print.end());
    print.insert(print.end(), {"-o", "-", chart});
    const ChildRun want = RunBinary(PICPRESS_BINARY, print);
    ASSERT_EQ(want.ExitCode(), 0) << want.err;

    std::vector<std::string> args = {"7", "alice", "Sales 1987", c.copies, c.options};
    if (!c.fromStandardInput) args.push_back(chart);
    const ChildRun got = RunFilter(args, c.ppd, c.fromStandardInput ? SampleBytes("BAR.PIC") : "");
    EXPECT_EQ(got.ExitCode(), 0) << got.err;
    EXPECT_TRUE(got.out == want.out) << got.out.size() << " bytes, want " << want.out.size();
    EXPECT_EQ(got.err.find("ERROR"), std::string::npos) << got.err;
  }
}

TEST(CupsFilter, RefusesWhatIsNotAChartAndOptionsThatDoNotFitWithAnErrorLine) {
  TempDir dir;
  const std::string header(reinterpret_cast<const char*>(cupsfilter::kChartHeader), 17);
  const std::string bar = SampleBytes("BAR.PIC");
  const fs::path sentinel = dir.path() / "made";
  struct Case {
    const char* what;
    std::string bytes;
    const char* options;
    const char* copies;
    const char* error;  // the start of the ERROR: line
  };
  const Case cases[] = {
      {"a text file", "Quarterly sales\n", "", "1", "ERROR: the job is not a Lotus PIC chart"},
      {"an empty file", "", "", "1", "ERROR: the job is not a Lotus PIC chart"},
      {"the header short of its last byte", header.substr(0, 16), "", "1",
       "ERROR: the job is not a Lotus PIC chart"},
      {"a Mac PICT picture", std::string(512, '\0') + "\x00\x0A\x00\x00\x00\x00\x00\x10\x00\x10\x11\x01", "",
       "1", "ERROR: the job is not a Lotus PIC chart"},
      {"a size that does not parse", bar, "picpress-size=7in", "1",
       "ERROR: picpress-size wants half, full or"},
      {"a size with a command in it", bar, "picpress-size='1,1,4,3;touch MADE'", "1",
       "ERROR: picpress-size wants half, full or"},
      {"a size that is an option", bar, "picpress-size=--output=MADE", "1", "ERROR: picpress-size wants"},
      {"a resolution the PPD does not offer", bar, "PicpressResolution=Medium", "1",
       "ERROR: PicpressResolution wants HiRes or LoRes"},
      {"no number of copies", bar, "", "two", "ERROR: the number of copies is not a number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string options = c.options;
    if (const size_t made = options.find("MADE"); made != std::string::npos)
      options.replace(made, 4, sentinel.string());
    const std::string file = dir.Write("job", c.bytes).string();
    for (const bool fromStandardInput : {false, true}) {
      std::vector<std::string> args = {"8", "bob", "a job", c.copies, options};
      if (!fromStandardInput) args.push_back(file);
      const ChildRun run = RunFilter(args, PpdPath("laserjet"), fromStandardInput ? c.bytes : "");
      EXPECT_EQ(run.ExitCode(), 1);
      EXPECT_EQ(run.out, "");
      EXPECT_EQ(run.err.rfind(c.error, 0), 0u) << run.err;
    }
    EXPECT_FALSE(fs::exists(sentinel));
  }
}

// A title is the user's text: a line break in it must not start a line of the filter
// protocol of its own (ATTR:, PPD:, STATE: change the queue).
TEST(CupsFilter, AJobTitleStaysOnItsOwnLogLine) {
  TempDir dir;
  const std::string chart = dir.Write("job", SampleBytes("BAR.PIC")).string();
  const ChildRun run = RunFilter(
      {"9", "eve", "Chart\nPPD: DefaultPicpressSize=Full\rSTATE: +offline", "1", "", chart}, PpdPath("fx"));
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  ASSERT_FALSE(lines.empty());
  for (const std::string& line : lines) EXPECT_EQ(line.rfind("INFO: ", 0), 0u) << line;
  EXPECT_NE(run.err.find("Chart PPD: DefaultPicpressSize=Full STATE: +offline"), std::string::npos)
      << run.err;
}

}  // namespace
}  // namespace picpress::test

namespace picpress::test {
namespace {

// On a queue with any other driver the job is a PDF page: its paper from the job's PageSize or
// media, else the driver's default; black and white with hatches when the job or the printer
// has no colour; Full unless picpress-size says otherwise; one copy (pdftopdf makes the rest).
TEST(CupsFilter, OnOtherQueuesTheJobIsAPdfPageOfItsPaper) {
  const std::string colourA4 = "*PPD-Adobe: \"4.3\"\n*ColorDevice: True\n*DefaultPageSize: A4\n";
  const std::string monoLetter = "*PPD-Adobe: \"4.3\"\n*ColorDevice: False\n*DefaultPageSize: Letter\n";
  struct Case {
    const char* what;
    std::string ppd;
    std::map<std::string, std::string> options;
    std::vector<std::string> convert;  // the options before "-o - CHART"
    const char* warning;
  };
  const Case cases[] = {
      {"no driver, no options", "", {}, {"--page", "letter", "--size=full"}, ""},
      {"the driver's default paper", colourA4, {}, {"--page", "a4", "--size=full"}, ""},
      {"the job's PageSize over the driver's",
       colourA4,
       {{"PageSize", "Letter"}},
       {"--page", "letter", "--size=full"},
       ""},
      {"the job's media, a list",
       monoLetter,
       {{"media", "iso_a4_210x297mm,tray-1"}},
       {"--page", "a4", "--size=full", "--mono"},
       ""},
      {"a paper of another size",
       colourA4,
       {{"media", "Legal"}},
       {"--page", "letter", "--size=full"},
       "the page size Legal is neither letter nor A4: the chart is placed on letter"},
      {"a monochrome job on a colour printer",
       colourA4,
       {{"print-color-mode", "monochrome"}},
       {"--page", "a4", "--size=full", "--mono"},
       ""},
      {"a colour job on a printer without colours",
       monoLetter,
       {{"print-color-mode", "color"}},
       {"--page", "letter", "--size=full"},
       ""},
      {"the job's size",
       "",
       {{"picpress-size", "0.5,1,6.5,4.3"}},
       {"--page", "letter", "--size=0.5,1,6.5,4.3"},
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cupsfilter::FilterJob job{"Sales", "3", c.options, "/var/spool/cups/d00001-001"};
    const cupsfilter::FilterPlan plan = cupsfilter::PlanFilterJob(job, cupsfilter::ReadQueueDriver(c.ppd));
    EXPECT_EQ(plan.error, "");
    std::vector<std::string> want = {"convert", "--format", "pdf"};
    want.insert(want.end(), c.convert.begin(), c.convert.end());
    want.insert(want.end(), {"-o", "-", job.chartPath});
    EXPECT_EQ(plan.argv, want);
    EXPECT_EQ(plan.notes,
              *c.warning == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.warning});
  }
}

}  // namespace
}  // namespace picpress::test
