#pragma once
// Reads a captured printer stream the way the printer would and returns the printed pages.
// It knows three languages: PCL raster graphics (LaserJet), Epson FX 9-pin bit images
// (ESC L, ESC J) and Epson LQ 24-pin bit images (ESC * 39, ESC 3). Pages are the paper's
// size, US letter unless told. Pure: bytes in, bitmaps out, nothing read or written.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "page_bitmap.h"

namespace picpress::tools {

enum class StreamLanguage { Unknown, Pcl, EpsonFx, EpsonLq };

// "PCL", "Epson FX", "Epson LQ" or "unknown".
const char* LanguageName(StreamLanguage language);

// The paper the pages are printed on.
enum class Paper { Letter, A4 };

// "letter" or "a4", as libpaper names them.
const char* PaperName(Paper paper);

struct PaperInches {
  double width;
  double height;
};
// 8.5 x 11 inches for letter, 210 x 297 mm for A4.
PaperInches PaperSize(Paper paper);

// Dot grids the pages are drawn on.
//   PCL, RasterDots: the finest raster resolution of the page's rows (300, 150, 100 or 75
//     dpi, square), one pixel per raster dot, a pixel printed when its centre lies inside a
//     dot; Engine: the LaserJet's own 300-dpi grid, on which a 150-dpi dot is 2 x 2 dots.
//   Epson FX: 120 dpi across (the ESC L column grid) x 216 dpi down (the ESC J unit), so
//     each pin of either HiRes pass lands on its own pixel row.
//   Epson LQ: 180 x 180 dpi (the ESC * 39 column grid and the pin pitch).
enum class PclGrid { RasterDots, Engine };

// Told now and then (about every MB) how far the decoding has read, so that a caller holding
// a large stream can let go of the bytes behind it. An offset smaller than the last one told
// means the decoding went back (a page started over on a finer grid, or a new decoding).
using PassedOffset = std::function<void(size_t offset)>;

struct DecodeOptions {
  Paper paper = Paper::Letter;
  PclGrid pclGrid = PclGrid::RasterDots;
};

// How a decoding ended, without the pages.
struct StreamReport {
  bool ok = false;       // the stream was read to its end
  bool stopped = false;  // the page sink asked to stop (not ok, and no error)
  std::string error;     // when neither: what was wrong and at which byte offset
  StreamLanguage language = StreamLanguage::Unknown;
  size_t pageCount = 0;               // pages handed to the sink
  std::vector<std::string> warnings;  // readable but questionable (dots off the page); when ok
};

// Receives each page as soon as the decoder has finished it. The page is the decoder's own
// and is drawn over for the next page: copy it to keep it. Returning false stops the decoding.
using PageSink = std::function<bool(const PageBitmap& page)>;

struct DecodedStream {
  bool ok = false;
  std::string error;  // when not ok: what was wrong and at which byte offset
  StreamLanguage language = StreamLanguage::Unknown;
  std::vector<PageBitmap> pages;      // empty when not ok
  std::vector<std::string> warnings;  // readable but questionable (dots off the page)
};

// Which language the stream is written in, from the escape sequences it holds; Unknown when
// it holds none of the three languages' commands.
StreamLanguage DetectLanguage(std::string_view bytes);

// Decodes the whole stream, one page in memory at a time, whatever the stream holds. A form
// feed ends a page, and so does running off its end as the printers do: on a LaserJet a line
// feed past the bottom of the text area, on an Epson's continuous form the print position
// passing the end of the form. The bytes after the last page break make one more page only
// if there are any. Any byte or command the language does not define, or a command whose data
// the stream cuts short, makes the result not ok; the pages before it have been handed to the
// sink by then. passed, when given, is told how far the decoding has read.
StreamReport DecodeStreamPages(std::string_view bytes, const PageSink& sink,
                               const DecodeOptions& options = {}, const PassedOffset& passed = {});

// The same, keeping every page: for small streams (a 300-dpi page is 1 MB).
DecodedStream DecodeStream(std::string_view bytes, const DecodeOptions& options = {});

}  // namespace picpress::tools
