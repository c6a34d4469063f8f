// The Group 4 coding of a page, apart from the PDF it goes into: the codes the fax standard
// gives for the smallest pages, and the very bytes libtiff's coder writes for pages of every
// run length, coding mode and width. The coding's choices are fixed by the standard, so any
// difference is a fault in one coder; libtiff's is the one widely used.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ccitt_g4.h"

namespace picpress::tools {
namespace {

// The TIFF file libtiff writes, in memory.
struct MemoryTiff {
  std::vector<uint8_t> bytes;
  uint64_t at = 0;
  std::string error;
};

MemoryTiff& TiffOf(thandle_t handle) {
  return *static_cast<MemoryTiff*>(handle);
}

tmsize_t ReadTiff(thandle_t handle, void* to, tmsize_t size) {
  MemoryTiff& file = TiffOf(handle);
  if (size < 0 || file.at >= file.bytes.size()) return 0;
  const size_t count = std::min(static_cast<size_t>(size), static_cast<size_t>(file.bytes.size() - file.at));
  std::memcpy(to, file.bytes.data() + file.at, count);
  file.at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t WriteTiff(thandle_t handle, void* from, tmsize_t size) {
  MemoryTiff& file = TiffOf(handle);
  if (size < 0) return -1;
  if (file.at + static_cast<uint64_t>(size) > file.bytes.size()) file.bytes.resize(file.at + size);
  std::memcpy(file.bytes.data() + file.at, from, static_cast<size_t>(size));
  file.at += static_cast<uint64_t>(size);
  return size;
}

toff_t SeekTiff(thandle_t handle, toff_t offset, int whence) {
  MemoryTiff& file = TiffOf(handle);
  const uint64_t base = whence == SEEK_CUR ? file.at : whence == SEEK_END ? file.bytes.size() : 0;
  file.at = base + offset;  // a step back arrives as its two's complement
  return file.at;
}

int CloseTiff(thandle_t) {
  return 0;
}
toff_t SizeOfTiff(thandle_t handle) {
  return TiffOf(handle).bytes.size();
}
int MapNothing(thandle_t, void**, toff_t*) {
  return 0;
}
void UnmapNothing(thandle_t, void*, toff_t) {}

// libtiff's complaints, kept for the test's message instead of printed.
int KeepComplaint(TIFF*, void* handle, const char* module, const char* format, va_list args) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  TiffOf(handle).error += std::string(module != nullptr ? module : "") + ": " + text + "\n";
  return 1;
}

// The page coded by libtiff: a one-strip TIFF in Group 4, a 1 bit black (MinIsWhite), and the
// strip's bytes taken out of it. Empty, with the reason in `error`, when libtiff fails.
std::vector<uint8_t> LibtiffGroup4(const PageBitmap& page, std::string& error) {
  MemoryTiff file;
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, KeepComplaint, &file);
  TIFFOpenOptionsSetWarningHandlerExtR(options, KeepComplaint, &file);
  TIFF* tiff = TIFFClientOpenExt("page", "w", &file, ReadTiff, WriteTiff, SeekTiff, CloseTiff, SizeOfTiff,
                                 MapNothing, UnmapNothing, options);
  TIFFOpenOptionsFree(options);
  std::vector<uint8_t> coded;
  if (tiff == nullptr) {
    error = "libtiff opened nothing: " + file.error;
    return coded;
  }
  std::vector<uint8_t> rows = page.bits;  // libtiff takes the rows as writable
  int failed = 0;
  if (TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(page.width)) &&
      TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(page.height)) &&
      TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1) && TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1) &&
      TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
      TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4) &&
      TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE) &&
      TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) &&
      TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(page.height)) &&
      TIFFSetField(tiff, TIFFTAG_GROUP4OPTIONS, 0) &&
      TIFFWriteEncodedStrip(tiff, 0, rows.data(), static_cast<tmsize_t>(rows.size())) >= 0) {
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tiff, 0, &failed);
    const uint64_t count = TIFFGetStrileByteCountWithErr(tiff, 0, &failed);
    if (failed == 0 && offset + count <= file.bytes.size())
      coded.assign(file.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                   file.bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
  }
  TIFFCleanup(tiff);  // the strip is all the test wants: no directory written
  if (coded.empty()) error = "libtiff coded nothing: " + file.error;
  return coded;
}

// One row of eight dots against the white row above, then the end-of-facsimile-block (two
// end-of-line codes, 000000000001 each) and zero bits to the byte: blank, the row is a
// vertical-0 code (1); inked, a horizontal code (001) with a white run of 0 (00110101) and a
// black run of 8 (000101). An inked row coded as blank shows the dots' colour turned.
TEST(Group4, SmallestPagesHaveTheStandardsCodes) {
  struct Case {
    const char* name;
    uint8_t row;
    std::vector<uint8_t> coded;
  };
  const Case cases[] = {
      {"blank", 0x00, {0x80, 0x08, 0x00, 0x80}},
      {"inked", 0xFF, {0x26, 0xA2, 0x80, 0x08, 0x00, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageBitmap page = BlankPageOfDots(8, 1, 72, 72);
    page.bits[0] = c.row;
    EXPECT_EQ(EncodeGroup4(page), c.coded);
  }
}

// A page of width x height dots, dot(x, y) deciding each.
PageBitmap PageOf(int width, int height, const std::function<bool(int, int)>& dot) {
  PageBitmap page = BlankPageOfDots(width, height, 72, 72);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (dot(x, y)) SetPageDot(page, x, y);
  return page;
}

TEST(Group4, CodesEveryPageAsLibtiffDoes) {
  // Black runs of every length to 70 and the lengths about each make-up code, the long ones
  // past 2560 and a whole row, at the left, right and inside of rows wide enough for white
  // runs past 2560 too; two rows each, the second coded vertically against the first.
  constexpr int kWide = 5300;
  std::vector<std::pair<int, int>> runs;
  for (int length = 1; length <= 70; ++length) runs.push_back({(length * 37) % (kWide - length), length});
  for (int length : {127, 128, 129, 1727, 1728, 1729, 1791, 1792, 1793, 2559, 2560, 2561, 2623, 2624, 2625,
                     5183, 5184, 5185, kWide}) {
    runs.push_back({0, length});
    runs.push_back({kWide - length, length});
  }
  auto inRun = [&](int x, int y) {
    const auto [first, length] = runs[static_cast<size_t>(y / 2)];
    return x >= first && x < first + length;
  };
  auto scattered = [](int x, int y) {
    unsigned seed = static_cast<unsigned>(x) * 2654435761u ^ static_cast<unsigned>(y) * 40503u;
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) % 5 == 0;
  };
  struct Case {
    const char* name;
    PageBitmap page;
  };
  const Case cases[] = {
      {"runs", PageOf(kWide, 2 * static_cast<int>(runs.size()), inRun)},
      {"scattered dots", PageOf(1000, 30, scattered)},
      {"a checkerboard", PageOf(640, 20, [](int x, int y) { return (x + y) % 2 == 0; })},
      // Stripes moving a dot or a few each row: the vertical modes either way.
      {"leaning stripes",
       PageOf(600, 24,
              [](int x, int y) { return ((x + (y % 4) * (y % 3 == 0 ? -1 : 1) + 8) / 3) % 4 == 0; })},
      // Short dashes over long ones and back: pass modes.
      {"dashes over dashes",
       PageOf(800, 20, [](int x, int y) { return x % 40 < 30 && (x / 40) % (1 + y % 10) == 0; })},
      {"a black page", PageOf(100, 3, [](int, int) { return true; })},
      {"a blank page", PageOf(100, 3, [](int, int) { return false; })},
      {"13 dots wide, the last black",
       PageOf(13, 12, [&](int x, int y) { return x == 12 || scattered(x, y); })},
      {"one dot wide", PageOf(1, 9, [](int, int y) { return y % 3 != 1; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::vector<uint8_t> expected = LibtiffGroup4(c.page, error);
    ASSERT_FALSE(expected.empty()) << error;
    const std::vector<uint8_t> coded = EncodeGroup4(c.page);
    ASSERT_EQ(coded.size(), expected.size());
    const auto differ = std::mismatch(coded.begin(), coded.end(), expected.begin());
    EXPECT_TRUE(differ.first == coded.end()) << "first difference at byte " << (differ.first - coded.begin());
  }
}

}  // namespace
}  // namespace picpress::tools
