#pragma once
// SetDot: the one way a dot reaches ByteArray, and the raster addressing that the quick loops
// of lines and text step through. It runs for every dot of a chart, so the common case is
// inline with one bounds test and the fatal report is out of line.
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

// A dot's place in the raster: its line i (ByteArray's first index) and its dot p along the
// line, which is the mask's entry p MOD 16 in the line's word p \ 16.
struct RasterPlace {
  int line;
  int dot;
};

// Where the dot at drawing coordinates (x, y) lies: the raster's one addressing.
inline RasterPlace PlaceOf(const DotWriter& w, int x, int y) {
  return {w.transposed ? y : x, w.transposed ? x : w.fromFarEdge ? w.yDots - y : y};
}
// The change of line and dot for a move of (dx, dy), the same from every place: the addressing
// is linear but for the far edge's offset, so a walk may step its place instead of finding it
// dot by dot. A move along one axis changes only the line or only the dot, by its length or
// minus it.
inline RasterPlace StepOf(const DotWriter& w, int dx, int dy) {
  const RasterPlace origin = PlaceOf(w, 0, 0);
  const RasterPlace to = PlaceOf(w, dx, dy);
  return {to.line - origin.line, to.dot - origin.dot};
}

// As unsigned numbers a negative line or dot fails the same test as one past the end.
inline bool LineInside(const DotWriter& w, int line) {
  return static_cast<unsigned>(line) <= w.lastLine;
}
inline bool DotInside(const DotWriter& w, int dot) {
  return static_cast<unsigned>(dot) < w.dotsPerLine;
}
inline bool Inside(const DotWriter& w, RasterPlace r) {
  return LineInside(w, r.line) && DotInside(w, r.dot);
}

// The first word of a line, and the distance in words from a line to the next.
inline uint16_t* LineOf(const DotWriter& w, int line) {
  return w.words + static_cast<size_t>(line) * w.wordsPerLine;
}
inline ptrdiff_t LineStep(const DotWriter& w, int lines) {
  return lines * static_cast<ptrdiff_t>(w.wordsPerLine);
}
// ORs the bit of the dot into its word of the line; neither is checked.
inline void SetInLine(const DotWriter& w, uint16_t* line, int dot) {
  line[dot >> 4] |= w.mask[dot & 15];
}
inline void SetAt(const DotWriter& w, RasterPlace r) {
  SetInLine(w, LineOf(w, r.line), r.dot);
}

// The fatal end of a dot that SetDot refuses: error 6 when the LaserJet's count of the dot at
// drawing y from the far edge leaves 16 bits, error 9 for a dot outside the raster.
[[noreturn]] void RefuseDot(const PageRaster& raster, int16_t y);

// Sets the dot at drawing coordinates (x, y). A dot that falls outside the raster is fatal
// error 9 and nothing is written.
inline void SetDot(DotWriter& w, int16_t x, int16_t y) {
  const RasterPlace r = PlaceOf(w, x, y);
  if (!Inside(w, r)) RefuseDot(w.raster, y);
  SetAt(w, r);
}
inline void SetDot(PageRaster& raster, int16_t x, int16_t y) {
  DotWriter w(raster);
  SetDot(w, x, y);
}

}  // namespace picpress
