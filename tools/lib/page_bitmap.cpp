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

long CountDots(const PageBitmap& page) {
  return static_cast<long>(std::count(page.dots.begin(), page.dots.end(), uint8_t{1}));
}

}  // namespace picpress::tools
