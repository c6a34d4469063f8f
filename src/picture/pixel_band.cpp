#include "picture/pixel_band.h"

#include <algorithm>
#include <cmath>

namespace picpress {
namespace {

uint8_t Byte(double v) {
  return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

// The part of [at, at + 1) inside [lo, hi).
double Inside(double at, double lo, double hi) {
  return std::clamp(std::min(at + 1, hi) - std::max(at, lo), 0.0, 1.0);
}

}  // namespace

Ink PixelBand::InkOf(const Rgb& colour) const {
  const uint8_t r = Byte(colour.r);
  const uint8_t g = Byte(colour.g);
  const uint8_t b = Byte(colour.b);
  if (channels_ == 1) return Ink{{static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8), 0, 0}};
  return Ink{{r, g, b}};
}

void PixelBand::Paint(CoverageMask& mask, const Ink& ink) {
  if (channels_ == 1)
    PaintWith<1>(mask, ink);
  else
    PaintWith<3>(mask, ink);
}

template <int kChannels>
void PixelBand::PaintWith(CoverageMask& mask, const Ink& ink) {
  for (int y = top_; y < top_ + rows_; ++y) {
    uint8_t* cover = mask.Row(y);
    uint8_t* row = Row(y);
    mask.TakeBlocks(y, [&](int x0, int x1) {
      for (int x = x0; x < x1; x += 8) {
        // A touched block may still be clear: its eight pixels looked at at once.
        uint64_t eight = 0;
        const int n = std::min(8, x1 - x);
        std::memcpy(&eight, cover + x, static_cast<size_t>(n));
        if (eight == 0) continue;
        for (int k = x; k < x + n; ++k) {
          if (cover[k] == 0) continue;
          BlendInto<kChannels>(row, k, cover[k], ink);
          cover[k] = 0;
        }
      }
    });
  }
}

void PixelBand::KeepInside(double x0, double y0, double x1, double y1) {
  const Ink white{{255, 255, 255}};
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
    uint8_t* row = Row(y);
    const double rowPart = Inside(y, y0, y1);
    if (rowPart < 1) {
      for (int x = 0; x < width_; ++x)
        Blend(row, x, static_cast<unsigned>(std::lround((1 - rowPart * Inside(x, x0, x1)) * 255)), white);
      continue;
    }
    for (const auto& [x, part] : sides)
      Blend(row, x, static_cast<unsigned>(std::lround((1 - part) * 255)), white);
  }
}

}  // namespace picpress
