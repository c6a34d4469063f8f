// The PNG writer of picpress convert: libpng must read back every row as it was written, with
// the resolution, whatever the picture's shape and however many IDAT chunks its rows take; and
// a file that cannot be whole is refused.
#include <gtest/gtest.h>
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "picture/png_file.h"

namespace picpress::test {
namespace {

enum class Rows { Blank, Mixed };

// width x height pixels of `channels` bytes: white, or each row a run of one colour, a copy of
// the row above with a few pixels changed, or noise, so that the filter's difference from the
// row above is zero, small and anything.
std::vector<uint8_t> Pixels(int width, int height, int channels, Rows kind) {
  const size_t rowBytes = static_cast<size_t>(width) * channels;
  std::vector<uint8_t> pixels(rowBytes * height, 255);
  if (kind == Rows::Blank || rowBytes == 0) return pixels;
  std::mt19937 random(20240601);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + rowBytes * y;
    switch (random() % 3) {
      case 0:
        std::fill(row, row + rowBytes, static_cast<uint8_t>(random()));
        break;
      case 1:
        if (y > 0) std::copy(row - rowBytes, row, row);
        for (int k = 0; k < 3; ++k) row[random() % rowBytes] = static_cast<uint8_t>(random());
        break;
      default:
        for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(random());
    }
  }
  return pixels;
}

struct ReadBack {
  std::string error;  // libpng's first error or warning
  png_uint_32 width = 0, height = 0;
  int colourType = -1, bitDepth = 0;
  png_uint_32 perMetreX = 0, perMetreY = 0;
  int unit = -1;
  std::vector<uint8_t> pixels;
};

void Complain(png_structp png, png_const_charp message) {
  auto* back = static_cast<ReadBack*>(png_get_error_ptr(png));
  if (back->error.empty()) back->error = message;
}

[[noreturn]] void Refuse(png_structp png, png_const_charp message) {
  Complain(png, message);
  png_longjmp(png, 1);
}

struct Source {
  const std::string* bytes;
  size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep data, png_size_t length) {
  auto* source = static_cast<Source*>(png_get_io_ptr(png));
  if (source->bytes->size() - source->at < length) png_error(png, "the file ends early");
  std::copy_n(source->bytes->data() + source->at, length, data);
  source->at += length;
}

// Fills `back` from the file through libpng's reader, row by row, up to the first error.
void ReadInto(png_structp png, png_infop info, png_infop end, Source& source, ReadBack& back) {
  if (setjmp(png_jmpbuf(png)) != 0) return;
  png_set_read_fn(png, &source, ReadFromMemory);
  png_read_info(png, info);
  back.width = png_get_image_width(png, info);
  back.height = png_get_image_height(png, info);
  back.colourType = png_get_color_type(png, info);
  back.bitDepth = png_get_bit_depth(png, info);
  png_get_pHYs(png, info, &back.perMetreX, &back.perMetreY, &back.unit);
  const size_t rowBytes = png_get_rowbytes(png, info);
  back.pixels.resize(rowBytes * back.height);
  for (png_uint_32 y = 0; y < back.height; ++y) png_read_row(png, back.pixels.data() + rowBytes * y, nullptr);
  // The end read too, for the last chunks' CRCs and IEND.
  png_read_end(png, end);
  if (source.at != source.bytes->size()) back.error = "bytes after IEND";
}

ReadBack Read(const std::string& file) {
  ReadBack back;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &back, Refuse, Complain);
  png_infop info = png_create_info_struct(png);
  png_infop end = png_create_info_struct(png);
  Source source{&file};
  ReadInto(png, info, end, source, back);
  png_destroy_read_struct(&png, &info, &end);
  return back;
}

// The chunks' types in file order.
std::vector<std::string> Chunks(const std::string& file) {
  std::vector<std::string> types;
  for (size_t at = 8; at + 8 <= file.size();) {
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>(file[at + i]);
    types.push_back(file.substr(at + 4, 4));
    at += 12 + static_cast<size_t>(length);
  }
  return types;
}

// The rows in runs of `runRows` (the last what is left).
std::string Write(int width, int height, bool grey, double dpi, const std::vector<uint8_t>& pixels, int rows,
                  int runRows = 32) {
  PngRowWriter png(width, height, grey, dpi);
  PngRowRun run(width, grey);
  DeflatedRows deflated;
  const size_t rowBytes = static_cast<size_t>(width) * (grey ? 1 : 3);
  for (int y = 0; y < rows; ++y) {
    run.Row(pixels.data() + rowBytes * y);
    if ((y + 1) % runRows == 0 || y + 1 == rows) {
      EXPECT_TRUE(run.Deflate(deflated));
      png.Add(deflated);
    }
  }
  return png.Finish();
}

TEST(PngRowWriter, LibpngReadsBackEveryRowAndTheResolution) {
  struct Case {
    const char* name;
    int width, height;
    bool grey;
    double dpi;
    png_uint_32 perMetre;  // the dpi in pixels a metre, rounded
    Rows rows;
    int runRows;  // rows deflated together
    size_t leastIdats;
  };
  const Case cases[] = {
      {"one grey pixel", 1, 1, true, 72, 2835, Rows::Mixed, 32, 1},
      {"one RGB pixel", 1, 1, false, 150, 5906, Rows::Mixed, 32, 1},
      {"three grey pixels, one row", 3, 1, true, 300, 11811, Rows::Mixed, 32, 1},
      {"three RGB pixels, one row", 3, 1, false, 150, 5906, Rows::Mixed, 32, 1},
      {"a grey column, a run a row", 1, 3000, true, 150, 5906, Rows::Mixed, 1, 1},
      {"an RGB column three wide", 3, 1000, false, 150, 5906, Rows::Mixed, 32, 1},
      {"RGB rows longer than a stored block", 30000, 4, false, 150, 5906, Rows::Mixed, 3, 1},
      {"RGB over several IDATs", 700, 500, false, 150, 5906, Rows::Mixed, 32, 3},
      {"RGB over several IDATs in one run", 700, 500, false, 150, 5906, Rows::Mixed, 500, 3},
      {"grey over several IDATs", 1100, 700, true, 96, 3780, Rows::Mixed, 7, 3},
      {"a blank RGB chart", 1500, 1083, false, 150, 5906, Rows::Blank, 32, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> pixels = Pixels(c.width, c.height, c.grey ? 1 : 3, c.rows);
    const std::string file = Write(c.width, c.height, c.grey, c.dpi, pixels, c.height, c.runRows);
    ASSERT_FALSE(file.empty());
    const ReadBack back = Read(file);
    EXPECT_EQ(back.error, "");
    EXPECT_EQ(back.width, static_cast<png_uint_32>(c.width));
    EXPECT_EQ(back.height, static_cast<png_uint_32>(c.height));
    EXPECT_EQ(back.colourType, c.grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(back.bitDepth, 8);
    EXPECT_EQ(back.perMetreX, c.perMetre);
    EXPECT_EQ(back.perMetreY, c.perMetre);
    EXPECT_EQ(back.unit, PNG_RESOLUTION_METER);
    EXPECT_TRUE(back.pixels == pixels) << "the rows read back differ";

    // IHDR and pHYs before the image data, IEND last, and nothing else.
    const std::vector<std::string> chunks = Chunks(file);
    ASSERT_GE(chunks.size(), 4u);
    EXPECT_EQ(chunks[0], "IHDR");
    EXPECT_EQ(chunks[1], "pHYs");
    EXPECT_EQ(chunks.back(), "IEND");
    for (size_t k = 2; k + 1 < chunks.size(); ++k) EXPECT_EQ(chunks[k], "IDAT") << k;
    EXPECT_GE(chunks.size() - 3, c.leastIdats);
    // A white picture is what deflate is here for: its rows come to under 1 %.
    if (c.rows == Rows::Blank) {
      EXPECT_LT(file.size(), pixels.size() / 100) << file.size();
    }
  }
}

TEST(PngRowWriter, AFileThatCannotBeWholeIsRefused) {
  struct Case {
    const char* name;
    int width, height, rows;
  };
  const Case cases[] = {
      {"a row missing", 40, 30, 29}, {"a row too many", 40, 30, 31}, {"no rows at all", 40, 30, 0},
      {"no width", 0, 30, 30},       {"no height", 40, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> pixels = Pixels(c.width, c.rows, 3, Rows::Mixed);
    EXPECT_EQ(Write(c.width, c.height, false, 150, pixels, c.rows), "");
  }
}

}  // namespace
}  // namespace picpress::test
