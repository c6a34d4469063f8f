// PCL raster graphics as a LaserJet prints them: cursor moves, raster rows, form feeds.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "decoder_support.h"

namespace picpress::tools::decoder {
namespace {

struct PclRow {
  long y600;  // top of the row, in 1/600 inch from the top of the page
  long x600;  // left end of the row
  int dpi;    // raster resolution the row was sent at
  std::string_view data;
};

struct PclPage {
  std::vector<PclRow> rows;
};

// Draws the collected rows at the page's resolution: the finest raster resolution used on
// the page (rows at a coarser one are scaled up), or the resolution in force when the
// page holds no rows. The bitmap of the page before is reused when the resolution is the same.
void RenderPclPage(const PclPage& page, int currentDpi, PageBitmap& bitmap, long& clipped) {
  int dpi = 0;
  for (const PclRow& row : page.rows) dpi = std::max(dpi, row.dpi);
  if (dpi == 0) dpi = currentDpi;
  if (bitmap.dpiX == dpi && bitmap.dpiY == dpi) {
    ClearPage(bitmap);
  } else {
    bitmap = PageBitmap{};  // the old page goes before the new one is made
    bitmap = BlankPage(kPageWidthInches, kPageHeightInches, dpi, dpi);
  }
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
    return r.Fail(
        start, "unknown PCL command ESC " + Shown(family) + (s.inRaster ? " inside a raster transfer" : ""));
  }
  if (r.AtEnd()) return r.Fail(start, "command cut short by the end of the stream");
  unsigned char group = r.Next();
  for (;;) {
    size_t paramAt = r.pos;
    PclValue v;
    if (!ReadPclValue(r, v)) return false;
    unsigned char param = r.Next();
    if (param < 0x40 || param > 0x7E) {
      return r.Fail(paramAt, "malformed PCL command ESC " + Shown(family) + Shown(group) + " (" + Hex(param) +
                                 " where a command letter belongs)");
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

}  // namespace

void DecodePcl(std::string_view bytes, PageOutput& out) {
  Reader r;
  r.bytes = bytes;
  PclState s;
  PageBitmap bitmap;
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
      RenderPclPage(s.page, s.dpi, bitmap, out.clippedDots);
      if (!out.Emit(bitmap)) return;
      s.page.rows.clear();
      s.x600 = 0;
      s.y600 = 0;
      s.pageTouched = false;
    } else {
      r.Fail(at, "unexpected byte " + Hex(b) + " in a PCL stream");
      break;
    }
  }
  if (!r.error.empty()) {
    out.error = r.error;
    return;
  }
  if (s.pageTouched) {
    RenderPclPage(s.page, s.dpi, bitmap, out.clippedDots);
    out.Emit(bitmap);
  }
}

}  // namespace picpress::tools::decoder
