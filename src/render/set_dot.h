#pragma once
// SetDot: the one way a dot reaches ByteArray. It runs for every dot of a chart, so the common
// case is inline with one bounds test and the fatal report is out of line.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "render/page_raster.h"

namespace picpress {

// The raster as a drawing holds it while it sets dots: what SetDot reads, copied out of the
// PageRaster once per line or text, so that writing a word does not make the compiler read
// the raster's bounds and masks again for the next dot.
struct DotWriter {
  explicit DotWriter(PageRaster& r)
      : raster(r),
        words(r.ByteArray.data()),
        wordsPerLine(static_cast<size_t>(r.RasterWords + 1)),
        lastLine(static_cast<unsigned>(r.RasterLines)),
        // p runs over the dots of a line's words, and never past 16 bits.
        dotsPerLine(std::min(16u * static_cast<unsigned>(r.RasterWords + 1), 32768u)),
        transposed(r.Transposed),
        fromFarEdge(!r.Transposed && r.laserJet),
        yDots(r.YDots),
        mask(r.MaskTable) {}
  PageRaster& raster;  // for the fatal report
  uint16_t* words;
  size_t wordsPerLine;
  unsigned lastLine;
  unsigned dotsPerLine;
  bool transposed;
  bool fromFarEdge;  // the LaserJet prints its raster rows from the top of the chart down
  int yDots;
  BitTable mask;
};

// The fatal end of a dot that SetDot refuses: error 6 when the LaserJet's count of the dot at
// drawing y from the far edge leaves 16 bits, error 9 for a dot outside the raster.
[[noreturn]] void RefuseDot(const PageRaster& raster, int16_t y);

// Sets the dot at drawing coordinates (x, y). A dot that falls outside the raster is fatal
// error 9 and nothing is written.
inline void SetDot(DotWriter& w, int16_t x, int16_t y) {
  const int i = w.transposed ? y : x;
  const int p = w.transposed ? x : w.fromFarEdge ? w.yDots - y : y;
  // As unsigned numbers a negative i or p fails the same tests as one past the end.
  if (static_cast<unsigned>(i) > w.lastLine || static_cast<unsigned>(p) >= w.dotsPerLine)
    RefuseDot(w.raster, y);
  w.words[static_cast<size_t>(i) * w.wordsPerLine + static_cast<size_t>(p >> 4)] |= w.mask[p & 15];
}
inline void SetDot(PageRaster& raster, int16_t x, int16_t y) {
  DotWriter w(raster);
  SetDot(w, x, y);
}

}  // namespace picpress
