/*
 * Builds two charts as strings of bytes through a PicWriter. DenseChart fills the drawing area
 * from one seeded random engine, while TypicalChart lays out fixed data by arithmetic alone. Both
 * take a new writer, set a pen or text size ahead of the items that use it, and hand the writer to
 * PicFinish last. Coordinates that are computed rather than drawn within range go through Clamped.
 * BenchCharts builds both again on each call and pairs them with their names.
 */
#include "bench_charts.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "pic_writer.h"

namespace picpress::tools {
namespace {

// The largest coordinates the charts use; both fit in int16_t, which the narrowing casts below
// rely on.
constexpr int kMaxX = 3200;
constexpr int kMaxY = 2311;

// Rounds to the nearest unit first, then limits, and narrows only after that, so a finite point
// somewhat outside the area lands on its edge instead of wrapping: x 3350 becomes 3200, y -12
// becomes 0.
PicPoint Clamped(double x, double y) {
  const long ix = std::clamp(std::lround(x), 0L, static_cast<long>(kMaxX));
  const long iy = std::clamp(std::lround(y), 0L, static_cast<long>(kMaxY));
  return PicPoint{static_cast<int16_t>(ix), static_cast<int16_t>(iy)};
}

// The engine is the only state kept between draws, since each call makes a new distribution. The
// bytes therefore depend on the order of the calls: a draw added, removed or moved changes the
// shapes after it.
struct Dice {
  std::mt19937 random;
  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); }
  double Real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random); }
  PicPoint AnyPoint() {
    // Braces evaluate from left to right, so x is drawn before y; a plain function call would
    // leave that order open.
    return PicPoint{static_cast<int16_t>(Between(0, kMaxX)), static_cast<int16_t>(Between(0, kMaxY))};
  }
};

void Segment(PicWriter& pic, PicPoint from, PicPoint to) {
  PicMove(pic, from);
  PicDraw(pic, to);
}

}  // namespace

// Each of the four groups counts its own segments against a fixed share: 100 grid lines, 2400 in
// chains, 1250 loose and 1250 in polylines.
std::string DenseChart() {
  constexpr int kSegments = 5000;
  constexpr int kGrid = kSegments * 2 / 100;
  constexpr int kChainSegments = kSegments / 2 - kGrid;
  constexpr int kChainLength = 50;
  constexpr int kLoose = kSegments / 4;
  // Takes what the other groups leave, so the total stays kSegments when a share is changed.
  constexpr int kInPolylines = kSegments - kGrid - kChainSegments - kLoose;
  Dice dice{std::mt19937(1989)};
  PicWriter pic = NewPicWriter();

  PicPen(pic, 0xB0);
  for (int k = 0; k < kGrid; ++k) {
    // Spreads the lines from 11 units above the bottom to 11 below the top: k = 0 gives 11, k = 99
    // gives 11 + 2289 = 2300. Multiplying before dividing keeps the integer spacing even.
    const int16_t y = static_cast<int16_t>(11 + k * (kMaxY - 22) / (kGrid - 1));
    Segment(pic, PicPoint{0, y}, PicPoint{kMaxX, y});
  }

  // Data series: random walks across the whole width, one draw command per value.
  for (int drawn = 0, series = 0; drawn < kChainSegments; ++series) {
    PicPen(pic, static_cast<uint8_t>(0xB2 + series % 4));
    // The 2400 segments make 48 chains of 50; the minimum matters only if the share stops being a
    // multiple of 50.
    const int length = std::min(kChainLength, kChainSegments - drawn);
    double y = dice.Real(200, kMaxY - 200);
    PicMove(pic, Clamped(0, y));
    for (int m = 1; m <= length; ++m) {
      // The limited value is kept for the next step, so a walk that meets an edge can turn back at
      // once instead of wandering on outside.
      y = std::clamp(y + dice.Real(-140, 140), 0.0, static_cast<double>(kMaxY));
      PicDraw(pic, Clamped(static_cast<double>(m) * kMaxX / length, y));
    }
    drawn += length;
  }

  PicPen(pic, 0xB1);
  for (int k = 0; k < kLoose; ++k) {
    const PicPoint from = dice.AnyPoint();
    const double length = dice.Real(1, 900);
    const double angle = dice.Real(0, 2 * 3.14159265358979);
    // An end beyond the area is pulled to the edge, which can shorten the segment and change its
    // angle.
    Segment(pic, from, Clamped(from.x + length * std::cos(angle), from.y + length * std::sin(angle)));
  }

  PicPen(pic, 0xB5);
  for (int drawn = 0; drawn < kInPolylines;) {
    int sides = dice.Between(3, 12);
    // Never leaves a remainder of one or two sides, too few for a polygon. With 14 left and 12
    // drawn, 2 would remain, so this one takes all 14; the same test stops the last one
    // overshooting the share.
    if (kInPolylines - drawn - sides < 3) sides = kInPolylines - drawn;
    const PicPoint centre = dice.AnyPoint();
    const double radius = dice.Real(20, 300);
    std::vector<PicPoint> corners;
    for (int m = 0; m < sides; ++m) {
      // The shift of up to 0.2 either way stays under half the spacing, about 0.45 at 14 sides, so
      // the corners keep their order round the centre.
      const double angle = 2 * 3.14159265358979 * m / sides + dice.Real(-0.2, 0.2);
      const double r = radius * dice.Real(0.6, 1.0);
      corners.push_back(Clamped(centre.x + r * std::cos(angle), centre.y + r * std::sin(angle)));
    }
    PicPolyline(pic, corners);
    // One segment for each corner, which counts the closing side.
    drawn += sides;
  }

  // 96 sizes from 40 to 140; most texts horizontal in any placement, a fifth of them vertical.
  const std::string letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,-%$()/";
  for (int k = 0; k < 300; ++k) {
    // The integer division still gives 96 different sizes, as each step adds at least 1: 0 gives
    // 40, 95 gives 140.
    const int16_t size = static_cast<int16_t>(40 + dice.Between(0, 95) * 100 / 95);
    PicTextSize(pic, size, static_cast<int16_t>(size * 3 / 2));
    PicMove(pic, dice.AnyPoint());
    std::string text;
    for (int c = dice.Between(5, 20); c > 0; --c)
      text.push_back(letters[static_cast<size_t>(dice.Between(0, static_cast<int>(letters.size()) - 1))]);
    const uint8_t code =
        static_cast<uint8_t>(dice.Between(1, 5) == 1 ? dice.Between(10, 16) : dice.Between(0, 9));
    PicText(pic, code, text);
  }
  return PicFinish(std::move(pic));
}

std::string TypicalChart() {
  PicWriter pic = NewPicWriter();
  const double left = 560, bottom = 520, right = 3100, top = 1880;
  const double values[4][12] = {{120, 150, 170, 160, 190, 230, 250, 240, 210, 180, 160, 200},
                                {80, 95, 110, 140, 150, 170, 160, 175, 190, 170, 140, 130},
                                {60, 90, 100, 120, 180, 200, 230, 260, 220, 200, 170, 150},
                                {200, 190, 170, 150, 140, 120, 110, 120, 140, 160, 180, 210}};
  // Maps data values 0 to 300 onto the frame's height: 150 gives 520 + 150 * 1360 / 300 = 1200. A
  // larger value would rise above the frame, so new data needs a new scale here and in the axis
  // loop.
  auto y = [&](double v) { return bottom + v * (top - bottom) / 300.0; };
  const double step = (right - left) / 12;

  PicPen(pic, 0xB1);
  PicTextSize(pic, 0x100, 0x180);
  PicMove(pic, Clamped(1600, 2270));
  PicText(pic, 2, "Sales and Costs by Month");
  PicTextSize(pic, 0xB8, 0x114);
  PicMove(pic, Clamped(1600, 2080));
  PicText(pic, 2, "thousands of dollars, 1989");

  PicPen(pic, 0xB0);
  PicMove(pic, Clamped(left, bottom));
  PicDraw(pic, Clamped(right, bottom));
  PicDraw(pic, Clamped(right, top));
  PicDraw(pic, Clamped(left, top));
  PicDraw(pic, Clamped(left, bottom));
  PicTextSize(pic, 0xA0, 0xF0);
  for (int v = 0; v <= 300; v += 50) {
    // The frame already has lines at 0 and 300, so only 50 to 250 get a grid line; all seven
    // values get a tick and a label.
    if (v > 0 && v < 300) Segment(pic, Clamped(left, y(v)), Clamped(right, y(v)));
    Segment(pic, Clamped(left - 25, y(v)), Clamped(left, y(v)));
    PicMove(pic, Clamped(left - 50, y(v)));
    PicText(pic, 3, std::to_string(v));
  }
  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  for (int m = 0; m < 12; ++m) {
    const double x = left + step * (m + 0.5);
    Segment(pic, Clamped(x, bottom), Clamped(x, bottom - 25));
    PicMove(pic, Clamped(x, bottom - 45));
    PicText(pic, 2, months[m]);
  }
  PicTextSize(pic, 0xC0, 0x120);
  PicMove(pic, Clamped(90, (bottom + top) / 2));
  PicText(pic, 10, "Dollars");

  // Two bar series side by side in each month, the first one labelled with its values.
  PicTextSize(pic, 0x80, 0xC0);
  for (int s = 0; s < 2; ++s) {
    PicPen(pic, static_cast<uint8_t>(0xB2 + s));
    for (int m = 0; m < 12; ++m) {
      // The first series covers 0.15 to 0.50 of the month's step and the second 0.50 to 0.85, so
      // the two bars touch and a gap remains on both sides. January's first bar runs from x 592 to
      // 666.
      const double x0 = left + step * m + step * (0.15 + 0.35 * s);
      const double x1 = x0 + step * 0.35;
      // Three strokes are enough, as the frame's bottom line closes the bar.
      PicMove(pic, Clamped(x0, bottom));
      PicDraw(pic, Clamped(x0, y(values[s][m])));
      PicDraw(pic, Clamped(x1, y(values[s][m])));
      PicDraw(pic, Clamped(x1, bottom));
      if (s == 0) {
        PicMove(pic, Clamped((x0 + x1) / 2, y(values[s][m]) + 20));
        // Without the cast, to_string would print the double with six decimals.
        PicText(pic, 4, std::to_string(static_cast<int>(values[s][m])));
      }
    }
  }
  // Two line series with a marker at each value: squares and triangles.
  for (int s = 2; s < 4; ++s) {
    PicPen(pic, static_cast<uint8_t>(0xB2 + s));
    PicMove(pic, Clamped(left + step * 0.5, y(values[s][0])));
    for (int m = 1; m < 12; ++m) PicDraw(pic, Clamped(left + step * (m + 0.5), y(values[s][m])));
    for (int m = 0; m < 12; ++m) {
      // Here v is already a chart coordinate, not a data value, so the marker offsets are in chart
      // units.
      const double x = left + step * (m + 0.5), v = y(values[s][m]);
      if (s == 2) {
        PicPolyline(pic, {Clamped(x - 20, v - 20), Clamped(x + 20, v - 20), Clamped(x + 20, v + 20),
                          Clamped(x - 20, v + 20)});
      } else {
        PicPolyline(pic, {Clamped(x, v + 24), Clamped(x + 22, v - 16), Clamped(x - 22, v - 16)});
      }
    }
  }
  // The legend: a swatch or a line with its marker, and the series name.
  const char* names[] = {"Sales", "Costs", "Orders", "Returns"};
  PicTextSize(pic, 0xA0, 0xF0);
  for (int s = 0; s < 4; ++s) {
    const double x = 500 + 700 * s, ly = 150;
    // The same pen formula as for the data, so entry s matches row s of the values; names must
    // keep that order.
    PicPen(pic, static_cast<uint8_t>(0xB2 + s));
    if (s < 2) {
      PicPolyline(pic, {Clamped(x, ly - 35), Clamped(x + 90, ly - 35), Clamped(x + 90, ly + 35),
                        Clamped(x, ly + 35)});
    } else {
      Segment(pic, Clamped(x, ly), Clamped(x + 120, ly));
    }
    PicMove(pic, Clamped(x + 160, ly));
    PicText(pic, 1, names[s]);
  }
  PicTextSize(pic, 0xC0, 0x120);
  PicMove(pic, Clamped((left + right) / 2, 340));
  PicText(pic, 2, "Month");
  PicTextSize(pic, 0x70, 0xA8);
  PicMove(pic, Clamped(3150, 30));
  PicText(pic, 3, "Source: company records");
  return PicFinish(std::move(pic));
}

std::vector<SampleChart> BenchCharts() {
  return {{"DENSE.PIC", DenseChart()}, {"TYPICAL.PIC", TypicalChart()}};
}

}  // namespace picpress::tools
