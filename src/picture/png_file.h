#pragma once
// A drawn picture as a PNG file's bytes.
#include <png.h>

#include <cstdint>
#include <string>

namespace picpress {

// A PNG written a row at a time, each row filtered and compressed as it comes, so that the
// picture need never be held whole: RGB rows, or grey for a monochrome picture, and the
// resolution recorded.
class PngRowWriter {
 public:
  PngRowWriter(int width, int height, bool grey, double dpi);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // The next row: width pixels of 3 bytes (1 when grey).
  void Row(const unsigned char* pixels);
  // The whole file once every row is written; empty when libpng refused.
  std::string Finish();

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool failed_ = false;
  std::string out_;
};

}  // namespace picpress
