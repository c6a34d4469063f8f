#pragma once
// How much of each pixel of a band the strokes of one paint cover, 0 to 255. Strokes are
// combined by the greatest coverage, so that strokes of one run that overlap (a line drawn back
// over itself, the joints of a polyline) are no darker than one stroke. Each row keeps which
// blocks of 8 pixels were touched, so that painting and clearing go over those only: a run of
// lines across the whole picture touches a few blocks of each row.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace picpress {

// Pixels [x0, x1) x [y0, y1) of the picture.
struct PixelRect {
  int x0;
  int y0;
  int x1;
  int y1;
};

class CoverageMask {
 public:
  static constexpr int kBlock = 8;

  CoverageMask(int width, int maxRows)
      : width_(width),
        words_((width + kBlock * 64 - 1) / (kBlock * 64)),
        cover_(static_cast<size_t>(words_) * 64 * kBlock * maxRows),
        touched_(static_cast<size_t>(words_) * maxRows) {}

  // The band of rows [top, top + rows) the mask stands for from now on; it must be clear.
  void Place(int top, int rows) {
    top_ = top;
    rows_ = rows;
  }
  int width() const { return width_; }
  PixelRect Band() const { return PixelRect{0, top_, width_, top_ + rows_}; }

  uint8_t* Row(int y) { return &cover_[static_cast<size_t>(y - top_) * words_ * 64 * kBlock]; }
  // Row y has coverage in [x0, x1) (x1 > x0).
  void Touch(int y, int x0, int x1) {
    uint64_t* words = &touched_[static_cast<size_t>(y - top_) * words_];
    for (int b = x0 / kBlock; b <= (x1 - 1) / kBlock; ++b) words[b / 64] |= uint64_t{1} << (b % 64);
  }
  // Calls each(x0, x1) for the touched blocks of row y, and forgets them: the caller zeroes
  // their pixels.
  template <typename Each>
  void TakeBlocks(int y, Each&& each) {
    uint64_t* words = &touched_[static_cast<size_t>(y - top_) * words_];
    for (int w = 0; w < words_; ++w) {
      uint64_t bits = words[w];
      words[w] = 0;
      while (bits != 0) {
        const int b = w * 64 + __builtin_ctzll(bits);
        bits &= bits - 1;
        const int x0 = b * kBlock;
        each(x0, x0 + kBlock < width_ ? x0 + kBlock : width_);
      }
    }
  }
  void Clear() {
    for (int y = top_; y < top_ + rows_; ++y) {
      uint8_t* row = Row(y);
      TakeBlocks(y, [row](int x0, int x1) {
        for (int x = x0; x < x1; ++x) row[x] = 0;
      });
    }
  }

 private:
  int width_;
  int words_;  // of touched blocks a row
  int top_ = 0;
  int rows_ = 0;
  std::vector<uint8_t> cover_;
  std::vector<uint64_t> touched_;
};

}  // namespace picpress
