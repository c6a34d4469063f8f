#pragma once
// Small pieces that the printing frame and the three printer streams share.
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "platform/pc/pc.h"
#include "render/page_raster.h"

namespace picpress {

// The first byte of every printer command, as a one-character string.
inline constexpr char kEscChar[] = "\x1b";

// A printer command: kEscChar and the characters after it.
inline std::string EscCommand(std::string_view rest) {
  std::string command = kEscChar;
  command += rest;
  return command;
}

// The pass's look for a waiting key (at most one a millisecond, see PollKeyDuringPass):
// true when it is Esc; any other key is dropped.
bool EscPressed(Pc& pc);

// T = Nearest(TM x 6) line feeds; a negative margin sends none.
std::string TopMarginLineFeeds(float tm);
// LM10 blanks; a negative margin sends none.
std::string LeftMarginBlanks(int16_t lm10);

// A raster word split for the printer: bits 15..8 and 7..0 of the unsigned word.
inline uint8_t HighByte(uint16_t word) {
  return static_cast<uint8_t>(word >> 8);
}
inline uint8_t LowByte(uint16_t word) {
  return static_cast<uint8_t>(word & 0xFF);
}

// n raster words as the printer takes them, each high byte first, into `out` (2 n bytes).
// Sixteen or eight bytes at a time: the machine's own word order is turned into the
// printer's by swapping the bytes of each word. Every row of every page goes through here.
inline void PutWordsHighByteFirst(const uint16_t* words, size_t n, char* out) {
  size_t j = 0;
  if constexpr (std::endian::native == std::endian::little) {
#ifdef __SSE2__
    for (; j + 8 <= n; j += 8) {
      const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + j));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * j),
                       _mm_or_si128(_mm_slli_epi16(eight, 8), _mm_srli_epi16(eight, 8)));
    }
#endif
    for (; j + 4 <= n; j += 4) {
      uint64_t four;
      std::memcpy(&four, words + j, 8);
      four = ((four & 0x00FF00FF00FF00FFull) << 8) | ((four >> 8) & 0x00FF00FF00FF00FFull);
      std::memcpy(out + 2 * j, &four, 8);
    }
  }
  for (; j < n; ++j) {
    out[2 * j] = static_cast<char>(HighByte(words[j]));
    out[2 * j + 1] = static_cast<char>(LowByte(words[j]));
  }
}

// The Epson column order: 0 up to RasterLines, or down from RasterLines when Transposed.
inline int EpsonColumn(const PageRaster& raster, int k) {
  return raster.Transposed ? raster.RasterLines - k : k;
}

// The two count bytes nL nH that follow an Epson graphics command.
std::string CountBytes(int n);

}  // namespace picpress
