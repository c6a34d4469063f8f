#include "png_writer.h"

#include <png.h>
#include <zlib.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace picpress::tools {
namespace {

// What libpng reported, and errno at that moment: a failed fwrite inside libpng leaves the
// system's reason there while libpng itself only says "Write Error".
struct PngFailure {
  std::string message;
  int osError = 0;
};

// libpng reports errors through longjmp; the message is kept for the caller.
void OnPngError(png_structp png, png_const_charp message) {
  auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
  failure->osError = errno;
  failure->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// One row of dots as 1-bit samples, where 0 is black in a greyscale PNG: eight bytes a step.
void PackRow(const PageBitmap& page, int y, png_byte* row) {
  const uint8_t* bits = page.bits.data() + static_cast<size_t>(y) * page.rowBytes;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= page.rowBytes; i += sizeof(uint64_t)) {
    uint64_t word;
    std::memcpy(&word, bits + i, sizeof word);
    word = ~word;
    std::memcpy(row + i, &word, sizeof word);
  }
  for (; i < page.rowBytes; ++i) row[i] = static_cast<png_byte>(~bits[i]);
}

// How many of a word's eight bytes are not 0. The bytes' flags are summed by a multiply, which
// needs no popcount instruction (a library call on the baseline x86-64).
int BytesNotZero(uint64_t word) {
  word |= word >> 4;
  word |= word >> 2;
  word |= word >> 1;
  return static_cast<int>(((word & 0x0101010101010101u) * 0x0101010101010101u) >> 56);
}

// Eight bytes as one number, the first byte the most significant.
uint64_t BigEndianWord(const uint8_t* bytes) {
  uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return std::endian::native == std::endian::little ? __builtin_bswap64(word) : word;
}

// Whether row y packs better filtered Up than unfiltered, reckoned by the bytes that end a
// run (differ from the byte before them): of the row itself, or of its difference from the
// row above, where a byte like the one above is a 0.
bool UpPays(const PageBitmap& page, int y) {
  const uint8_t* row = page.bits.data() + static_cast<size_t>(y) * page.rowBytes;
  const uint8_t* above = row - page.rowBytes;
  int unfiltered = 0;
  int filtered = 0;
  uint64_t last = 0;  // the word before, for its last byte
  uint64_t lastUp = 0;
  size_t i = 0;
  for (; i + sizeof(uint64_t) <= page.rowBytes; i += sizeof(uint64_t)) {
    const uint64_t word = BigEndianWord(row + i);
    const uint64_t up = word ^ BigEndianWord(above + i);
    unfiltered += BytesNotZero(word ^ ((word >> 8) | (last << 56)));
    filtered += BytesNotZero(up ^ ((up >> 8) | (lastUp << 56)));
    last = word;
    lastUp = up;
  }
  uint8_t lastByte = static_cast<uint8_t>(last);
  uint8_t lastUpByte = static_cast<uint8_t>(lastUp);
  for (; i < page.rowBytes; ++i) {
    const auto up = static_cast<uint8_t>(row[i] ^ above[i]);
    unfiltered += row[i] != lastByte;
    filtered += up != lastUpByte;
    lastByte = row[i];
    lastUpByte = up;
  }
  return filtered <= unfiltered;
}

png_uint_32 DotsPerMetre(int dpi) {
  return static_cast<png_uint_32>(dpi / 0.0254 + 0.5);
}

// The libpng calls, kept in a frame of their own: longjmp returns here on an error, and
// nothing in this frame has a destructor to skip.
[[gnu::noinline]] bool WriteImage(png_structp png, png_infop info, FILE* file, const PageBitmap& page,
                                  png_byte* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(page.width), static_cast<png_uint_32>(page.height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // A chart's rows are runs of white and a row mostly repeats the row above: filtered Up, such
  // a row becomes runs of zero bytes. Run-length deflate packs runs as tightly as the default
  // search for matches (smaller on most bench pages) in a sixth of the time. Rows that do not
  // repeat the row above stay unfiltered, chosen a row at a time (libpng's own choice costs
  // more than the deflate). A page whose rows repeat one further up (an Epson FX page) keeps
  // libpng's defaults, under which only the search for matches finds the repeats.
  const bool byRuns = !RowsRepeatFurtherUp(page);
  if (byRuns) {
    // Both filters named first, so that libpng makes room for either (it picks for row 0).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE | PNG_FILTER_UP);
    png_set_compression_strategy(png, Z_RLE);
  }
  png_set_pHYs(png, info, DotsPerMetre(page.dpiX), DotsPerMetre(page.dpiY), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < page.height; ++y) {
    PackRow(page, y, row);
    if (byRuns && y > 0)
      png_set_filter(png, PNG_FILTER_TYPE_BASE, UpPays(page, y) ? PNG_FILTER_UP : PNG_FILTER_NONE);
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  return true;
}

}  // namespace

bool WritePagePngTo(const PageBitmap& page, FILE* file, const std::string& path, std::string& error) {
  if (page.width <= 0 || page.height <= 0 || page.rowBytes != static_cast<size_t>(page.width + 7) / 8 ||
      page.bits.size() != page.rowBytes * static_cast<size_t>(page.height)) {
    error = "writing " + path + ": the page has no dots to write";
    return false;
  }
  std::vector<png_byte> row(page.rowBytes);
  PngFailure failure;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    error = "writing " + path + ": libpng could not start";
    return false;
  }
  bool written = WriteImage(png, info, file, page, row.data());
  if (!written) {
    bool osFailure = std::ferror(file) && failure.osError != 0;
    error = "writing " + path + ": " + (osFailure ? std::strerror(failure.osError) : failure.message);
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file) != 0) {
    error = "writing " + path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool WritePagePng(const PageBitmap& page, const std::string& path, std::string& error) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  bool written = WritePagePngTo(page, file, path, error);
  if (std::fclose(file) != 0 && written) {
    error = "writing " + path + ": " + std::strerror(errno);
    return false;
  }
  return written;
}

}  // namespace picpress::tools
