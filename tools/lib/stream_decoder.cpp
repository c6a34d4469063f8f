#include "stream_decoder.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <optional>

namespace picpress::tools {
namespace {

constexpr unsigned char kEsc = 0x1B;
constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kFf = 0x0C;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kBlank = 0x20;

std::string Hex(unsigned char b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

// How a command byte is shown in messages: printable as itself, others in hex.
std::string Shown(unsigned char b) {
  if (b > 0x20 && b < 0x7F) return std::string(1, static_cast<char>(b));
  return Hex(b);
}

std::string At(size_t offset) { return "byte " + std::to_string(offset) + ": "; }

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

// Collects pages: a form feed closes one, and the rest of the stream makes a last page only
// when something follows the last form feed.
struct PageSet {
  std::vector<PageBitmap> pages;
  long clippedDots = 0;
};

std::string ClipWarning(long clipped) {
  return std::to_string(clipped) + " dots fell outside the 8.5 x 11 inch page and were dropped";
}

// ---------------------------------------------------------------- PCL

struct PclRow {
  long y600;      // top of the row, in 1/600 inch from the top of the page
  long x600;      // left end of the row
  int dpi;        // raster resolution the row was sent at
  std::string_view data;
};

struct PclPage {
  std::vector<PclRow> rows;
};

// Draws the collected rows at the page's resolution: the finest raster resolution used on
// the page (rows at a coarser one are scaled up), or the resolution in force when the
// page holds no rows.
PageBitmap RenderPclPage(const PclPage& page, int currentDpi, long& clipped) {
  int dpi = 0;
  for (const PclRow& row : page.rows) dpi = std::max(dpi, row.dpi);
  if (dpi == 0) dpi = currentDpi;
  PageBitmap bitmap = BlankPage(kPageWidthInches, kPageHeightInches, dpi, dpi);
  for (const PclRow& row : page.rows) {
    long unit = 600 / row.dpi;
    long top = row.y600 * dpi / 600;
    long bottom = (row.y600 + unit) * dpi / 600;
    for (size_t byte = 0; byte < row.data.size(); ++byte) {
      unsigned char b = static_cast<unsigned char>(row.data[byte]);
      for (int bit = 0; bit < 8; ++bit) {
        if ((b & (0x80 >> bit)) == 0) continue;
        long column = static_cast<long>(byte) * 8 + bit;
        long left = (row.x600 + column * unit) * dpi / 600;
        long right = (row.x600 + (column + 1) * unit) * dpi / 600;
        for (long y = top; y < bottom; ++y) {
          for (long x = left; x < right; ++x) {
            if (!SetPageDot(bitmap, x, y)) ++clipped;
          }
        }
      }
    }
  }
  return bitmap;
}

struct PclState {
  int dpi = 75;  // the printer's raster resolution until ESC *t...R
  long x600 = 0;
  long y600 = 0;
  bool inRaster = false;
  long rasterLeft600 = 0;
  PclPage page;
  bool pageTouched = false;
};

struct PclValue {
  bool hasDigits = false;
  bool signed_ = false;
  double value = 0;
};

// The value field of a parameterised command: an optional sign, digits, an optional fraction.
bool ReadPclValue(Reader& r, PclValue& v) {
  size_t start = r.pos;
  std::string text;
  if (!r.AtEnd() && (r.Peek() == '+' || r.Peek() == '-')) {
    v.signed_ = true;
    text.push_back(static_cast<char>(r.Next()));
  }
  while (!r.AtEnd() && (std::isdigit(r.Peek()) || r.Peek() == '.')) {
    v.hasDigits = true;
    text.push_back(static_cast<char>(r.Next()));
  }
  if (r.AtEnd()) return r.Fail(start, "command cut short by the end of the stream");
  if (v.hasDigits) v.value = std::strtod(text.c_str(), nullptr);
  // Far beyond any page or transfer; refusing it keeps every later conversion in range.
  if (std::fabs(v.value) > 1e9) return r.Fail(start, "number " + text + " out of range in a PCL command");
  return true;
}

bool DecodePclEscape(Reader& r, PclState& s) {
  size_t start = r.pos - 1;
  if (r.AtEnd()) return r.Fail(start, "ESC at the end of the stream");
  unsigned char family = r.Next();
  if (family < 0x21 || family > 0x2F) {
    return r.Fail(start, "unknown PCL command ESC " + Shown(family) +
                             (s.inRaster ? " inside a raster transfer" : ""));
  }
  if (r.AtEnd()) return r.Fail(start, "command cut short by the end of the stream");
  unsigned char group = r.Next();
  for (;;) {
    size_t paramAt = r.pos;
    PclValue v;
    if (!ReadPclValue(r, v)) return false;
    unsigned char param = r.Next();
    if (param < 0x40 || param > 0x7E) {
      return r.Fail(paramAt, "malformed PCL command ESC " + Shown(family) + Shown(group) + " (" +
                                 Hex(param) + " where a command letter belongs)");
    }
    bool last = param < 0x60;
    char letter = static_cast<char>(std::toupper(param));
    std::string name = std::string("ESC ") + static_cast<char>(family) + static_cast<char>(group) +
                       (v.hasDigits ? std::to_string(static_cast<long>(v.value)) : "") + letter;
    s.pageTouched = true;

    if (family == '*' && group == 'r' && (letter == 'B' || letter == 'C')) {
      s.inRaster = false;
    } else if (family == '*' && group == 'b' && letter == 'W') {
      if (!s.inRaster) return r.Fail(start, name + " outside a raster transfer (no ESC *r1A before it)");
      long count = static_cast<long>(v.value);
      if (v.signed_ || count < 0) return r.Fail(start, name + ": a negative byte count");
      size_t available = r.bytes.size() - r.pos;
      if (static_cast<size_t>(count) > available) {
        return r.Fail(start, "raster transfer cut short: " + name + " announces " + std::to_string(count) +
                                 " bytes, the stream ends after " + std::to_string(available));
      }
      s.page.rows.push_back(PclRow{s.y600, s.rasterLeft600, s.dpi, r.bytes.substr(r.pos, count)});
      r.pos += static_cast<size_t>(count);
      s.y600 += 600 / s.dpi;
    } else if (s.inRaster) {
      return r.Fail(start, "unknown command " + name + " inside a raster transfer");
    } else if (family == '*' && group == 't' && letter == 'R') {
      int dpi = static_cast<int>(v.value);
      if (v.signed_ || (dpi != 75 && dpi != 100 && dpi != 150 && dpi != 300)) {
        return r.Fail(start, name + ": not a LaserJet raster resolution (75, 100, 150 or 300)");
      }
      s.dpi = dpi;
    } else if (family == '&' && group == 'a' && letter == 'C') {
      // Columns are a tenth of an inch at the default pitch; a signed value moves relatively.
      long dx = std::lround(v.value * 60);
      s.x600 = v.signed_ ? std::max(0L, s.x600 + dx) : dx;
    } else if (family == '*' && group == 'r' && letter == 'A') {
      s.inRaster = true;
      s.rasterLeft600 = static_cast<long>(v.value) == 1 ? s.x600 : 0;
    } else {
      return r.Fail(start, "unknown PCL command " + name);
    }
    if (last) return true;
  }
}

DecodedStream DecodePcl(std::string_view bytes) {
  DecodedStream result;
  result.language = StreamLanguage::Pcl;
  Reader r;
  r.bytes = bytes;
  PclState s;
  PageSet out;
  while (!r.AtEnd()) {
    size_t at = r.pos;
    unsigned char b = r.Next();
    if (b == kEsc) {
      if (!DecodePclEscape(r, s)) break;
      continue;
    }
    if (s.inRaster) {
      r.Fail(at, "byte " + Hex(b) + " inside a raster transfer (only ESC *b...W and ESC *rB belong there)");
      break;
    }
    if (b == kLf) {
      s.y600 += 100;  // 1/6 inch
      s.pageTouched = true;
    } else if (b == kCr) {
      s.x600 = 0;
      s.pageTouched = true;
    } else if (b == kFf) {
      out.pages.push_back(RenderPclPage(s.page, s.dpi, out.clippedDots));
      s.page = PclPage{};
      s.x600 = 0;
      s.y600 = 0;
      s.pageTouched = false;
    } else {
      r.Fail(at, "unexpected byte " + Hex(b) + " in a PCL stream");
      break;
    }
  }
  if (!r.error.empty()) {
    result.error = r.error;
    return result;
  }
  if (s.pageTouched) out.pages.push_back(RenderPclPage(s.page, s.dpi, out.clippedDots));
  result.ok = true;
  result.pages = std::move(out.pages);
  if (out.clippedDots > 0) result.warnings.push_back(ClipWarning(out.clippedDots));
  return result;
}

// ---------------------------------------------------------------- Epson

struct EpsonGrid {
  int dpiX;
  int dpiY;
  int blankWidth;    // one blank at ten characters per inch, in dots across
  int sixthInch;     // 1/6 inch line spacing, in dots down
};

constexpr EpsonGrid kFxGrid{120, 216, 12, 36};
constexpr EpsonGrid kLqGrid{180, 180, 18, 30};

struct EpsonState {
  long x = 0;
  long y = 0;
  long lineSpacing;
  PageBitmap page;
  bool pageTouched = false;
};

void EpsonColumn(EpsonState& s, PageSet& out, long x, long y0, int pinStep, const unsigned char* bytes,
                 int count) {
  for (int k = 0; k < count; ++k) {
    for (int bit = 0; bit < 8; ++bit) {
      if ((bytes[k] & (0x80 >> bit)) == 0) continue;
      long y = y0 + static_cast<long>(k * 8 + bit) * pinStep;
      if (!SetPageDot(s.page, x, y)) ++out.clippedDots;
    }
  }
}

// Reads the n columns of a bit-image command, each bytesPerColumn bytes, and prints them.
bool EpsonGraphics(Reader& r, EpsonState& s, PageSet& out, size_t start, const std::string& name,
                   int bytesPerColumn, int pinStep) {
  if (r.bytes.size() - r.pos < 2) return r.Fail(start, name + " cut short before its column count");
  long n = r.Next();
  n += 256L * r.Next();
  size_t need = static_cast<size_t>(n) * bytesPerColumn;
  size_t available = r.bytes.size() - r.pos;
  if (need > available) {
    return r.Fail(start, "bit-image transfer cut short: " + name + " announces " + std::to_string(n) +
                             " columns (" + std::to_string(need) + " bytes), the stream ends after " +
                             std::to_string(available));
  }
  const unsigned char* data = reinterpret_cast<const unsigned char*>(r.bytes.data() + r.pos);
  for (long i = 0; i < n; ++i) {
    EpsonColumn(s, out, s.x + i, s.y, pinStep, data + i * bytesPerColumn, bytesPerColumn);
  }
  r.pos += need;
  s.x += n;
  return true;
}

bool DecodeEpsonEscape(Reader& r, EpsonState& s, PageSet& out, const EpsonGrid& grid, bool lq) {
  size_t start = r.pos - 1;
  if (r.AtEnd()) return r.Fail(start, "ESC at the end of the stream");
  unsigned char c = r.Next();
  if (c == '2') {
    s.lineSpacing = grid.sixthInch;
    return true;
  }
  if (!lq && c == 'J') {
    if (r.AtEnd()) return r.Fail(start, "ESC J cut short before its feed amount");
    s.y += r.Next();
    return true;
  }
  if (!lq && c == 'L') {
    // 120 dots per inch; eight pins 1/72 inch (three 1/216-inch rows) apart.
    return EpsonGraphics(r, s, out, start, "ESC L", 1, 3);
  }
  if (lq && c == '3') {
    if (r.AtEnd()) return r.Fail(start, "ESC 3 cut short before its spacing");
    s.lineSpacing = r.Next();
    return true;
  }
  if (lq && c == '*') {
    if (r.AtEnd()) return r.Fail(start, "ESC * cut short before its mode");
    unsigned char mode = r.Next();
    if (mode != 39) return r.Fail(start, "ESC * " + std::to_string(mode) + ": only bit-image mode 39 is read");
    return EpsonGraphics(r, s, out, start, "ESC * 39", 3, 1);
  }
  return r.Fail(start, std::string("unknown ") + (lq ? "Epson LQ" : "Epson FX") + " command ESC " + Shown(c));
}

DecodedStream DecodeEpson(std::string_view bytes, bool lq) {
  const EpsonGrid& grid = lq ? kLqGrid : kFxGrid;
  DecodedStream result;
  result.language = lq ? StreamLanguage::EpsonLq : StreamLanguage::EpsonFx;
  Reader r;
  r.bytes = bytes;
  PageSet out;
  EpsonState s;
  s.lineSpacing = grid.sixthInch;
  s.page = BlankPage(kPageWidthInches, kPageHeightInches, grid.dpiX, grid.dpiY);
  while (!r.AtEnd()) {
    size_t at = r.pos;
    unsigned char b = r.Next();
    if (b == kFf) {
      out.pages.push_back(std::move(s.page));
      s.page = BlankPage(kPageWidthInches, kPageHeightInches, grid.dpiX, grid.dpiY);
      s.x = 0;
      s.y = 0;
      s.pageTouched = false;
      continue;
    }
    s.pageTouched = true;
    if (b == kEsc) {
      if (!DecodeEpsonEscape(r, s, out, grid, lq)) break;
    } else if (b == kBlank) {
      s.x += grid.blankWidth;
    } else if (b == kCr) {
      s.x = 0;
    } else if (b == kLf) {
      s.y += s.lineSpacing;
    } else {
      r.Fail(at, "unexpected byte " + Hex(b) + " in an " + LanguageName(result.language) + " stream");
      break;
    }
  }
  if (!r.error.empty()) {
    result.error = r.error;
    return result;
  }
  if (s.pageTouched) out.pages.push_back(std::move(s.page));
  result.ok = true;
  result.pages = std::move(out.pages);
  if (out.clippedDots > 0) result.warnings.push_back(ClipWarning(out.clippedDots));
  return result;
}

}  // namespace

const char* LanguageName(StreamLanguage language) {
  switch (language) {
    case StreamLanguage::Pcl:
      return "PCL";
    case StreamLanguage::EpsonFx:
      return "Epson FX";
    case StreamLanguage::EpsonLq:
      return "Epson LQ";
    case StreamLanguage::Unknown:
      break;
  }
  return "unknown";
}

// The first escape sequence decides: raster data may hold any byte, but nothing before the
// first command is data (only line feeds and blanks come first in every stream).
StreamLanguage DetectLanguage(std::string_view bytes) {
  size_t esc = bytes.find(static_cast<char>(kEsc));
  if (esc == std::string_view::npos || esc + 1 >= bytes.size()) return StreamLanguage::Unknown;
  unsigned char c = static_cast<unsigned char>(bytes[esc + 1]);
  unsigned char d = esc + 2 < bytes.size() ? static_cast<unsigned char>(bytes[esc + 2]) : 0;
  if (c == '&' || (c == '*' && (d == 't' || d == 'r' || d == 'b'))) return StreamLanguage::Pcl;
  if (c == '3' || (c == '*' && d == 39)) return StreamLanguage::EpsonLq;
  if (c == 'L' || c == 'J' || c == '2') return StreamLanguage::EpsonFx;
  return StreamLanguage::Unknown;
}

DecodedStream DecodeStream(std::string_view bytes) {
  StreamLanguage language = DetectLanguage(bytes);
  switch (language) {
    case StreamLanguage::Pcl:
      return DecodePcl(bytes);
    case StreamLanguage::EpsonFx:
      return DecodeEpson(bytes, false);
    case StreamLanguage::EpsonLq:
      return DecodeEpson(bytes, true);
    case StreamLanguage::Unknown:
      break;
  }
  DecodedStream result;
  result.error = bytes.empty() ? "the stream is empty"
                               : "not a PCL, Epson FX or Epson LQ stream (its first command is none of "
                                 "ESC *t, ESC &a, ESC *r, ESC L, ESC J, ESC 2, ESC 3, ESC * 39)";
  return result;
}

}  // namespace picpress::tools
