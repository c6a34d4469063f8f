// The page PNG: what libpng reads back is the page, and the preview program's files and exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "png_reader.h"
#include "png_writer.h"
#include "test_support.h"

namespace picpress::tools {
namespace {

uint32_t BigEndian32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(s[at + i]);
  return v;
}

TEST(PngWriter, RoundTripKeepsEveryDotAndTheResolution) {
  test::TempDir dir;
  // 21 dots wide, so the last packed byte is partly used; dots at the corners and inside.
  PageBitmap page;
  page.width = 21;
  page.height = 5;
  page.dpiX = 120;
  page.dpiY = 216;
  page.dots.assign(21 * 5, 0);
  const std::vector<std::pair<int, int>> set{{0, 0}, {20, 0}, {7, 2}, {8, 2}, {20, 4}, {0, 4}, {15, 3}};
  for (auto [x, y] : set) SetPageDot(page, x, y);

  std::filesystem::path path = dir.path() / "page.png";
  std::string error;
  ASSERT_TRUE(WritePagePng(page, path.string(), error)) << error;

  GreyImage back;
  ASSERT_TRUE(ReadGreyPng(path.string(), back, error)) << error;
  ASSERT_EQ(back.width, 21);
  ASSERT_EQ(back.height, 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 21; ++x) {
      bool black = std::find(set.begin(), set.end(), std::pair(x, y)) != set.end();
      EXPECT_EQ(back.grey[y * 21 + x], black ? 0 : 255) << x << "," << y;
    }
  }
  // One-bit greyscale, and the pHYs chunk holds 120 x 216 dpi as dots per metre.
  std::string file = test::ReadWholeFile(path);
  size_t ihdr = file.find("IHDR");
  ASSERT_NE(ihdr, std::string::npos);
  EXPECT_EQ(file[ihdr + 12], 1);  // bit depth
  EXPECT_EQ(file[ihdr + 13], 0);  // colour type grey
  size_t phys = file.find("pHYs");
  ASSERT_NE(phys, std::string::npos);
  EXPECT_EQ(BigEndian32(file, phys + 4), 4724u);  // 120 / 0.0254
  EXPECT_EQ(BigEndian32(file, phys + 8), 8504u);  // 216 / 0.0254
  EXPECT_EQ(file[phys + 12], 1);                  // the unit is the metre
}

TEST(PngWriter, UnwritablePathIsAnError) {
  PageBitmap page = BlankPage(0.1, 0.1, 100, 100);
  std::string error;
  EXPECT_FALSE(WritePagePng(page, "/nonexistent-dir/x.png", error));
  EXPECT_NE(error.find("/nonexistent-dir/x.png"), std::string::npos) << error;
}

TEST(PageBitmap, SquarePixelsStretchTheCoarseDirection) {
  // 120 dpi across, 216 down: a column is 1.8 pixels wide once squared, so columns cover
  // one or two pixels; rows stay as they are.
  PageBitmap page;
  page.width = 10;
  page.height = 3;
  page.dpiX = 120;
  page.dpiY = 216;
  page.dots.assign(30, 0);
  SetPageDot(page, 0, 0);
  SetPageDot(page, 4, 1);
  SetPageDot(page, 9, 2);
  PageBitmap square = SquarePixels(page);
  EXPECT_EQ(square.width, 18);
  EXPECT_EQ(square.height, 3);
  EXPECT_EQ(square.dpiX, 216);
  std::vector<std::pair<int, int>> dots;
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 18; ++x)
      if (PageDot(square, x, y)) dots.push_back({x, y});
  EXPECT_EQ(dots, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {8, 1}, {17, 2}}));
  PageBitmap lq = BlankPage(1, 1, 180, 180);
  SetPageDot(lq, 5, 7);
  EXPECT_EQ(SquarePixels(lq).dots, lq.dots);
}

int RunPreview(const std::filesystem::path& stream, const std::filesystem::path& out,
               const std::filesystem::path& errors) {
  std::string command = std::string(PICPRESS_PREVIEW_BINARY) + " '" + stream.string() + "' '" + out.string() +
                        "' >/dev/null 2>'" + errors.string() + "'";
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PreviewProgram, WritesOnePngPerPage) {
  test::TempDir dir;
  const std::string esc = "\x1b";
  std::string pass = "\n" + esc + "L" + std::string("\x02\x00\xff\xff", 4) + "\r" + esc + "2\f";
  std::filesystem::path stream = dir.Write("fx.prn", pass + pass);
  EXPECT_EQ(RunPreview(stream, dir.path() / "out.png", dir.path() / "err"), 0)
      << test::ReadWholeFile(dir.path() / "err");
  for (const char* name : {"out.png", "out-2.png"}) {
    GreyImage back;
    std::string error;
    ASSERT_TRUE(ReadGreyPng((dir.path() / name).string(), back, error)) << error;
    EXPECT_EQ(back.width, 1020);
    EXPECT_EQ(back.height, 2376);
    EXPECT_EQ(back.grey[36 * 1020 + 0], 0);  // top pin of the first column after one line feed
    EXPECT_EQ(back.grey[36 * 1020 + 2], 255);
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out-3.png"));  // the trailing form feed
}

TEST(PreviewProgram, UnreadableStreamExitsOneWithAMessageAndNoPng) {
  test::TempDir dir;
  std::filesystem::path stream = dir.Write("bad.prn", "\n\x1b*t300R\x1b*r1A\x1b*b40W\x01\x02");
  EXPECT_EQ(RunPreview(stream, dir.path() / "out.png", dir.path() / "err"), 1);
  std::string message = test::ReadWholeFile(dir.path() / "err");
  EXPECT_NE(message.find("cut short"), std::string::npos) << message;
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
}

}  // namespace
}  // namespace picpress::tools
