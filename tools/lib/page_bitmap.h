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
  // One byte per dot, row after row from the top left: 1 printed, 0 blank.
  std::vector<uint8_t> dots;
};

// A blank page of the given size in inches at the given resolution.
PageBitmap BlankPage(double widthInches, double heightInches, int dpiX, int dpiY);

inline bool PageDot(const PageBitmap& page, long x, long y) {
  return x >= 0 && y >= 0 && x < page.width && y < page.height &&
         page.dots[static_cast<size_t>(y) * page.width + x] != 0;
}

// Sets a dot; returns false (setting nothing) when the dot lies off the page.
inline bool SetPageDot(PageBitmap& page, long x, long y) {
  if (x < 0 || y < 0 || x >= page.width || y >= page.height) return false;
  page.dots[static_cast<size_t>(y) * page.width + x] = 1;
  return true;
}

// The page resampled so that its pixels are square: the coarser direction is stretched to
// the finer resolution (an Epson FX page at 120 x 216 dpi becomes 216 x 216, each column
// spreading over one or two pixels). A page that is square already comes back unchanged.
PageBitmap SquarePixels(const PageBitmap& page);

// Number of printed dots on the page.
long CountDots(const PageBitmap& page);

}  // namespace picpress::tools
