#pragma once
// A filled polygon's exact coverage of a band's pixels: each edge adds the signed area it
// bounds to the cells of the rows it crosses, and a running sum along a row gives each pixel's
// covered part, its winding counted non-zero (a hole that winds back is empty, an area that
// overlaps itself is filled once).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "picture/coverage_mask.h"
#include "picture/lanes.h"

namespace picpress {

class AreaCoverage {
 public:
  AreaCoverage(int width, int maxRows)
      : width_(width),
        stride_(width + 2),
        words_((width + 2 + kQuad * 64 - 1) / (kQuad * 64)),
        cells_(static_cast<size_t>(width + 2) * maxRows),
        touched_(static_cast<size_t>(words_) * maxRows) {}

  // The band of rows [top, top + rows) from now on; it must be clear.
  void Place(int top, int rows) {
    top_ = top;
    rows_ = rows;
  }

  // One edge of the polygon, in pixels; edges outside the band's rows add nothing, and the
  // parts left or right of the picture count at its side.
  void AddEdge(double x0, double y0, double x1, double y1);

  // Calls each(x, coverage) for row y's pixels [x0, x1), coverage 0 to 1, and clears the row's
  // cells. [x0, x1) must hold every edge the row has: from the floor of the polygon's least x
  // to past its greatest.
  template <typename Each>
  void Resolve(int y, int x0, int x1, Each&& each) {
    float* cells = &cells_[static_cast<size_t>(y - top_) * stride_];
    const int end = std::min(x1, width_);
    float sum = 0;
    int x = std::max(0, x0);
    for (; x < end; ++x) {
      sum += cells[x];
      cells[x] = 0;
      const float c = std::min(1.0f, std::fabs(sum));
      each(x, c);
    }
    for (; x < std::min(x1 + 2, stride_); ++x) cells[x] = 0;
    std::fill_n(Touched(y), words_, 0);
  }
  // The same as Resolve, the coverage in 255ths, rounded, given as runs of pixels: whole(x, n)
  // for pixels the area covers wholly, part(x, n) for pixels it covers in part, with
  // alpha[x - x0] onwards their coverage; pixels it does not reach are left out. Four pixels at
  // a time, and past the cells an edge reached not summed at all: most of a large area's
  // pixels are wholly inside it or wholly outside.
  template <typename Whole, typename Part>
  void ResolveRuns(int y, int x0, int x1, uint8_t* alpha, Whole&& whole, Part&& part);

 private:
  void AddInside(double x0, double y0, double x1, double y1);

  // Which cells of each row an edge added to, four at a time: the rest of a row is not summed.
  static constexpr int kQuad = 4;
  uint64_t* Touched(int y) { return &touched_[static_cast<size_t>(y - top_) * words_]; }
  // Cells [from, to] of row y were added to.
  void Touch(int y, int from, int to) {
    uint64_t* words = Touched(y);
    for (int q = from / kQuad; q <= to / kQuad; ++q) words[q / 64] |= uint64_t{1} << (q % 64);
  }
  // The first four cells from `quad` on that an edge added to, or `past` if none before it.
  int NextTouched(int y, int quad, int past) {
    const uint64_t* words = Touched(y);
    for (int w = quad / 64; w * 64 < past; ++w) {
      const uint64_t bits = w == quad / 64 ? words[w] & (~uint64_t{0} << (quad % 64)) : words[w];
      if (bits != 0) return std::min(past, w * 64 + __builtin_ctzll(bits));
    }
    return past;
  }

  int width_;
  int stride_;
  int words_;  // of touched fours a row
  int top_ = 0;
  int rows_ = 0;
  std::vector<float> cells_;
  std::vector<uint64_t> touched_;
};

template <typename Whole, typename Part>
void AreaCoverage::ResolveRuns(int y, int x0, int x1, uint8_t* alpha, Whole&& whole, Part&& part) {
  using lanes::F4;
  using lanes::Splat;
  enum Kind { kOutside, kWhole, kPart };
  float* cells = &cells_[static_cast<size_t>(y - top_) * stride_];
  const int end = std::min(x1, width_);
  int x = std::max(0, x0);
  int from = x;
  Kind open = kOutside;
  auto take = [&](Kind kind, int at) {
    if (kind == open) return;
    if (open == kWhole) whole(from, at - from);
    if (open == kPart) part(from, at - from);
    open = kind;
    from = at;
  };
  auto bytes = [](F4 sum, uint8_t* to) {
    lanes::StoreBytes(to, lanes::Min(lanes::Abs(sum), Splat(1)) * Splat(255) + Splat(0.5f));
  };
  // Where no edge reached four cells the sum stays the carry: their coverage is its byte.
  F4 carry = Splat(0);
  uint8_t carried[4] = {0, 0, 0, 0};
  const int fours = x + (end - x) / 4 * 4;  // where the fours end
  while (x < fours) {
    // The fours up to the next one an edge reached hold nothing.
    const int touched = NextTouched(y, x / kQuad, (fours + kQuad - 1) / kQuad) * kQuad;
    if (touched >= x + 4) {
      const int skip = std::min(fours, x + (touched - x) / 4 * 4);
      if (carried[0] == 0) {
        take(kOutside, x);
      } else if (carried[0] == 255) {
        take(kWhole, x);
      } else {
        take(kPart, x);
        std::memset(alpha + (x - x0), carried[0], static_cast<size_t>(skip - x));
      }
      x = skip;
      continue;
    }
    F4 cell;
    std::memcpy(&cell, cells + x, sizeof cell);
    x += 4;
    std::memset(cells + x - 4, 0, sizeof cell);
    const F4 sum = lanes::RunningSum(cell) + carry;
    carry = lanes::Last(sum);
    bytes(carry, carried);
    take(kPart, x - 4);
    bytes(sum, alpha + (x - 4 - x0));
  }
  float sum = lanes::First(carry);
  if (x < end) take(kPart, x);
  for (; x < end; ++x) {
    sum += cells[x];
    cells[x] = 0;
    alpha[x - x0] = static_cast<uint8_t>(std::min(1.0f, std::fabs(sum)) * 255 + 0.5f);
  }
  take(kOutside, x);
  for (; x < std::min(x1 + 2, stride_); ++x) cells[x] = 0;
  std::fill_n(Touched(y), words_, 0);
}

}  // namespace picpress
