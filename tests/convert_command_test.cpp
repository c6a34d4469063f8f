// The command line of picpress convert: options, and the names and formats of the pictures.
#include "control/convert_command.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/linux/system_paper.h"

namespace picpress::test {
namespace {

// Checks the convert command line in two stages: text is parsed into options, then the options are
// planned into one job per chart, each with an output name and format. Plan runs both stages and
// keeps the outcome here, so a table row can expect either jobs or an error, whichever stage it
// comes from. Two further tests take a narrower path: one reads the parsed options without
// planning, the other checks which paper is the default under different environment settings.
struct Planned {
  std::optional<std::string> error;
  std::vector<ConvertJob> jobs;
};

// The directory check is answered from the given set, so no test depends on what exists on disk.
// The match is by exact string: with {"out"} in the set, "out" is a directory and "out/" is not
// found there.
Planned Plan(const std::vector<std::string>& args, const std::set<std::string>& directories = {}) {
  Planned planned;
  const ConvertCommand command = ParseConvertCommand(args);
  if (command.error) {
    // The prefix shows which stage refused: a message that starts with "command line: " came from
    // the parser, one without it from the planner. Planning is skipped after a parse error, so
    // jobs stays empty.
    planned.error = "command line: " + *command.error;
    return planned;
  }
  planned.error = PlanConvertJobs(
      command.options, [&directories](const std::string& path) { return directories.count(path) > 0; },
      planned.jobs);
  return planned;
}

// Flattens each job to "name:format" in planning order, so one vector comparison checks count,
// order, names and formats together. A job for standard output has an empty name and gives ":svg".
std::vector<std::string> Outputs(const Planned& planned) {
  std::vector<std::string> names;
  for (const ConvertJob& job : planned.jobs) names.push_back(job.output + ":" + ExtensionOf(job.format));
  return names;
}

// A base name loses its directory and its extension: with "-o out/" and svg, a/ONE.PIC becomes
// out/ONE.svg. "-o out" without the slash gives the same kind of name only because that row lists
// "out" as a directory. The index %i counts from 1, and %% yields a single %.
TEST(ConvertCommand, NamesEachPictureAndItsFormat) {
  struct Case {
    std::vector<std::string> args;
    std::set<std::string> directories;
    std::vector<std::string> outputs;  // name:format, "" for standard output
  } cases[] = {
      {{"-o", "bar.svg", "BAR.PIC"}, {}, {"bar.svg:svg"}},
      {{"-o", "Bar.PDF", "BAR.PIC"}, {}, {"Bar.PDF:pdf"}},
      {{"--output=x.png", "BAR.PIC"}, {}, {"x.png:png"}},
      {{"-f", "pdf", "-o", "chart.out", "BAR.PIC"}, {}, {"chart.out:pdf"}},
      {{"--format", "png", "-o", "a.svg", "BAR.PIC"}, {}, {"a.svg:png"}},  // --format wins
      {{"-o", "out/", "--format", "svg", "a/ONE.PIC", "TWO.pic", "three"},
       {},
       {"out/ONE.svg:svg", "out/TWO.svg:svg", "out/three.svg:svg"}},
      {{"-o", "out", "-fpng", "a/ONE.PIC", "TWO.pic"}, {"out"}, {"out/ONE.png:png", "out/TWO.png:png"}},
      {{"-o", "p/%n-%i.png", "a/ONE.PIC", "TWO.pic"}, {}, {"p/ONE-1.png:png", "p/TWO-2.png:png"}},
      {{"-o", "100%%-%n.pdf", "ONE.PIC"}, {}, {"100%-ONE.pdf:pdf"}},
      {{"-f", "svg", "a/ONE.PIC", "b.c/TWO"}, {}, {"a/ONE.svg:svg", "b.c/TWO.svg:svg"}},
      {{"-f", "svg", "-o", "-", "-"}, {}, {":svg"}},
      {{"-o", "in-%n.svg", "-"}, {}, {"in-stdin.svg:svg"}},
  };
  for (const Case& c : cases) {
    // The rows have no names, so the arguments identify the one that failed.
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Planned planned = Plan(c.args, c.directories);
    ASSERT_FALSE(planned.error) << *planned.error;
    EXPECT_EQ(Outputs(planned), c.outputs);
  }
}

// Messages are compared whole, so rewording one means changing its row. Name clashes are judged
// after expansion: "out/%n.svg" turns both a/ONE and b/ONE into out/ONE.svg. The x.PIC row clashes
// with its own input chart.
TEST(ConvertCommand, RefusesWhatCannotBeNamedOrDoesNotFit) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-o", "bar.jpg", "BAR.PIC"}, "-o bar.jpg: cannot write .jpg pictures (svg, pdf or png)"},
      {{"-o", "bar", "BAR.PIC"}, "-o bar names no picture format: give --format svg, pdf or png"},
      {{"BAR.PIC"}, "no -o names no picture format: give --format svg, pdf or png"},
      {{"-o", "-", "BAR.PIC"}, "-o - names no picture format: give --format svg, pdf or png"},
      {{"-o", "out/", "BAR.PIC"}, "-o out/ names no picture format: give --format svg, pdf or png"},
      {{"-o", "a.svg", "ONE", "TWO"},
       "-o a.svg is one file for 2 charts: give -o DIR/ or a pattern with %n or %i"},
      {{"-f", "svg", "-o", "-", "ONE", "TWO"}, "-o - takes one chart"},
      {{"-o", "out/%n.svg", "a/ONE", "b/ONE"},
       "two pictures would be written to out/ONE.svg (or over a chart): name them apart"},
      {{"-f", "svg", "-o", "x.PIC", "x.PIC"},
       "two pictures would be written to x.PIC (or over a chart): name them apart"},
      {{"-o", "%x.svg", "ONE"}, "-o %x.svg: % is followed by n (base name), i (index) or % (itself)"},
      {{"-f", "svg", "-"}, "a chart from standard input (-) needs -o"},
      {{"--page", "a4", "-o", "a.svg", "ONE"},
       "--page and --size place the chart on a sheet: they are for PDF"},
      {{"--size", "full", "-o", "a.png", "ONE"},
       "--page and --size place the chart on a sheet: they are for PDF"},
      {{"--dpi", "300", "-o", "a.pdf", "ONE"}, "--dpi and --width size a PNG"},
      {{"--format", "gif", "ONE"}, "command line: --format wants svg, pdf or png, not 'gif'"},
      {{"--dpi", "0", "-o", "a.png", "ONE"},
       "command line: --dpi wants a whole number from 1 to 2400, not '0'"},
      {{"--width", "12x", "-o", "a.png", "ONE"},
       "command line: --width wants a number of pixels from 1 to 20000, not '12x'"},
      {{"--dpi", "100", "--width", "100", "-o", "a.png", "ONE"},
       "command line: --dpi and --width both size the PNG; give one"},
      {{"--page", "legal", "-o", "a.pdf", "ONE"}, "command line: --page wants letter or a4, not 'legal'"},
      {{"-s", "1,2,3", "-o", "a.pdf", "ONE"},
       "command line: --size wants half, full or TM,LM,W,H[,Y|N] in inches, not '1,2,3'"},
      {{"-o", "a.svg"}, "command line: no chart to convert"},
      {{"-o", "a/", "-f", "svg", "-", "-"}, "command line: standard input (-) can be read only once"},
      {{"--mono=yes", "ONE"}, "command line: --mono takes no value"},
      {{"--colour", "ONE"}, "command line: unknown option --colour"},
      {{"-o"}, "command line: -o needs a value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Planned planned = Plan(c.args);
    // Must stop the test here, since the next line dereferences the error.
    ASSERT_TRUE(planned.error);
    EXPECT_EQ(*planned.error, c.error);
  }
}

// Calls the parser alone, so format and output rules play no part. "--" ends the options, which
// lets a chart be called "-chart.pic"; the paper name and the rotation letter are accepted in
// either case.
TEST(ConvertCommand, OptionsReachTheRecord) {
  const ConvertCommand command = ParseConvertCommand(
      {"--mono", "--force", "--page=A4", "-s", "0.5,1,8,5,y", "-o", "x.pdf", "--", "-chart.pic"});
  ASSERT_FALSE(command.error) << *command.error;
  const ConvertOptions& o = command.options;
  EXPECT_TRUE(o.mono);
  EXPECT_TRUE(o.force);
  EXPECT_EQ(o.page, Paper::A4);
  EXPECT_TRUE(o.sizeGiven);
  // The size is TM,LM,W,H[,Y|N], so in "0.5,1,8,5,y" the width is the third number, 8, and the y
  // sets ROTATE.
  EXPECT_EQ(o.plot.W, 8.0f);
  EXPECT_TRUE(o.plot.ROTATE);
  EXPECT_EQ(o.charts, std::vector<std::string>{"-chart.pic"});
  EXPECT_TRUE(ParseConvertCommand({"-h"}).help);
  // The chart "a" is there because a command line without one is an error. Width and dpi are tried
  // separately because the parser refuses them together.
  EXPECT_EQ(ParseConvertCommand({"--width", "640", "a"}).options.width, 640);
  EXPECT_EQ(ParseConvertCommand({"--dpi", "72", "a"}).options.dpi, 72);
}

// The system's paper as libpaper reads it: PAPERSIZE first, else the file PAPERCONF names (here
// a file of the test's in place of /etc/papersize).
TEST(ConvertCommand, TheDefaultPaperIsLetterUnlessTheSystemSaysA4) {
  struct Case {
    const char* variable;  // PAPERSIZE; null: unset
    const char* file;      // the papersize file's text; null: no file
    Paper expected;
  } cases[] = {
      {nullptr, nullptr, Paper::Letter},     {"a4", nullptr, Paper::A4},
      {"A4", "letter\n", Paper::A4},         {"letter", "a4\n", Paper::Letter},  // the variable comes first
      {"", "a4\n", Paper::Letter},  // set but empty: libpaper names no paper
      {nullptr, "a4\n", Paper::A4},          {nullptr, "legal\n", Paper::Letter},
      {nullptr, "a4paper\n", Paper::Letter},
  };
  const std::string file = ::testing::TempDir() + "convert_papersize";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable ? c.variable : "(unset)") + " / " + (c.file ? c.file : "(none)"));
    // The environment belongs to the whole process, so a row with no variable has to unset what an
    // earlier row or the caller had set.
    if (c.variable != nullptr) {
      ::setenv("PAPERSIZE", c.variable, 1);
    } else {
      ::unsetenv("PAPERSIZE");
    }
    // Clears a file left by an earlier row or run, so that a null entry really means no file.
    std::remove(file.c_str());
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // paper name is read.
    if (c.file != nullptr) std::ofstream(file) << c.file;
    ::setenv("PAPERCONF", file.c_str(), 1);
    // The name must match as a whole: "a4paper" and "legal" both fall back to Letter, while "a4\n"
    // still counts as A4.
    EXPECT_EQ(DefaultPaper(ReadSystemPaperName()), c.expected);
  }
  ::unsetenv("PAPERSIZE");
  ::unsetenv("PAPERCONF");
  std::remove(file.c_str());
}

}  // namespace
}  // namespace picpress::test
