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

// A run of a PNG's rows (a band of the picture) deflated: blocks that end on a byte and refer
// to nothing before them, so that runs made at once on several processors join in order.
struct DeflatedRows {
  std::vector<std::uint8_t> bytes;
  std::uint32_t adler = 1;  // of the filtered rows
  std::size_t filteredBytes = 0;
  int rows = 0;
};

// Rows filtered and deflated a run at a time: a run's first row is filtered by the pixel to
// the left, the others by the row above.
class PngRowRun {
 public:
  PngRowRun(int width, bool grey);
  ~PngRowRun();
  PngRowRun(const PngRowRun&) = delete;
  PngRowRun& operator=(const PngRowRun&) = delete;

  // The next row: width pixels of 3 bytes (1 when grey).
  void Row(const unsigned char* pixels);
  // The rows since the last Deflate, deflated by ISA-L into `out` (its bytes' room kept);
  // false when it refused them.
  bool Deflate(DeflatedRows& out);

 private:
  std::size_t rowBytes_;
  std::size_t pixelBytes_;
  int rows_ = 0;
  std::vector<std::uint8_t> filtered_;  // each row a filter byte and the filtered row
  std::size_t used_ = 0;
  std::vector<std::uint8_t> above_;           // the last row's pixels
  std::unique_ptr<std::uint8_t[]> deflated_;  // not cleared: ISA-L writes what it needs of it
  std::size_t deflatedRoom_ = 0;
  std::unique_ptr<isal_zstream> stream_;
  std::unique_ptr<std::uint8_t[]> levelBuffer_;
};

// A PNG written a run of rows at a time, so that the picture need never be held whole: RGB
// rows, or grey for a monochrome picture, and the resolution recorded. libpng frames the file;
// the runs' deflated rows make its image data.
class PngRowWriter {
 public:
  PngRowWriter(int width, int height, bool grey, double dpi);
  ~PngRowWriter();
  PngRowWriter(const PngRowWriter&) = delete;
  PngRowWriter& operator=(const PngRowWriter&) = delete;

  // The next run of rows.
  void Add(const DeflatedRows& run);
  // The whole file once every row is written; empty when libpng or ISA-L refused, or rows
  // are missing or too many.
  std::string Finish();

 private:
  void Append(const std::uint8_t* bytes, std::size_t n);
  bool WriteIdat();

  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
  bool failed_ = false;
  int rowsLeft_ = 0;
  std::uint32_t adler_ = 1;  // of every run's filtered rows
  std::vector<std::uint8_t> idat_;
  std::string out_;
};

}  // namespace picpress
