#include "page_bitmap.h"

#include <algorithm>
#include <cmath>

namespace picpress::tools {

PageBitmap BlankPage(double widthInches, double heightInches, int dpiX, int dpiY) {
  PageBitmap page;
  page.dpiX = dpiX;
  page.dpiY = dpiY;
  page.width = static_cast<int>(std::lround(widthInches * dpiX));
  page.height = static_cast<int>(std::lround(heightInches * dpiY));
  page.dots.assign(static_cast<size_t>(page.width) * page.height, 0);
  return page;
}

PageBitmap SquarePixels(const PageBitmap& page) {
  if (page.dpiX == page.dpiY || page.dpiX <= 0 || page.dpiY <= 0) return page;
  const int dpi = std::max(page.dpiX, page.dpiY);
  PageBitmap square;
  square.dpiX = dpi;
  square.dpiY = dpi;
  square.width = static_cast<int>(static_cast<long>(page.width) * dpi / page.dpiX);
  square.height = static_cast<int>(static_cast<long>(page.height) * dpi / page.dpiY);
  square.dots.assign(static_cast<size_t>(square.width) * square.height, 0);
  for (int y = 0; y < square.height; ++y) {
    int sy = static_cast<int>(static_cast<long>(y) * page.dpiY / dpi);
    for (int x = 0; x < square.width; ++x) {
      int sx = static_cast<int>(static_cast<long>(x) * page.dpiX / dpi);
      if (PageDot(page, sx, sy)) square.dots[static_cast<size_t>(y) * square.width + x] = 1;
    }
  }
  return square;
}

long CountDots(const PageBitmap& page) {
  return static_cast<long>(std::count(page.dots.begin(), page.dots.end(), uint8_t{1}));
}

}  // namespace picpress::tools
