#pragma once
// The page raster ByteArray and the values of the pass that PrepareRaster leaves for the
// drawing and the printing.
#include <array>
#include <cstddef>
#include <cstdint>

#include "render/bit_tables.h"
#include "render/zeroed_words.h"

namespace picpress {

struct PageRaster {
  int16_t RasterLines = 1;  // upper bound of the first index
  int16_t RasterWords = 1;  // upper bound of the second index
  bool Transposed = false;
  bool laserJet = false;  // with Transposed clear, SetDot counts p from the far edge (YDots - y)
  int16_t XDots = 0;
  int16_t YDots = 0;
  float XScale = 0;
  float YScale = 0;
  float TextScale = 0;
  float TextAspect = 0;
  BitTable MaskTable{};
  // Despite its name an array of 16-bit words, sixteen dots to a word: (RasterLines + 1) x
  // (RasterWords + 1) of them in one allocation, row-major by first index.
  ZeroedWords ByteArray = ZeroedWords(4);

  uint16_t& Word(int i, int j) { return ByteArray[static_cast<std::size_t>(i) * (RasterWords + 1) + j]; }
  uint16_t Word(int i, int j) const { return ByteArray[static_cast<std::size_t>(i) * (RasterWords + 1) + j]; }
};

}  // namespace picpress
