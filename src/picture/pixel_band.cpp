#include "picture/pixel_band.h"

#include <algorithm>
#include <cmath>
#include <cstring>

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

void BlendRun(uint8_t* __restrict bytes, const uint8_t* __restrict alpha, int n, uint8_t ink) {
  // v / 255 rounded, as (v + 1 + v / 256) / 256 with v holding the half: all in 16 bits, so
  // that a vector instruction takes eight or sixteen bytes at once.
  for (int i = 0; i < n; ++i) {
    const auto a = static_cast<uint16_t>(alpha[i]);
    const auto v = static_cast<uint16_t>(bytes[i] * (255 - a) + ink * a + 128);
    bytes[i] = static_cast<uint8_t>(static_cast<uint16_t>(v + 1 + (v >> 8)) >> 8);
  }
}

PixelBand::PixelBand(int width, int maxRows, bool grey)
    : width_(width),
      channels_(grey ? 1 : 3),
      planes_(static_cast<size_t>(width) * channels_ * maxRows),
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
  uint8_t* out = packed_.data();
  for (int x = 0; x < width_; ++x) {
    out[3 * x] = r[x];
    out[3 * x + 1] = g[x];
    out[3 * x + 2] = b[x];
  }
  return out;
}

Ink PixelBand::InkOf(const Rgb& colour) const {
  const uint8_t r = Byte(colour.r);
  const uint8_t g = Byte(colour.g);
  const uint8_t b = Byte(colour.b);
  if (channels_ == 1) return Ink{{static_cast<uint8_t>((r * 77 + g * 150 + b * 29) >> 8), 0, 0}};
  return Ink{{r, g, b}};
}

void PixelBand::BlendPixels(int y, int x, int n, const uint8_t* alpha, const Ink& ink) {
  for (int c = 0; c < channels_; ++c) BlendRun(Plane(y, c) + x, alpha, n, ink.value[c]);
}

void PixelBand::Paint(CoverageMask& mask, const Ink& ink) {
  for (int y = top_; y < top_ + rows_; ++y) {
    uint8_t* cover = mask.Row(y);
    mask.TakeRuns(y, [&](int x0, int x1) {
      BlendPixels(y, x0, x1 - x0, cover + x0, ink);
      std::memset(cover + x0, 0, static_cast<size_t>(x1 - x0));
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
