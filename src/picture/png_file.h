#pragma once
// A drawn picture as a PNG file's bytes.
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct isal_zstream;

namespace picpress {

// A PNG written a row at a time, each row filtered and compressed as it comes, so that the
// picture need never be held whole: RGB rows, or grey for a monochrome picture, and the
// resolution recorded. libpng frames the file; ISA-L deflates the rows.
class PngRowWriter {
 public:
  PngRowWriter(int width, int height, bool grey, double dpi);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // The next row: width pixels of 3 bytes (1 when grey).
  void Row(const unsigned char* pixels);
  // The whole file once every row is written; empty when libpng or ISA-L refused, or rows
  // are missing.
  std::string Finish();

 private:
  // Deflates what the stream holds as input, writing each full IDAT as it fills.
  bool Deflate();
  bool WriteIdat();

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool failed_ = false;
  int rowsLeft_ = 0;
  std::size_t rowBytes_ = 0;
  std::unique_ptr<isal_zstream> stream_;
  std::unique_ptr<std::uint8_t[]> levelBuffer_;
  // The filter byte and the row less the row above; the row above as it came.
  std::vector<std::uint8_t> filtered_;
  std::size_t filteredUsed_ = 0;
  std::vector<std::uint8_t> above_;
  std::vector<std::uint8_t> idat_;
  std::string out_;
};

}  // namespace picpress
