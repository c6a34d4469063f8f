// picpress's own SVG and PDF writers, read back by programs of others: xmllint parses the SVG,
// rsvg-convert and poppler draw the pictures (ink where the chart's lines, areas, hatches and
// labels are, and nowhere else), poppler reads the labels as text, special characters and all,
// and a pen stays round where the chart is stretched on the sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/layout.h"
#include "picture/picture.h"
#include "png_reader.h"
#include "render_test_support.h"
#include "test_support.h"
#include "tools_run_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;

#define NEED_PROGRAM(var, name)              \
  const std::string var = FindProgram(name); \
  if (var.empty()) GTEST_SKIP() << name << " is not installed: the picture is not read back";

std::string Polygon(const char* kind, std::initializer_list<std::pair<int, int>> points) {
  std::string command(kind, 1);
  command.push_back(static_cast<char>(points.size() - 1));
  for (auto [x, y] : points) command += Point(x, y);
  return command;
}

std::string Square(const char* kind, int x0, int y0, int x1, int y1) {
  return Polygon(kind, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

// The picture drawn by another program, as grey pixels, and where a chart point lies in it.
struct Drawn {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
  Affine chartToPixels;

  int At(double x, double y) const {
    double px, py;
    chartToPixels.Apply(x, y, px, py);
    const int u = static_cast<int>(std::floor(px));
    const int v = static_cast<int>(std::floor(py));
    if (u < 0 || v < 0 || u >= width || v >= height) return -1;
    return grey[static_cast<size_t>(v) * width + u];
  }
  // The darkest pixel of the chart box's picture.
  int Darkest(double x0, double y0, double x1, double y1) const {
    int darkest = 255;
    for (double y = y0; y <= y1; y += 1)
      for (double x = x0; x <= x1; x += 1) {
        const int g = At(x, y);
        if (g >= 0) darkest = std::min(darkest, g);
      }
    return darkest;
  }
};

PictureRequest RequestFor(PictureFormat format, bool mono, const PlotSize* stretched) {
  PictureRequest request;
  request.format = format;
  request.mono = mono;
  request.title = "CHART.PIC";
  if (stretched != nullptr) {
    request.page = Paper::Letter;
    request.sized = true;
    request.plot = *stretched;
  }
  return request;
}

// Writes the chart's picture, lets rsvg-convert (SVG) or pdftocairo (PDF) draw it `pixelsAcross`
// wide, and checks that the program read it without a word on its standard error.
Drawn DrawnByOthers(const TempDir& dir, const std::string& chart, const PictureRequest& request,
                    int pixelsAcross) {
  Drawn drawn;
  const PictureResult result = DrawPicture(chart, request);
  EXPECT_TRUE(result.ok) << result.error;
  const Layout layout = LayoutFor(request);
  const double k = pixelsAcross / layout.width;
  if (request.format == PictureFormat::Svg) {
    const fs::path svg = dir.Write("picture.svg", result.bytes);
    const ProgramRun parsed = RunProgram(dir, {FindProgram("xmllint"), "--noout", svg.string()});
    EXPECT_EQ(parsed.exitCode, 0) << parsed.err;
    EXPECT_EQ(parsed.err, "");
    const ProgramRun run = RunProgram(dir, {FindProgram("rsvg-convert"), "-w", std::to_string(pixelsAcross),
                                            "-b", "white", "-o", (dir.path() / "picture.png").string(), svg});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
  } else {
    const fs::path pdf = dir.Write("picture.pdf", result.bytes);
    const ProgramRun info = RunProgram(dir, {FindProgram("pdfinfo"), pdf.string()});
    EXPECT_EQ(info.exitCode, 0) << info.err;
    EXPECT_EQ(info.err, "");
    // poppler through cairo: its own rasteriser moves thin lines to whole pixels.
    const ProgramRun run =
        RunProgram(dir, {FindProgram("pdftocairo"), "-png", "-gray", "-r", std::to_string(72.0 * k),
                         "-singlefile", pdf.string(), (dir.path() / "picture").string()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
  }
  tools::GreyImage image;
  std::string error;
  EXPECT_TRUE(tools::ReadGreyPng((dir.path() / "picture.png").string(), image, error)) << error;
  drawn.width = image.width;
  drawn.height = image.height;
  drawn.grey = std::move(image.grey);
  drawn.chartToPixels = Then(layout.chartToDevice, Affine{k, 0, 0, k, 0, 0});
  return drawn;
}

// Where --size puts a chart stretched: 7.5 x 2 inches (the x axis three times the y axis).
const PlotSize kStretched{0.5f, 0.5f, 7.5f, 2.0f, false};

TEST(VectorWriters, OthersDrawEachKindOfItemWhereTheChartHasIt) {
  NEED_PROGRAM(xmllint, "xmllint");
  NEED_PROGRAM(rsvg, "rsvg-convert");
  NEED_PROGRAM(pdftocairo, "pdftocairo");
  NEED_PROGRAM(pdfinfo, "pdfinfo");
  struct Probe {
    double x0, y0, x1, y1;  // a box of the chart
    bool ink;               // its darkest pixel inked (the lightest colour is 162 in grey), else all white
  };
  struct Case {
    const char* name;
    std::string commands;
    bool mono;
    const PlotSize* stretched;
    std::vector<Probe> probes;
  } cases[] = {
      {"lines in a colour",
       "\xB3" + Move(400, 400) + Draw(2800, 400) + Draw(2800, 2000) + Move(400, 1000) + Draw(1000, 1600),
       false,
       nullptr,
       {{1500, 395, 1700, 405, true},
        {2795, 1100, 2805, 1300, true},
        {690, 1290, 710, 1310, true},
        {1400, 1000, 1800, 1400, false},
        {400, 1500, 600, 1700, false}}},
      {"0x30 filled, no outline",
       "\xB2" + Square("0", 800, 600, 1600, 1400),
       false,
       nullptr,
       {{1100, 900, 1300, 1100, true}, {1700, 900, 1900, 1100, false}, {400, 400, 700, 500, false}}},
      {"0xD0 filled and outlined",
       "\xB5" + Square("\xD0", 1800, 600, 2600, 1400),
       false,
       nullptr,
       {{2100, 900, 2300, 1100, true}, {1600, 900, 1750, 1100, false}, {2650, 600, 2800, 1400, false}}},
      {"a mono hatch and its outline",
       "\xB3" + Square("0", 800, 600, 1600, 1400),
       true,
       nullptr,
       {{795, 800, 805, 1200, true},
        {1000, 1006, 1400, 1010, true},
        {1000, 1014, 1400, 1026, false},
        {1700, 600, 2000, 1400, false}}},
      {"a label turned a quarter",
       "\xAC" + Point(100, 150) + Move(1600, 1000) + Text(0x16, "HHHH"),
       false,
       nullptr,
       {{1460, 1010, 1590, 1390, true}, {1650, 1000, 2000, 1140, false}}},
      // The sheet's margin shows no part of a line that leaves the frame.
      {"stretched on the sheet",
       "\xB1" + Move(400, 400) + Draw(2800, 400) + Draw(2800, 2000) + Move(-400, 1800) + Draw(800, 1800) +
           "\xB4" + Square("\xD0", 1000, 1000, 1400, 1400),
       false,
       &kStretched,
       {{1500, 390, 1700, 410, true},
        {2790, 1100, 2810, 1300, true},
        {1100, 1100, 1300, 1300, true},
        {100, 1790, 700, 1810, true},
        {-200, 1790, -20, 1810, false},
        {1500, 1000, 2600, 1700, false}}},
  };
  TempDir dir;
  for (const Case& c : cases) {
    for (PictureFormat format : {PictureFormat::Svg, PictureFormat::Pdf}) {
      SCOPED_TRACE(std::string(c.name) + (format == PictureFormat::Svg ? " (SVG)" : " (PDF)"));
      const Drawn drawn = DrawnByOthers(dir, PicFile(c.commands), RequestFor(format, c.mono, c.stretched),
                                        c.stretched != nullptr ? 2040 : 1600);
      ASSERT_GT(drawn.width, 0);
      for (const Probe& p : c.probes) {
        SCOPED_TRACE(std::to_string(p.x0) + "," + std::to_string(p.y0) + " .. " + std::to_string(p.x1) + "," +
                     std::to_string(p.y1));
        if (p.ink)
          EXPECT_LT(drawn.Darkest(p.x0, p.y0, p.x1, p.y1), 200);
        else
          EXPECT_EQ(drawn.Darkest(p.x0, p.y0, p.x1, p.y1), 255);
      }
    }
  }
}

// The hatch lines lie at whole multiples of the spacing from the chart's origin: two areas side
// by side have theirs in one line, as one area would.
TEST(VectorWriters, NeighbouringAreasHatchesLineUp) {
  NEED_PROGRAM(xmllint, "xmllint");
  NEED_PROGRAM(rsvg, "rsvg-convert");
  NEED_PROGRAM(pdftocairo, "pdftocairo");
  NEED_PROGRAM(pdfinfo, "pdfinfo");
  // Colour 3's hatch: level lines 24 units apart. The two areas meet at x 1300 and start at
  // heights that are no multiple of 24.
  const std::string chart =
      PicFile("\xB3" + Square("0", 700, 611, 1300, 1500) + Square("0", 1300, 637, 1900, 1400));
  TempDir dir;
  for (PictureFormat format : {PictureFormat::Svg, PictureFormat::Pdf}) {
    SCOPED_TRACE(format == PictureFormat::Svg ? "SVG" : "PDF");
    const Drawn drawn = DrawnByOthers(dir, chart, RequestFor(format, true, nullptr), 3200);
    ASSERT_EQ(drawn.width, 3200);  // a pixel a chart unit
    std::vector<int> left, right;
    for (int y = 700; y < 1350; ++y) {
      if (drawn.At(1000, y) < 128) left.push_back(y);
      if (drawn.At(1600, y) < 128) right.push_back(y);
    }
    EXPECT_FALSE(left.empty());
    EXPECT_EQ(left, right);
    for (int y : left) EXPECT_LE(std::abs(y - 24 * static_cast<int>(std::lround(y / 24.0))), 2) << y;
  }
}

// A stretched chart's lines are as thick across, level or upright: the pen is round on the
// sheet, not stretched with the chart.
TEST(VectorWriters, AStretchedChartsPenIsRoundOnTheSheet) {
  NEED_PROGRAM(xmllint, "xmllint");
  NEED_PROGRAM(rsvg, "rsvg-convert");
  NEED_PROGRAM(pdftocairo, "pdftocairo");
  NEED_PROGRAM(pdfinfo, "pdfinfo");
  const std::string chart = PicFile(Move(400, 1200) + Draw(2800, 1200) + Move(1600, 300) + Draw(1600, 2100));
  TempDir dir;
  for (PictureFormat format : {PictureFormat::Svg, PictureFormat::Pdf}) {
    SCOPED_TRACE(format == PictureFormat::Svg ? "SVG" : "PDF");
    const PictureRequest request = RequestFor(format, false, &kStretched);
    // 300 dots an inch: the 3-unit line is some 1.3 pixels wide on a round pen; a pen stretched
    // with the chart would be 0.8 pixels across the level line and 2.1 across the upright one.
    const Drawn drawn = DrawnByOthers(dir, chart, request, static_cast<int>(8.5 * 300));
    const double round = 3 * ScaleOf(LayoutFor(request).chartToDevice) * 300 / 72;
    // Ink across each line (its pixels' darkness summed), at a place away from the crossing.
    auto across = [&drawn](double x, double y, int dx, int dy) {
      double cx, cy;
      drawn.chartToPixels.Apply(x, y, cx, cy);
      double ink = 0;
      for (int k = -12; k <= 12; ++k) {
        const int u = static_cast<int>(cx) + k * dx, v = static_cast<int>(cy) + k * dy;
        ink += (255 - drawn.grey[static_cast<size_t>(v) * drawn.width + u]) / 255.0;
      }
      return ink;
    };
    EXPECT_NEAR(across(1000, 1200, 0, 1), round, 0.25);
    EXPECT_NEAR(across(1600, 700, 1, 0), round, 0.25);
  }
}

// Labels whose bytes are special in XML or in a PDF string, and a title that is: the words come
// back as they are.
TEST(VectorWriters, SpecialCharactersComeBackAsTheyAre) {
  NEED_PROGRAM(xmllint, "xmllint");
  NEED_PROGRAM(pdftotext, "pdftotext");
  NEED_PROGRAM(pdfinfo, "pdfinfo");
  const std::string words[] = {"a<b & c>d", "(x) \\ y)", "\"q\" 'r'"};
  const std::string chart = PicFile("\xAC" + Point(60, 80) + Move(300, 1800) + Text(6, words[0]) +
                                    Move(300, 1200) + Text(6, words[1]) + Move(300, 600) + Text(6, words[2]));
  TempDir dir;
  PictureRequest request = RequestFor(PictureFormat::Svg, false, nullptr);
  const fs::path svg = dir.Write("labels.svg", DrawPicture(chart, request).bytes);
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(words[k]);
    const ProgramRun text =
        RunProgram(dir, {xmllint, "--xpath",
                         "string(//*[local-name()='text'][" + std::to_string(k + 1) + "])", svg.string()});
    EXPECT_EQ(text.exitCode, 0) << text.err;
    EXPECT_EQ(text.out, words[k] + "\n");
  }

  struct Title {
    std::string title;
    std::string shown;  // as pdfinfo gives it, in UTF-8
  } titles[] = {
      {"Sales (1989) \\ draft.PIC", "Sales (1989) \\ draft.PIC"},
      {"Umsätze 1987.pic", "Umsätze 1987.pic"},
      {"bad \xFF byte", "bad \xEF\xBF\xBD byte"},  // not UTF-8: the replacement character
  };
  for (const Title& t : titles) {
    SCOPED_TRACE(t.title);
    request.format = PictureFormat::Pdf;
    request.title = t.title;
    const fs::path pdf = dir.Write("labels.pdf", DrawPicture(chart, request).bytes);
    const ProgramRun info = RunProgram(dir, {pdfinfo, pdf.string()});
    EXPECT_EQ(info.err, "");
    EXPECT_NE(info.out.find("Title:           " + t.shown + "\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Creator:         picpress convert\n"), std::string::npos) << info.out;
    const ProgramRun text = RunProgram(dir, {pdftotext, pdf.string(), "-"});
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(text.out, words[0] + "\n\n" + words[1] + "\n\n" + words[2] + "\n\n\f");
  }
}

}  // namespace
}  // namespace picpress::test
