#include "picture/pixel_band.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "picture/lanes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace picpress {
namespace {

uint8_t Byte(double v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// The part of [at, at + 1) inside [lo, hi).
double Inside(double at, double lo, double hi) {
  return std::clamp(std::min(at + 1, hi) - std::max(at, lo), 0.0, 1.0);
}

// Eight pixels' 16-bit lanes: the compiler's vector type, one SSE2 register on x86-64.
using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Words8 = uint16_t __attribute__((vector_size(16)));

inline Words8 Load8(const uint8_t* p) {
#if defined(__SSE2__)
  // The compiler widens a vector of bytes a lane at a time; unpacking with zeros is one step.
  const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
  return reinterpret_cast<Words8>(_mm_unpacklo_epi8(b, _mm_setzero_si128()));
#else
  Bytes8 b;
  std::memcpy(&b, p, sizeof b);
  return __builtin_convertvector(b, Words8);
#endif
}

// Each lane is 0 to 255.
inline void Store8(uint8_t* p, Words8 w) {
#if defined(__SSE2__)
  const __m128i v = reinterpret_cast<__m128i>(w);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
#else
  const Bytes8 b = __builtin_convertvector(w, Bytes8);
  std::memcpy(p, &b, sizeof b);
#endif
}

// n / 255 rounded to the nearest is (v + v / 256) / 256 with v = n + 128, all in 16 bits; and
// that is v * 257 / 65536, the high half of one multiplication.
inline uint8_t Over(uint8_t byte, uint8_t alpha, uint8_t ink) {
  const auto v = static_cast<uint16_t>(byte * (255 - alpha) + ink * alpha + 128);
  return static_cast<uint8_t>(static_cast<uint16_t>(v + (v >> 8)) >> 8);
}

inline Words8 Over8(Words8 bytes, Words8 alpha, Words8 inkTimesAlpha) {
  const Words8 v = bytes * (255 - alpha) + inkTimesAlpha + 128;
#if defined(__SSE2__)
  return reinterpret_cast<Words8>(_mm_mulhi_epu16(reinterpret_cast<__m128i>(v), _mm_set1_epi16(257)));
#else
  return (v + (v >> 8)) >> 8;
#endif
}

// The planes' pixels as RGB: a plain loop, which the compiler makes a byte shuffle of in the
// AVX2 version; every version writes the same bytes.
[[gnu::always_inline]] inline void InterleaveBody(const uint8_t* __restrict r, const uint8_t* __restrict g,
                                                  const uint8_t* __restrict b, uint8_t* __restrict out,
                                                  int n) {
  for (int x = 0; x < n; ++x) {
    out[3 * x] = r[x];
    out[3 * x + 1] = g[x];
    out[3 * x + 2] = b[x];
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void InterleaveAvx2(const uint8_t* __restrict r, const uint8_t* __restrict g,
                                                    const uint8_t* __restrict b, uint8_t* __restrict out,
                                                    int n) {
  InterleaveBody(r, g, b, out, n);
}
#endif

void Interleave(const uint8_t* __restrict r, const uint8_t* __restrict g, const uint8_t* __restrict b,
                uint8_t* __restrict out, int n) {
#if defined(__x86_64__)
  if (lanes::Chosen() == lanes::Version::Avx2) return InterleaveAvx2(r, g, b, out, n);
#endif
  InterleaveBody(r, g, b, out, n);
}

}  // namespace

void BlendRun(uint8_t* __restrict bytes, const uint8_t* __restrict alpha, int n, uint8_t ink) {
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const Words8 a = Load8(alpha + i);
    Store8(bytes + i, Over8(Load8(bytes + i), a, a * ink));
  }
  for (; i < n; ++i) bytes[i] = Over(bytes[i], alpha[i], ink);
}

namespace {

// The ink over n pixels of each of the planes by their alphas, eight at a time, the alphas
// cleared as they are taken: n is a multiple of 8, the planes and alphas readable and writable
// that far (an alpha of 0 writes a byte back as it was).
template <int kChannels>
void BlendEightsAndClear(uint8_t* const* planes, uint8_t* alpha, int n, const Ink& ink) {
  for (int i = 0; i < n; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, alpha + i, 8);
    // A touched block may hold no coverage where a stroke's row only passed by it.
    if (eight == 0) continue;
    const Words8 a = Load8(alpha + i);
    std::memset(alpha + i, 0, 8);
    for (int c = 0; c < kChannels; ++c)
      Store8(planes[c] + i, Over8(Load8(planes[c] + i), a, a * ink.value[c]));
  }
}

}  // namespace

PixelBand::PixelBand(int width, int maxRows, bool grey)
    : width_(width),
      channels_(grey ? 1 : 3),
      planes_(static_cast<size_t>(width) * channels_ * maxRows + CoverageMask::kSlack),
      packed_(static_cast<size_t>(width) * channels_) {}

void PixelBand::Place(int top, int rows) {
  top_ = top;
  rows_ = rows;
  std::memset(planes_.data(), 255, static_cast<size_t>(width_) * channels_ * rows);
}

const uint8_t* PixelBand::Row(int y) {
  if (channels_ == 1) return Plane(y, 0);
  const uint8_t* r = Plane(y, 0);
  const uint8_t* g = Plane(y, 1);
  const uint8_t* b = Plane(y, 2);
  Interleave(r, g, b, packed_.data(), width_);
  return packed_.data();
}

Ink PixelBand::InkOf(const Rgb& colour) const {
  const uint8_t r = Byte(colour.r);
  const uint8_t g = Byte(colour.g);
  const uint8_t b = Byte(colour.b);
  if (channels_ == 1) return Ink{{static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8), 0, 0}};
  return Ink{{r, g, b}};
}

void PixelBand::BlendPixels(int y, int x, int n, const uint8_t* alpha, const Ink& ink) {
  // An area's edge is a few pixels a row: the last of them are blended as eight, the planes'
  // bytes past them written back as they were (an alpha of 0), which the planes' slack allows.
  const int eights = n & ~7;
  uint8_t last[8] = {};
  std::memcpy(last, alpha + eights, static_cast<size_t>(n - eights));
  const Words8 a = Load8(last);
  for (int c = 0; c < channels_; ++c) {
    uint8_t* plane = Plane(y, c) + x;
    BlendRun(plane, alpha, eights, ink.value[c]);
    if (eights < n) Store8(plane + eights, Over8(Load8(plane + eights), a, a * ink.value[c]));
  }
}

void PixelBand::FillPixels(int y, int x, int n, const Ink& ink) {
  for (int c = 0; c < channels_; ++c) std::memset(Plane(y, c) + x, ink.value[c], static_cast<size_t>(n));
}

void PixelBand::Paint(CoverageMask& mask, const Ink& ink) {
  for (int y = top_; y < top_ + rows_; ++y) {
    uint8_t* cover = mask.Row(y);
    mask.TakeRuns(y, [&](int x0, int x1) {
      // Runs are whole blocks of 8 but at the row's end, where the mask's and the planes'
      // slack take the rest.
      const int n = (x1 - x0 + 7) & ~7;
      uint8_t* at[3];
      for (int c = 0; c < channels_; ++c) at[c] = Plane(y, c) + x0;
      if (channels_ == 1)
        BlendEightsAndClear<1>(at, cover + x0, n, ink);
      else
        BlendEightsAndClear<3>(at, cover + x0, n, ink);
    });
  }
}

void PixelBand::KeepInside(double x0, double y0, double x1, double y1) {
  const Ink white{{255, 255, 255}};
  auto fade = [&](int y, int x, double inside) {
    const auto alpha = static_cast<uint8_t>(std::lround((1 - inside) * 255));
    BlendPixels(y, x, 1, &alpha, white);
  };
  // The columns not wholly inside: few, at the sides.
  std::vector<std::pair<int, double>> sides;
  const int innerFrom = std::clamp(static_cast<int>(std::ceil(x0)), 0, width_);
  const int innerTo = std::clamp(static_cast<int>(std::floor(x1)), innerFrom, width_);
  for (int x = 0; x < width_; ++x) {
    if (x == innerFrom) x = innerTo;
    if (x == width_) break;
    const double part = Inside(x, x0, x1);
    if (part < 1) sides.emplace_back(x, part);
  }
  for (int y = top_; y < top_ + rows_; ++y) {
    const double rowPart = Inside(y, y0, y1);
    if (rowPart < 1) {
      for (int x = 0; x < width_; ++x) fade(y, x, rowPart * Inside(x, x0, x1));
      continue;
    }
    for (const auto& [x, part] : sides) fade(y, x, part);
  }
}

}  // namespace picpress
