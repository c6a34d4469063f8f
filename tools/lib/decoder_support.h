#pragma once
// Shared pieces of the stream decoders: the reading position with its first error, byte
// names for messages, and where the pages go. Internal to the decoders.
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "page_bitmap.h"
#include "stream_decoder.h"

namespace picpress::tools::decoder {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kFf = 0x0C;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kBlank = 0x20;

inline std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// How a command byte is shown in messages: printable as itself, others in hex.
inline std::string Shown(unsigned char b) {
  if (b > 0x20 && b < 0x7F) return std::string(1, static_cast<char>(b));
  return Hex(b);
}

inline std::string At(size_t offset) {
  return "byte " + std::to_string(offset) + ": ";
}

// Reading position and the first error met; every decoder stops at its first error.
struct Reader {
  std::string_view bytes;
  size_t pos = 0;
  std::string error;

  bool AtEnd() const { return pos >= bytes.size(); }
  unsigned char Peek() const { return static_cast<unsigned char>(bytes[pos]); }
  unsigned char Next() { return static_cast<unsigned char>(bytes[pos++]); }
  bool Fail(size_t offset, const std::string& what) {
    if (error.empty()) error = At(offset) + what;
    return false;
  }
};

// Where the decoders send their pages, and how the decoding went: the count of pages sent,
// the dots that fell off the pages and what they fell off, the first error, whether the sink
// asked to stop.
struct PageOutput {
  PageOutput(const PageSink& to, const PassedOffset& told) : sink(to), passed(told) {}

  // How many bytes the decoding reads between two reports of its offset.
  static constexpr size_t kPassedEvery = size_t{1} << 20;

  const PageSink& sink;
  const PassedOffset& passed;
  size_t nextPassed = 0;  // the offset at which the next report is due
  size_t count = 0;
  long clippedDots = 0;
  std::string clipArea = "the paper";  // where the dots must lie to be printed
  std::string error;
  bool stopped = false;

  // Hands a finished page to the sink; false when the decoding is to stop.
  bool Emit(const PageBitmap& page) {
    ++count;
    if (!sink(page)) stopped = true;
    return !stopped;
  }

  // Reports the offset the decoding has reached, once every kPassedEvery bytes.
  void Passed(size_t offset) {
    if (offset < nextPassed || !passed) return;
    passed(offset);
    nextPassed = offset + kPassedEvery;
  }

  // The decoding goes back to an earlier offset: the next report is due at once.
  void Rewound() { nextPassed = 0; }
};

inline std::string ClipWarning(long clipped, const std::string& area) {
  return std::to_string(clipped) + " dots fell outside " + area + " and were dropped";
}

// The language decoders behind DecodeStreamPages. A form feed closes a page, and the rest of
// the stream makes a last page only when something follows the last form feed.
void DecodePcl(std::string_view bytes, const DecodeOptions& options, PageOutput& out);
void DecodeEpson(std::string_view bytes, bool lq, Paper paper, PageOutput& out);

}  // namespace picpress::tools::decoder
