#include "png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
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

// One row of dots as 1-bit samples, where 0 is black in a greyscale PNG.
void PackRow(const PageBitmap& page, int y, png_byte* row) {
  const uint8_t* bits = page.bits.data() + static_cast<size_t>(y) * page.rowBytes;
  for (size_t i = 0; i < page.rowBytes; ++i) row[i] = static_cast<png_byte>(~bits[i]);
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
  png_set_pHYs(png, info, DotsPerMetre(page.dpiX), DotsPerMetre(page.dpiY), PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < page.height; ++y) {
    PackRow(page, y, row);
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
