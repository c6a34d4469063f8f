#include "picture/png_file.h"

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

PngRowWriter::PngRowWriter(int width, int height, bool grey, double dpi) {
  png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png_ == nullptr) {
    failed_ = true;
    return;
  }
  info_ = png_create_info_struct(png_);
  if (info_ == nullptr || setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return;
  }
  png_set_write_fn(png_, &out_, Append, Flush);
  png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  const auto perMetre = static_cast<png_uint_32>(std::lround(dpi / 0.0254));
  png_set_pHYs(png_, info_, perMetre, perMetre, PNG_RESOLUTION_METER);
  // A chart is mostly white: the quickest compression, runs of a byte, already makes it small;
  // each row less the row above halves the file for a fifth more time.
  png_set_compression_level(png_, Z_BEST_SPEED);
  png_set_compression_strategy(png_, Z_RLE);
  png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_write_info(png_, info_);
}

PngRowWriter::~PngRowWriter() {
  if (png_ != nullptr) png_destroy_write_struct(&png_, &info_);
}

void PngRowWriter::Row(const unsigned char* pixels) {
  if (failed_) return;
  if (setjmp(png_jmpbuf(png_))) {
    failed_ = true;
    return;
  }
  png_write_row(png_, pixels);
}

std::string PngRowWriter::Finish() {
  if (failed_) return std::string();
  if (setjmp(png_jmpbuf(png_))) return std::string();
  png_write_end(png_, nullptr);
  return std::move(out_);
}

}  // namespace picpress
