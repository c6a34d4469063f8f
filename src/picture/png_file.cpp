#include "picture/png_file.h"

#include <png.h>
#include <zlib.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace picpress {
namespace {

void Append(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

void Flush(png_structp) {}

}  // namespace

std::string EncodePng(const unsigned char* pixels, int width, int height, int stride, bool grey, double dpi) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return out;
  png_infop info = png_create_info_struct(png);
  const int channels = grey ? 1 : 3;
  std::vector<png_byte> row(static_cast<size_t>(width) * channels);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return std::string();
  }
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png, info, perMetre, perMetre, PNG_RESOLUTION_METER);
  // A chart is mostly white: the quickest compression already makes it small.
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_compression_strategy(png, Z_RLE);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    const unsigned char* src = pixels + static_cast<size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      uint32_t p;
      std::memcpy(&p, src + static_cast<size_t>(x) * 4, 4);
      const auto r = static_cast<png_byte>(p >> 16);
      const auto g = static_cast<png_byte>(p >> 8);
      const auto b = static_cast<png_byte>(p);
      if (grey) {
        row[x] = static_cast<png_byte>((r * 77 + g * 150 + b * 29) >> 8);
      } else {
        row[3 * x] = r;
        row[3 * x + 1] = g;
        row[3 * x + 2] = b;
      }
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace picpress
