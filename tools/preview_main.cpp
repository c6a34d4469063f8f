// picpress-preview STREAM OUT.png: draws the pages of a captured printer stream as PNGs.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "png_writer.h"
#include "stream_decoder.h"

namespace {

const char kUsage[] =
    "usage: picpress-preview [--square] STREAM OUT.png\n"
    "Reads a captured printer stream (PCL LaserJet raster, Epson FX ESC L / ESC J bit images\n"
    "or Epson LQ ESC * 39 bit images; the language is detected) and draws each page as the\n"
    "printer would, black dots on a white 8.5 x 11 inch page: OUT.png, then OUT-2.png,\n"
    "OUT-3.png, ... for the pages after each form feed.\n"
    "Resolutions: PCL at the stream's raster resolution (300, 150, 100 or 75 dpi);\n"
    "Epson FX at 120 dpi across x 216 dpi down (one pixel per ESC L column and per 1/216-inch\n"
    "feed, so both HiRes passes show); Epson LQ at 180 x 180 dpi. The PNG records the\n"
    "resolution; FX pixels are not square. --square stretches an FX page across to\n"
    "216 x 216 dpi (each 120-dpi column becomes one or two pixels) for viewers that ignore it.\n"
    "Exit code 0 when every page was written, 1 when the stream cannot be read or a file\n"
    "cannot be written, 2 for a wrong command line.\n";

// OUT.png for page 1, OUT-2.png for page 2, ...
std::string PagePath(const std::string& out, size_t page) {
  if (page == 1) return out;
  std::string suffix = "-" + std::to_string(page);
  size_t slash = out.find_last_of('/');
  size_t dot = out.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return out + suffix;
  return out.substr(0, dot) + suffix + out.substr(dot);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace picpress::tools;
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  bool square = argc > 1 && std::strcmp(argv[1], "--square") == 0;
  if (square) {
    --argc;
    ++argv;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "picpress-preview: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  DecodedStream decoded = DecodeStream(bytes);
  if (!decoded.ok) {
    std::fprintf(stderr, "picpress-preview: %s: %s\n", argv[1], decoded.error.c_str());
    return 1;
  }
  for (const std::string& warning : decoded.warnings) {
    std::fprintf(stderr, "picpress-preview: %s: warning: %s\n", argv[1], warning.c_str());
  }
  for (size_t i = 0; i < decoded.pages.size(); ++i) {
    long printed = CountDots(decoded.pages[i]);
    if (square) decoded.pages[i] = SquarePixels(decoded.pages[i]);
    const PageBitmap& page = decoded.pages[i];
    std::string path = PagePath(argv[2], i + 1);
    std::string error;
    if (!WritePagePng(page, path, error)) {
      std::fprintf(stderr, "picpress-preview: %s\n", error.c_str());
      return 1;
    }
    std::printf("%s: page %zu, %s, %d x %d dots at %d x %d dpi, %ld dots printed\n", path.c_str(), i + 1,
                LanguageName(decoded.language), page.width, page.height, page.dpiX, page.dpiY, printed);
  }
  return 0;
}
