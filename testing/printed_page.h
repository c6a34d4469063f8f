#pragma once
// Where each dot of a raster lands on the printed page, from the printer languages' rules
// alone, never from the code that writes the streams: the round-trip test and the whole-pass
// fuzz target hold the page the preview's decoder draws against it.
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

// Calls visit(x, y) for every set bit of the raster, with the dot the printer makes of it on
// the decoder's page grid: a LaserJet row is one dot line, first word's top bit leftmost, from
// column tenths / 10 inch, on a grid of its own dpi; an FX word is two 8-pin passes down a
// 216-dpi grid (1/216 inch apart at HiRes, 24/216 at LoRes), 120 dpi across; an LQ column is its
// bytes top down, eight rows each, at 180 dpi. Epson columns run from the far end when the
// raster is transposed. No two bits share a dot.
template <typename Visit>
void ForEachPrintedDot(const PageRaster& r, PrinterMode mode, StreamMargins margins, Visit&& visit) {
  const long lf = margins.lineFeeds;
  const long lm10 = margins.tenths;
  auto columnX = [&](int i, long x0) { return x0 + (r.Transposed ? r.RasterLines - i : i); };
  for (int i = 0; i <= r.RasterLines; ++i) {
    for (int j = 0; j <= r.RasterWords; ++j) {
      const uint16_t w = r.Word(i, j);
      if (w == 0) continue;
      for (int bit = 0; bit < 16; ++bit) {
        if (!(w & (1u << bit))) continue;
        if (IsLaserJet(mode)) {
          const long dpi = mode == PrinterMode::LaserJetHiRes ? 300 : 150;
          visit(lm10 * dpi / 10 + 16L * j + (15 - bit), lf * dpi / 6 + (r.RasterLines - i));
        } else if (mode != PrinterMode::Lq) {
          const bool hiRes = mode == PrinterMode::FxHiRes;
          const long wordTop = lf * 36 + static_cast<long>(r.RasterWords - j) * (hiRes ? 24 : 48);
          const long y = bit >= 8 ? wordTop + 3 * (15 - bit) : wordTop + (hiRes ? 1 : 24) + 3 * (7 - bit);
          visit(columnX(i, lm10 * 12), y);
        } else {
          const long q2 = 2L * (r.RasterWords - j) + (bit >= 8 ? 0 : 1);
          visit(columnX(i, lm10 * 18), lf * 30 + 8 * q2 + (7 - bit % 8));
        }
      }
    }
  }
}

}  // namespace picpress::test
