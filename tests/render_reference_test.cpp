// The drawing of the program against a plain copy of it kept here: SetDot, DrawLine, DrawText
// and the interpreter written the simple way (every rounding where the rules put it, every sum
// checked as it is formed), run over many random charts in all five printer modes at the Half,
// Full and random Manual sizes, and compared word for word, with the same end (fatal number)
// and the same interpreter state. Whatever the program does to be fast, it must set these dots.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/program_end.h"
#include "render/draw_line.h"
#include "render/draw_text.h"
#include "render_test_support.h"

namespace picpress::test {
namespace {

// --- the reference drawing ---

int16_t Fit16(long long v) {
  // The value comes in as 64 bits, so a sum or difference is formed exactly before the test. 32767
  // - (-1) arrives as 32768 and ends with kOverflow instead of wrapping.
  if (v < -32768 || v > 32767) FatalError(kOverflow);
  return static_cast<int16_t>(v);
}

// Halves to the even neighbour, from the floor and what is left over (both exact in double).
int16_t RoundHalfEven(float v) {
  const double d = v;
  // Every comparison with NaN is false, so it would slip through the range test below and reach
  // the cast.
  if (std::isnan(d)) FatalError(kOverflow);
  double whole = std::floor(d);
  const double rest = d - whole;
  // 2.5 has floor 2, which is even, and stays 2; 3.5 has floor 3 and becomes 4; -0.5 has floor -1
  // and becomes 0.
  if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
  // The range is tested after rounding: 32767.5 goes up to 32768 and is fatal, while -32768.5 goes
  // to -32768 and fits. An infinity also ends here.
  if (whole < -32768.0 || whole > 32767.0) FatalError(kOverflow);
  return static_cast<int16_t>(whole);
}

// Turns a dot into line i and position p along that line, then p into word j and bit k. Nothing is
// written until all the checks have passed.
void RefSetDot(PageRaster& r, int16_t x, int16_t y) {
  long long i;
  long long p;
  if (r.Transposed) {
    i = y;
    p = x;
  } else {
    i = x;
    // LaserJet counts from the far edge: y = YDots gives p = 0 and y = 0 gives p = YDots. The
    // difference is checked first, so with YDots 2100 a y of -32768 ends with kOverflow, not with
    // the subscript error.
    p = r.laserJet ? Fit16(static_cast<long long>(r.YDots) - y) : y;
  }
  const long long j = p / 16;
  const long long k = p % 16;
  // Division truncates toward zero, so p from -1 to -15 gives j = 0 and only k < 0 catches it; p =
  // -16 gives k = 0 and j = -1. RasterLines and RasterWords are the highest valid indexes, so both
  // bounds are inclusive.
  if (i < 0 || i > r.RasterLines || j < 0 || j > r.RasterWords || k < 0) FatalError(kSubscriptOutOfRange);
  // The OR keeps the other dots of the word and makes setting a dot twice harmless.
  r.Word(static_cast<int>(i), static_cast<int>(j)) |= r.MaskTable[k];
}

// The start dot is set before the differences are checked, so a line too long for 16 bits still
// leaves that one dot behind.
void RefDrawLine(PageRaster& r, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  RefSetDot(r, x0, y0);
  const int16_t dx = Fit16(static_cast<long long>(x1) - x0);
  const int16_t dy = Fit16(static_cast<long long>(y1) - y0);
  // A difference of -32768 passes the check above, but its absolute value 32768 does not fit and
  // ends here.
  const int16_t adx = Fit16(std::llabs(dx));
  const int16_t ady = Fit16(std::llabs(dy));
  if (adx > ady) {
    // Dividing by the absolute length leaves the sign of dy in the slope; the direction along x is
    // handled by the step of -1 or 1. Equal lengths take the other branch.
    const float slope = static_cast<float>(dy) / static_cast<float>(adx);
    float acc = static_cast<float>(y0);
    int16_t x = x0;
    for (int m = 0; m < adx; ++m) {
      x = Fit16(static_cast<long long>(x) + (dx < 0 ? -1 : 1));
      // The sum must stay a running float. Computing m * slope instead would round differently and
      // move dots on long lines.
      acc = acc + slope;
      RefSetDot(r, x, RoundHalfEven(acc));
    }
  } else {
    // Here adx is not greater than ady, so ady = 0 means both are 0: the start dot is the whole
    // line, and 0 / 0 is avoided.
    if (ady == 0) return;
    const float slope = static_cast<float>(dx) / static_cast<float>(ady);
    float acc = static_cast<float>(x0);
    int16_t y = y0;
    for (int m = 0; m < ady; ++m) {
      y = Fit16(static_cast<long long>(y) + (dy < 0 ? -1 : 1));
      acc = acc + slope;
      RefSetDot(r, RoundHalfEven(acc), y);
    }
  }
}

void RefDrawText(PageRaster& r, const GlyphTable& glyphs, const std::string& text, int16_t x, int16_t y,
                 float s, bool vertical) {
  // Dots off the raster are dropped before RefSetDot sees them, so text is clipped where a line
  // would end the program. Both edges are inclusive.
  auto place = [&](int16_t px, int16_t py) {
    if (px >= 0 && px <= r.XDots && py >= 0 && py <= r.YDots) RefSetDot(r, px, py);
  };
  // u runs along the text and v up the glyph; vertical text turns them into +y and -x. The sums
  // are checked before clipping, so a position past 16 bits is fatal even though its dot would be
  // dropped.
  auto placeOffset = [&](int16_t u, int16_t v) {
    if (vertical)
      place(Fit16(static_cast<long long>(x) - v), Fit16(static_cast<long long>(y) + u));
    else
      place(Fit16(static_cast<long long>(x) + u), Fit16(static_cast<long long>(y) + v));
  };
  // Vertical rows are subtracted from x, so the anchor first moves right by the cell height. With
  // x = 30 and s = 1 it becomes 39, row 9 lands at 30 and row 1 at 38. This must precede x0, which
  // keeps the moved value.
  if (vertical) x = RoundHalfEven(static_cast<float>(x) + s * 9.0f);
  const float x0 = static_cast<float>(x);
  const float y0 = static_cast<float>(y);
  for (size_t i = 1; i <= text.size(); ++i) {
    int code = static_cast<unsigned char>(text[i - 1]);
    // A code without a glyph draws nothing but still takes up a cell.
    if (code < 32 || code > 126) code = 32;
    // Cells 1 to 5 by 1 to 9 are used. The unused border stays false, so the neighbour lookups at
    // gx + 1, gy - 1 and gy + 1 need no bounds checks.
    bool grid[11][11] = {};
    int k = 0;
    int w = 0;
    for (int gx = 1; gx <= 5; ++gx) {
      for (int gy = 1; gy <= 9; ++gy) {
        // Each word holds 15 dots, column by column from the bottom row up. Column 2 row 7 is dot
        // 9 + 6 = 15 counted from 0, so it is bit 0 of word 1. Wrapping before the read keeps w
        // below 3 after the 45th dot.
        if (k == 15) {
          k = 0;
          ++w;
        }
        if (glyphs.words[code][w] & (1u << k)) {
          grid[gx][gy] = true;
          const float fx = static_cast<float>(x);
          const float fy = static_cast<float>(y);
          // A glyph dot is rounded once, from anchor plus offset; the strokes below add an offset
          // rounded on its own. At x = 101 an offset of 2.5 gives 104 here but 101 + 2 = 103
          // there, so the two forms cannot be swapped.
          if (vertical)
            place(RoundHalfEven(fx - static_cast<float>(gy) * s),
                  RoundHalfEven(fy + static_cast<float>(gx) * s));
          else
            place(RoundHalfEven(fx + static_cast<float>(gx) * s),
                  RoundHalfEven(fy + static_cast<float>(gy) * s));
        }
        ++k;
      }
    }
    // t counts whole dots up to s inclusive: s = 2.7 gives 1 and 2, and s below 1 gives no
    // strokes.
    for (int16_t t = 1; static_cast<float>(t) <= s; t = Fit16(t + 1)) {
      for (int gx = 1; gx <= 5; ++gx) {
        for (int gy = 1; gy <= 9; ++gy) {
          // These roundings come before the test for a set cell, so an oversized text is fatal
          // even for a space: at s = 4000, row 9 needs 36000.
          const int16_t a = RoundHalfEven(static_cast<float>(gx) * s);
          const int16_t u = Fit16(static_cast<long long>(a) + t);
          const int16_t b = RoundHalfEven(static_cast<float>(gy) * s);
          if (!grid[gx][gy]) continue;
          // A set cell grows toward its right neighbour, or else diagonally down and right. The
          // diagonal is left out when the cell below is set, since the corner is then joined
          // through that cell.
          if (grid[gx + 1][gy])
            placeOffset(u, b);
          else if (grid[gx + 1][gy - 1] && !grid[gx][gy - 1])
            placeOffset(u, Fit16(static_cast<long long>(b) - t));
          // The same upward. Diagonals are drawn only from their left end, which covers both
          // slopes. For a slash at s = 2, the cell at column 1 row 4 starts at (2, 8) and adds (3,
          // 9) and (4, 10), the latter being the next glyph dot.
          if (grid[gx][gy + 1])
            placeOffset(a, Fit16(static_cast<long long>(b) + t));
          else if (grid[gx + 1][gy + 1] && !grid[gx + 1][gy])
            placeOffset(u, Fit16(static_cast<long long>(b) + t));
        }
      }
    }
    // i counts the characters finished so far, and the product is grouped this way because each
    // float step rounds. The position is also computed after the last character, so an overflow
    // there is fatal though nothing would be drawn.
    const float advance = (static_cast<float>(i) * s) * 6.0f;
    if (vertical)
      y = RoundHalfEven(advance + y0);
    else
      x = RoundHalfEven(advance + x0);
  }
}

// The text command's position and size from its code and length.
void RefText(PageRaster& r, const GlyphTable& glyphs, const InterpreterState& st, uint8_t code,
             const std::string& text) {
  const float len = static_cast<float>(text.size());
  const float cx = static_cast<float>(st.curX);
  const float cy = static_cast<float>(st.curY);
  float s = st.TextSize;
  // h counts characters of 6 s and v counts heights of 9 s, both measured from the current point.
  // The starting values centre the text horizontally.
  if (code <= 9) {
    float h = -0.5f * len;
    float v = -0.6f;
    if (code == 1) h = 0.0f;
    if (code == 2) v = -1.0f;
    // The text ends half a character right of the point: 4 characters at s = 1 start at cx - 21
    // and take up 24 dots, to cx + 3.
    if (code == 3) h = 0.5f - len;
    if (code == 4) {
      v = 0.0f;
      // The size shrinks before x is computed, so the centring uses the smaller width. Only the
      // local copy changes; TextSize in the state stays.
      s = s * 0.9f;
    }
    if (code == 5) {
      h = 0.0f;
      v = -1.0f;
    }
    const int16_t x = RoundHalfEven(cx + (h * s) * 6.0f);
    int16_t y = RoundHalfEven(cy + (v * s) * 9.0f);
    // Keeps the cell's top inside the raster: with YDots 619 and s = 2, a y above 601 is lowered
    // to 601. There is no matching limit at the bottom, where clipping takes over.
    if (static_cast<float>(y) > static_cast<float>(r.YDots) - s * 9.0f)
      y = RoundHalfEven(static_cast<float>(r.YDots) - s * 9.0f);
    RefDrawText(r, glyphs, text, x, y, s, false);
  } else {
    // The aspect is applied first, so the offsets and the limit below all use the adjusted size.
    s = r.TextAspect * s;
    int16_t x = code == 16 ? RoundHalfEven(cx - s * 3.0f) : RoundHalfEven(cx + s * 3.0f);
    // Vertical text is centred along y: 4 characters at s = 2 start 24 dots below the point.
    const int16_t y = RoundHalfEven(cy + ((-0.5f * len) * s) * 6.0f);
    if (static_cast<float>(x) < s * 4.0f) x = RoundHalfEven(s * 4.0f);
    RefDrawText(r, glyphs, text, x, y, s, true);
  }
}

// The PIC commands read from the file's bytes; past the end every byte is 0.
void RefBuild(PageRaster& r, const GlyphTable& glyphs, const std::string& file, InterpreterState& st) {
  size_t at = 0;
  bool past = false;
  // past is set only by a read beyond the last byte, so a command that ends exactly with the file
  // still runs. The 0 returned then also stops the loop that reads text.
  auto byte = [&]() -> uint8_t {
    if (at < file.size()) return static_cast<uint8_t>(file[at++]);
    past = true;
    return 0;
  };
  // High byte first, in two statements so that the order of the reads is fixed. The bytes FF FE
  // give -2.
  auto coordinate = [&]() -> int16_t {
    const int high = byte();
    const int low = byte();
    return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
  };
  auto dotsX = [&](int16_t x) { return RoundHalfEven(static_cast<float>(x) * r.XScale); };
  auto dotsY = [&](int16_t y) { return RoundHalfEven(static_cast<float>(y) * r.YScale); };
  // The line starts at the current point, so the state may change only after the drawing.
  auto lineTo = [&](int16_t x, int16_t y) {
    RefDrawLine(r, st.curX, st.curY, x, y);
    st.curX = x;
    st.curY = y;
  };
  for (;;) {
    const uint8_t code = byte();
    if (past) return;
    if (code == 0xA0 || code == 0xA2) {
      const int16_t px = coordinate();
      const int16_t py = coordinate();
      // Operands are read in full before this test, so a command cut off by the end of the file
      // neither draws nor changes the state.
      if (past) return;
      const int16_t x = dotsX(px);
      const int16_t y = dotsY(py);
      if (code == 0xA0) {
        st.curX = x;
        st.curY = y;
      } else {
        lineTo(x, y);
      }
    } else if (code == 0x30 || code == 0xD0) {
      // The count is one less than the number of points: 2 means three points, two edges and the
      // closing one. With 0, the closing line is a single dot.
      const int n = byte();
      std::vector<std::pair<int16_t, int16_t>> points;
      for (int m = 0; m <= n; ++m) {
        const int16_t px = coordinate();
        const int16_t py = coordinate();
        points.push_back({px, py});
      }
      if (past) return;
      st.curX = dotsX(points[0].first);
      st.curY = dotsY(points[0].second);
      const int16_t firstX = st.curX;
      const int16_t firstY = st.curY;
      for (int m = 1; m <= n; ++m) {
        // Points are scaled one at a time between the edges, so when one overflows, the edges
        // before it are already on the raster.
        const int16_t x = dotsX(points[m].first);
        const int16_t y = dotsY(points[m].second);
        lineTo(x, y);
      }
      lineTo(firstX, firstY);
    } else if (code == 0xA8) {
      const uint8_t textCode = byte();
      std::string text;
      for (uint8_t b = byte(); b != 0; b = byte()) text.push_back(static_cast<char>(b));
      if (past) return;
      RefText(r, glyphs, st, textCode, text);
    } else if (code == 0xAC) {
      const int16_t sx = coordinate();
      // The second value is not used but must be read, or its bytes would be taken for commands.
      coordinate();
      if (past) return;
      // The value is signed, so a negative size is possible. On a raster 780 dots wide, 1000 gives
      // about 17.1.
      st.TextSize = static_cast<float>(sx) * r.TextScale;
    } else if (code == 0xA7) {
      byte();
    } else if (code == 0x60) {
      return;
    }
    // Catches a skipped operand that was missing. Codes not handled above have no operands here:
    // the next byte is read as a new command.
    if (past) return;
  }
}

// --- random charts ---

struct ChartDice {
  std::mt19937 random;
  bool wild = false;  // coordinates and sizes beyond the chart: the fatal ends

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  bool OneIn(int n) { return Between(1, n) == 1; }

  std::string RandomPoint() {
    if (wild && OneIn(40)) return Point(Between(-32768, 32767), Between(-32768, 32767));
    if (wild && OneIn(8)) return Point(Between(-60, 3260), Between(-60, 2370));
    return Point(Between(0, 3200), Between(0, 2311));
  }
  std::string RandomText() {
    std::string text;
    const int length = OneIn(10) ? 0 : Between(1, 20);
    // Byte 0 is left out because it would end the text early.
    for (int c = 0; c < length; ++c)
      text.push_back(static_cast<char>(OneIn(6) ? Between(1, 255) : Between(32, 126)));
    return text;
  }
  std::string RandomSize() {
    // Both values span all 16 bits, so about half of these sizes are negative.
    if (wild && OneIn(6)) return "\xAC" + Point(Between(-32768, 32767), Between(-32768, 32767));
    if (OneIn(8)) return "\xAC" + Point(Between(0, 300), 0);  // below one dot: no strokes
    return "\xAC" + Point(Between(300, 2500), Between(0, 6000));
  }
  std::string RandomPolyline(char code, int most) {
    const int n = Between(0, most);
    std::string c(1, code);
    c.push_back(static_cast<char>(n));
    for (int m = 0; m <= n; ++m) c += RandomPoint();
    return c;
  }
  std::string RandomCommand() {
    // Out of 100: 25 lines, 15 moves, 15 closed polylines, 17 texts, 12 sizes, and the rest
    // skipped, unknown or random bytes. A random byte can take the following commands as its
    // operands or end the chart.
    const int pick = Between(1, 100);
    if (pick <= 25) return "\xA2" + RandomPoint();
    if (pick <= 40) return "\xA0" + RandomPoint();
    // 255 is the largest count the byte can hold and gives 256 points.
    if (pick <= 50) return RandomPolyline('\x30', OneIn(10) ? 255 : 12);
    if (pick <= 55) return RandomPolyline('\xD0', 6);
    if (pick <= 72) {
      const int code = OneIn(3) ? Between(0, 255) : Between(0, 16);
      return Text(code, RandomText());
    }
    if (pick <= 84) return RandomSize();
    if (pick <= 88) return std::string("\xA7") + static_cast<char>(Between(0, 255));
    if (pick <= 93) return std::string(1, static_cast<char>(Between(0xB0, 0xB6)));
    return std::string(1, static_cast<char>(Between(0, 255)));  // any byte, read as a code
  }
  std::string RandomChart() {
    wild = OneIn(5);
    std::string commands;
    const int count = Between(1, 120);
    for (int m = 0; m < count; ++m) commands += RandomCommand();
    std::string file = PicFile(commands);
    // Cuts the file at any length, including 0, to exercise the end-of-file paths.
    if (OneIn(10)) file.resize(static_cast<size_t>(Between(0, static_cast<int>(file.size()))));
    return file;
  }
  RasterRequest RandomRequest(PrinterMode mode) {
    switch (Between(0, 2)) {
      case 0:
        return HalfFor(mode);
      case 1:
        return FullFor(mode);
      default:
        break;
    }
    auto inches = [&] { return static_cast<float>(Between(5, 1100)) / 100.0f; };
    return Request(mode, inches(), inches(), OneIn(2) ? -1 : 0);
  }
};

constexpr PrinterMode kModes[] = {PrinterMode::LaserJetHiRes, PrinterMode::LaserJetLoRes,
                                  PrinterMode::FxHiRes, PrinterMode::FxLoRes, PrinterMode::Lq};

// How a chart's pass went: whether its raster could be prepared at all, and whether the
// drawing ended the program.
struct PassOutcome {
  // Stays false when Prepare itself ends the program; such a chart counts neither as compared nor
  // as ended.
  bool prepared = false;
  bool ended = false;
};

// One chart through BuildRaster and through the reference on the same prepared raster.
PassOutcome ExpectSamePass(const RasterRequest& request, const std::string& file) {
  PassBench program;
  if (EndOf([&] { program.Prepare(request); })) return {};
  // Copied after Prepare and before Build, so both drawings start from the same blank raster.
  PageRaster reference = program.raster;
  InterpreterState referenceState;
  const std::optional<ProgramEnd> referenceEnd =
      EndOf([&] { RefBuild(reference, program.glyphs, file, referenceState); });
  const std::optional<ProgramEnd> end = program.Build(file);
  EXPECT_EQ(end.has_value(), referenceEnd.has_value());
  if (end && referenceEnd) {
    EXPECT_EQ(end->exitCode, referenceEnd->exitCode);
    EXPECT_EQ(end->fatalNumber, referenceEnd->fatalNumber);
  }
  // Compared after a fatal end too, since the dots set before it must agree. EXPECT_TRUE keeps a
  // failure from printing the whole word arrays.
  EXPECT_TRUE(program.raster.ByteArray == reference.ByteArray) << "the rasters differ";
  // After a fatal end the state is not compared; only the raster and the end are.
  if (!end) {
    EXPECT_EQ(program.state.curX, referenceState.curX);
    EXPECT_EQ(program.state.curY, referenceState.curY);
    EXPECT_EQ(program.state.TextSize, referenceState.TextSize);
  }
  return {true, end.has_value()};
}

TEST(ReferenceDrawing, RandomChartsInEveryModeAndSize) {
  // The fixed seed lets a failing chart be run again by its number.
  ChartDice dice{std::mt19937(20240613)};
  int compared = 0;
  int ended = 0;
  for (int n = 0; n < 500; ++n) {
    const PrinterMode mode = kModes[n % 5];
    const RasterRequest request = dice.RandomRequest(mode);
    const std::string file = dice.RandomChart();
    SCOPED_TRACE(testing::Message() << "chart " << n << ", mode " << static_cast<int>(mode) << ", W "
                                    << request.W << ", H " << request.H << ", rotate " << request.RotateFlag);
    const PassOutcome outcome = ExpectSamePass(request, file);
    if (::testing::Test::HasFailure()) return;  // one chart's report is enough to go on
    compared += outcome.prepared;
    ended += outcome.ended;
  }
  // The dice must reach both kinds of pass, the ones that print and the ones that end fatally.
  EXPECT_GT(compared, 400);
  EXPECT_GT(ended, 20);
  // More than 200 charts must run to completion.
  EXPECT_LT(ended, compared - 200);
}

// Every text code with every character at sizes from a fraction of a dot to dozens of dots,
// horizontal and vertical, in every mode.
TEST(ReferenceDrawing, EveryTextCodeAndCharacterAtManySizes) {
  for (PrinterMode mode : kModes) {
    for (const RasterRequest& request : {HalfFor(mode), FullFor(mode)}) {
      std::string commands;
      for (int code = 0; code <= 255; ++code) {
        // Sizes climb by 11 and wrap: code 136 gives 1536, code 137 falls back to 47.
        commands += Size(code * 11 % 1500 + 40);
        commands += Move(code * 97 % 3200, code * 61 % 2311);
        std::string text;
        // Six consecutive byte values per code: code 0 gets 1 to 6. The remainder plus 1 skips 0,
        // and 256 codes run through all 255 values about six times.
        for (int c = 0; c < 6; ++c) text.push_back(static_cast<char>((code * 6 + c) % 255 + 1));
        commands += Text(code, text);
      }
      SCOPED_TRACE(static_cast<int>(mode));
      EXPECT_TRUE(ExpectSamePass(request, PicFile(commands)).prepared);
    }
  }
}

// A small raster of either orientation, Epson or LaserJet placement.
PageRaster AnyRaster(int xDots, int yDots, bool transposed, bool laserJet) {
  PageRaster r = SmallRaster(xDots, yDots);
  r.Transposed = transposed;
  r.laserJet = laserJet;
  if (transposed) {
    // Transposed, the lines run along y and the words along x, so both limits are set anew. They
    // are highest indexes, hence the + 1 in the array size, and the array must be resized after
    // them.
    r.RasterLines = static_cast<int16_t>(yDots);
    r.RasterWords = static_cast<int16_t>(xDots / 16 + 1);
  }
  if (laserJet)
    for (int k = 0; k < 16; ++k) r.MaskTable[k] = static_cast<uint16_t>(0x8000u >> k);
  r.ByteArray.assign(static_cast<size_t>(r.RasterLines + 1) * (r.RasterWords + 1), 0);
  return r;
}

// DrawLine and DrawText called directly with ends anywhere in 16 bits: the dots set before a
// fatal end must be the same too.
TEST(ReferenceDrawing, LinesAndTextsReachingPastTheRasterAndSixteenBits) {
  std::mt19937 random(77);
  auto between = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  GlyphTable glyphs;
  FillGlyphTable(glyphs);
  for (int n = 0; n < 3000; ++n) {
    PageRaster program = AnyRaster(between(1, 300), between(1, 300), n % 3 == 0, n % 4 == 1);
    PageRaster reference = program;
    auto coordinate = [&](int edge) {
      const int pick = between(1, 10);
      if (pick == 1) return between(-32768, 32767);
      // Ends close to either 16-bit limit make differences and offsets overflow.
      if (pick == 2) return between(32700, 32767) * (between(0, 1) ? 1 : -1);
      return between(-20, edge + 20);
    };
    std::optional<ProgramEnd> end;
    std::optional<ProgramEnd> referenceEnd;
    if (n % 2 == 0) {
      const int16_t x0 = static_cast<int16_t>(coordinate(program.XDots));
      const int16_t y0 = static_cast<int16_t>(coordinate(program.YDots));
      const int16_t x1 = static_cast<int16_t>(coordinate(program.XDots));
      const int16_t y1 = static_cast<int16_t>(coordinate(program.YDots));
      SCOPED_TRACE(testing::Message() << "line " << x0 << "," << y0 << " to " << x1 << "," << y1);
      end = EndOf([&] { DrawLine(program, x0, y0, x1, y1); });
      referenceEnd = EndOf([&] { RefDrawLine(reference, x0, y0, x1, y1); });
    } else {
      const int16_t x = static_cast<int16_t>(coordinate(program.XDots));
      const int16_t y = static_cast<int16_t>(coordinate(program.YDots));
      // Small sizes, large ones, a range around the overflow of row 9 (9 * 3640 = 32760 fits, 9 *
      // 3641 = 32769 does not), and extremes that are huge or negative.
      const float sizes[] = {
          static_cast<float>(between(0, 2000)) / 100.0f, static_cast<float>(between(0, 4000)) / 10.0f,
          static_cast<float>(between(3600, 3700)), static_cast<float>(between(0, 1) ? 1e9 : -3.5)};
      const float s = sizes[between(0, 3)];
      std::string text;
      for (int c = between(0, 4); c > 0; --c) text.push_back(static_cast<char>(between(1, 255)));
      const bool vertical = between(0, 1) == 1;
      SCOPED_TRACE(testing::Message() << "text \"" << text << "\" at " << x << "," << y << " size " << s
                                      << (vertical ? " vertical" : ""));
      end = EndOf([&] { DrawText(program, glyphs, text, x, y, s, vertical); });
      referenceEnd = EndOf([&] { RefDrawText(reference, glyphs, text, x, y, s, vertical); });
    }
    ASSERT_EQ(end.has_value(), referenceEnd.has_value());
    if (end) {
      ASSERT_EQ(end->fatalNumber, referenceEnd->fatalNumber);
    }
    ASSERT_TRUE(program.ByteArray == reference.ByteArray) << "the rasters differ";
  }
}

// Level, upright and 45-degree lines on the prepared rasters of every mode at Half and Full:
// across the whole raster and one dot past either edge (a fatal end after the dots before
// it), runs that start and end inside one word, on a word's edges or across many words, in
// both directions, on the first, a middle and the last line.
TEST(ReferenceDrawing, LevelUprightAndDiagonalLinesOnEveryRaster) {
  for (PrinterMode mode : kModes) {
    for (const RasterRequest& request : {HalfFor(mode), FullFor(mode)}) {
      PassBench bench;
      bench.Prepare(request);
      const int xs = bench.raster.XDots;
      const int ys = bench.raster.YDots;
      // The ends of runs along an axis of `most` dots.
      const auto runs = [](int most) {
        // With 16 dots to a word, 16 to 31 fills exactly one, and 15 to 48 is one dot, two full
        // words and one dot. The ends at -1 and most + 1 test the range check on either side.
        return std::vector<std::pair<int, int>>{
            {0, most}, {-1, most}, {0, most + 1}, {3, 12},           {5, 6},
            {16, 31},  {15, 48},   {17, 177},     {most - 20, most}, {most / 3, most / 3 + 1}};
      };
      std::vector<std::array<int, 4>> lines;
      for (int y : {0, ys / 2 + 1, ys}) {
        for (const auto& [a, b] : runs(xs)) {
          lines.push_back({a, y, b, y});
          lines.push_back({b, y, a, y});
        }
      }
      for (int x : {0, xs / 2 + 1, xs}) {
        for (const auto& [a, b] : runs(ys)) {
          lines.push_back({x, a, x, b});
          lines.push_back({x, b, x, a});
        }
      }
      // The shorter side bounds the diagonals. The line to xs + 1 goes one step beyond the X
      // range, and both drawings must agree on whether that dot still finds a word.
      const int d = std::min(xs, ys);
      for (const auto& [x0, y0, x1, y1] : {std::array{0, 0, d, d},
                                           {d, d, 0, 0},
                                           {0, d, d, 0},
                                           {d, 0, 0, d},
                                           {xs - d, 0, xs, d},
                                           {xs - d, 0, xs + 1, d + 1},
                                           {7, 9, 7 + 100, 9 + 100}})
        lines.push_back({x0, y0, x1, y1});
      for (const auto& [x0, y0, x1, y1] : lines) {
        SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << ", W " << request.W
                                        << ", line " << x0 << "," << y0 << " to " << x1 << "," << y1);
        // Fresh copies for each line, so dots of an earlier line cannot hide a missing one.
        PageRaster program = bench.raster;
        PageRaster reference = bench.raster;
        const auto c = [](int v) { return static_cast<int16_t>(v); };
        const std::optional<ProgramEnd> end = EndOf([&] { DrawLine(program, c(x0), c(y0), c(x1), c(y1)); });
        const std::optional<ProgramEnd> referenceEnd =
            EndOf([&] { RefDrawLine(reference, c(x0), c(y0), c(x1), c(y1)); });
        ASSERT_EQ(end.has_value(), referenceEnd.has_value());
        if (end) {
          ASSERT_EQ(end->fatalNumber, referenceEnd->fatalNumber);
        }
        ASSERT_TRUE(program.ByteArray == reference.ByteArray) << "the rasters differ";
      }
    }
  }
}

}  // namespace
}  // namespace picpress::test
