// The preview's PDF read back by poppler: every page, rendered by pdftoppm at the page's own
// resolution, has exactly the dots of the PNG that the preview draws one pixel per dot, and
// the PDF holds each page as the paper at its size with one 1-bit image of its dots.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "page_bitmap.h"
#include "pdf_writer.h"
#include "png_reader.h"
#include "test_support.h"
#include "tools_run_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;

struct Mode {
  const char* name;
  const char* answers;  // the start-up questions
  int dpiX;             // the printer's dot grid
  int dpiY;
  int width;  // dots across and down the 8.5 x 11 inch page
  int height;
};

const Mode kModes[] = {
    {"LaserJet HiRes", "1\r0\r\r", 300, 300, 2550, 3300},
    {"LaserJet LoRes", "1\r1\r\r", 150, 150, 1275, 1650},
    {"FX HiRes", "0\r0\r0\r\r", 120, 216, 1020, 2376},
    {"FX LoRes", "0\r0\r1\r\r", 120, 216, 1020, 2376},
    {"LQ", "0\r1\r\r", 180, 180, 1530, 1980},
};

// What the printer receives for two charts, each ejected: BAR at the Half size, LINE at the
// Full size, turned.
std::string TwoPageStream(const char* answers) {
  const fs::path samples = fs::path(PICPRESS_SOURCE_DIR) / "samples";
  ScriptedHost host;
  host.AddFile("BAR.PIC", ReadWholeFile(samples / "BAR.PIC"));
  host.AddFile("LINE.PIC", ReadWholeFile(samples / "LINE.PIC"));
  host.freeMemory = 10'000'000;
  host.Type(answers).Type("BAR\r\ry\r").Type("LINE\r \ry\r").Type("\r");
  RunResult run = RunWith(host);
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  return host.printed["LPT1"];
}

// The lines of pdfimages -list about images, split into their columns.
std::vector<std::vector<std::string>> ImageList(const std::string& listing) {
  std::vector<std::vector<std::string>> images;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::vector<std::string> columns;
    for (std::string word; words >> word;) columns.push_back(word);
    if (!columns.empty() && std::isdigit(static_cast<unsigned char>(columns[0][0])))
      images.push_back(columns);
  }
  return images;
}

class PreviewPdf : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"pdftoppm", "pdfimages", "pdfinfo"}) {
      std::string path = FindProgram(name);
      if (path.empty()) GTEST_SKIP() << name << " (poppler-utils) is not installed: the PDF is not read back";
      tools[name] = path;
    }
  }
  std::map<std::string, std::string> tools;
  TempDir dir;

  // Writes `page` alone into dir/NAME.pdf and gives the coding pdfimages names for its image.
  void WriteOnePagePdf(const tools::PageBitmap& page, const std::string& name, std::string& coding) {
    const fs::path pdf = dir.path() / (name + ".pdf");
    std::string error;
    tools::PdfDocument document = tools::CreatePdf(pdf.string(), error);
    ASSERT_NE(document, nullptr) << error;
    ASSERT_TRUE(tools::AddPdfPage(*document, page, error)) << error;
    ASSERT_TRUE(tools::FinishPdf(std::move(document), error)) << error;
    ProgramRun images = RunProgram(dir, {tools["pdfimages"], "-list", pdf.string()});
    ASSERT_EQ(images.exitCode, 0) << images.err;
    std::vector<std::vector<std::string>> list = ImageList(images.out);
    ASSERT_EQ(list.size(), 1u) << images.out;
    ASSERT_GE(list[0].size(), 9u) << images.out;
    EXPECT_EQ(list[0][2], "stencil");
    coding = list[0][8];
  }

  // dir/NAME.pdf as poppler renders it at 72 dpi, one pixel a dot of the page written there.
  void RenderOnePagePdf(const tools::PageBitmap& page, const std::string& name, GreyPicture& rendered) {
    const fs::path back = dir.path() / name;
    ProgramRun render = RunProgram(dir, {tools["pdftoppm"], "-gray", "-r", "72", "-singlefile",
                                         (dir.path() / (name + ".pdf")).string(), back.string()});
    ASSERT_EQ(render.exitCode, 0) << render.err;
    ASSERT_TRUE(ReadGreyPgm(back.string() + ".pgm", rendered));
    ASSERT_EQ(rendered.width, page.width);
    ASSERT_EQ(rendered.height, page.height);
  }
};

TEST_F(PreviewPdf, EveryPageHasTheDotsOfItsPngAtThePrintersResolution) {
  for (size_t m = 0; m < std::size(kModes); ++m) {
    const Mode& mode = kModes[m];
    SCOPED_TRACE(mode.name);
    const std::string stream = TwoPageStream(mode.answers);
    ASSERT_FALSE(stream.empty());
    const fs::path printed = dir.Write("printed.prn", stream);
    const fs::path pngs = dir.path() / "page.png";
    ProgramRun png = RunPreview(dir, {"--dots", printed.string(), pngs.string()});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    // The PDF three ways: a name ending in .pdf, --pdf with another name, the stream from
    // standard input.
    fs::path pdf = dir.path() / "pages.pdf";
    ProgramRun made;
    if (m % 3 == 0) {
      made = RunPreview(dir, {printed.string(), pdf.string()});
    } else if (m % 3 == 1) {
      pdf = dir.path() / "pages.out";
      made = RunPreview(dir, {"--pdf", printed.string(), pdf.string()});
    } else {
      ChildLimits piped;
      piped.standardInput = printed;
      made = RunPreview(dir, {"-", pdf.string()}, piped);
    }
    ASSERT_EQ(made.exitCode, 0) << made.err;

    ProgramRun info = RunProgram(dir, {tools["pdfinfo"], pdf.string()});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info.out;
    // Each page one stencil image of one bit a pixel, a pixel a dot at the printer's grid.
    ProgramRun images = RunProgram(dir, {tools["pdfimages"], "-list", pdf.string()});
    ASSERT_EQ(images.exitCode, 0) << images.err;
    std::vector<std::vector<std::string>> list = ImageList(images.out);
    ASSERT_EQ(list.size(), 2u) << images.out;
    for (size_t page = 0; page < 2; ++page) {
      const std::vector<std::string>& image = list[page];
      ASSERT_GE(image.size(), 14u) << images.out;
      EXPECT_EQ(image[0], std::to_string(page + 1));
      EXPECT_EQ(image[2], "stencil");
      EXPECT_EQ(image[3], std::to_string(mode.width));
      EXPECT_EQ(image[4], std::to_string(mode.height));
      EXPECT_EQ(image[7], "1");   // bits per component
      EXPECT_EQ(image[9], "no");  // no smoothing
      EXPECT_EQ(image[12], std::to_string(mode.dpiX));
      EXPECT_EQ(image[13], std::to_string(mode.dpiY));
    }

    for (int page = 1; page <= 2; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      const fs::path back = dir.path() / "back";
      ProgramRun render = RunProgram(dir, {tools["pdftoppm"], "-gray", "-rx", std::to_string(mode.dpiX),
                                           "-ry", std::to_string(mode.dpiY), "-f", std::to_string(page), "-l",
                                           std::to_string(page), "-singlefile", pdf.string(), back.string()});
      ASSERT_EQ(render.exitCode, 0) << render.err;
      GreyPicture rendered;
      ASSERT_TRUE(ReadGreyPgm(back.string() + ".pgm", rendered));
      tools::GreyImage drawn;
      std::string error;
      const fs::path pngPath = dir.path() / (page == 1 ? "page.png" : "page-2.png");
      ASSERT_TRUE(tools::ReadGreyPng(pngPath.string(), drawn, error)) << error;
      ASSERT_EQ(drawn.width, mode.width);
      ASSERT_EQ(drawn.height, mode.height);
      ASSERT_EQ(rendered.width, drawn.width);
      ASSERT_EQ(rendered.height, drawn.height);
      long differing = 0;
      long black = 0;
      long grey = 0;
      for (size_t i = 0; i < drawn.grey.size(); ++i) {
        differing += rendered.grey[i] != drawn.grey[i];
        black += drawn.grey[i] == 0;
        grey += rendered.grey[i] != 0 && rendered.grey[i] != 255;
      }
      EXPECT_EQ(differing, 0);
      EXPECT_EQ(grey, 0);
      EXPECT_GT(black, 5000);
    }
  }
}

// The dots go into the PDF in Group 4 fax coding: every run length has its codes (the make-up
// codes of both colours, the long runs beyond 2560 pixels) and every coding mode comes up,
// and poppler reads back exactly the dots.
TEST_F(PreviewPdf, FaxCodedPagesReadBackDotForDot) {
  constexpr int kWidth = 5300;            // a blank row is a white run of two 2560s and more
  std::vector<std::pair<int, int>> runs;  // black runs as first dot and length, two rows each
  for (int length = 1; length <= 70; ++length) runs.push_back({(length * 37) % (kWidth - length), length});
  const int longRuns[] = {127,  128,  129,  1727, 1728, 1729, 1791, 1792, 1793,  2559,
                          2560, 2561, 2623, 2624, 2625, 5183, 5184, 5185, kWidth};
  for (int length : longRuns) runs.push_back({0, length});
  for (int length : longRuns) runs.push_back({kWidth - length, length});
  const int runRows = 2 * static_cast<int>(runs.size());
  // Then rows alike and unalike: a row of scattered dots and the rows that move it a dot or
  // a few at a time (vertical modes), rows of short dashes over long ones (pass modes), the
  // same row again, a blank row.
  tools::PageBitmap page = tools::BlankPageOfDots(kWidth, runRows + 40, 72, 72);
  for (int y = 0; y < runRows; ++y)
    tools::SetPageSpan(page, y, runs[y / 2].first, runs[y / 2].first + runs[y / 2].second);
  unsigned seed = 7;
  for (int y = runRows; y < runRows + 40; ++y) {
    if (y % 10 == 9) continue;
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1103515245 + 12345;
      const int band = (y - runRows) / 10;
      const bool dot = band == 0   ? (seed >> 16) % 5 == 0
                       : band == 1 ? ((x + (y % 4)) / 3) % 4 == 0
                       : band == 2 ? x % 40 < 30 && (x / 40) % (1 + y % 10) == 0
                                   : (x / 9) % 2 == 0;
      if (dot) tools::SetPageDot(page, x, y);
    }
  }
  tools::SetPageDot(page, kWidth - 1, runRows + 8);  // the last pixel black
  ASSERT_FALSE(tools::RowsRepeatFurtherUp(page)) << "a page for the row-against-row coding";

  std::string coding;
  ASSERT_NO_FATAL_FAILURE(WriteOnePagePdf(page, "coded", coding));
  EXPECT_EQ(coding, "ccitt");

  GreyPicture rendered;
  ASSERT_NO_FATAL_FAILURE(RenderOnePagePdf(page, "coded", rendered));
  for (int y = 0; y < page.height; ++y) {
    long differing = 0;
    for (int x = 0; x < page.width; ++x)
      differing += (rendered.grey[static_cast<size_t>(y) * kWidth + x] == 0) != tools::PageDot(page, x, y);
    EXPECT_EQ(differing, 0) << "row " << y
                            << (y < runRows ? " (a run of " + std::to_string(runs[y / 2].second) + ")" : "");
  }
}

// Rows printed every third row (an Epson FX page) code poorly against the row above: such a
// page is deflated, and reads back dot for dot too.
TEST_F(PreviewPdf, PagesOfInterleavedRowsAreDeflated) {
  tools::PageBitmap page = tools::BlankPageOfDots(300, 90, 72, 72);
  for (int y = 0; y < 90; y += 3)
    for (int x = 0; x < 300; ++x)
      if ((x * 7 + y) % 11 < 3) tools::SetPageDot(page, x, y);
  std::string coding;
  ASSERT_NO_FATAL_FAILURE(WriteOnePagePdf(page, "rows", coding));
  EXPECT_EQ(coding, "image");  // pdfimages's name for a deflated image
  GreyPicture rendered;
  ASSERT_NO_FATAL_FAILURE(RenderOnePagePdf(page, "rows", rendered));
  long differing = 0;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      differing +=
          (rendered.grey[static_cast<size_t>(y) * page.width + x] == 0) != tools::PageDot(page, x, y);
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace picpress::test
