#pragma once
// Four floats at once, for the rasteriser's loops over a row's pixels: SSE2 on x86-64 (every
// amd64 processor has it), the same arithmetic a lane at a time elsewhere. The operators + - *
// / are the compiler's own on these types.
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace picpress::lanes {

// The versions of the rasteriser's loops, chosen when the program starts: one built for AVX2,
// where the processor has it, and one for any processor. Every version gives the same bytes.
enum class Version { Portable, Avx2 };
inline bool Has(Version version) {
#if defined(__x86_64__)
  if (version == Version::Avx2) return __builtin_cpu_supports("avx2");
#else
  if (version == Version::Avx2) return false;
#endif
  return true;
}
inline Version Chosen() {
  static const Version chosen = Has(Version::Avx2) ? Version::Avx2 : Version::Portable;
  return chosen;
}

#if defined(__SSE2__)
using F4 = __m128;
inline F4 Splat(float v) {
  return _mm_set1_ps(v);
}
inline F4 Min(F4 a, F4 b) {
  return _mm_min_ps(a, b);
}
inline F4 Max(F4 a, F4 b) {
  return _mm_max_ps(a, b);
}
inline F4 Sqrt(F4 a) {
  return _mm_sqrt_ps(a);
}
// a where keep's lane is a < b, else 0.
inline F4 WhereLess(F4 a, F4 b, F4 keep) {
  return _mm_and_ps(_mm_cmplt_ps(a, b), keep);
}
// a where b's lane is greater than limit, else c.
inline F4 WhereGreater(F4 b, F4 limit, F4 a, F4 c) {
  const F4 m = _mm_cmpgt_ps(b, limit);
  return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, c));
}
// Eight bytes (each lane's value truncated, 0 to 255) laid over bytes[0, 8) by the greater.
inline void MaxInto(uint8_t* bytes, F4 low, F4 high) {
  const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(low), _mm_cvttps_epi32(high));
  const __m128i eight = _mm_packus_epi16(words, words);
  const __m128i was = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_max_epu8(eight, was));
}
// Each lane the sum of it and the lanes before it.
inline F4 RunningSum(F4 a) {
  a = _mm_add_ps(a, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(a), 4)));
  return _mm_add_ps(a, _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(a), 8)));
}
// The last lane in every lane.
inline F4 Last(F4 a) {
  return _mm_shuffle_ps(a, a, 0xFF);
}
inline float First(F4 a) {
  return _mm_cvtss_f32(a);
}
// Whether every lane is strictly between 0 and 1.
inline bool AllBetween01(F4 a) {
  return _mm_movemask_ps(_mm_and_ps(_mm_cmpgt_ps(a, _mm_setzero_ps()), _mm_cmplt_ps(a, _mm_set1_ps(1)))) ==
         15;
}
inline F4 Abs(F4 a) {
  return _mm_andnot_ps(_mm_set1_ps(-0.0f), a);
}
// Four bytes, each lane's value (0 to 255) truncated.
inline void StoreBytes(uint8_t* bytes, F4 a) {
  const __m128i words = _mm_packs_epi32(_mm_cvttps_epi32(a), _mm_setzero_si128());
  const int four = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
  std::memcpy(bytes, &four, 4);
}
#else
using F4 = float __attribute__((vector_size(16)));
inline F4 Splat(float v) {
  return F4{v, v, v, v};
}
template <typename Op>
inline F4 Each(F4 a, F4 b, Op op) {
  F4 r;
  for (int k = 0; k < 4; ++k) r[k] = op(a[k], b[k]);
  return r;
}
inline F4 Min(F4 a, F4 b) {
  return Each(a, b, [](float x, float y) { return x < y ? x : y; });
}
inline F4 Max(F4 a, F4 b) {
  return Each(a, b, [](float x, float y) { return x > y ? x : y; });
}
inline F4 Sqrt(F4 a) {
  return Each(a, a, [](float x, float) { return __builtin_sqrtf(x); });
}
inline F4 WhereLess(F4 a, F4 b, F4 keep) {
  F4 r;
  for (int k = 0; k < 4; ++k) r[k] = a[k] < b[k] ? keep[k] : 0.0f;
  return r;
}
inline F4 WhereGreater(F4 b, F4 limit, F4 a, F4 c) {
  F4 r;
  for (int k = 0; k < 4; ++k) r[k] = b[k] > limit[k] ? a[k] : c[k];
  return r;
}
inline void MaxInto(uint8_t* bytes, F4 low, F4 high) {
  for (int k = 0; k < 8; ++k) {
    const auto v = static_cast<uint8_t>(static_cast<int>(k < 4 ? low[k] : high[k - 4]));
    if (v > bytes[k]) bytes[k] = v;
  }
}
inline F4 RunningSum(F4 a) {
  // Summed as the SSE2 shifts sum, so that every processor gives the same bytes.
  const F4 b = a + F4{0, a[0], a[1], a[2]};
  return b + F4{0, 0, b[0], b[1]};
}
inline F4 Last(F4 a) {
  return Splat(a[3]);
}
inline float First(F4 a) {
  return a[0];
}
inline bool AllBetween01(F4 a) {
  for (int k = 0; k < 4; ++k)
    if (!(a[k] > 0 && a[k] < 1)) return false;
  return true;
}
inline F4 Abs(F4 a) {
  return Each(a, a, [](float x, float) { return __builtin_fabsf(x); });
}
inline void StoreBytes(uint8_t* bytes, F4 a) {
  for (int k = 0; k < 4; ++k) bytes[k] = static_cast<uint8_t>(static_cast<int>(a[k]));
}
#endif

inline F4 Within(F4 v, float low, float high) {
  return Min(Max(v, Splat(low)), Splat(high));
}

// Eight floats at once as the compiler's own vector type, for loops built in both versions:
// one AVX register in the AVX2 version, two SSE2 registers in the other, the same arithmetic
// lane by lane in each (AVX2 alone brings no fused multiply-add). Always inlined, so that each
// version's code is its own and no call passes them between versions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
using F8 = float __attribute__((vector_size(32)));
using I8 = int32_t __attribute__((vector_size(32)));
#define PICPRESS_LANES8 [[gnu::always_inline]] inline

PICPRESS_LANES8 F8 Splat8(float v) {
  return F8{} + v;
}
PICPRESS_LANES8 F8 Min(F8 a, F8 b) {
  return a < b ? a : b;
}
PICPRESS_LANES8 F8 Max(F8 a, F8 b) {
  return a > b ? a : b;
}
PICPRESS_LANES8 F8 Within(F8 v, float low, float high) {
  return Min(Max(v, Splat8(low)), Splat8(high));
}
PICPRESS_LANES8 F8 Abs(F8 a) {
  return reinterpret_cast<F8>(reinterpret_cast<I8>(a) & 0x7fffffff);
}
PICPRESS_LANES8 F8 Sqrt(F8 a) {
  F8 r;
  for (int k = 0; k < 8; ++k) r[k] = __builtin_sqrtf(a[k]);
  return r;
}
// keep where a < b, else 0.
PICPRESS_LANES8 F8 WhereLess(F8 a, F8 b, F8 keep) {
  return a < b ? keep : F8{};
}
// a where b > limit, else c.
PICPRESS_LANES8 F8 WhereGreater(F8 b, F8 limit, F8 a, F8 c) {
  return b > limit ? a : c;
}
#if defined(__SSE2__)
// The halves of eight lanes as SSE2 registers, which both versions have.
PICPRESS_LANES8 __m128i Low(I8 a) {
  return reinterpret_cast<__m128i>(__builtin_shufflevector(a, a, 0, 1, 2, 3));
}
PICPRESS_LANES8 __m128i High(I8 a) {
  return reinterpret_cast<__m128i>(__builtin_shufflevector(a, a, 4, 5, 6, 7));
}
// Whether every lane is strictly between 0 and 1.
PICPRESS_LANES8 bool AllBetween01(F8 a) {
  const I8 inside = (a > Splat8(0)) & (a < Splat8(1));
  return _mm_movemask_epi8(_mm_and_si128(Low(inside), High(inside))) == 0xFFFF;
}
// Eight bytes (each lane's value truncated, 0 to 255) laid over bytes[0, 8) by the greater.
PICPRESS_LANES8 void MaxInto(uint8_t* bytes, F8 a) {
  const I8 whole = __builtin_convertvector(a, I8);
  const __m128i words = _mm_packs_epi32(Low(whole), High(whole));
  const __m128i eight = _mm_packus_epi16(words, words);
  const __m128i was = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(bytes), _mm_max_epu8(eight, was));
}
#else
PICPRESS_LANES8 bool AllBetween01(F8 a) {
  for (int k = 0; k < 8; ++k)
    if (!(a[k] > 0 && a[k] < 1)) return false;
  return true;
}
PICPRESS_LANES8 void MaxInto(uint8_t* bytes, F8 a) {
  for (int k = 0; k < 8; ++k) {
    const auto v = static_cast<uint8_t>(static_cast<int>(a[k]));
    if (v > bytes[k]) bytes[k] = v;
  }
}
#endif
#undef PICPRESS_LANES8
#pragma GCC diagnostic pop

}  // namespace picpress::lanes
