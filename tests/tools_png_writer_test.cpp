// The page PNG: what libpng reads back is the page, with its resolution.
#include <gtest/gtest.h>

#include <algorithm>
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
  PageBitmap page = BlankPageOfDots(21, 5, 120, 216);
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
  PageBitmap page = BlankPageOfDots(10, 3, 120, 216);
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
  EXPECT_EQ(SquarePixels(lq).bits, lq.bits);
}

}  // namespace
}  // namespace picpress::tools
