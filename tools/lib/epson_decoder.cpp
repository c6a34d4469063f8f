// Epson FX (ESC L, ESC J) and LQ (ESC * 39, ESC 3) bit images as the printers print them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "decoder_support.h"

namespace picpress::tools::decoder {
namespace {

struct EpsonGrid {
  int dpiX;
  int dpiY;
  int blankWidth;  // one blank at ten characters per inch, in dots across
  int sixthInch;   // 1/6 inch line spacing, in dots down
};

constexpr EpsonGrid kFxGrid{120, 216, 12, 36};
constexpr EpsonGrid kLqGrid{180, 180, 18, 30};

// The paper is a continuous form of sheets the paper's length: the print position goes
// on down from one form to the next, and a band of pins that stands across a perforation
// prints its lower pins on the next form. y counts from the top of the current form.
struct EpsonState {
  long x = 0;
  long y = 0;
  long lineSpacing;
  PageBitmap page;
  PageBitmap next;  // the pins printed past the current form's end
  bool nextTouched = false;
  bool pageTouched = false;
};

void EpsonColumn(EpsonState& s, PageOutput& out, long x, long y0, int pinStep, const unsigned char* bytes,
                 int count) {
  for (int k = 0; k < count; ++k) {
    if (bytes[k] == 0) continue;  // most of a chart's column bytes print nothing
    for (int bit = 0; bit < 8; ++bit) {
      if ((bytes[k] & (0x80 >> bit)) == 0) continue;
      long y = y0 + static_cast<long>(k * 8 + bit) * pinStep;
      bool printed = y < s.page.height ? SetPageDot(s.page, x, y) : SetPageDot(s.next, x, y - s.page.height);
      if (!printed) {
        ++out.clippedDots;
      } else if (y >= s.page.height) {
        s.nextTouched = true;
      }
    }
  }
}

// The current form is done: it goes to the sink and the next form, with whatever was printed
// on it already, becomes the current one.
bool NextForm(EpsonState& s, PageOutput& out) {
  if (!out.Emit(s.page)) return false;
  std::swap(s.page, s.next);
  ClearPage(s.next);
  s.pageTouched = s.nextTouched;
  s.nextTouched = false;
  return true;
}

// The print position has moved down: every form it has left goes out.
bool FollowForms(EpsonState& s, PageOutput& out) {
  while (s.y >= s.page.height) {
    s.y -= s.page.height;
    if (!NextForm(s, out)) return false;
  }
  return true;
}

// Reads the n columns of a bit-image command, each bytesPerColumn bytes, and prints them.
bool EpsonGraphics(Reader& r, EpsonState& s, PageOutput& out, size_t start, const std::string& name,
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

// False when the decoding is to stop: an error (in the reader) or a sink that asked to.
bool DecodeEpsonEscape(Reader& r, EpsonState& s, PageOutput& out, const EpsonGrid& grid, bool lq) {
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
    return FollowForms(s, out);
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
    if (mode != 39)
      return r.Fail(start, "ESC * " + std::to_string(mode) + ": only bit-image mode 39 is read");
    return EpsonGraphics(r, s, out, start, "ESC * 39", 3, 1);
  }
  return r.Fail(start, std::string("unknown ") + (lq ? "Epson LQ" : "Epson FX") + " command ESC " + Shown(c));
}

}  // namespace

void DecodeEpson(std::string_view bytes, bool lq, Paper paper, PageOutput& out) {
  const EpsonGrid& grid = lq ? kLqGrid : kFxGrid;
  const char* language = LanguageName(lq ? StreamLanguage::EpsonLq : StreamLanguage::EpsonFx);
  const PaperInches size = PaperSize(paper);
  out.clipArea = paper == Paper::A4 ? "the 210 x 297 mm page" : "the 8.5 x 11 inch page";
  Reader r;
  r.bytes = bytes;
  EpsonState s;
  s.lineSpacing = grid.sixthInch;
  s.page = BlankPage(size.width, size.height, grid.dpiX, grid.dpiY);
  s.next = s.page;
  while (!r.AtEnd()) {
    out.Passed(r.pos);
    size_t at = r.pos;
    unsigned char b = r.Next();
    if (b == kFf) {
      if (!NextForm(s, out)) return;
      s.x = 0;
      s.y = 0;
      continue;
    }
    s.pageTouched = true;
    if (b == kEsc) {
      if (!DecodeEpsonEscape(r, s, out, grid, lq)) {
        if (out.stopped) return;
        break;
      }
    } else if (b == kBlank) {
      s.x += grid.blankWidth;
    } else if (b == kCr) {
      s.x = 0;
    } else if (b == kLf) {
      s.y += s.lineSpacing;
      if (!FollowForms(s, out)) return;
    } else {
      r.Fail(at, "unexpected byte " + Hex(b) + " in an " + language + " stream");
      break;
    }
  }
  if (!r.error.empty()) {
    out.error = r.error;
    return;
  }
  if (s.nextTouched) {
    if (!NextForm(s, out)) return;
    s.pageTouched = true;
  }
  if (s.pageTouched) out.Emit(s.page);
}

}  // namespace picpress::tools::decoder
