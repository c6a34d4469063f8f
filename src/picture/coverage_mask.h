#pragma once
// How much of each pixel of a band the strokes of one paint cover, 0 to 255. Strokes are
// combined by the greatest coverage, so that strokes of one run that overlap (a line drawn back
// over itself, the joints of a polyline) are no darker than one stroke. Each row keeps which
// blocks of 8 pixels were touched, so that painting and clearing go over those only: a run of
// lines across the whole picture touches a few blocks of each row, a label's rows runs of them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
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
  // Bytes a row's writer may read and write back unchanged past the row's last pixel.
  static constexpr int kSlack = 8;

  CoverageMask(int width, int maxRows)
      : width_(width),
        words_((width + kBlock * 64 - 1) / (kBlock * 64)),
        cover_(static_cast<size_t>(words_) * 64 * kBlock * maxRows + kSlack),
        touched_(static_cast<size_t>(words_) * maxRows) {}

  // The band of rows [top, top + rows) the mask stands for from now on; it must be clear.
  void Place(int top, int rows) {
    top_ = top;
    rows_ = rows;
  }
  int width() const { return width_; }
  PixelRect Band() const { return PixelRect{0, top_, width_, top_ + rows_}; }

  uint8_t* Row(int y) { return &cover_[static_cast<size_t>(y - top_) * words_ * 64 * kBlock]; }
  // Row y has coverage in [x0, x1) (0 <= x0 < x1). A stroke's row mostly lies within one word
  // of blocks: that is one OR.
  void Touch(int y, int x0, int x1) {
    uint64_t* words = &touched_[static_cast<size_t>(y - top_) * words_];
    const unsigned first = static_cast<unsigned>(x0) / kBlock;
    const unsigned last = static_cast<unsigned>(x1 - 1) / kBlock;
    const uint64_t from = ~uint64_t{0} << (first % 64);
    const uint64_t upTo = ~uint64_t{0} >> (63 - last % 64);
    if (first / 64 == last / 64) {
      words[first / 64] |= from & upTo;
      return;
    }
    words[first / 64] |= from;
    for (unsigned w = first / 64 + 1; w < last / 64; ++w) words[w] = ~uint64_t{0};
    words[last / 64] |= upTo;
  }
  // Calls each(x0, x1) for each run of touched blocks of row y, and forgets them: the caller
  // zeroes their pixels.
  template <typename Each>
  void TakeRuns(int y, Each&& each) {
    uint64_t* words = &touched_[static_cast<size_t>(y - top_) * words_];
    int from = -1;  // the open run's first block
    int next = -1;  // the block after it
    for (int w = 0; w < words_; ++w) {
      uint64_t bits = words[w];
      words[w] = 0;
      while (bits != 0) {
        const int b = w * 64 + __builtin_ctzll(bits);
        // The run of set bits from b on, at once.
        const uint64_t rest = ~(bits >> (b % 64));
        const int n = rest == 0 ? 64 - b % 64 : __builtin_ctzll(rest);
        bits = n + b % 64 >= 64 ? 0 : bits & ~((uint64_t{1} << (n + b % 64)) - 1);
        if (b != next) {
          if (from >= 0) each(from * kBlock, std::min(next * kBlock, width_));
          from = b;
        }
        next = b + n;
      }
    }
    if (from >= 0) each(from * kBlock, std::min(next * kBlock, width_));
  }
  void Clear() {
    for (int y = top_; y < top_ + rows_; ++y) {
      uint8_t* row = Row(y);
      TakeRuns(y, [row](int x0, int x1) { std::memset(row + x0, 0, static_cast<size_t>(x1 - x0)); });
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
