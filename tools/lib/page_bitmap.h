#pragma once
// One printed page as a grid of dots, with the resolution the dots were placed at.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace picpress::tools {

struct PageBitmap {
  int width = 0;   // dots across
  int height = 0;  // dots down
  int dpiX = 0;
  int dpiY = 0;
  size_t rowBytes = 0;  // (width + 7) / 8
  // One bit per dot, 1 printed: rows of rowBytes bytes from the top, the leftmost dot of each
  // byte in its high bit. The bits past the right edge stay 0. A 300-dpi page is 1 MB.
  std::vector<uint8_t> bits;
};

// A blank page of width x height dots at the given resolution.
PageBitmap BlankPageOfDots(int width, int height, int dpiX, int dpiY);

// A blank page of the given size in inches at the given resolution.
PageBitmap BlankPage(double widthInches, double heightInches, int dpiX, int dpiY);

// Makes every dot blank again, keeping the size: a page reused for the next one.
void ClearPage(PageBitmap& page);

inline bool PageDot(const PageBitmap& page, long x, long y) {
  return x >= 0 && y >= 0 && x < page.width && y < page.height &&
         (page.bits[static_cast<size_t>(y) * page.rowBytes + static_cast<size_t>(x) / 8] &
          (0x80 >> (x % 8))) != 0;
}

// Sets a dot; returns false (setting nothing) when the dot lies off the page.
inline bool SetPageDot(PageBitmap& page, long x, long y) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.height) return false;
  page.bits[static_cast<size_t>(y) * page.rowBytes + static_cast<size_t>(x) / 8] |=
      static_cast<uint8_t>(0x80 >> (x % 8));
  return true;
}

// ORs count dots, the bits of src from the high bit of src[0] on, into row y from dot x on:
// a raster row drawn a byte at a time. Every one of the dots must lie on the page.
void OrPageRow(PageBitmap& page, long y, long x, const uint8_t* src, size_t count);

// Sets the dots of row y from left up to (not including) right; returns how many of them lie
// off the page, which are not set.
long SetPageSpan(PageBitmap& page, long y, long left, long right);

// Whether the page's rows repeat a row two or three above them much better than the row right
// above, as on an Epson FX page, whose pins print every third of its 216-dpi rows: coding
// that predicts a row from the row above does poorly there.
bool RowsRepeatFurtherUp(const PageBitmap& page);

// The page resampled so that its pixels are square: the coarser direction is stretched to
// the finer resolution (an Epson FX page at 120 x 216 dpi becomes 216 x 216, each column
// spreading over one or two pixels). A page that is square already comes back unchanged.
PageBitmap SquarePixels(const PageBitmap& page);

// Number of printed dots on the page.
long CountDots(const PageBitmap& page);

}  // namespace picpress::tools
