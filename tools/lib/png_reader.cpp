/*
 * Decodes a PNG file through libpng's simplified API into one grey byte per dot, rows packed
 * without padding.
 */
#include "png_reader.h"

#include <png.h>

namespace picpress::tools {

bool ReadGreyPng(const std::string& path, GreyImage& image, std::string& error) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = path + ": " + png.message;
    return false;
  }
  // Set before PNG_IMAGE_SIZE is taken, which works out the buffer's size from the format.
  png.format = PNG_FORMAT_GRAY;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.grey.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, image.grey.data(), 0, nullptr)) {
    error = path + ": " + png.message;
    png_image_free(&png);
    return false;
  }
  return true;
}

}  // namespace picpress::tools
