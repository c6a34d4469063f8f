#include "page_bitmap.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace picpress::tools {

PageBitmap BlankPageOfDots(int width, int height, int dpiX, int dpiY) {
  PageBitmap page;
  page.dpiX = dpiX;
  page.dpiY = dpiY;
  page.width = width;
  page.height = height;
  page.rowBytes = static_cast<size_t>(width + 7) / 8;
  page.bits.assign(page.rowBytes * static_cast<size_t>(height), 0);
  return page;
}

PageBitmap BlankPage(double widthInches, double heightInches, int dpiX, int dpiY) {
  return BlankPageOfDots(static_cast<int>(std::lround(widthInches * dpiX)),
                         static_cast<int>(std::lround(heightInches * dpiY)), dpiX, dpiY);
}

void ClearPage(PageBitmap& page) {
  std::fill(page.bits.begin(), page.bits.end(), uint8_t{0});
}

PageBitmap SquarePixels(const PageBitmap& page) {
  if (page.dpiX == page.dpiY || page.dpiX <= 0 || page.dpiY <= 0) return page;
  const int dpi = std::max(page.dpiX, page.dpiY);
  PageBitmap square =
      BlankPageOfDots(static_cast<int>(static_cast<long>(page.width) * dpi / page.dpiX),
                      static_cast<int>(static_cast<long>(page.height) * dpi / page.dpiY), dpi, dpi);
  for (int y = 0; y < square.height; ++y) {
    int sy = static_cast<int>(static_cast<long>(y) * page.dpiY / dpi);
    for (int x = 0; x < square.width; ++x) {
      int sx = static_cast<int>(static_cast<long>(x) * page.dpiX / dpi);
      if (PageDot(page, sx, sy)) SetPageDot(square, x, y);
    }
  }
  return square;
}

long CountDots(const PageBitmap& page) {
  // Eight bytes a count: without a popcount instruction each count is a library call.
  long count = 0;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= page.bits.size(); i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, page.bits.data() + i, sizeof word);
    count += std::popcount(word);
  }
  for (; i < page.bits.size(); ++i) count += std::popcount(page.bits[i]);
  return count;
}

}  // namespace picpress::tools
