/*
 * Builds five sample charts as PIC files in memory, with fixed titles and data. Each chart
 * function opens a PicWriter, sends its drawing through small helpers that turn chart positions
 * into PIC commands, and returns the finished bytes. Pen, text size and current point carry over
 * from one command to the next, so the order of calls matters. Points are checked by Pt, which
 * throws when one falls off the chart.
 */
#include "sample_charts.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "pic_writer.h"

namespace picpress::tools {
namespace {

// Pen and colour bytes as a spreadsheet writes them: one for the frame, one per series.
constexpr uint8_t kFramePen = 0xB0;
constexpr uint8_t kTitlePen = 0xB1;
constexpr uint8_t kSeriesPens[] = {0xB2, 0xB3, 0xB4, 0xB5};

// Text placement codes.
constexpr uint8_t kCentred = 0;
constexpr uint8_t kLeft = 1;
constexpr uint8_t kBelow = 2;
constexpr uint8_t kRight = 3;
constexpr uint8_t kUpwards = 10;

// Every coordinate goes through here: a line outside the chart would end picpress with a
// fatal error, so the generator refuses to write one.
PicPoint Pt(double x, double y) {
  // Rounded first, then checked: -0.4 becomes 0 and passes, -0.5 becomes -1 and throws. Halves go
  // away from zero, so 702.5 gives 703.
  long ix = std::lround(x);
  long iy = std::lround(y);
  if (ix < 0 || ix > 3200 || iy < 0 || iy > 2311) {
    throw std::out_of_range("chart point outside 0..3200 x 0..2311: " + std::to_string(ix) + "," +
                            std::to_string(iy));
  }
  return PicPoint{static_cast<int16_t>(ix), static_cast<int16_t>(iy)};
}

void Line(PicWriter& pic, double x0, double y0, double x1, double y1) {
  PicMove(pic, Pt(x0, y0));
  PicDraw(pic, Pt(x1, y1));
}

void Box(PicWriter& pic, double x0, double y0, double x1, double y1) {
  PicMove(pic, Pt(x0, y0));
  PicDraw(pic, Pt(x1, y0));
  PicDraw(pic, Pt(x1, y1));
  PicDraw(pic, Pt(x0, y1));
  PicDraw(pic, Pt(x0, y0));
}

void TextAt(PicWriter& pic, double x, double y, uint8_t placement, const std::string& text) {
  PicMove(pic, Pt(x, y));
  PicText(pic, placement, text);
}

// Keeps cells at a height of one and a half times their width: 0xD0 (208) gives 312.
void Size(PicWriter& pic, int16_t size) {
  PicTextSize(pic, size, static_cast<int16_t>(size * 3 / 2));
}

// Hatching of a bar, one pattern per series, as spreadsheets shade their bars.
void HatchBar(PicWriter& pic, int pattern, double x0, double y0, double x1, double y1) {
  // The same spacing serves bars and legend boxes. Lines on the edges are left out, since the
  // outline is there already: a bar 150 wide gets vertical lines at 45, 90 and 135. Pattern
  // numbers other than 1 to 3 draw nothing.
  const double step = 45;
  if (pattern == 1) {  // horizontal lines
    for (double y = y0 + step; y < y1; y += step) Line(pic, x0, y, x1, y);
  } else if (pattern == 2) {  // rising diagonals, clipped to the bar
    double w = x1 - x0;
    double h = y1 - y0;
    // The first end follows the bottom edge until d passes w, then climbs the right side; the
    // second climbs the left side until d passes h, then follows the top. With w 150, h 300 and d
    // 200 the ends are (150, 50) and (0, 200) from the lower left corner. At d = w + h the line
    // would shrink to a point, so the loop stops short of it.
    for (double d = step; d < w + h; d += step) {
      // The line x - x0 + (y - y0) = d inside the bar.
      double ax = x0 + std::min(d, w);
      double ay = y0 + (d - std::min(d, w));
      double bx = x0 + (d - std::min(d, h));
      double by = y0 + std::min(d, h);
      Line(pic, ax, ay, bx, by);
    }
  } else if (pattern == 3) {  // vertical lines
    for (double x = x0 + step; x < x1; x += step) Line(pic, x, y0, x, y1);
  }
}

void Marker(PicWriter& pic, int kind, double x, double y) {
  const double r = 28;
  switch (kind) {
    case 0:  // square
      Box(pic, x - r, y - r, x + r, y + r);
      break;
    case 1:  // triangle
      PicMove(pic, Pt(x, y + r));
      PicDraw(pic, Pt(x + r, y - r));
      PicDraw(pic, Pt(x - r, y - r));
      PicDraw(pic, Pt(x, y + r));
      break;
    case 2:  // cross
      Line(pic, x - r, y - r, x + r, y + r);
      Line(pic, x - r, y + r, x + r, y - r);
      break;
    default:  // plus
      Line(pic, x - r, y, x + r, y);
      Line(pic, x, y - r, x, y + r);
      break;
  }
}

// The frame every chart kind shares: axes box, y ticks with labels, horizontal titles.
struct Axes {
  double left, bottom, right, top;
  // Values at the bottom and top edges and the distance between ticks; yMin and yMax must differ,
  // since Y divides by their difference.
  double yMin, yMax, yStep;
  // Linear from yMin at the bottom edge to yMax at the top, not clipped: with edges 580 and 1860
  // and values 0 to 500, 250 lands at 1220.
  double Y(double v) const { return bottom + (v - yMin) * (top - bottom) / (yMax - yMin); }
};

void DrawFrame(PicWriter& pic, const Axes& a, const std::string& yTitle) {
  PicPen(pic, kFramePen);
  Box(pic, a.left, a.bottom, a.right, a.top);
  Size(pic, 0xD0);
  // The small margin keeps the top tick if repeated adding ends a hair above yMax. Values 0 to 500
  // by 100 give six ticks. Labels drop any fraction, so yMin and yStep should be whole numbers.
  for (double v = a.yMin; v <= a.yMax + 1e-9; v += a.yStep) {
    double y = a.Y(v);
    Line(pic, a.left - 25, y, a.left, y);
    TextAt(pic, a.left - 55, y, kRight, std::to_string(static_cast<int>(v)));
  }
  Size(pic, 0xE0);
  TextAt(pic, 70, (a.bottom + a.top) / 2, kUpwards, yTitle);
}

void Titles(PicWriter& pic, const std::string& title, const std::string& subtitle) {
  PicPen(pic, kTitlePen);
  PicA7(pic, 0);
  Size(pic, 0x0100);
  TextAt(pic, 1600, 2280, kBelow, title);
  PicA7(pic, 1);
  Size(pic, 0xB8);
  TextAt(pic, 1600, 2080, kBelow, subtitle);
}

// Takes at most four names, one for each entry of kSeriesPens. Entries start 650 apart from x 700,
// so three begin at 700, 1350 and 2000.
void Legend(PicWriter& pic, const std::vector<std::string>& names, double y, bool markers) {
  Size(pic, 0xD0);
  double x = 700;
  for (size_t k = 0; k < names.size(); ++k) {
    PicPen(pic, kSeriesPens[k]);
    if (markers) {
      Line(pic, x, y, x + 120, y);
      Marker(pic, static_cast<int>(k), x + 60, y);
    } else {
      Box(pic, x, y - 40, x + 90, y + 40);
      // Pattern k + 1 is the one BarChart gives series k, which ties the box to its bars; pens and
      // LineChart's markers match in the same way.
      HatchBar(pic, static_cast<int>(k) + 1, x, y - 40, x + 90, y + 40);
    }
    TextAt(pic, x + 150, y, kLeft, names[k]);
    x += 650;
  }
}

}  // namespace

std::string BarChart() {
  PicWriter pic = NewPicWriter();
  Titles(pic, "Quarterly Sales by Region", "thousands of dollars, 1989");
  const Axes a{620, 580, 3080, 1860, 0, 500, 100};
  DrawFrame(pic, a, "Sales");

  const char* quarters[] = {"Q1", "Q2", "Q3", "Q4"};
  const double sales[3][4] = {{210, 260, 310, 280}, {150, 190, 170, 240}, {330, 290, 410, 460}};
  const double groupWidth = (a.right - a.left) / 4;
  const double barWidth = 150;
  Size(pic, 0xD0);
  PicPen(pic, kFramePen);
  for (int q = 0; q < 4; ++q) {
    double centre = a.left + groupWidth * (q + 0.5);
    Line(pic, centre, a.bottom, centre, a.bottom - 25);
    TextAt(pic, centre, a.bottom - 45, kBelow, quarters[q]);
  }
  for (int s = 0; s < 3; ++s) {
    PicPen(pic, kSeriesPens[s]);
    for (int q = 0; q < 4; ++q) {
      // Subtracting 1.5 centres the three bars on the group's middle. In the first quarter,
      // centred at 927.5, they start at 702.5, 852.5 and 1002.5 and the last ends at 1152.5, so
      // 165 of the group's 615 stays free.
      double x0 = a.left + groupWidth * (q + 0.5) + (s - 1.5) * barWidth;
      double y1 = a.Y(sales[s][q]);
      Box(pic, x0, a.bottom, x0 + barWidth, y1);
      HatchBar(pic, s + 1, x0, a.bottom, x0 + barWidth, y1);
    }
  }
  PicPen(pic, kFramePen);
  Size(pic, 0xE0);
  TextAt(pic, (a.left + a.right) / 2, 360, kBelow, "Quarter");
  Legend(pic, {"North", "South", "West"}, 110, false);
  return PicFinish(std::move(pic));
}

std::string LineChart() {
  PicWriter pic = NewPicWriter();
  Titles(pic, "Average Monthly Temperature", "three cities, degrees Celsius");
  const Axes a{620, 580, 3080, 1860, -5, 30, 5};
  DrawFrame(pic, a, "Degrees C");

  // Light grid at every labelled value, as the spreadsheet's "grid horizontal" option draws it.
  PicPen(pic, kFramePen);
  // Starts one step above yMin and stops short of yMax, since the frame already draws both edges:
  // here 0 to 25, six lines.
  for (double v = a.yMin + a.yStep; v < a.yMax; v += a.yStep) Line(pic, a.left, a.Y(v), a.right, a.Y(v));

  const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const double temps[3][12] = {{-2, -1, 4, 9, 14, 18, 21, 20, 16, 10, 4, 0},
                               {5, 6, 9, 12, 16, 20, 23, 23, 20, 15, 10, 6},
                               {12, 13, 15, 17, 20, 24, 27, 27, 25, 21, 16, 13}};
  const double step = (a.right - a.left) / 12;
  Size(pic, 0x90);
  for (int m = 0; m < 12; ++m) {
    double x = a.left + step * (m + 0.5);
    Line(pic, x, a.bottom, x, a.bottom - 25);
    TextAt(pic, x, a.bottom - 45, kBelow, months[m]);
  }
  for (int s = 0; s < 3; ++s) {
    PicPen(pic, kSeriesPens[s]);
    // The whole line goes first and its markers after: a marker moves the current point, so one
    // drawn between two PicDraw calls would break the line.
    PicMove(pic, Pt(a.left + step * 0.5, a.Y(temps[s][0])));
    for (int m = 1; m < 12; ++m) PicDraw(pic, Pt(a.left + step * (m + 0.5), a.Y(temps[s][m])));
    for (int m = 0; m < 12; ++m) Marker(pic, s, a.left + step * (m + 0.5), a.Y(temps[s][m]));
  }
  PicPen(pic, kFramePen);
  Size(pic, 0xE0);
  TextAt(pic, (a.left + a.right) / 2, 360, kBelow, "Month");
  Legend(pic, {"Oslo", "Paris", "Rome"}, 110, true);
  return PicFinish(std::move(pic));
}

std::string PolygonChart() {
  PicWriter pic = NewPicWriter();
  Titles(pic, "Household Budget", "shaded slices and outlined shapes");

  // Pie: each slice is a filled area (0xD0) followed by its outline (0x30), the way a
  // spreadsheet hands a shaded slice to its printer driver.
  const double cx = 1100;
  const double cy = 1000;
  const double rx = 520;
  const double ry = 580;
  const char* names[] = {"Rent", "Food", "Car", "Other"};
  const double shares[] = {0.38, 0.24, 0.16, 0.22};
  const double pi = 3.14159265358979;
  // Starts at twelve o'clock; subtracting the sweep takes the slices clockwise, as y grows
  // upwards.
  double start = pi / 2;
  Size(pic, 0xA8);
  for (int k = 0; k < 4; ++k) {
    double sweep = shares[k] * 2 * pi;
    // About 96 points to a full circle, plus 2 so that even a thin slice has both its ends and
    // arcPoints - 1 is not zero in the division below. Rent at 0.38 gets 38, and with the centre
    // 39, well within the 256 a polygon command takes.
    int arcPoints = static_cast<int>(sweep / (2 * pi) * 96) + 2;
    std::vector<PicPoint> slice{Pt(cx, cy)};
    for (int i = 0; i < arcPoints; ++i) {
      double t = start - sweep * i / (arcPoints - 1);
      slice.push_back(Pt(cx + rx * std::cos(t), cy + ry * std::sin(t)));
    }
    PicPen(pic, kSeriesPens[k]);
    PicPolygon(pic, slice);
    PicPolyline(pic, slice);
    double mid = start - sweep / 2;
    std::string label = std::string(names[k]) + " " + std::to_string(static_cast<int>(shares[k] * 100)) + "%";
    // Labels sit just outside the rim, running away from the pie on either side.
    double c = std::cos(mid);
    // Food's middle points straight down (cosine 0), so its label is centred; Rent's, at 21.6
    // degrees, takes kLeft, and Car's, at -162, kRight.
    uint8_t placement = std::fabs(c) < 0.3 ? kCentred : (c > 0 ? kLeft : kRight);
    TextAt(pic, cx + rx * 1.12 * c, cy + ry * 1.14 * std::sin(mid), placement, label);
    start -= sweep;
  }

  // Regular shapes in two columns, each an outline (0x30); the star's fill area goes first.
  PicPen(pic, kFramePen);
  Size(pic, 0x78);
  struct Shape {
    const char* name;
    int corners;
    bool star;
  };
  const Shape shapes[] = {{"triangle", 3, false}, {"square", 4, false},  {"pentagon", 5, false},
                          {"hexagon", 6, false},  {"octagon", 8, false}, {"star", 5, true}};
  for (int k = 0; k < 6; ++k) {
    double sx = 2500 + (k % 2) * 480;
    double sy = 1600 - (k / 2) * 600;
    const double r = 170;
    std::vector<PicPoint> outline;
    int n = shapes[k].star ? shapes[k].corners * 2 : shapes[k].corners;
    for (int i = 0; i < n; ++i) {
      // The first corner points straight up. A square is turned by a further 45 degrees so that
      // its sides lie level.
      double t = pi / 2 + 2 * pi * i / n + (shapes[k].corners == 4 ? pi / 4 : 0);
      // Odd points of the star are its inner corners, at 170 * 0.45 = 76.5 from the centre.
      double rr = shapes[k].star && i % 2 == 1 ? r * 0.45 : r;
      outline.push_back(Pt(sx + rr * std::cos(t), sy + rr * std::sin(t)));
    }
    if (shapes[k].star) PicPolygon(pic, outline);
    PicPolyline(pic, outline);
    TextAt(pic, sx, sy - 210, kBelow, shapes[k].name);
  }
  return PicFinish(std::move(pic));
}

std::string TextsChart() {
  PicWriter pic = NewPicWriter();
  PicPen(pic, kTitlePen);
  Size(pic, 0xB4);
  TextAt(pic, 1600, 2290, kBelow, "Text sizes and placement codes");

  // Every printable character, left-aligned, at three sizes.
  struct Block {
    int16_t size;
    int perLine;
    double firstY;
    double lineStep;
  };
  // The 95 characters take 2, 3 and 4 lines in the three blocks; the lowest line, at 1450 - 3 *
  // 180 = 910, stays above the rule at 770.
  const Block blocks[] = {{100, 48, 2110, 90}, {160, 32, 1890, 130}, {240, 24, 1450, 180}};
  PicPen(pic, kFramePen);
  for (const Block& b : blocks) {
    Size(pic, b.size);
    double y = b.firstY;
    for (int c = 32; c <= 126; c += b.perLine) {
      std::string line;
      for (int k = c; k < c + b.perLine && k <= 126; ++k) line.push_back(static_cast<char>(k));
      TextAt(pic, 120, y, kLeft, line);
      y -= b.lineStep;
    }
    Size(pic, 0x80);
    TextAt(pic, 3150, b.firstY, kRight, "size " + std::to_string(b.size));
  }

  Line(pic, 60, 770, 3140, 770);
  Size(pic, 0x8C);
  TextAt(pic, 120, 710, kLeft, "placement codes 0-16, + marks each anchor");

  // Horizontal codes 0..9, then the vertical ones 10..16, each with a mark at its anchor.
  Size(pic, 0xA0);
  for (int code = 0; code <= 9; ++code) {
    double x = 180 + code * 315;
    PicPen(pic, kSeriesPens[code % 4]);
    Marker(pic, 3, x, 520);
    TextAt(pic, x, 520, static_cast<uint8_t>(code), "c" + std::to_string(code));
  }
  for (int code = 10; code <= 16; ++code) {
    double x = 240 + (code - 10) * 440;
    PicPen(pic, kSeriesPens[code % 4]);
    Marker(pic, 3, x, 210);
    TextAt(pic, x, 210, static_cast<uint8_t>(code), "v" + std::to_string(code));
  }
  return PicFinish(std::move(pic));
}

// Works without Size, Titles and DrawFrame, because its cells have their own widths and heights,
// such as 120 by 110, where Size would fix the height at 3/2 of the width.
std::string FilledBarChart() {
  PicWriter pic = NewPicWriter();
  // Cell sizes as 1-2-3 writes them, width and height: titles larger, ticks and legend smaller.
  PicPen(pic, kTitlePen);
  PicA7(pic, 0);
  PicTextSize(pic, 120, 110);
  TextAt(pic, 1600, 2280, kBelow, "Quarterly Sales by Region");
  PicA7(pic, 1);
  PicTextSize(pic, 70, 60);
  TextAt(pic, 1600, 2130, kBelow, "thousands of dollars, 1989");

  const Axes a{560, 560, 3080, 1960, 0, 500, 100};
  PicPen(pic, kFramePen);
  Box(pic, a.left, a.bottom, a.right, a.top);
  for (double v = a.yMin; v <= a.yMax + 1e-9; v += a.yStep) {
    const double y = a.Y(v);
    Line(pic, a.left - 25, y, a.left, y);
    TextAt(pic, a.left - 45, y, kRight, std::to_string(static_cast<int>(v)));
  }
  // The y axis title as 1-2-3 writes it: placed below its point, the whole turned a quarter.
  PicTextSize(pic, 84, 72);
  TextAt(pic, 120, (a.bottom + a.top) / 2, 0x12, "Sales");

  const char* quarters[] = {"Q1", "Q2", "Q3", "Q4"};
  const double sales[3][4] = {{210, 260, 310, 280}, {150, 190, 170, 240}, {330, 290, 410, 460}};
  const double groupWidth = (a.right - a.left) / 4;
  const double barWidth = 170;
  PicTextSize(pic, 70, 60);
  for (int q = 0; q < 4; ++q) {
    const double centre = a.left + groupWidth * (q + 0.5);
    Line(pic, centre, a.bottom, centre, a.bottom - 25);
    TextAt(pic, centre, a.bottom - 45, kBelow, quarters[q]);
  }
  // Each bar a filled area in its range's colour, as 1-2-3 writes them (0x30, four corners).
  for (int s = 0; s < 3; ++s) {
    PicPen(pic, kSeriesPens[s]);
    for (int q = 0; q < 4; ++q) {
      // Same centring as in BarChart, with bars 170 wide in groups of 630: the first three start
      // at 620, 790 and 960.
      const double x0 = a.left + groupWidth * (q + 0.5) + (s - 1.5) * barWidth;
      const double y1 = a.Y(sales[s][q]);
      PicPolyline(pic, {Pt(x0, a.bottom), Pt(x0 + barWidth, a.bottom), Pt(x0 + barWidth, y1), Pt(x0, y1)});
    }
  }
  PicPen(pic, kFramePen);
  PicTextSize(pic, 84, 72);
  TextAt(pic, (a.left + a.right) / 2, 330, kBelow, "Quarter");
  // The legend: boxes filled and outlined (0xD0), the range's name beside each.
  PicTextSize(pic, 70, 60);
  const char* names[] = {"North", "South", "West"};
  for (int s = 0; s < 3; ++s) {
    const double x = 800 + s * 700;
    PicPen(pic, kSeriesPens[s]);
    PicPolygon(pic, {Pt(x, 80), Pt(x + 110, 80), Pt(x + 110, 170), Pt(x, 170)});
    TextAt(pic, x + 160, 125, kLeft, names[s]);
  }
  return PicFinish(std::move(pic));
}

// Builds every chart afresh on each call; a point off the chart in one of them throws and no list
// is returned.
std::vector<SampleChart> SampleCharts() {
  return {{"BAR.PIC", BarChart()},
          {"LINE.PIC", LineChart()},
          {"POLYGON.PIC", PolygonChart()},
          {"TEXTS.PIC", TextsChart()},
          {"FILLED.PIC", FilledBarChart()}};
}

}  // namespace picpress::tools
