#pragma once
// Where each dot of a raster lands on the printed page, from the printer languages' rules
// alone, never from the code that writes the streams: the round-trip test and the whole-pass
// fuzz target hold the page the preview's decoder draws against it.
#include <climits>
#include <cmath>
#include <cstdint>

#include "render/page_raster.h"
#include "render/printer_mode.h"

namespace picpress::test {

// The margins as a stream carries them: line feeds of 1/6 inch before the body, and the left
// margin in tenths of an inch (blanks on an Epson, the row's column on a LaserJet).
struct StreamMargins {
  long lineFeeds = 0;
  long tenths = 0;
};

// The margins a print of TM inches and LM10 tenths sends: TM x 6 rounded half to even, and a
// negative margin sends nothing.
inline StreamMargins MarginsFor(float tm, int lm10) {
  const long lineFeeds = std::lrint(tm * 6.0f);
  return StreamMargins{lineFeeds > 0 ? lineFeeds : 0, lm10 > 0 ? lm10 : 0};
}

// Where the body starts on the page, in dots of the decoder's grid: the top left dot of the
// first LaserJet row, or the top pin of the first Epson column. A LaserJet prints nothing
// from page column `right` on.
struct PagePlacement {
  long x = 0;
  long y = 0;
  long right = LONG_MAX;
  long pagesBefore = 0;  // pages a LaserJet ejected on the margin's line feeds
};

// A LaserJet's text area on letter: the lines below the top margin before a line feed ejects.
constexpr long kLaserJetTextLines = 60;

// The placement rules. An Epson page starts where the paper stands: a line feed is 1/6 inch
// (36 rows at 216 dpi on an FX, 30 at 180 dpi on an LQ), a blank 1/10 inch (12 or 18 columns).
// A LaserJet on letter paper: its logical page begins 1/4 inch from the paper's left edge and
// ends 8 inches on; the first line lies 0.75 of a line below the 1/2-inch top margin, 0.625
// inch from the paper's top; a line feed moves 1/6 inch and a column is 1/10 inch, up to the
// logical page's right edge; a line feed past the 60th line ejects the page and starts the
// next on its first line. A pixel of the raster's grid is printed when its centre lies
// inside a raster dot: a 150-dpi row 168.75 pixels down prints on pixel row 169.
inline PagePlacement PlacementFor(PrinterMode mode, StreamMargins margins) {
  if (!IsLaserJet(mode)) {
    if (mode == PrinterMode::Lq) return {margins.tenths * 18, margins.lineFeeds * 30};
    return {margins.tenths * 12, margins.lineFeeds * 36};
  }
  // In 1/7200 inch, the unit in which every distance above is whole.
  const long dpi = mode == PrinterMode::LaserJetHiRes ? 300 : 150;
  const long left = 1800;
  const long right = left + 8 * 7200;
  const long column = left + margins.tenths * 720;
  const long x = column < right ? column : right;
  // The line feed that passes line 60 ejects the page and leaves the cursor on the first line.
  const long y = 4500 + margins.lineFeeds % kLaserJetTextLines * 1200;
  const long pixel = 7200 / dpi;
  auto firstCentreFrom = [pixel](long p) { return (2 * p - pixel + 2 * pixel - 1) / (2 * pixel); };
  return {firstCentreFrom(x), firstCentreFrom(y), firstCentreFrom(right),
          margins.lineFeeds / kLaserJetTextLines};
}

// Calls visit(x, y) for every set bit of the raster that the printer prints, with its dot on
// the decoder's page grid, and returns how many set bits it does not print. A LaserJet row is
// one dot line, the first word's top bit leftmost; the rows go down from RasterLines. An FX word
// is two 8-pin passes down the 216-dpi grid (1/216 inch apart at HiRes, 24/216 at LoRes), 120 dpi
// across; an LQ column is its bytes top down, eight rows each, at 180 dpi. Epson columns run
// from the far end when the raster is transposed; words go down from RasterWords. No two bits
// share a dot.
template <typename Visit>
long ForEachPrintedDot(const PageRaster& r, PrinterMode mode, PagePlacement at, Visit&& visit) {
  long dropped = 0;
  auto columnX = [&](int i) { return at.x + (r.Transposed ? r.RasterLines - i : i); };
  for (int i = 0; i <= r.RasterLines; ++i) {
    for (int j = 0; j <= r.RasterWords; ++j) {
      const uint16_t w = r.Word(i, j);
      if (w == 0) continue;
      for (int bit = 0; bit < 16; ++bit) {
        if (!(w & (1u << bit))) continue;
        if (IsLaserJet(mode)) {
          const long x = at.x + 16L * j + (15 - bit);
          if (x >= at.right) {
            ++dropped;
            continue;
          }
          visit(x, at.y + (r.RasterLines - i));
        } else if (mode != PrinterMode::Lq) {
          const bool hiRes = mode == PrinterMode::FxHiRes;
          const long wordTop = at.y + static_cast<long>(r.RasterWords - j) * (hiRes ? 24 : 48);
          const long y = bit >= 8 ? wordTop + 3 * (15 - bit) : wordTop + (hiRes ? 1 : 24) + 3 * (7 - bit);
          visit(columnX(i), y);
        } else {
          const long q2 = 2L * (r.RasterWords - j) + (bit >= 8 ? 0 : 1);
          visit(columnX(i), at.y + 8 * q2 + (7 - bit % 8));
        }
      }
    }
  }
  return dropped;
}

}  // namespace picpress::test
