// The PNG's own rasteriser where it can go wrong by itself: the covered part of a pixel, the
// non-zero fill, strokes that must not vanish or darken where they overlap, and the bands the
// picture is drawn in, which must leave no seam whatever the picture's height.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "picture/area_coverage.h"
#include "picture/chart_picture.h"
#include "picture/coverage_mask.h"
#include "picture/layout.h"
#include "picture/picture.h"
#include "picture/pixel_band.h"
#include "picture/raster_picture.h"
#include "picture/stroke_coverage.h"
#include "render_test_support.h"

namespace picpress::test {
namespace {

struct Vertex {
  double x;
  double y;
};

// A polygon's edges laid on a width x rows picture.
AreaCoverage EdgesOf(const std::vector<Vertex>& polygon, int width, int rows) {
  AreaCoverage area(width, rows);
  area.Place(0, rows);
  for (size_t k = 0; k < polygon.size(); ++k) {
    const Vertex& a = polygon[k];
    const Vertex& b = polygon[(k + 1) % polygon.size()];
    area.AddEdge(a.x, a.y, b.x, b.y);
  }
  return area;
}

// A polygon's coverage of a width x rows picture, row by row.
std::vector<float> AreaOf(const std::vector<Vertex>& polygon, int width, int rows) {
  AreaCoverage area = EdgesOf(polygon, width, rows);
  std::vector<float> cover(static_cast<size_t>(width) * rows, -1);
  for (int y = 0; y < rows; ++y)
    area.Resolve(y, 0, width + 1, [&](int x, float c) { cover[static_cast<size_t>(y) * width + x] = c; });
  return cover;
}

// The same as alpha bytes, as the picture lays an area on, the row summed four pixels at a time.
std::vector<uint8_t> AlphaOf(const std::vector<Vertex>& polygon, int width, int rows) {
  AreaCoverage area = EdgesOf(polygon, width, rows);
  std::vector<uint8_t> alpha(static_cast<size_t>(width) * rows);
  for (int y = 0; y < rows; ++y) {
    uint8_t* row = &alpha[static_cast<size_t>(y) * width];
    std::vector<uint8_t> part(static_cast<size_t>(width) + 1, 0);
    area.ResolveRuns(
        y, 0, width + 1, part.data(), [&](int x, int n) { std::fill_n(row + x, n, uint8_t{255}); },
        [&](int x, int n) { std::copy_n(&part[static_cast<size_t>(x)], n, row + x); });
  }
  return alpha;
}

// A polygon and the coverage one pixel of it should have.
struct AreaCase {
  const char* name;
  std::vector<Vertex> polygon;
  int x;
  int y;
  float want;
};

TEST(PictureRaster, AnAreaCoversEachPixelByTheCoveredPart) {
  const AreaCase cases[] = {
      {"a pixel wholly inside", {{2, 0}, {4.5, 0}, {4.5, 1}, {2, 1}}, 3, 0, 1},
      {"the half of a pixel the right side reaches", {{2, 0}, {4.5, 0}, {4.5, 1}, {2, 1}}, 4, 0, 0.5f},
      {"a pixel right of the area", {{2, 0}, {4.5, 0}, {4.5, 1}, {2, 1}}, 5, 0, 0},
      {"a quarter in each way", {{1.25, 0.25}, {1.75, 0.25}, {1.75, 0.75}, {1.25, 0.75}}, 1, 0, 0.25f},
      {"half a pixel cut corner to corner", {{0, 0}, {1, 0}, {1, 1}}, 0, 0, 0.5f},
      {"a slanted edge through three pixels", {{0, 0}, {3, 0}, {0, 1}}, 1, 0, 0.5f},
      {"the middle rows of a band", {{0, 1.5}, {6, 1.5}, {6, 3}, {0, 3}}, 2, 1, 0.5f},
      // Parts beyond the picture's sides count at the side they are beyond.
      {"an area from left of the picture", {{-10, 0}, {3, 0}, {3, 1}, {-10, 1}}, 0, 0, 1},
      {"its right side", {{-10, 0}, {3, 0}, {3, 1}, {-10, 1}}, 3, 0, 0},
      {"an area past the right side", {{5.5, 0}, {100, 0}, {100, 1}, {5.5, 1}}, 7, 0, 1},
      {"its left side", {{5.5, 0}, {100, 0}, {100, 1}, {5.5, 1}}, 5, 0, 0.5f},
      {"a slanted edge across both sides", {{-8, 0}, {16, 1}, {-8, 1}}, 4, 0, 1 - 12.5f / 24},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> cover = AreaOf(c.polygon, 8, 4);
    EXPECT_NEAR(cover[static_cast<size_t>(c.y) * 8 + c.x], c.want, 1e-4);
    // Eleven pixels: two fours and the three after them.
    const std::vector<uint8_t> alpha = AlphaOf(c.polygon, 11, 4);
    EXPECT_NEAR(alpha[static_cast<size_t>(c.y) * 11 + c.x], c.want * 255, 0.5 + 1e-3);
  }
}

TEST(PictureRaster, AnEdgeMeetingTheLeftSideStaysInsideThePicture) {
  // Slanted edges that end on the left side within a band's first row: worked out row by row,
  // the edge's last x comes out a hair below 0, which must not reach the cell before the row.
  // (The sanitizer build sees such a cell; every build checks each row's area.)
  struct Edge {
    double x0, y0, y1;
  };
  const Edge edges[] = {{2.278625, -0.8195, 0.253},     {2.684875, -0.72575, 0.018625},
                        {2.372375, -0.72575, 0.018625}, {1.841125, -0.210125, 0.65925},
                        {1.997375, -0.882, 0.8155},     {0.2005, -0.85075, 0.6905}};
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.x0);
    // The triangle between the left side and the edge from (x0, y0) down to (0, y1).
    const std::vector<Vertex> triangle = {{e.x0, e.y0}, {0, e.y1}, {0, e.y0}};
    const std::vector<float> cover = AreaOf(triangle, 3, 2);
    // Its width at y is x0 (y1 - y) / (y1 - y0); the part of row 0 it covers, integrated.
    const double top = 0, bottom = std::min(e.y1, 1.0);
    const double area =
        e.x0 / (e.y1 - e.y0) * ((e.y1 - top) * (e.y1 - top) - (e.y1 - bottom) * (e.y1 - bottom)) / 2;
    double sum = 0;
    for (int x = 0; x < 3; ++x) {
      EXPECT_GE(cover[static_cast<size_t>(x)], 0);
      EXPECT_LE(cover[static_cast<size_t>(x)], 1);
      sum += cover[static_cast<size_t>(x)];
    }
    EXPECT_NEAR(sum, area, 1e-4);
  }
}

TEST(PictureRaster, AnAreaIsFilledWhereItsWindingIsNotZero) {
  // A 20 x 20 square at (4, 4) and a 6 x 6 square in its middle, wound one way or the other.
  const std::vector<Vertex> outer = {{4, 4}, {24, 4}, {24, 24}, {4, 24}};
  const std::vector<Vertex> same = {{11, 11}, {17, 11}, {17, 17}, {11, 17}};
  const std::vector<Vertex> back = {{11, 11}, {11, 17}, {17, 17}, {17, 11}};
  auto both = [&](const std::vector<Vertex>& inner) {
    std::vector<Vertex> p = outer;
    p.push_back(outer[0]);
    p.insert(p.end(), inner.begin(), inner.end());
    p.push_back(inner[0]);
    return p;
  };
  // A five-pointed star drawn in one stroke: its middle is wound twice.
  std::vector<Vertex> star;
  for (int k = 0; k < 5; ++k) {
    const double a = M_PI / 2 + k * 4 * M_PI / 5;
    star.push_back({14 + 10 * std::cos(a), 14 - 10 * std::sin(a)});
  }
  // A bow tie: one loop wound each way.
  const std::vector<Vertex> bowTie = {{2, 2}, {26, 26}, {26, 2}, {2, 26}};
  const AreaCase cases[] = {
      {"a hole wound back is empty", both(back), 14, 14, 0},
      {"around the hole", both(back), 6, 14, 1},
      {"a square inside wound the same way is filled", both(same), 14, 14, 1},
      {"the star's middle, wound twice", star, 14, 14, 1},
      {"a point of the star", star, 14, 9, 1},
      {"the bow tie's left loop", bowTie, 5, 14, 1},
      {"its right loop, wound the other way", bowTie, 22, 14, 1},
      {"above where it crosses", bowTie, 14, 5, 0},
  };
  for (const AreaCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<float> cover = AreaOf(c.polygon, 28, 28);
    EXPECT_NEAR(cover[static_cast<size_t>(c.y) * 28 + c.x], c.want, 1e-4);
  }
}

TEST(PictureRaster, AnAreasRunsGiveEveryPixelItsCoverage) {
  // Areas whose rows have long runs wholly inside or outside, between edges of every kind.
  std::vector<Vertex> star;
  for (int k = 0; k < 5; ++k) {
    const double a = M_PI / 2 + k * 4 * M_PI / 5;
    star.push_back({20 + 17 * std::cos(a), 20 - 17 * std::sin(a)});
  }
  const std::vector<std::pair<const char*, std::vector<Vertex>>> areas = {
      {"a bar with its sides between pixels", {{3.3, 2.6}, {33.7, 2.6}, {33.7, 37.2}, {3.3, 37.2}}},
      {"a five-pointed star", star},
      {"a bow tie", {{2, 2}, {38, 38}, {38, 2}, {2, 38}}},
      {"a sliver", {{0.5, 1}, {39.5, 30}, {39.9, 30}, {1, 1}}},
      {"an area past both sides", {{-20, 5}, {60, 9}, {60, 30}, {-20, 35}}},
      {"a square with a hole wound back",
       {{4, 4},
        {36, 4},
        {36, 36},
        {4, 36},
        {4, 4},
        {12.5, 12.5},
        {12.5, 27.5},
        {27.5, 27.5},
        {27.5, 12.5},
        {12.5, 12.5}}},
  };
  for (const auto& [name, polygon] : areas) {
    SCOPED_TRACE(name);
    // 41 pixels a row: ten fours and one more.
    const std::vector<float> cover = AreaOf(polygon, 41, 40);
    const std::vector<uint8_t> alpha = AlphaOf(polygon, 41, 40);
    int wrong = 0;
    for (size_t k = 0; k < cover.size(); ++k)
      if (std::abs(alpha[k] - cover[k] * 255) > 0.5 + 1e-3) ++wrong;
    EXPECT_EQ(wrong, 0);
  }
}

// A stroke's coverage of a width x rows picture, 0 to 255.
struct Mask {
  int width;
  int rows;
  std::vector<int> cover;
  int At(int x, int y) const { return cover[static_cast<size_t>(y) * width + x]; }
};

struct Stroke {
  double ax, ay, bx, by, width;
};

Mask StrokesOf(const std::vector<Stroke>& strokes, int width, int rows) {
  CoverageMask mask(width, rows);
  mask.Place(0, rows);
  const PixelRect all{0, 0, width, rows};
  for (const Stroke& s : strokes) StrokeSegment(mask, s.ax, s.ay, s.bx, s.by, s.width, all);
  Mask m{width, rows, {}};
  for (int y = 0; y < rows; ++y) m.cover.insert(m.cover.end(), mask.Row(y), mask.Row(y) + width);
  mask.Clear();
  return m;
}

TEST(PictureRaster, AStrokeAlongTheRowsCoversThemByTheCoveredPart) {
  struct Case {
    const char* name;
    double y;      // the stroke's middle
    double width;  // its width
    int row;
    int want;
  } cases[] = {
      {"three pixels wide: the middle row", 10.5, 3, 10, 255},
      {"the rows beside it", 10.5, 3, 9, 255},
      {"", 10.5, 3, 11, 255},
      {"beyond them", 10.5, 3, 8, 0},
      {"", 10.5, 3, 12, 0},
      {"a pixel wide between two rows: half of each", 10, 1, 9, 128},
      {"", 10, 1, 10, 128},
      {"a pixel and a half: the middle row whole", 10.5, 1.5, 10, 255},
      {"and a quarter of each beside it", 10.5, 1.5, 9, 64},
      {"two pixels between rows", 10, 2, 8, 0},
      {"", 10, 2, 9, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " row " + std::to_string(c.row));
    const Mask across = StrokesOf({{2, c.y, 30, c.y, c.width}}, 32, 24);
    EXPECT_NEAR(across.At(16, c.row), c.want, 1);
    // The same down the columns.
    const Mask down = StrokesOf({{c.y, 2, c.y, 22, c.width}}, 32, 24);
    EXPECT_NEAR(down.At(c.row, 12), c.want, 1);
  }
}

// The part of pixel (x, y) inside the capsule, by 32 x 32 samples.
double SampledCover(const Stroke& s, int x, int y) {
  const double r = s.width / 2;
  int inside = 0;
  for (int j = 0; j < 32; ++j) {
    for (int i = 0; i < 32; ++i) {
      const double px = x + (i + 0.5) / 32, py = y + (j + 0.5) / 32;
      const double dx = s.bx - s.ax, dy = s.by - s.ay;
      const double t = std::clamp(((px - s.ax) * dx + (py - s.ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
      inside += std::hypot(px - s.ax - t * dx, py - s.ay - t * dy) <= r;
    }
  }
  return inside / 1024.0;
}

TEST(PictureRaster, AStrokeAtAnAngleCoversEachPixelAboutByItsArea) {
  for (double angle : {7.0, 30.0, 45.0, 60.0, 100.0}) {
    for (double width : {1.4, 2.5, 6.0}) {
      SCOPED_TRACE("angle " + std::to_string(angle) + ", width " + std::to_string(width));
      const double a = angle * M_PI / 180;
      const Stroke s{20.3, 20.6, 20.3 + 14 * std::cos(a), 20.6 + 14 * std::sin(a), width};
      const Mask m = StrokesOf({s}, 40, 40);
      int worst = 0;
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
          worst = std::max(worst,
                           std::abs(m.At(x, y) - static_cast<int>(std::lround(SampledCover(s, x, y) * 255))));
      // Within a tenth of the pixel: the ramp across an edge is a pixel wide at every angle.
      EXPECT_LE(worst, 26);
    }
  }
}

TEST(PictureRaster, AThinStrokeNeverVanishesBetweenPixels) {
  for (double angle : {0.0, 3.0, 20.0, 45.0, 70.0, 90.0}) {
    for (double width : {0.3, 0.7, 1.0}) {
      SCOPED_TRACE("angle " + std::to_string(angle) + ", width " + std::to_string(width));
      const double a = angle * M_PI / 180;
      const Stroke s{5.37, 5.81, 5.37 + 30 * std::cos(a), 5.81 + 30 * std::sin(a), width};
      const Mask m = StrokesOf({s}, 40, 40);
      // Every pixel the line's middle passes through is at least half as dark as the line.
      for (double t = 0; t <= 30; t += 0.25) {
        const int x = static_cast<int>(s.ax + t * std::cos(a)), y = static_cast<int>(s.ay + t * std::sin(a));
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) best = std::max(best, m.At(x + dx, y + dy));
        ASSERT_GE(best, std::min(width, 1.0) * 255 / 2 - 1) << "at " << t;
      }
    }
  }
}

TEST(PictureRaster, EveryVersionOfTheStrokesLaysTheSameBytes) {
  if (!lanes::Has(lanes::Version::Avx2)) GTEST_SKIP() << "this processor has no AVX2";
  // Strokes of every direction, length and width, and pens of every stretch and turn, with
  // their ends anywhere within a pixel: the AVX2 version's bytes are the other's.
  std::mt19937 random(19850612);
  std::uniform_real_distribution<double> place(-4, 44), size(0, 6), turn(0, 6.2832);
  const int width = 40, rows = 40;
  const PixelRect all{0, 0, width, rows};
  for (int k = 0; k < 2000; ++k) {
    SCOPED_TRACE(k);
    const double ax = place(random), ay = place(random);
    const double length = k % 10 == 0 ? 0 : size(random) * 3, angle = turn(random);
    const double bx = ax + length * std::cos(angle), by = ay + length * std::sin(angle);
    const double w = size(random) / 2, h = size(random) / 2 + 0.5, tilt = turn(random);
    const Pen pen{w * std::cos(tilt) + 0.5, -h * std::sin(tilt), w * std::sin(tilt),
                  h * std::cos(tilt) + 0.5};
    const double strokeWidth = size(random) < 3 ? w : w + 2;
    std::vector<uint8_t> laid[2];
    for (const lanes::Version version : {lanes::Version::Portable, lanes::Version::Avx2}) {
      CoverageMask mask(width, rows);
      mask.Place(0, rows);
      if (k % 2 == 0)
        StrokeSegmentAs(version, mask, ax, ay, bx, by, strokeWidth, all);
      else
        StrokeSegmentWithPenAs(version, mask, ax, ay, bx, by, pen, all);
      auto& bytes = laid[version == lanes::Version::Avx2];
      for (int y = 0; y < rows; ++y) bytes.insert(bytes.end(), mask.Row(y), mask.Row(y) + width);
    }
    ASSERT_EQ(laid[0], laid[1]);
  }
}

TEST(PictureRaster, StrokesOfOneRunAreNoDarkerWhereTheyOverlap) {
  const Stroke ab{4.2, 6.7, 30.5, 18.1, 1.6};
  const Stroke ba{30.5, 18.1, 4.2, 6.7, 1.6};
  // Drawn back over itself: as drawn once.
  EXPECT_EQ(StrokesOf({ab, ba, ab}, 36, 24).cover, StrokesOf({ab}, 36, 24).cover);
  // A sharp turn and a crossing: each pixel as the darker of the two strokes alone.
  const Stroke turn{30.5, 18.1, 6.0, 14.0, 1.6};
  const Stroke cross{10.0, 2.0, 20.0, 22.0, 1.6};
  for (const Stroke& second : {turn, cross}) {
    const Mask both = StrokesOf({ab, second}, 36, 24);
    const Mask first = StrokesOf({ab}, 36, 24);
    const Mask other = StrokesOf({second}, 36, 24);
    for (size_t k = 0; k < both.cover.size(); ++k)
      ASSERT_EQ(both.cover[k], std::max(first.cover[k], other.cover[k])) << k;
  }
}

// The picture drawn `bandRows` rows at a time, all its rows one after another.
std::vector<uint8_t> Drawn(const std::string& commands, bool mono, int width, int bandRows) {
  PictureRequest request;
  request.format = PictureFormat::Png;
  request.width = width;
  request.mono = mono;
  const Layout layout = LayoutFor(request);
  const ChartPicture picture = RecordChart(PicFile(commands), mono);
  PictureWorkshop workshop;
  RasterPicture raster(picture, layout, mono, workshop.font());
  PixelBand band(raster.width(), bandRows, mono);
  RasterPicture::Scratch scratch = RasterPicture::NewScratch(raster.width(), bandRows, mono);
  std::vector<uint8_t> all;
  for (int top = 0; top < raster.height(); top += bandRows) {
    band.Place(top, std::min(bandRows, raster.height() - top));
    raster.DrawBand(band, scratch);
    for (int y = top; y < top + band.rows(); ++y)
      all.insert(all.end(), band.Row(y), band.Row(y) + static_cast<size_t>(raster.width()) * band.channels());
  }
  return all;
}

std::string Area(char code, std::initializer_list<std::pair<int, int>> points) {
  std::string command(1, code);
  command.push_back(static_cast<char>(points.size() - 1));
  for (auto [x, y] : points) command += Point(x, y);
  return command;
}

// A colour over a byte by an alpha of 255, rounded to the nearest (255 is odd: never a tie).
int Over(int byte, int alpha, int ink) {
  return (2 * (byte * (255 - alpha) + ink * alpha) + 255) / 510;
}

TEST(PictureRaster, AColourIsLaidOnByItsAlphaRoundedToTheNearest) {
  // Every byte under every alpha, in runs of 1 to 17 so that the eight-at-a-time loop and the
  // bytes after it both see every pair.
  for (const int ink : {0, 90, 255}) {
    std::vector<uint8_t> bytes(256 * 256);
    std::vector<uint8_t> alpha(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(i % 256);
      alpha[i] = static_cast<uint8_t>(i / 256);
    }
    for (size_t at = 0, n = 1; at < bytes.size(); at += n, n = n % 17 + 1)
      BlendRun(&bytes[at], &alpha[at], static_cast<int>(std::min(n, bytes.size() - at)),
               static_cast<uint8_t>(ink));
    for (size_t i = 0; i < bytes.size(); ++i)
      ASSERT_EQ(bytes[i], Over(static_cast<int>(i % 256), static_cast<int>(i / 256), ink))
          << i << " ink " << ink;
  }
  // Painting through a mask, in colour and grey, on a row whose width is no whole number of
  // blocks: each pixel by its coverage, the rest left white, the mask clear afterwards.
  for (const bool grey : {false, true}) {
    constexpr int kWidth = 37;
    constexpr int kRows = 3;
    CoverageMask mask(kWidth, kRows);
    mask.Place(0, kRows);
    PixelBand band(kWidth, kRows, grey);
    band.Place(0, kRows);
    auto cover = [](int x, int y) { return x % 3 == 0 ? 0 : (x * 37 + y * 101) % 256; };
    for (int y = 0; y < kRows; ++y) {
      for (int x = y; x < kWidth - 2 + y; ++x) mask.Row(y)[x] = static_cast<uint8_t>(cover(x, y));
      mask.Touch(y, y, kWidth - 2 + y);
    }
    const Ink ink = band.InkOf(Rgb{0.2, 0.6, 1.0});
    band.Paint(mask, ink);
    for (int y = 0; y < kRows; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const int a = x >= y && x < kWidth - 2 + y ? cover(x, y) : 0;
        for (int c = 0; c < band.channels(); ++c)
          ASSERT_EQ(band.Plane(y, c)[x], Over(255, a, ink.value[c])) << x << "," << y << " channel " << c;
        ASSERT_EQ(mask.Row(y)[x], 0) << x << "," << y;
      }
    }
  }
}

// Lines, areas of each kind, a hatch, dots and labels, each across many rows.
std::string EveryKind() {
  return Move(100, 100) + Draw(3100, 2200) + Draw(200, 2000) + "\xB3" +
         Area('0', {{300, 300}, {1500, 500}, {900, 1900}}) + "\xB5" +
         Area('\xD0', {{1600, 200}, {3000, 900}, {2200, 2100}, {1700, 1500}}) + "\xB7" +
         Area('0', {{2400, 100}, {3100, 100}, {3100, 800}}) + Move(1600, 1100) + "\xAC" + Point(200, 400) +
         Text(0x12, "AB") + Move(500, 600) + Text(5, "g.");
}

TEST(PictureRaster, TheBandsLeaveNoSeam) {
  const std::string chart = EveryKind();
  for (bool mono : {false, true}) {
    // 232 rows: no whole number of bands of 7 or 32.
    const std::vector<uint8_t> whole = Drawn(chart, mono, 321, 232);
    for (int rows : {1, 7, 32}) {
      SCOPED_TRACE(std::string(mono ? "mono" : "colour") + ", bands of " + std::to_string(rows));
      EXPECT_EQ(Drawn(chart, mono, 321, rows), whole);
    }
  }
}

// The PNG's rows as RGB; empty when libpng cannot read it.
std::vector<uint8_t> Rows(const std::string& bytes, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rows(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rows.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return rows;
}

TEST(PictureRaster, APictureOfAnyHeightHasEveryRowDrawn) {
  // A line along the bottom of the frame and one down its middle: the last row is the bottom
  // line's, and the middle line reaches every row.
  const std::string chart = Move(0, 4) + Draw(3200, 4) + Move(1600, 0) + Draw(1600, 2311);
  for (int width : {321, 100, 47, 3}) {
    SCOPED_TRACE(width);
    PictureRequest request;
    request.format = PictureFormat::Png;
    request.width = width;
    const PictureResult result = DrawPicture(PicFile(chart), request);
    ASSERT_TRUE(result.ok) << result.error;
    int w = 0, h = 0;
    const std::vector<uint8_t> rgb = Rows(result.bytes, w, h);
    ASSERT_FALSE(rgb.empty());
    EXPECT_EQ(w, width);
    EXPECT_EQ(h, std::max(1, static_cast<int>(std::lround(width * 2311.0 / 3200))));
    auto dark = [&](int x, int y) { return rgb[(static_cast<size_t>(y) * w + x) * 3] < 128; };
    EXPECT_TRUE(dark(w / 4, h - 1));
    for (int y = 0; y < h; ++y) EXPECT_TRUE(dark(w / 2, y) || dark(w / 2 - 1, y)) << "row " << y;
  }
}

TEST(PictureRaster, AnyNumberOfProcessorsMakesTheSameFile) {
  // The bands are drawn and deflated on several threads and joined in order: the file is the
  // one a single thread makes, and its rows are the bands'. (A picture this size is worth
  // seven threads.)
  const std::string chart = EveryKind();
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "mono" : "colour");
    PictureRequest request;
    request.format = PictureFormat::Png;
    request.width = 1200;
    request.mono = mono;
    const PictureResult one = DrawPicture(PicFile(chart), request);
    ASSERT_TRUE(one.ok) << one.error;
    for (int processors : {2, 3, 8, 64}) {
      SCOPED_TRACE(processors);
      request.processors = processors;
      const PictureResult several = DrawPicture(PicFile(chart), request);
      ASSERT_TRUE(several.ok) << several.error;
      EXPECT_TRUE(several.bytes == one.bytes);
    }
    if (mono) continue;
    int w = 0, h = 0;
    EXPECT_EQ(Rows(one.bytes, w, h), Drawn(chart, false, 1200, 32));
  }
}

TEST(PictureRaster, NothingIsDrawnOutsideTheFrame) {
  // On the printing pass's grid of dots the frame runs through the middle of the outer pixels:
  // an area far past it covers them by half, and the corners by a quarter.
  PictureRequest request;
  request.format = PictureFormat::Png;
  request.dotsAcross = 100;
  request.dotsDown = 73;
  const PictureResult result =
      DrawPicture(PicFile(Area('0', {{-3000, -3000}, {6000, -3000}, {6000, 5000}, {-3000, 5000}})), request);
  ASSERT_TRUE(result.ok) << result.error;
  int w = 0, h = 0;
  const std::vector<uint8_t> rgb = Rows(result.bytes, w, h);
  ASSERT_EQ(w, 100);
  ASSERT_EQ(h, 73);
  auto at = [&](int x, int y) { return static_cast<int>(rgb[(static_cast<size_t>(y) * w + x) * 3]); };
  EXPECT_EQ(at(50, 36), 0);
  EXPECT_NEAR(at(50, 0), 128, 1);
  EXPECT_NEAR(at(0, 36), 128, 1);
  EXPECT_NEAR(at(99, 36), 128, 1);
  EXPECT_NEAR(at(50, 72), 128, 1);
  EXPECT_NEAR(at(0, 0), 191, 1);
  EXPECT_NEAR(at(99, 72), 191, 1);
  // Where the picture is the frame, the area fills every pixel.
  request.dotsAcross = 0;
  request.width = 100;
  const std::vector<uint8_t> whole = Rows(
      DrawPicture(PicFile(Area('0', {{-3000, -3000}, {6000, -3000}, {6000, 5000}, {-3000, 5000}})), request)
          .bytes,
      w, h);
  ASSERT_FALSE(whole.empty());
  EXPECT_TRUE(std::all_of(whole.begin(), whole.end(), [](uint8_t v) { return v == 0; }));
}

}  // namespace
}  // namespace picpress::test
