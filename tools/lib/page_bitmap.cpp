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

namespace {

// Eight bytes as one number, the first byte the most significant; and back.
uint64_t BigEndianWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}

void OrBigEndianWord(uint8_t* bytes, uint64_t word) {
  if (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  uint64_t was;
  std::memcpy(&was, bytes, sizeof was);
  was |= word;
  std::memcpy(bytes, &was, sizeof was);
}

}  // namespace

void OrPageRow(PageBitmap& page, long y, long x, const uint8_t* src, size_t count) {
  uint8_t* to = page.bits.data() + static_cast<size_t>(y) * page.rowBytes + static_cast<size_t>(x) / 8;
  const unsigned shift = static_cast<unsigned>(x % 8);
  const size_t whole = count / 8;
  const size_t roomLeft = page.rowBytes - static_cast<size_t>(x) / 8;  // bytes from `to` to the row's end
  // Eight bytes of dots land across nine page bytes unless the row starts on a byte boundary,
  // so this goes eight at a time while a ninth byte is left in the row.
  size_t i = 0;
  for (; i + 8 <= whole && i + 9 <= roomLeft; i += 8) {
    const uint64_t dots = BigEndianWord(src + i);
    if (dots == 0) continue;
    OrBigEndianWord(to + i, dots >> shift);
    if (shift != 0) to[i + 8] |= static_cast<uint8_t>(dots << (8 - shift));
  }
  // The rest a byte at a time; the second part of a byte is written only when it holds a dot,
  // so nothing is touched past the row.
  auto put = [&](size_t at, unsigned v) {
    if (v == 0) return;
    to[at] |= static_cast<uint8_t>(v >> shift);
    const auto rest = static_cast<uint8_t>(v << (8 - shift));
    if (shift != 0 && rest != 0) to[at + 1] |= rest;
  };
  for (; i < whole; ++i) put(i, src[i]);
  if (count % 8 != 0) put(whole, src[whole] & (0xFF00u >> (count % 8)));
}

long SetPageSpan(PageBitmap& page, long y, long left, long right) {
  if (right <= left) return 0;
  if (y < 0 || y >= page.height) return right - left;
  const long from = std::max(left, 0L);
  const long to = std::min(right, static_cast<long>(page.width));
  const long off = (right - left) - std::max(to - from, 0L);
  if (to <= from) return off;
  uint8_t* row = page.bits.data() + static_cast<size_t>(y) * page.rowBytes;
  const auto first = static_cast<size_t>(from / 8);
  const auto last = static_cast<size_t>((to - 1) / 8);
  const auto head = static_cast<uint8_t>(0xFFu >> (from % 8));
  const auto tail = static_cast<uint8_t>(0xFF00u >> ((to - 1) % 8 + 1));
  if (first == last) {
    row[first] |= head & tail;
    return off;
  }
  row[first] |= head;
  std::memset(row + first + 1, 0xFF, last - first - 1);
  row[last] |= tail;
  return off;
}

bool RowsRepeatFurtherUp(const PageBitmap& page) {
  // Eight bytes a comparison; a row's last few bytes are left out.
  const size_t words = page.rowBytes / sizeof(uint64_t);
  auto word = [&page](long y, size_t i) {
    uint64_t w;
    std::memcpy(&w, page.bits.data() + static_cast<size_t>(y) * page.rowBytes + i * sizeof w, sizeof w);
    return w;
  };
  long unlikeAbove = 0;    // words that differ from the row above
  long unlikeNearest = 0;  // words that differ from each of the three rows above
  for (long y = 3; y < page.height; ++y) {
    for (size_t i = 0; i < words; ++i) {
      const uint64_t w = word(y, i);
      const bool above = w != word(y - 1, i);
      unlikeAbove += above;
      unlikeNearest += above && w != word(y - 2, i) && w != word(y - 3, i);
    }
  }
  return unlikeAbove > 3 * unlikeNearest / 2;
}

PageBitmap SquarePixels(const PageBitmap& page) {
  if (page.dpiX == page.dpiY || page.dpiX <= 0 || page.dpiY <= 0) return page;
  const int dpi = std::max(page.dpiX, page.dpiY);
  PageBitmap square =
      BlankPageOfDots(static_cast<int>(static_cast<long>(page.width) * dpi / page.dpiX),
                      static_cast<int>(static_cast<long>(page.height) * dpi / page.dpiY), dpi, dpi);
  // Pixel x shows column x * dpiX / dpi: column sx spreads over the pixels from starts[sx] up
  // to starts[sx + 1]. Pixel row y likewise shows row y * dpiY / dpi.
  std::vector<long> starts(static_cast<size_t>(page.width) + 1);
  for (size_t sx = 0; sx < starts.size(); ++sx) {
    const long first = (static_cast<long>(sx) * dpi + page.dpiX - 1) / page.dpiX;
    starts[sx] = std::min(first, static_cast<long>(square.width));
  }
  long drawn = -1;  // the source row the pixel row above shows
  for (int y = 0; y < square.height; ++y) {
    const long sy = static_cast<long>(y) * page.dpiY / dpi;
    uint8_t* to = square.bits.data() + static_cast<size_t>(y) * square.rowBytes;
    if (sy == drawn) {
      std::memcpy(to, to - square.rowBytes, square.rowBytes);
      continue;
    }
    drawn = sy;
    const uint8_t* from = page.bits.data() + static_cast<size_t>(sy) * page.rowBytes;
    for (size_t byte = 0; byte < page.rowBytes; ++byte) {
      for (unsigned b = from[byte]; b != 0; b &= b - 1) {
        const size_t sx = byte * 8 + 7 - static_cast<size_t>(std::countr_zero(b));
        SetPageSpan(square, y, starts[sx], starts[sx + 1]);
      }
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
