#pragma once
// Helpers for the printer tests: rasters built by hand, a printing phase on the scripted
// host, and a reader that walks a captured printer stream piece by piece.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/pc/pc.h"
#include "platform/pc/program_end.h"
#include "printer/print_pass.h"
#include "render/page_raster.h"
#include "testing/scripted_host.h"

namespace picpress::test {

inline const std::string kEsc = "\x1b";

// A device grace shorter than the program's, for the runs that need not wait the real one.
constexpr PcBounds kShortGrace{.deviceGrace = Milliseconds{300}};

// A cleared raster with the given index bounds.
inline PageRaster MakeRaster(int16_t rasterLines, int16_t rasterWords, bool transposed = false) {
  PageRaster r;
  r.RasterLines = rasterLines;
  r.RasterWords = rasterWords;
  r.Transposed = transposed;
  r.ByteArray.assign(static_cast<size_t>(rasterLines + 1) * (rasterWords + 1), 0);
  return r;
}

// A word for every (i, j) whose two bytes both change with i and with j, so that any slip in
// the order of columns, rows, words or bytes shows.
inline uint16_t PatternWord(int i, int j) {
  uint8_t hi = static_cast<uint8_t>(i * 7 + j * 31 + 1);
  uint8_t lo = static_cast<uint8_t>(i * 13 + j * 3 + 0x80);
  return static_cast<uint16_t>(hi << 8 | lo);
}

inline void FillPattern(PageRaster& r) {
  for (int i = 0; i <= r.RasterLines; ++i)
    for (int j = 0; j <= r.RasterWords; ++j) r.Word(i, j) = PatternWord(i, j);
}

inline PrintRequest Request(PrinterMode mode, float tm = 0.5f, int16_t lm10 = 10,
                            const std::string& eject = "N") {
  return PrintRequest{.printerMode = mode, .PortName = "LPT1", .TM = tm, .LM10 = lm10, .EjectAnswer = eject};
}

// One printing phase on a fresh machine over `host`; returns the bytes LPT1 received.
inline std::string Print(ScriptedHost& host, const PrintRequest& request, const PageRaster& raster) {
  Pc pc(host);
  PrintRaster(pc, 1, request, raster);
  return host.printed[request.PortName];
}

// Walks a stream from the front; every Take reports where the stream first differs.
class StreamReader {
 public:
  explicit StreamReader(const std::string& stream) : s_(stream) {}
  bool Take(const std::string& expected, const std::string& what) {
    if (s_.compare(pos_, expected.size(), expected) != 0) {
      ADD_FAILURE() << what << ": differs at byte " << pos_ << " of " << s_.size();
      return false;
    }
    pos_ += expected.size();
    return true;
  }
  // The next n bytes, each checked against want(k) for k = 0 .. n-1.
  bool TakeBytes(size_t n, const std::function<uint8_t(size_t)>& want, const std::string& what) {
    if (pos_ + n > s_.size()) {
      ADD_FAILURE() << what << ": stream ends at byte " << s_.size();
      return false;
    }
    for (size_t k = 0; k < n; ++k) {
      if (static_cast<uint8_t>(s_[pos_ + k]) != want(k)) {
        ADD_FAILURE() << what << ": data byte " << k << " is " << int(static_cast<uint8_t>(s_[pos_ + k]))
                      << ", want " << int(want(k));
        return false;
      }
    }
    pos_ += n;
    return true;
  }
  bool AtEnd() const { return pos_ == s_.size(); }
  size_t Left() const { return s_.size() - pos_; }

 private:
  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace picpress::test
