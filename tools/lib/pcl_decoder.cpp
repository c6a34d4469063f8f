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

// Where a LaserJet puts its dots on the paper in portrait. Positions are kept in 1/7200
// inch, the unit in which every distance below is a whole number, and measured from the
// paper's top left corner.
//
// - The logical page, the area the cursor can reach, is placed by the paper: on letter it
//   begins 1/4 inch (75/300, 1800) from the paper's left edge and is 8 inches (57600) wide;
//   on A4 it begins 71/300 inch (1704) in and is 2338/300 inch (56112) wide. It runs the
//   paper's whole length. Column 0, the left margin and ESC *r0A's left graphics margin are
//   its left edge. Raster dots outside it are not printed.
// - The default top margin lies 1/2 inch (3600) below the top of the logical page, and the
//   default line spacing of 6 lines per inch makes the vertical motion index (VMI) 1/6 inch
//   (1200).
// - The default text area holds the lines that fit between the top margin and 1/2 inch above
//   the paper's bottom: (11 - 1) x 6 = 60 lines on letter, its bottom 10.5 inches down, and
//   the whole lines of (11.69 - 1) x 6, 64, on A4. A line feed that would take the cursor below
//   the text area's bottom ejects the page (perforation skip) and puts the cursor on the
//   first line of the next; raster rows do not eject, they fall off the paper.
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
// - A grid pixel is printed when its centre lies inside a raster dot. The engine's grid is
//   300 dpi, on which every raster resolution's dot is a whole number of pixels (2 x 2 at
//   150 dpi); the first line's half pixel (4500 is 187.5 pixels) puts a dot's top exactly on
//   a pixel's centre.
//
// So a chart sent after three line feeds (TM 0.5) on letter starts at 4500 + 3 x 1200 = 8100:
// 337.5 pixels at 300 dpi, pixels 337 and down; at 150 dpi the dot spans 168.75 to 169.75
// pixels and covers the centre of pixel 169 (on the engine's grid, 300-dpi pixels 337 and 338).
// Its column 10 (LM 1.0) is 1800 + 10 x 720 = 9000 from the paper's edge: pixel 375 at 300 dpi
// and pixel 187 at 150 dpi.
constexpr long kUnitsPerInch = 7200;
constexpr long kTopMargin = kUnitsPerInch / 2;
constexpr long kLineSpacing = kUnitsPerInch / 6;
constexpr long kFirstLine = kTopMargin + kLineSpacing * 3 / 4;
constexpr long kColumnWidth = kUnitsPerInch / 10;
constexpr int kEngineDpi = 300;

// The page model for one paper.
struct PclPaper {
  long logicalLeft;
  long logicalWidth;
  long textLines;
  const char* logicalPageName;
};

constexpr PclPaper kLetterModel{1800, 57600, 60,
                                "the logical page (8 x 11 inches, 1/4 inch in from the paper's left edge)"};
constexpr PclPaper kA4Model{1704, 56112, 64,
                            "the logical page (2338/300 x 11.69 inches, 71/300 inch in from the paper's left "
                            "edge)"};

// a / b rounded up, for any sign of a (b > 0).
long CeilDiv(long a, long b) {
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

// The first grid pixel whose centre lies at or after position p, on a grid of pixels `pixel`
// units wide.
long FirstCentreFrom(long p, long pixel) {
  return CeilDiv(2 * p - pixel, 2 * pixel);
}

struct PclState {
  int dpi = 75;  // the printer's raster resolution until ESC *t...R
  long x = 0;
  long y = kFirstLine;
  bool inRaster = false;
  long rasterLeft = 0;
  bool pageTouched = false;
};

// One page being drawn, straight onto its bitmap as the rows come: the page holds nothing
// else, however many rows the stream sends.
struct PclPage {
  const PclPaper* model;
  PaperInches paper;
  PclGrid grid;
  PageBitmap bitmap;
  int gridDpi = 0;  // the bitmap's resolution; 0 before the page's first row
  // With one pixel per raster dot, a row finer than the page's grid so far makes the page
  // start again at the finer grid: where the page began and how things stood there.
  size_t startPos = 0;
  PclState startState;
  long startClipped = 0;
  int gridAtLeast = 0;
};

long DotsIn(const uint8_t* data, size_t bytes) {
  long count = 0;
  for (size_t i = 0; i < bytes; ++i) count += std::popcount(data[i]);
  return count;
}

// Makes the bitmap a blank page at the resolution, reusing the page before's when it is the
// same.
void BlankPclBitmap(PclPage& page, int dpi) {
  page.gridDpi = dpi;
  if (page.bitmap.dpiX == dpi && page.bitmap.dpiY == dpi) {
    ClearPage(page.bitmap);
    return;
  }
  page.bitmap = PageBitmap{};  // the old page goes before the new one is made
  page.bitmap = BlankPage(page.paper.width, page.paper.height, dpi, dpi);
}

// A row at the grid's own resolution: its bit k is pixel left + k of pixel row top, so the row
// is ORed in a byte at a time. Dots at or past the logical page's right edge, or off the
// paper, are counted as clipped.
void DrawRowOnItsGrid(PclPage& page, long rowX, long top, long left, std::string_view row, long& clipped) {
  const auto* data = reinterpret_cast<const uint8_t*>(row.data());
  const long unit = kUnitsPerInch / page.gridDpi;
  const long right = page.model->logicalLeft + page.model->logicalWidth;
  const long sent = static_cast<long>(row.size()) * 8;
  // Dot k lies at rowX + k * unit: the first that reaches the logical page's right edge.
  const long beforeEdge = rowX >= right ? 0 : (right - rowX + unit - 1) / unit;
  long drawn = std::min(sent, beforeEdge);
  if (top < 0 || top >= page.bitmap.height || left < 0) drawn = 0;
  drawn = std::max(std::min(drawn, page.bitmap.width - left), 0L);
  const auto count = static_cast<size_t>(drawn);
  if (count > 0) OrPageRow(page.bitmap, top, left, data, count);
  if (drawn == sent) return;
  // What is left out is counted only when something is.
  long kept = DotsIn(data, count / 8);
  if (count % 8 != 0) kept += std::popcount(static_cast<uint8_t>(data[count / 8] & (0xFF00u >> (count % 8))));
  clipped += DotsIn(data, row.size()) - kept;
}

// Draws one raster row on the page's grid.
void DrawPclRow(PclPage& page, long rowX, long rowY, int rowDpi, std::string_view data, long& clipped) {
  const long pixel = kUnitsPerInch / page.gridDpi;
  const long unit = kUnitsPerInch / rowDpi;
  const long right = page.model->logicalLeft + page.model->logicalWidth;
  const long top = FirstCentreFrom(rowY, pixel);
  const long bottom = FirstCentreFrom(rowY + unit, pixel);
  if (unit == pixel) {
    DrawRowOnItsGrid(page, rowX, top, FirstCentreFrom(rowX, pixel), data, clipped);
    return;
  }
  for (size_t byte = 0; byte < data.size(); ++byte) {
    unsigned char b = static_cast<unsigned char>(data[byte]);
    if (b == 0) continue;
    for (int bit = 0; bit < 8; ++bit) {
      if ((b & (0x80 >> bit)) == 0) continue;
      long x = rowX + (static_cast<long>(byte) * 8 + bit) * unit;
      long left = FirstCentreFrom(x, pixel);
      long end = FirstCentreFrom(x + unit, pixel);
      if (x >= right) {
        clipped += (end - left) * (bottom - top);
        continue;
      }
      for (long y = top; y < bottom; ++y) clipped += SetPageSpan(page.bitmap, y, left, end);
    }
  }
}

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

// Hands the page to the sink and starts the next one where the stream stands.
bool EmitPclPage(PclPage& page, const PclState& s, size_t pos, PageOutput& out) {
  if (page.gridDpi == 0) BlankPclBitmap(page, page.grid == PclGrid::Engine ? kEngineDpi : s.dpi);
  if (!out.Emit(page.bitmap)) return false;
  page.gridDpi = 0;
  page.gridAtLeast = 0;
  page.startPos = pos;
  page.startState = s;
  page.startClipped = out.clippedDots;
  return true;
}

// How a command went: read, wrong (the reader holds the error), or the page to be started
// again on a finer grid.
enum class PclStep { Done, Failed, Restart };

PclStep DecodePclEscape(Reader& r, PclState& s, PclPage& page, long& clipped) {
  const long logicalLeft = page.model->logicalLeft;
  const long logicalRight = logicalLeft + page.model->logicalWidth;
  auto fail = [&r](size_t offset, const std::string& what) {
    r.Fail(offset, what);
    return PclStep::Failed;
  };
  size_t start = r.pos - 1;
  if (r.AtEnd()) return fail(start, "ESC at the end of the stream");
  unsigned char family = r.Next();
  if (family < 0x21 || family > 0x2F) {
    return fail(start,
                "unknown PCL command ESC " + Shown(family) + (s.inRaster ? " inside a raster transfer" : ""));
  }
  if (r.AtEnd()) return fail(start, "command cut short by the end of the stream");
  unsigned char group = r.Next();
  for (;;) {
    size_t paramAt = r.pos;
    PclValue v;
    if (!ReadPclValue(r, v)) return PclStep::Failed;
    unsigned char param = r.Next();
    if (param < 0x40 || param > 0x7E) {
      return fail(paramAt, "malformed PCL command ESC " + Shown(family) + Shown(group) + " (" + Hex(param) +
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
      if (!s.inRaster) return fail(start, name + " outside a raster transfer (no ESC *r1A before it)");
      long count = static_cast<long>(v.value);
      if (v.signed_ || count < 0) return fail(start, name + ": a negative byte count");
      size_t available = r.bytes.size() - r.pos;
      if (static_cast<size_t>(count) > available) {
        return fail(start, "raster transfer cut short: " + name + " announces " + std::to_string(count) +
                               " bytes, the stream ends after " + std::to_string(available));
      }
      if (page.grid == PclGrid::Engine) {
        if (page.gridDpi == 0) BlankPclBitmap(page, kEngineDpi);
      } else if (page.gridDpi == 0) {
        BlankPclBitmap(page, std::max(s.dpi, page.gridAtLeast));
      } else if (s.dpi > page.gridDpi) {
        page.gridAtLeast = s.dpi;
        return PclStep::Restart;
      }
      DrawPclRow(page, s.rasterLeft, s.y, s.dpi, r.bytes.substr(r.pos, static_cast<size_t>(count)), clipped);
      r.pos += static_cast<size_t>(count);
      s.y += kUnitsPerInch / s.dpi;
    } else if (s.inRaster) {
      return fail(start, "unknown command " + name + " inside a raster transfer");
    } else if (family == '*' && group == 't' && letter == 'R') {
      int dpi = static_cast<int>(v.value);
      if (v.signed_ || (dpi != 75 && dpi != 100 && dpi != 150 && dpi != 300)) {
        return fail(start, name + ": not a LaserJet raster resolution (75, 100, 150 or 300)");
      }
      s.dpi = dpi;
    } else if (family == '&' && group == 'a' && letter == 'C') {
      long dx = std::lround(v.value * kColumnWidth);
      s.x = std::clamp(v.signed_ ? s.x + dx : logicalLeft + dx, logicalLeft, logicalRight);
    } else if (family == '*' && group == 'r' && letter == 'A') {
      s.inRaster = true;
      s.rasterLeft = static_cast<long>(v.value) == 1 ? s.x : logicalLeft;
    } else {
      return fail(start, "unknown PCL command " + name);
    }
    if (last) return PclStep::Done;
  }
}

}  // namespace

void DecodePcl(std::string_view bytes, const DecodeOptions& options, PageOutput& out) {
  PclPage page;
  page.model = options.paper == Paper::A4 ? &kA4Model : &kLetterModel;
  page.paper = PaperSize(options.paper);
  page.grid = options.pclGrid;
  out.clipArea = page.model->logicalPageName;
  const long logicalLeft = page.model->logicalLeft;
  const long textBottom = kTopMargin + page.model->textLines * kLineSpacing;
  Reader r;
  r.bytes = bytes;
  PclState s;
  s.x = logicalLeft;
  s.rasterLeft = logicalLeft;
  page.startState = s;
  while (!r.AtEnd()) {
    out.Passed(r.pos);
    size_t at = r.pos;
    unsigned char b = r.Next();
    if (b == kEsc) {
      PclStep step = DecodePclEscape(r, s, page, out.clippedDots);
      if (step == PclStep::Failed) break;
      if (step == PclStep::Restart) {
        r.pos = page.startPos;
        s = page.startState;
        out.clippedDots = page.startClipped;
        page.gridDpi = 0;
        out.Rewound();
      }
      continue;
    }
    if (s.inRaster) {
      r.Fail(at, "byte " + Hex(b) + " inside a raster transfer (only ESC *b...W and ESC *rB belong there)");
      break;
    }
    if (b == kLf) {
      s.pageTouched = true;
      if (s.y + kLineSpacing <= textBottom) {
        s.y += kLineSpacing;
        continue;
      }
      // Perforation skip: the page goes out and the cursor carries on at the next one's top.
      s.y = kFirstLine;
      s.pageTouched = false;
      if (!EmitPclPage(page, s, r.pos, out)) return;
    } else if (b == kCr) {
      s.x = logicalLeft;
      s.pageTouched = true;
    } else if (b == kFf) {
      s.x = logicalLeft;
      s.y = kFirstLine;
      s.pageTouched = false;
      if (!EmitPclPage(page, s, r.pos, out)) return;
    } else {
      r.Fail(at, "unexpected byte " + Hex(b) + " in a PCL stream");
      break;
    }
  }
  if (!r.error.empty()) {
    out.error = r.error;
    return;
  }
  if (s.pageTouched) EmitPclPage(page, s, r.pos, out);
}

}  // namespace picpress::tools::decoder
