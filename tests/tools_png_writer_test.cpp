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

// Squared a row at a time, every pixel still shows the dot it lies on: pixel (x, y) of the
// square page is dot (x * dpiX / dpi, y * dpiY / dpi), whichever direction is stretched.
TEST(PageBitmap, SquarePixelsShowTheDotEachPixelLiesOn) {
  struct Case {
    int width, height, dpiX, dpiY;
  };
  for (const Case c : {Case{37, 4, 120, 216}, Case{29, 7, 200, 100}, Case{64, 3, 60, 180}}) {
    PageBitmap page = BlankPageOfDots(c.width, c.height, c.dpiX, c.dpiY);
    // Runs across byte boundaries, single dots, the first and last columns.
    unsigned seed = 12345;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        seed = seed * 1103515245 + 12345;
        if ((seed >> 16) % 3 == 0 || x == 0 || x == c.width - 1) SetPageDot(page, x, y);
      }
    }
    const PageBitmap square = SquarePixels(page);
    const int dpi = std::max(c.dpiX, c.dpiY);
    ASSERT_EQ(square.width, c.width * dpi / c.dpiX);
    ASSERT_EQ(square.height, c.height * dpi / c.dpiY);
    for (int y = 0; y < square.height; ++y)
      for (int x = 0; x < square.width; ++x)
        ASSERT_EQ(PageDot(square, x, y), PageDot(page, x * c.dpiX / dpi, y * c.dpiY / dpi))
            << c.dpiX << "x" << c.dpiY << " pixel " << x << "," << y;
    for (size_t i = 0; i < square.bits.size(); i += square.rowBytes)  // nothing past the right edge
      EXPECT_EQ(square.bits[i + square.rowBytes - 1] & (0xFF >> ((square.width - 1) % 8 + 1)), 0);
  }
}

// Spans and rows set whole bytes where they can, and never a dot past either end.
TEST(PageBitmap, SpansAndRowsSetExactlyTheirDots) {
  struct Span {
    long y, left, right;
    long off;  // dots outside the page
  };
  for (const Span s :
       {Span{1, 3, 5, 0}, Span{1, 2, 20, 0}, Span{1, 6, 30, 9}, Span{0, 0, 8, 0}, Span{2, 16, 21, 0},
        Span{1, -4, 2, 4}, Span{1, 19, 25, 4}, Span{3, 2, 6, 4}, Span{-1, 0, 3, 3}, Span{1, 7, 7, 0}}) {
    PageBitmap page = BlankPageOfDots(21, 3, 100, 100);
    EXPECT_EQ(SetPageSpan(page, s.y, s.left, s.right), s.off) << s.left << ".." << s.right;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 21; ++x)
        EXPECT_EQ(PageDot(page, x, y), y == s.y && x >= s.left && x < s.right) << s.left << ".." << s.right;
    EXPECT_EQ(page.bits[2] & 0x07, 0);  // the three bits past the 21st dot
  }
  const uint8_t row[] = {0xF0, 0x0F, 0xFF, 0x81, 0x00, 0x01, 0x80, 0x7E, 0xFF, 0xFF, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xA5, 0x5A, 0xC3};
  constexpr int kWidth = 190;
  for (size_t count :
       {size_t{1}, size_t{9}, size_t{26}, size_t{32}, size_t{64}, size_t{65}, size_t{100}, size_t{168}}) {
    // From the left edge, from inside bytes, and ending on the row's last dot.
    for (long x : {0L, 1L, 5L, 8L, 13L, static_cast<long>(kWidth - count)}) {
      PageBitmap page = BlankPageOfDots(kWidth, 3, 300, 300);
      OrPageRow(page, 1, x, row, count);
      for (int dot = 0; dot < kWidth; ++dot) {
        const long k = dot - x;
        const bool sent = k >= 0 && k < static_cast<long>(count) && (row[k / 8] & (0x80 >> (k % 8)));
        EXPECT_EQ(PageDot(page, dot, 1), sent) << "from " << x << ", " << count << " dots, dot " << dot;
        EXPECT_FALSE(PageDot(page, dot, 0));
        EXPECT_FALSE(PageDot(page, dot, 2));
      }
      EXPECT_EQ(page.bits[2 * page.rowBytes - 1] & 0x03, 0);  // the two bits past the row's end
    }
  }
}

// Which pages are coded row against row: those whose rows repeat the row right above at least
// about as well as a row two or three further up.
TEST(PageBitmap, RowsRepeatingFurtherUpAreTold) {
  auto page = [](auto dotted) {
    PageBitmap p = BlankPageOfDots(200, 60, 120, 216);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 200; ++x)
        if (dotted(x, y)) SetPageDot(p, x, y);
    return p;
  };
  // Pins every third row, each row of dots different: the rows between are blank.
  EXPECT_TRUE(RowsRepeatFurtherUp(page([](int x, int y) { return y % 3 == 0 && (x * 7 + y) % 11 < 3; })));
  // Two passes interleaved: rows alternate between two patterns.
  EXPECT_TRUE(RowsRepeatFurtherUp(page([](int x, int y) { return y % 2 == 0 ? x % 9 < 4 : x % 13 == 0; })));
  // Lines drawn across rows, a slope and a vertical; a blank page; a black page.
  EXPECT_FALSE(RowsRepeatFurtherUp(page([](int x, int y) { return x == y * 3 || x == 150; })));
  EXPECT_FALSE(RowsRepeatFurtherUp(page([](int, int) { return false; })));
  EXPECT_FALSE(RowsRepeatFurtherUp(page([](int, int) { return true; })));
  // Bands of text-like rows that change slowly down the page.
  EXPECT_FALSE(RowsRepeatFurtherUp(page([](int x, int y) { return ((x / 5) + (y / 8)) % 3 == 0; })));
}

}  // namespace
}  // namespace picpress::tools
