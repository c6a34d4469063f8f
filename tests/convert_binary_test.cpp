// The real `picpress convert` from a script: its pictures read back by programs other than
// picpress (xmllint and rsvg-convert for SVG, poppler for PDF, libpng for PNG), its naming of the
// outputs, standard input and output, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "png_reader.h"
#include "render_test_support.h"
#include "test_support.h"
#include "tools_run_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;

ChildRun Convert(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
  std::vector<std::string> words{"convert"};
  words.insert(words.end(), args.begin(), args.end());
  return RunBinary(PICPRESS_BINARY, words, setup);
}

std::string CellSize(int w, int h) {
  return "\xAC" + Point(w, h);
}

// A small bar chart: a frame, two bars filled in colours 3 and 5 (0x30 and 0xD0), a title and a
// legend label.
std::string BarFixture() {
  std::string c =
      "\xB0" + Move(400, 400) + Draw(2800, 400) + Draw(2800, 2000) + Draw(400, 2000) + Draw(400, 400);
  c += "\xB3" + std::string("0\x03") + Point(800, 400) + Point(1400, 400) + Point(1400, 1500) +
       Point(800, 1500);
  c += "\xB5" + std::string("\xD0\x03") + Point(1800, 400) + Point(2400, 400) + Point(2400, 1800) +
       Point(1800, 1800);
  c += "\xB1" + CellSize(105, 90) + Move(1600, 2250) + Text(2, "Quarterly Sales");
  c += CellSize(70, 60) + Move(800, 200) + Text(1, "North & South") + Move(200, 1200) + Text(0x12, "Dollars");
  return PicFile(c);
}

// Skips the test when a reader it needs is not installed.
#define NEED_PROGRAM(var, name)              \
  const std::string var = FindProgram(name); \
  if (var.empty()) GTEST_SKIP() << name << " is not installed: the picture is not read back";

TEST(ConvertBinary, AnSvgIsReadByAnXmlParserAndDrawnAlikeByAnotherRenderer) {
  NEED_PROGRAM(xmllint, "xmllint");
  NEED_PROGRAM(rsvg, "rsvg-convert");
  TempDir dir;
  const fs::path chart = dir.Write("BAR.PIC", BarFixture());
  const ChildRun run = Convert({"-o", (dir.path() / "bar.svg").string(), chart.string()});
  ASSERT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string svg = (dir.path() / "bar.svg").string();
  ProgramRun parsed = RunProgram(dir, {xmllint, "--noout", svg});
  EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
  // The labels are text: found by their words, the turned one too.
  ProgramRun texts = RunProgram(dir, {xmllint, "--xpath", "//*[local-name()='text']/text()", svg});
  EXPECT_NE(texts.out.find("Quarterly Sales"), std::string::npos) << texts.out;
  EXPECT_NE(texts.out.find("North &amp; South"), std::string::npos) << texts.out;
  EXPECT_NE(texts.out.find("Dollars"), std::string::npos) << texts.out;

  // rsvg draws what convert's PNG shows: white around, the bars' colours inside, the text layer
  // unseen.
  ProgramRun drawn =
      RunProgram(dir, {rsvg, "-w", "800", "-b", "white", "-o", (dir.path() / "rsvg.png").string(), svg});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  ASSERT_EQ(Convert({"--width", "800", "-o", (dir.path() / "own.png").string(), chart.string()}).ExitCode(),
            0);
  tools::GreyImage theirs, ours;
  std::string error;
  ASSERT_TRUE(tools::ReadGreyPng((dir.path() / "rsvg.png").string(), theirs, error)) << error;
  ASSERT_TRUE(tools::ReadGreyPng((dir.path() / "own.png").string(), ours, error)) << error;
  ASSERT_EQ(theirs.width, ours.width);
  ASSERT_EQ(theirs.height, ours.height);
  auto grey = [](const tools::GreyImage& im, double x, double y) {
    const int px = static_cast<int>(x * im.width / 3200),
              py = static_cast<int>(im.height - y * im.height / 2311);
    return static_cast<int>(im.grey[static_cast<size_t>(py) * im.width + px]);
  };
  for (auto [x, y] :
       {std::pair{1100.0, 900.0}, {2100.0, 1000.0}, {100.0, 100.0}, {3100.0, 2200.0}, {1600.0, 1900.0}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    EXPECT_NEAR(grey(theirs, x, y), grey(ours, x, y), 3);
  }
  EXPECT_LT(grey(ours, 1100, 900), 200);  // the bar is filled
  EXPECT_EQ(grey(ours, 100, 100), 255);
  // Ink where ours has ink: the picture agrees pixel for pixel but for antialiasing.
  long differ = 0;
  for (size_t k = 0; k < ours.grey.size(); ++k) differ += std::abs(ours.grey[k] - theirs.grey[k]) > 128;
  EXPECT_LT(differ, static_cast<long>(ours.grey.size() / 200));
}

TEST(ConvertBinary, APdfsLabelsAreTextAndItsPageIsThePictureOrTheSheet) {
  NEED_PROGRAM(pdftotext, "pdftotext");
  NEED_PROGRAM(pdfinfo, "pdfinfo");
  NEED_PROGRAM(pdftoppm, "pdftoppm");
  TempDir dir;
  const fs::path chart = dir.Write("BAR.PIC", BarFixture());
  struct Case {
    std::vector<std::string> options;
    std::map<std::string, std::string> env;
    std::string pageSize;
  } cases[] = {
      {{}, {}, "720 x 519.975 pts"},
      {{"--page", "a4"}, {}, "595.276 x 841.89 pts (A4)"},
      {{"--page", "letter"}, {}, "612 x 792 pts (letter)"},
      {{"--size", "half"}, {{"PAPERSIZE", "a4"}}, "595.276 x 841.89 pts (A4)"},
      {{"--size", "half"}, {{"PAPERSIZE", "letter"}}, "612 x 792 pts (letter)"},
      {{"--size", "full", "--page", "a4"}, {{"PAPERSIZE", "letter"}}, "595.276 x 841.89 pts (A4)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    const std::string pdf = (dir.path() / "bar.pdf").string();
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-o", pdf, chart.string()});
    ChildSetup setup;
    setup.env = c.env;
    const ChildRun run = Convert(args, setup);
    ASSERT_EQ(run.ExitCode(), 0) << run.err;
    ProgramRun info = RunProgram(dir, {pdfinfo, pdf});
    EXPECT_NE(info.out.find("Page size:       " + c.pageSize), std::string::npos) << info.out;
    ProgramRun text = RunProgram(dir, {pdftotext, pdf, "-"});
    EXPECT_NE(text.out.find("Quarterly Sales"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("North & South"), std::string::npos) << text.out;
    // The y axis title, turned on the picture, in its order.
    EXPECT_NE(text.out.find("Dollars"), std::string::npos) << text.out;
  }

  // The Half size on letter: the plot 6.5 x 4.3 inches at 1 inch from the left and half an inch
  // from the top, as picpress print puts it. At 20 dpi its first bar's middle (PIC 1100, 950)
  // lies at (20 + 130 x 1100/3200, 10 + 86 x (1 - 950/2311)) = (64.7, 60.6).
  const std::string pdf = (dir.path() / "half.pdf").string();
  ChildSetup letter;
  letter.env = {{"PAPERSIZE", "letter"}};
  ASSERT_EQ(Convert({"-s", "half", "-o", pdf, chart.string()}, letter).ExitCode(), 0);
  ProgramRun render = RunProgram(dir, {pdftoppm, "-gray", "-r", "20", pdf, (dir.path() / "half").string()});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  GreyPicture page;
  ASSERT_TRUE(ReadGreyPgm(dir.path() / "half-1.pgm", page));
  ASSERT_EQ(page.width, 170);
  ASSERT_EQ(page.height, 220);
  auto at = [&page](int x, int y) {
    return static_cast<int>(page.grey[static_cast<size_t>(y) * page.width + x]);
  };
  EXPECT_LT(at(64, 60), 200);
  EXPECT_EQ(at(64, 110), 255);  // below the plot
  EXPECT_EQ(at(10, 60), 255);   // in the left margin
}

// Labels in four cell sizes of one shape (so one pen) and all four turns: in a PDF they are set
// in one font, not one for each size and turn, stay text, and poppler draws their strokes where
// the PNG has them.
TEST(ConvertBinary, APdfSetsLabelsOfEveryCellSizeAndTurnInOneFontWhereThePngHasThem) {
  NEED_PROGRAM(pdffonts, "pdffonts");
  NEED_PROGRAM(pdftotext, "pdftotext");
  NEED_PROGRAM(pdftoppm, "pdftoppm");
  TempDir dir;
  std::string c = "\xB1" + CellSize(160, 240) + Move(300, 1900) + Text(1, "Tall");
  c += CellSize(240, 360) + Move(1400, 1200) + Text(0x11, "Wide");
  c += "\xB4" + CellSize(100, 150) + Move(2700, 900) + Text(0x21, "Under");
  c += CellSize(120, 180) + Move(2300, 2000) + Text(0x31, "Square");
  const fs::path chart = dir.Write("LABELS.PIC", PicFile(c));
  const std::string pdf = (dir.path() / "labels.pdf").string();
  const std::string png = (dir.path() / "labels.png").string();
  ASSERT_EQ(Convert({"-o", pdf, chart.string()}).ExitCode(), 0);
  ASSERT_EQ(Convert({"--width", "320", "-o", png, chart.string()}).ExitCode(), 0);

  ProgramRun fonts = RunProgram(dir, {pdffonts, pdf});
  ASSERT_EQ(fonts.exitCode, 0) << fonts.err;
  size_t type3 = 0;
  for (size_t at = fonts.out.find("Type 3"); at != std::string::npos; at = fonts.out.find("Type 3", at + 1))
    ++type3;
  EXPECT_EQ(type3, 1u) << fonts.out;
  ProgramRun text = RunProgram(dir, {pdftotext, pdf, "-"});
  for (const char* word : {"Tall", "Wide", "Under", "Square"})
    EXPECT_NE(text.out.find(word), std::string::npos) << word << " in " << text.out;

  ProgramRun render = RunProgram(dir, {pdftoppm, "-gray", "-scale-to-x", "320", "-scale-to-y", "231", pdf,
                                       (dir.path() / "labels").string()});
  ASSERT_EQ(render.exitCode, 0) << render.err;
  GreyPicture page;
  ASSERT_TRUE(ReadGreyPgm(dir.path() / "labels-1.pgm", page));
  tools::GreyImage picture;
  std::string error;
  ASSERT_TRUE(tools::ReadGreyPng(png, picture, error)) << error;
  ASSERT_EQ(page.width, picture.width);
  ASSERT_EQ(page.height, picture.height);
  // Every dark pixel of either has a dark pixel of the other within one pixel.
  auto darkNear = [](const std::vector<uint8_t>& grey, int width, int height, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int u = x + dx, v = y + dy;
        if (u >= 0 && v >= 0 && u < width && v < height && grey[static_cast<size_t>(v) * width + u] < 160)
          return true;
      }
    return false;
  };
  int dark = 0, unmatched = 0;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const size_t i = static_cast<size_t>(y) * page.width + x;
      if (page.grey[i] < 96) {
        ++dark;
        if (!darkNear(picture.grey, picture.width, picture.height, x, y)) ++unmatched;
      }
      if (picture.grey[i] < 96 && !darkNear(page.grey, page.width, page.height, x, y)) ++unmatched;
    }
  }
  EXPECT_GT(dark, 100);
  EXPECT_EQ(unmatched, 0);
}

TEST(ConvertBinary, ChartsInBatchesFromStandardInputAndToStandardOutput) {
  TempDir dir;
  const std::string bar = BarFixture();
  const fs::path one = dir.Write("in/ONE.PIC", bar);
  const fs::path two = dir.Write("in/two.pic", bar);
  fs::create_directories(dir.path() / "out");
  ChildRun run = Convert({"-f", "png", "-o", (dir.path() / "out/").string(), one.string(), two.string()});
  ASSERT_EQ(run.ExitCode(), 0) << run.err;
  tools::GreyImage image;
  std::string error;
  EXPECT_TRUE(tools::ReadGreyPng((dir.path() / "out/ONE.png").string(), image, error)) << error;
  EXPECT_EQ(image.width, 1500);  // 10 inches at 150 dpi
  EXPECT_EQ(image.height, 1083);
  EXPECT_TRUE(tools::ReadGreyPng((dir.path() / "out/two.png").string(), image, error)) << error;

  run = Convert({"--dpi", "30", "-o", (dir.path() / "out/%i-%n.png").string(), one.string(), two.string()});
  ASSERT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_TRUE(tools::ReadGreyPng((dir.path() / "out/1-ONE.png").string(), image, error)) << error;
  EXPECT_EQ(image.width, 300);
  EXPECT_TRUE(fs::exists(dir.path() / "out/2-two.png"));

  run = Convert({"-f", "svg", one.string()});  // beside the chart
  ASSERT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "in/ONE.svg"));

  struct Case {
    const char* format;
    std::string starts;
  } cases[] = {{"svg", "<?xml"}, {"pdf", "%PDF-"}, {"png", "\x89PNG\r\n\x1a\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    ChildSetup setup;
    setup.input = bar;
    run = Convert({"--format", c.format, "-o", "-", "-"}, setup);
    ASSERT_EQ(run.ExitCode(), 0) << run.err;
    EXPECT_EQ(run.out.substr(0, c.starts.size()), c.starts);
  }
  // Standard input to a file, the same picture as the file's.
  ChildSetup setup;
  setup.input = bar;
  ASSERT_EQ(Convert({"-o", (dir.path() / "stdin.svg").string(), "-"}, setup).ExitCode(), 0);
  ASSERT_EQ(Convert({"-o", (dir.path() / "file.svg").string(), one.string()}).ExitCode(), 0);
  EXPECT_EQ(ReadWholeFile(dir.path() / "stdin.svg"), ReadWholeFile(dir.path() / "file.svg"));
}

TEST(ConvertBinary, AFileThatIsNotAChartIsRefusedAndTheOthersAreConverted) {
  TempDir dir;
  const fs::path good = dir.Write("GOOD.PIC", BarFixture());
  const fs::path text = dir.Write("notes.pic", "root:x:0:0:root:/root:/bin/bash\n");
  const fs::path empty = dir.Write("EMPTY.PIC", "");
  const std::string out = (dir.path() / "%n.svg").string();
  ChildRun run =
      Convert({"-o", out, good.string(), text.string(), empty.string(), (dir.path() / "NONE.PIC").string()});
  EXPECT_EQ(run.ExitCode(), 1);
  EXPECT_EQ(run.err, "picpress: " + text.string() + ": not a Lotus PIC chart\n" +
                         "picpress: " + empty.string() + ": not a Lotus PIC chart\n" +
                         "picpress: " + (dir.path() / "NONE.PIC").string() + ": No such file or directory\n");
  EXPECT_TRUE(fs::exists(dir.path() / "GOOD.svg"));
  EXPECT_FALSE(fs::exists(dir.path() / "notes.svg"));
  EXPECT_FALSE(fs::exists(dir.path() / "EMPTY.svg"));
  // --force draws it anyway: a text file's bytes are no commands, so an empty picture.
  run = Convert({"--force", "-o", out, text.string()});
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "notes.svg"));
}

TEST(ConvertBinary, AWrongCommandLineExitsTwoBeforeAnythingIsWritten) {
  TempDir dir;
  const fs::path good = dir.Write("GOOD.PIC", BarFixture());
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"-o", (dir.path() / "bar.jpg").string(), good.string()},
       "picpress: -o " + (dir.path() / "bar.jpg").string() +
           ": cannot write .jpg pictures (svg, pdf or png)\n"},
      {{"-o", (dir.path() / "one.svg").string(), good.string(), good.string()},
       "picpress: -o " + (dir.path() / "one.svg").string() +
           " is one file for 2 charts: give -o DIR/ or a pattern with %n or %i\n"},
      {{"--bogus", good.string()}, "picpress: unknown option --bogus\n"},
      {{"-s", "0.5,1,0,4", "-o", (dir.path() / "x.pdf").string(), good.string()},
       "picpress: --size: the width and the height must be more than 0 inches\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const ChildRun run = Convert(c.args);
    EXPECT_EQ(run.ExitCode(), 2);
    EXPECT_EQ(
        run.err,
        c.message + "usage: picpress convert [OPTIONS] CHART...  (picpress convert --help tells more)\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  }
  const ChildRun help = Convert({"--help"});
  EXPECT_EQ(help.ExitCode(), 0);
  EXPECT_EQ(help.out.rfind("usage: picpress convert [OPTIONS] CHART...", 0), 0u) << help.out;
}

}  // namespace
}  // namespace picpress::test
