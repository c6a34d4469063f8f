#include "ccitt_g4.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>

namespace picpress::tools {
namespace {

struct Code {
  uint16_t bits;  // the code, in the low `length` bits
  uint8_t length;
};

// Terminating codes for runs of 0 to 63 pixels, then make-up codes for 64, 128, ... 1728.
constexpr Code kWhiteTerminating[64] = {
    {0x35, 8}, {0x07, 6}, {0x07, 4}, {0x08, 4}, {0x0B, 4}, {0x0C, 4}, {0x0E, 4}, {0x0F, 4},
    {0x13, 5}, {0x14, 5}, {0x07, 5}, {0x08, 5}, {0x08, 6}, {0x03, 6}, {0x34, 6}, {0x35, 6},
    {0x2A, 6}, {0x2B, 6}, {0x27, 7}, {0x0C, 7}, {0x08, 7}, {0x17, 7}, {0x03, 7}, {0x04, 7},
    {0x28, 7}, {0x2B, 7}, {0x13, 7}, {0x24, 7}, {0x18, 7}, {0x02, 8}, {0x03, 8}, {0x1A, 8},
    {0x1B, 8}, {0x12, 8}, {0x13, 8}, {0x14, 8}, {0x15, 8}, {0x16, 8}, {0x17, 8}, {0x28, 8},
    {0x29, 8}, {0x2A, 8}, {0x2B, 8}, {0x2C, 8}, {0x2D, 8}, {0x04, 8}, {0x05, 8}, {0x0A, 8},
    {0x0B, 8}, {0x52, 8}, {0x53, 8}, {0x54, 8}, {0x55, 8}, {0x24, 8}, {0x25, 8}, {0x58, 8},
    {0x59, 8}, {0x5A, 8}, {0x5B, 8}, {0x4A, 8}, {0x4B, 8}, {0x32, 8}, {0x33, 8}, {0x34, 8},
};
constexpr Code kWhiteMakeUp[27] = {
    {0x1B, 5}, {0x12, 5}, {0x17, 6}, {0x37, 7}, {0x36, 8}, {0x37, 8}, {0x64, 8}, {0x65, 8}, {0x68, 8},
    {0x67, 8}, {0xCC, 9}, {0xCD, 9}, {0xD2, 9}, {0xD3, 9}, {0xD4, 9}, {0xD5, 9}, {0xD6, 9}, {0xD7, 9},
    {0xD8, 9}, {0xD9, 9}, {0xDA, 9}, {0xDB, 9}, {0x98, 9}, {0x99, 9}, {0x9A, 9}, {0x18, 6}, {0x9B, 9},
};
constexpr Code kBlackTerminating[64] = {
    {0x37, 10}, {0x02, 3},  {0x03, 2},  {0x02, 2},  {0x03, 3},  {0x03, 4},  {0x02, 4},  {0x03, 5},
    {0x05, 6},  {0x04, 6},  {0x04, 7},  {0x05, 7},  {0x07, 7},  {0x04, 8},  {0x07, 8},  {0x18, 9},
    {0x17, 10}, {0x18, 10}, {0x08, 10}, {0x67, 11}, {0x68, 11}, {0x6C, 11}, {0x37, 11}, {0x28, 11},
    {0x17, 11}, {0x18, 11}, {0xCA, 12}, {0xCB, 12}, {0xCC, 12}, {0xCD, 12}, {0x68, 12}, {0x69, 12},
    {0x6A, 12}, {0x6B, 12}, {0xD2, 12}, {0xD3, 12}, {0xD4, 12}, {0xD5, 12}, {0xD6, 12}, {0xD7, 12},
    {0x6C, 12}, {0x6D, 12}, {0xDA, 12}, {0xDB, 12}, {0x54, 12}, {0x55, 12}, {0x56, 12}, {0x57, 12},
    {0x64, 12}, {0x65, 12}, {0x52, 12}, {0x53, 12}, {0x24, 12}, {0x37, 12}, {0x38, 12}, {0x27, 12},
    {0x28, 12}, {0x58, 12}, {0x59, 12}, {0x2B, 12}, {0x2C, 12}, {0x5A, 12}, {0x66, 12}, {0x67, 12},
};
constexpr Code kBlackMakeUp[27] = {
    {0x0F, 10}, {0xC8, 12}, {0xC9, 12}, {0x5B, 12}, {0x33, 12}, {0x34, 12}, {0x35, 12},
    {0x6C, 13}, {0x6D, 13}, {0x4A, 13}, {0x4B, 13}, {0x4C, 13}, {0x4D, 13}, {0x72, 13},
    {0x73, 13}, {0x74, 13}, {0x75, 13}, {0x76, 13}, {0x77, 13}, {0x52, 13}, {0x53, 13},
    {0x54, 13}, {0x55, 13}, {0x5A, 13}, {0x5B, 13}, {0x64, 13}, {0x65, 13},
};
// Make-up codes for 1792, 1856, ... 2560, the same for both colours.
constexpr Code kExtendedMakeUp[13] = {
    {0x08, 11}, {0x0C, 11}, {0x0D, 11}, {0x12, 12}, {0x13, 12}, {0x14, 12}, {0x15, 12},
    {0x16, 12}, {0x17, 12}, {0x1C, 12}, {0x1D, 12}, {0x1E, 12}, {0x1F, 12},
};

constexpr Code kPass{0x1, 4};
constexpr Code kHorizontal{0x1, 3};
// Vertical modes by a1 - b1, from -3 to 3.
constexpr Code kVertical[7] = {{0x02, 7}, {0x02, 6}, {0x02, 3}, {0x1, 1}, {0x03, 3}, {0x03, 6}, {0x03, 7}};
constexpr Code kEndOfLine{0x001, 12};

// Codes packed from the high bit of each byte on, four bytes at a time, into room made
// beforehand for a row's worth.
class BitWriter {
 public:
  explicit BitWriter(std::vector<uint8_t>& out) : out_(out) {}
  // Makes room for at least the given number of bytes more.
  void Reserve(size_t bytes) {
    if (used_ + bytes > out_.size()) out_.resize(std::max(out_.size() * 2, used_ + bytes));
  }
  void Put(Code code) {
    pending_ = (pending_ << code.length) | code.bits;
    count_ += code.length;
    if (count_ >= 32) {
      count_ -= 32;
      const auto word = static_cast<uint32_t>(pending_ >> count_);
      uint8_t* to = out_.data() + used_;
      to[0] = static_cast<uint8_t>(word >> 24);
      to[1] = static_cast<uint8_t>(word >> 16);
      to[2] = static_cast<uint8_t>(word >> 8);
      to[3] = static_cast<uint8_t>(word);
      used_ += 4;
    }
  }
  // Writes the last bits, the rest of their byte 0, and gives the bytes their true length.
  void Finish() {
    Reserve(8);
    for (; count_ >= 8; count_ -= 8) out_[used_++] = static_cast<uint8_t>(pending_ >> (count_ - 8));
    if (count_ > 0) out_[used_++] = static_cast<uint8_t>(pending_ << (8 - count_));
    count_ = 0;
    out_.resize(used_);
  }

 private:
  std::vector<uint8_t>& out_;
  size_t used_ = 0;
  uint64_t pending_ = 0;  // the low count_ bits are still to be written
  int count_ = 0;         // under 32 between Puts
};

// A run of one colour: make-up codes for its multiples of 64, then a terminating code.
void PutRun(BitWriter& out, long run, bool black) {
  const Code* terminating = black ? kBlackTerminating : kWhiteTerminating;
  const Code* makeUp = black ? kBlackMakeUp : kWhiteMakeUp;
  while (run >= 2560 + 64) {
    out.Put(kExtendedMakeUp[12]);
    run -= 2560;
  }
  if (run >= 64) {
    const long sixtyFours = run / 64;
    out.Put(sixtyFours <= 27 ? makeUp[sixtyFours - 1] : kExtendedMakeUp[sixtyFours - 28]);
    run -= sixtyFours * 64;
  }
  out.Put(terminating[run]);
}

// The changing elements of a row, the positions of the pixels whose colour differs from the
// pixel before (the pixel before the first is white): the even ones turn black, the odd ones
// white. Three entries of `width` follow, where the coding looks past the last change.
struct Changes {
  std::vector<int> at;  // room for a change at every pixel and the three ends
  size_t count = 0;     // changes before the ends
};

void ChangingElements(const uint8_t* row, int width, size_t rowBytes, Changes& changes) {
  changes.at.resize(static_cast<size_t>(width) + 3);
  int* to = changes.at.data();
  size_t count = 0;
  uint64_t before = 0;  // the last pixel of the word before, in the low bit
  for (size_t i = 0; i < rowBytes; i += sizeof(uint64_t)) {
    // Sixty-four pixels, the first in the high bit; past the row's end they are white.
    uint64_t word = 0;
    if (i + sizeof word <= rowBytes) {
      std::memcpy(&word, row + i, sizeof word);
      if (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    } else {
      for (size_t k = 0; k < sizeof word; ++k) word = (word << 8) | (i + k < rowBytes ? row[i + k] : 0u);
    }
    // A 1 wherever a pixel differs from the pixel before it.
    uint64_t turns = word ^ ((word >> 1) | (before << 63));
    before = word & 1;
    while (turns != 0) {
      const int bit = std::countl_zero(turns);
      const int at = static_cast<int>(i * 8) + bit;
      if (at >= width) break;
      to[count++] = at;
      turns ^= uint64_t{1} << (63 - bit);
    }
  }
  changes.count = count;
  for (size_t k = 0; k < 3; ++k) to[count + k] = width;
}

// Codes one row against the changes of the row above.
void CodeRow(BitWriter& out, const int* coding, const int* reference, int width) {
  long a0 = -1;        // the imaginary white pixel before the row
  bool black = false;  // the colour of a0
  size_t ai = 0;       // the first change of the row after a0
  size_t bi = 0;       // the first change of the row above after a0
  while (a0 < width) {
    while (coding[ai] <= a0) ++ai;
    while (reference[bi] <= a0) ++bi;
    const long a1 = coding[ai];
    // b1 is the first change above after a0 to the colour opposite a0's: even entries turn
    // black, odd ones white.
    const size_t b1i = bi + ((bi % 2 == 0) == black ? 1 : 0);
    const long b1 = reference[b1i];
    const long b2 = reference[b1i + 1];
    if (b2 < a1) {
      out.Put(kPass);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3) {
      out.Put(kVertical[a1 - b1 + 3]);
      a0 = a1;
      black = !black;
    } else {
      const long a2 = coding[ai + 1];
      out.Put(kHorizontal);
      PutRun(out, a1 - std::max(a0, 0L), black);
      PutRun(out, a2 - a1, !black);
      a0 = a2;
    }
  }
}

}  // namespace

std::vector<uint8_t> EncodeGroup4(const PageBitmap& page) {
  std::vector<uint8_t> coded;
  coded.resize(page.bits.size() / 8 + 64);
  BitWriter out(coded);
  Changes above;
  Changes row;
  ChangingElements(nullptr, page.width, 0, above);  // a white row
  for (int y = 0; y < page.height; ++y) {
    ChangingElements(page.bits.data() + static_cast<size_t>(y) * page.rowBytes, page.width, page.rowBytes,
                     row);
    // Each step of the coding passes a change of one row or the other and writes a mode and
    // at most two runs, each of at most 25 bits and 12 more for every 2560 pixels.
    const size_t steps = row.count + above.count + 1;
    out.Reserve((steps * 53 + 24 * (static_cast<size_t>(page.width) / 2560 + 2)) / 8 + 8);
    CodeRow(out, row.at.data(), above.at.data(), page.width);
    std::swap(row, above);
  }
  out.Reserve(8);
  out.Put(kEndOfLine);
  out.Put(kEndOfLine);
  out.Finish();
  return coded;
}

}  // namespace picpress::tools
