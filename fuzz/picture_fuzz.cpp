// One chart drawn as a picture, from any input: the format, the page, monochrome or not, a
// PNG's width and the processors it is drawn on come from the first bytes, the PIC file from
// the rest (read as picpress convert --force reads any file). The picture must be drawn, and
// be a file its readers take: a PNG that libpng decodes to its size, with the same pixels on one
// processor and on several; an SVG of printable text, closed; a PDF whose cross-reference table
// points at its objects. (Pixels, not bytes: ISA-L now and then encodes a band's rows in
// another, equally valid way, by where in memory they lie.)
//
// Input layout (kHeaderBytes, then the PIC file):
//   byte 0   bits 0-1 format (0 SVG, 1 PDF, 2 and 3 PNG), bit 2 monochrome, bits 3-4 the page
//            (PDF: none, letter, A4, letter at the Full size's place), bits 5-7 the PNG's width
//   byte 1   bits 0-1 the processors the widest PNG is drawn on the second time
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "picture/picture.h"

namespace picpress {
namespace {

constexpr size_t kHeaderBytes = 2;
// Small pictures, so that a run tries many charts; the last wide enough for two threads (one
// for each eighth of a megapixel), the only one drawn again on several processors.
constexpr int kWidths[8] = {1, 2, 5, 16, 63, 160, 333, 700};
constexpr int kWidthForThreads = 700;
constexpr int kProcessors[4] = {2, 3, 5, 8};

[[noreturn]] void Fail(const PictureRequest& request, const std::string& what) {
  std::fprintf(stderr, "picture: %s\n  format %d, mono %d, page %d, sized %d, width %d, processors %d\n",
               what.c_str(), static_cast<int>(request.format), request.mono, static_cast<int>(request.page),
               request.sized, request.width, request.processors);
  std::abort();
}

void Check(bool ok, const PictureRequest& request, const char* what) {
  if (!ok) Fail(request, what);
}

bool EndsWith(const std::string& s, std::string_view end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The PNG read back by libpng: its size, and every row, with the checksums libpng tests.
std::vector<uint8_t> CheckPng(const std::string& file, const PictureRequest& request, int height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
    Fail(request, std::string("libpng refuses the PNG: ") + image.message);
  if (static_cast<int>(image.width) != request.width || static_cast<int>(image.height) != height) {
    png_image_free(&image);
    Fail(request, "the PNG is " + std::to_string(image.width) + " x " + std::to_string(image.height));
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
    Fail(request, std::string("libpng cannot read the PNG's rows: ") + image.message);
  return pixels;
}

// Printable ASCII and line ends only: the labels' other bytes are drawn as blanks.
void CheckSvg(const std::string& file, const PictureRequest& request) {
  Check(file.compare(0, 5, "<?xml") == 0, request, "the SVG does not begin with its XML declaration");
  Check(EndsWith(file, "</svg>\n"), request, "the SVG is not closed");
  for (const char c : file)
    if ((c < 32 || c > 126) && c != '\n') Fail(request, "the SVG holds byte " + std::to_string(c & 0xFF));
}

// Each object's offset in the table is where that object begins, and startxref is the table's.
void CheckPdf(const std::string& file, const PictureRequest& request) {
  Check(file.compare(0, 9, "%PDF-1.4\n") == 0, request, "the PDF does not begin with its header");
  Check(EndsWith(file, "\n%%EOF\n"), request, "the PDF does not end with %%EOF");
  const size_t start = file.rfind("startxref\n");
  Check(start != std::string::npos, request, "the PDF has no startxref");
  const size_t table = std::strtoul(file.c_str() + start + 10, nullptr, 10);
  Check(file.compare(table, 7, "xref\n0 ") == 0, request, "startxref does not point at the table");
  char* end = nullptr;
  const unsigned long count = std::strtoul(file.c_str() + table + 7, &end, 10);
  const size_t entries = static_cast<size_t>(end - file.c_str()) + 1 + 20;  // past the free entry
  for (unsigned long k = 1; k < count; ++k) {
    const size_t at = entries + (k - 1) * 20;
    Check(at + 20 <= file.size(), request, "the table runs past the file");
    const size_t offset = std::strtoul(file.c_str() + at, nullptr, 10);
    const std::string begins = std::to_string(k) + " 0 obj\n";
    if (file.compare(offset, begins.size(), begins) != 0)
      Fail(request, "object " + std::to_string(k) + "'s offset points elsewhere");
  }
}

}  // namespace
}  // namespace picpress

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picpress;
  static PictureWorkshop workshop;
  if (size < kHeaderBytes) return 0;
  const std::string_view chart(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes);
  PictureRequest request;
  const PictureFormat formats[4] = {PictureFormat::Svg, PictureFormat::Pdf, PictureFormat::Png,
                                    PictureFormat::Png};
  request.format = formats[data[0] & 3];
  request.mono = (data[0] & 4) != 0;
  const int page = (data[0] >> 3) & 3;
  if (request.format == PictureFormat::Pdf && page != 0) {
    request.page = page == 2 ? Paper::A4 : Paper::Letter;
    request.sized = page == 3;
    request.plot = kFullPlotSize;
  }
  request.width = kWidths[data[0] >> 5];
  request.title = "fuzz";

  const PictureResult picture = DrawPicture(chart, request, workshop);
  if (!picture.ok) Fail(request, "no picture: " + picture.error);
  switch (request.format) {
    case PictureFormat::Svg:
      CheckSvg(picture.bytes, request);
      break;
    case PictureFormat::Pdf:
      CheckPdf(picture.bytes, request);
      break;
    default: {
      const auto height = static_cast<int>(std::max(1.0, std::round(request.width * 2311.0 / 3200.0)));
      const std::vector<uint8_t> pixels = CheckPng(picture.bytes, request, height);
      if (request.width < kWidthForThreads) break;
      request.processors = kProcessors[data[1] & 3];
      const PictureResult again = DrawPicture(chart, request, workshop);
      if (!again.ok) Fail(request, "no picture on several processors: " + again.error);
      if (CheckPng(again.bytes, request, height) != pixels)
        Fail(request, "the PNG differs on several processors");
    }
  }
  return 0;
}
