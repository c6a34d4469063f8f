// PCL raster graphics as a LaserJet prints them: cursor moves, raster rows, form feeds.
#include <algorithm>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "decoder_support.h"

namespace picpress::tools::decoder {
namespace {

// Where a LaserJet puts its dots on letter paper in portrait. Positions are kept in 1/7200
// inch, the unit in which every distance below is a whole number, and measured from the
// paper's top left corner.
//
// - The logical page, the area the cursor can reach, begins 1/4 inch (1800) from the paper's
//   left edge and is 8 inches (57600) wide; it runs the paper's whole length. Column 0, the
//   left margin and ESC *r0A's left graphics margin are its left edge. Raster dots outside
//   it are not printed.
// - The default top margin lies 1/2 inch (3600) below the top of the logical page, and the
//   default line spacing of 6 lines per inch makes the vertical motion index (VMI) 1/6 inch
//   (1200).
// - A page's cursor starts on its first line, which is not the top margin itself but 0.75 VMI
//   (900) below it, where the base line of the first line of text sits: 3600 + 900 = 4500,
//   0.625 inch from the paper's top.
// - A line feed moves the cursor down one VMI; a carriage return moves it back to the left
//   margin.
// - ESC &a#C moves the cursor to column # of the logical page, a column being one character
//   at the default 10 characters per inch, 1/10 inch (720); with a sign it moves # columns
//   from where it is. The cursor stops at the logical page's left and right edges.
// - ESC *r1A starts raster graphics at the cursor: a row's first dot has its top left corner
//   there. Each row sent moves the cursor down one raster row (7200 / resolution: 24 at 300
//   dpi, 48 at 150 dpi), and ending raster graphics leaves the cursor at the left graphics
//   margin of the next row, so the next ESC *r1A continues right below.
// - A dot lands on the grid dot its position lies in (the position rounded down).
//
// So a chart sent after three line feeds (TM 0.5) starts at 4500 + 3 x 1200 = 8100: 337.5
// dots at 300 dpi, pixel row 337, and 168.75 dots at 150 dpi, pixel row 168. Its column 10
// (LM 1.0) is 1800 + 10 x 720 = 9000 from the paper's edge: pixel 375 at 300 dpi, and 187.5,
// pixel 187, at 150 dpi.
constexpr long kUnitsPerInch = 7200;
constexpr long kLogicalPageLeft = kUnitsPerInch / 4;
constexpr long kLogicalPageRight = kLogicalPageLeft + 8 * kUnitsPerInch;
constexpr long kTopMargin = kUnitsPerInch / 2;
constexpr long kLineSpacing = kUnitsPerInch / 6;
constexpr long kFirstLine = kTopMargin + kLineSpacing * 3 / 4;
constexpr long kColumnWidth = kUnitsPerInch / 10;

const char kLogicalPageName[] = "the logical page (8 x 11 inches, 1/4 inch in from the paper's left edge)";

struct PclRow {
  long y;   // top of the row, from the top of the paper
  long x;   // left end of the row, from the left edge of the paper
  int dpi;  // raster resolution the row was sent at
  std::string_view data;
};

struct PclPage {
  std::vector<PclRow> rows;
};

long DotsIn(const uint8_t* data, size_t bytes) {
  long count = 0;
  for (size_t i = 0; i < bytes; ++i) count += std::popcount(data[i]);
  return count;
}

// A row sent at the page's own resolution: its bit k is dot left + k of pixel row top, so the
// row is ORed in a byte at a time. Dots at or past the logical page's right edge, or off the
// paper, are counted as clipped.
void DrawRowAtPageResolution(PageBitmap& bitmap, const PclRow& row, long top, long left, long& clipped) {
  const auto* data = reinterpret_cast<const uint8_t*>(row.data.data());
  const long unit = kUnitsPerInch / row.dpi;
  const long sent = static_cast<long>(row.data.size()) * 8;
  // Dot k lies at row.x + k * unit: the first that reaches the logical page's right edge.
  const long beforeEdge = row.x >= kLogicalPageRight ? 0 : (kLogicalPageRight - row.x + unit - 1) / unit;
  long drawn = std::min(sent, beforeEdge);
  if (top < 0 || top >= bitmap.height) drawn = 0;
  drawn = std::max(std::min(drawn, bitmap.width - left), 0L);
  const auto count = static_cast<size_t>(drawn);
  if (count > 0) OrPageRow(bitmap, top, left, data, count);
  if (drawn == sent) return;
  // What is left out is counted only when something is.
  long kept = static_cast<long>(DotsIn(data, count / 8));
  if (count % 8 != 0) kept += std::popcount(static_cast<uint8_t>(data[count / 8] & (0xFF00u >> (count % 8))));
  clipped += DotsIn(data, row.data.size()) - kept;
}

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
  auto onGrid = [dpi](long position) { return position * dpi / kUnitsPerInch; };
  for (const PclRow& row : page.rows) {
    const auto* data = reinterpret_cast<const uint8_t*>(row.data.data());
    long unit = kUnitsPerInch / row.dpi;
    long top = onGrid(row.y);
    if (row.dpi == dpi) {
      DrawRowAtPageResolution(bitmap, row, top, onGrid(row.x), clipped);
      continue;
    }
    long bottom = onGrid(row.y + unit);
    for (size_t byte = 0; byte < row.data.size(); ++byte) {
      if (data[byte] == 0) continue;
      for (int bit = 0; bit < 8; ++bit) {
        if ((data[byte] & (0x80 >> bit)) == 0) continue;
        long x = row.x + (static_cast<long>(byte) * 8 + bit) * unit;
        long left = onGrid(x);
        long right = onGrid(x + unit);
        if (x >= kLogicalPageRight) {
          clipped += (right - left) * (bottom - top);
          continue;
        }
        for (long y = top; y < bottom; ++y) clipped += SetPageSpan(bitmap, y, left, right);
      }
    }
  }
}

struct PclState {
  int dpi = 75;  // the printer's raster resolution until ESC *t...R
  long x = kLogicalPageLeft;
  long y = kFirstLine;
  bool inRaster = false;
  long rasterLeft = kLogicalPageLeft;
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
      if (s.inRaster) s.x = s.rasterLeft;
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
      s.page.rows.push_back(PclRow{s.y, s.rasterLeft, s.dpi, r.bytes.substr(r.pos, count)});
      r.pos += static_cast<size_t>(count);
      s.y += kUnitsPerInch / s.dpi;
    } else if (s.inRaster) {
      return r.Fail(start, "unknown command " + name + " inside a raster transfer");
    } else if (family == '*' && group == 't' && letter == 'R') {
      int dpi = static_cast<int>(v.value);
      if (v.signed_ || (dpi != 75 && dpi != 100 && dpi != 150 && dpi != 300)) {
        return r.Fail(start, name + ": not a LaserJet raster resolution (75, 100, 150 or 300)");
      }
      s.dpi = dpi;
    } else if (family == '&' && group == 'a' && letter == 'C') {
      long dx = std::lround(v.value * kColumnWidth);
      s.x = std::clamp(v.signed_ ? s.x + dx : kLogicalPageLeft + dx, kLogicalPageLeft, kLogicalPageRight);
    } else if (family == '*' && group == 'r' && letter == 'A') {
      s.inRaster = true;
      s.rasterLeft = static_cast<long>(v.value) == 1 ? s.x : kLogicalPageLeft;
    } else {
      return r.Fail(start, "unknown PCL command " + name);
    }
    if (last) return true;
  }
}

}  // namespace

void DecodePcl(std::string_view bytes, PageOutput& out) {
  out.clipArea = kLogicalPageName;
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
      s.y += kLineSpacing;
      s.pageTouched = true;
    } else if (b == kCr) {
      s.x = kLogicalPageLeft;
      s.pageTouched = true;
    } else if (b == kFf) {
      RenderPclPage(s.page, s.dpi, bitmap, out.clippedDots);
      if (!out.Emit(bitmap)) return;
      s.page.rows.clear();
      s.x = kLogicalPageLeft;
      s.y = kFirstLine;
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
