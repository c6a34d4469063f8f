// convert's drawing of a chart, looked at in the PNG it writes (read back by libpng): one small
// chart per behaviour of the format (lines, each polygon kind, colours, fills, hatches, the
// label's placements under its turns, the cell size), and the geometry held against the
// printing pass's own raster.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "picture/palette.h"
#include "picture/picture.h"
#include "render_test_support.h"

namespace picpress::test {
namespace {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
  bool Ink(int x, int y) const {
    const uint8_t* p = At(x, y);
    return p[0] + p[1] + p[2] < 3 * 160;
  }
};

struct PngBytes {
  const std::string& bytes;
  size_t pos = 0;
};

void ReadBytes(png_structp png, png_bytep out, png_size_t n) {
  PngBytes* in = static_cast<PngBytes*>(png_get_io_ptr(png));
  if (in->pos + n > in->bytes.size()) png_error(png, "short");
  std::memcpy(out, in->bytes.data() + in->pos, n);
  in->pos += n;
}

// The PNG as 8-bit RGB, grey expanded; fails the test when libpng cannot read it.
Image DecodePng(const std::string& bytes) {
  Image image;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngBytes in{bytes};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng cannot read the picture";
    return Image{};
  }
  png_set_read_fn(png, &in, ReadBytes);
  png_read_info(png, info);
  png_set_gray_to_rgb(png);
  png_set_strip_alpha(png);
  png_read_update_info(png, info);
  image.width = static_cast<int>(png_get_image_width(png, info));
  image.height = static_cast<int>(png_get_image_height(png, info));
  EXPECT_EQ(png_get_rowbytes(png, info), static_cast<size_t>(image.width) * 3);
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (int y = 0; y < image.height; ++y)
    png_read_row(png, &image.rgb[static_cast<size_t>(y) * image.width * 3], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

// 1600 pixels across: half a pixel a chart unit.
constexpr int kWidth = 1600;

Image Picture(const std::string& commands, bool mono = false, int width = kWidth) {
  PictureRequest request;
  request.format = PictureFormat::Png;
  request.width = width;
  request.mono = mono;
  const PictureResult result = DrawPicture(PicFile(commands), request);
  EXPECT_TRUE(result.ok) << result.error;
  return DecodePng(result.bytes);
}

// Where chart point (x, y) lies in a Picture.
int Px(const Image& im, double x) {
  return static_cast<int>(std::floor(x * im.width / 3200.0));
}
int Py(const Image& im, double y) {
  return static_cast<int>(std::floor(im.height - y * im.height / 2311.0));
}

std::string Hex(const uint8_t* p) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", p[0], p[1], p[2]);
  return text;
}

std::string ColourAt(const Image& im, double x, double y) {
  return Hex(im.At(Px(im, x), Py(im, y)));
}

std::string Polygon(char code, std::initializer_list<std::pair<int, int>> points) {
  std::string command(1, code);
  command.push_back(static_cast<char>(points.size() - 1));
  for (auto [x, y] : points) command += Point(x, y);
  return command;
}

std::string Square(char code, int x0, int y0, int x1, int y1) {
  return Polygon(code, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

TEST(PictureDrawing, HasTheFramesAspectOnWhite) {
  const Image im = Picture("");
  EXPECT_EQ(im.width, kWidth);
  EXPECT_EQ(im.height, 1156);  // 1600 x 2311 / 3200 = 1155.5
  for (int y = 0; y < im.height; y += 97)
    for (int x = 0; x < im.width; x += 89) ASSERT_EQ(Hex(im.At(x, y)), "#ffffff") << x << "," << y;
  EXPECT_EQ(Picture("", false, 320).height, 231);
}

TEST(PictureDrawing, LinesGoFromTheCurrentPointInTheCurrentColour) {
  // A move, then two lines; the second colour from B3 on.
  // A pixel a unit: the lines' middle pixels are wholly covered.
  const Image im = Picture(Move(400, 1000) + Draw(2800, 1000) + "\xB3" + Draw(2800, 2000), false, 3200);
  EXPECT_TRUE(im.Ink(Px(im, 1600), Py(im, 1000)));
  EXPECT_FALSE(im.Ink(Px(im, 1600), Py(im, 1040)));
  EXPECT_FALSE(im.Ink(Px(im, 300), Py(im, 1000)));  // before the move's point
  EXPECT_EQ(ColourAt(im, 1600, 1000), "#000000");
  // The vertical line has the colour of 0xB3 (colour 3).
  EXPECT_EQ(ColourAt(im, 2800, 1500), kPaletteNames[3]);
  EXPECT_EQ(ColourAt(im, 2804, 1500), "#ffffff");
}

TEST(PictureDrawing, PolygonsFillInTheCurrentColourAndD0IsOutlinedInBlack) {
  struct Case {
    const char* name;
    std::string commands;
    const char* inside;
    const char* onTheEdge;  // just inside the left side
  } cases[] = {
      {"0x30 in the first colour", Square('0', 1000, 600, 2000, 1600), "#000000", "#000000"},
      {"0x30 in colour 4", "\xB4" + Square('0', 1000, 600, 2000, 1600), kPaletteNames[4], kPaletteNames[4]},
      {"0xD0 in colour 5", "\xB5" + Square('\xD0', 1000, 600, 2000, 1600), kPaletteNames[5], "#000000"},
      {"0xBF: the last colour", "\xBF" + Square('0', 1000, 600, 2000, 1600), kPaletteNames[15],
       kPaletteNames[15]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Image im = Picture(c.commands, false, 3200);
    EXPECT_EQ(ColourAt(im, 1500, 1100), c.inside);
    EXPECT_EQ(Hex(im.At(Px(im, 1000), Py(im, 1100))), c.onTheEdge);
    EXPECT_EQ(ColourAt(im, 900, 1100), "#ffffff");
  }
}

TEST(PictureDrawing, ThePaletteHasSixteenColoursEachItsOwn) {
  std::set<std::string> seen(kPaletteNames.begin(), kPaletteNames.end());
  EXPECT_EQ(seen.size(), 16u);
  EXPECT_EQ(seen.count("#ffffff"), 0u);
  for (size_t k = 0; k < 16; ++k) {
    // Each readable on white: no colour lighter than a mid grey by its luminance.
    const Rgb c = kPalette[k];
    EXPECT_LT(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b, 0.72) << kPaletteNames[k];
  }
}

// The pixels of an area 200 x 200 units as text: the hatch pattern it was filled with.
std::string Block(const Image& im) {
  std::string block;
  for (int y = Py(im, 1300); y < Py(im, 1100); ++y)
    for (int x = Px(im, 1100); x < Px(im, 1300); ++x) block.push_back(im.Ink(x, y) ? '#' : '.');
  return block;
}

TEST(PictureDrawing, MonoHatchesEachColoursFillsWithAPatternOfItsOwn) {
  std::vector<std::string> blocks;
  for (int colour = 0; colour < 16; ++colour) {
    SCOPED_TRACE(colour);
    const std::string commands = std::string(1, static_cast<char>(0xB0 + colour)) +
                                 Square('0', 1000, 1000, 2000, 2000) + Move(100, 100);
    const Image im = Picture(commands, true);
    // Black on white: no colour anywhere.
    for (int y = 0; y < im.height; y += 7) {
      for (int x = 0; x < im.width; x += 7) {
        const uint8_t* p = im.At(x, y);
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << x << "," << y;
      }
    }
    blocks.push_back(Block(im));
    const size_t ink = std::count(blocks.back().begin(), blocks.back().end(), '#');
    if (colour == 0) {
      EXPECT_EQ(ink, blocks.back().size());  // solid black
    } else {
      EXPECT_GT(ink, 0u);
      EXPECT_LT(ink, blocks.back().size());
    }
    // The area is outlined.
    EXPECT_TRUE(im.Ink(Px(im, 1000), Py(im, 1500)));
  }
  for (size_t a = 0; a < blocks.size(); ++a)
    for (size_t b = a + 1; b < blocks.size(); ++b) EXPECT_NE(blocks[a], blocks[b]) << a << " and " << b;
  // The same chart in colour fills the area with its colour.
  EXPECT_EQ(ColourAt(Picture("\xB6" + Square('0', 1000, 1000, 2000, 2000)), 1200, 1200), kPaletteNames[6]);
}

struct Box {
  double left = 1e9, bottom = 1e9, right = -1e9, top = -1e9;
};

// The ink's box in chart units.
Box InkBox(const Image& im) {
  Box b;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      if (!im.Ink(x, y)) continue;
      const double cx = (x + 0.5) * 3200.0 / im.width;
      const double cy = (im.height - y - 0.5) * 2311.0 / im.height;
      b.left = std::min(b.left, cx);
      b.right = std::max(b.right, cx);
      b.bottom = std::min(b.bottom, cy);
      b.top = std::max(b.top, cy);
    }
  }
  return b;
}

// A label "II" at (1600, 1100) in cells 120 wide and 180 high. Unturned, its box is 240 x 180
// and the point lies on it where the placement says; the two I's ink spans the box's
// columns 2 to 4 of 6 in each cell and rows 3 to 9 of its 9 (the foot of row 3 at 2/9 of the
// height, the top of row 9 at the top). The turn then turns the whole box about the point.
TEST(PictureDrawing, ALabelIsPlacedByItsLowBitsModNineAndTurnedByBitsFourAndFive) {
  // Where the point lies on the box, as fractions of its width and height, by placement.
  const double onThePoint[9][2] = {{0.5, 0.5}, {0, 0.5}, {0.5, 1}, {1, 0.5}, {0.5, 0},
                                   {1, 0},     {0, 0},   {1, 1},   {0, 1}};
  const double w = 240, h = 180;
  // The ink within the unturned box: "I" is columns 2 to 4, rows 3 to 9.
  const double inkLeft = 2.0 / 6 * 120, inkRight = 120 + 4.0 / 6 * 120;
  const double inkBottom = 2.5 / 9 * h, inkTop = 8.5 / 9 * h;
  for (int turn = 0; turn < 4; ++turn) {
    for (int low = 0; low < 16; ++low) {
      const int place = low % 9;
      SCOPED_TRACE("turn " + std::to_string(turn) + ", low bits " + std::to_string(low));
      const int position = turn << 4 | low;
      const Image im =
          Picture(Move(1600, 1100) + "\xAC" + Point(120, 180) + Text(position, "II"), false, 800);
      const Box got = InkBox(im);
      // The ink's corners relative to the point, unturned, then turned counter-clockwise.
      const double u0 = inkLeft - onThePoint[place][0] * w, u1 = inkRight - onThePoint[place][0] * w;
      const double v0 = inkBottom - onThePoint[place][1] * h, v1 = inkTop - onThePoint[place][1] * h;
      Box want;
      for (double u : {u0, u1}) {
        for (double v : {v0, v1}) {
          const double c = std::round(std::cos(turn * M_PI / 2)), s = std::round(std::sin(turn * M_PI / 2));
          const double x = 1600 + u * c - v * s, y = 1100 + u * s + v * c;
          want.left = std::min(want.left, x);
          want.right = std::max(want.right, x);
          want.bottom = std::min(want.bottom, y);
          want.top = std::max(want.top, y);
        }
      }
      // Within the strokes' half width and a pixel.
      const double slack = 12;
      EXPECT_NEAR(got.left, want.left, slack);
      EXPECT_NEAR(got.right, want.right, slack);
      EXPECT_NEAR(got.bottom, want.bottom, slack);
      EXPECT_NEAR(got.top, want.top, slack);
    }
  }
}

TEST(PictureDrawing, TheCellSizeGivesTheLabelsWidthAndHeightBoth) {
  const Image wide = Picture(Move(1600, 1100) + "\xAC" + Point(300, 100) + Text(0, "HH"));
  const Image tall = Picture(Move(1600, 1100) + "\xAC" + Point(100, 300) + Text(0, "HH"));
  const Box a = InkBox(wide), b = InkBox(tall);
  // "H" spans columns 1 to 5 and rows 3 to 9: two of them 1 4/6 cells wide, 6/9 of one high.
  EXPECT_NEAR(a.right - a.left, (1 + 4.0 / 6) * 300, 12);
  EXPECT_NEAR(a.top - a.bottom, 6.0 / 9 * 100, 12);
  EXPECT_NEAR(b.right - b.left, (1 + 4.0 / 6) * 100, 12);
  EXPECT_NEAR(b.top - b.bottom, 6.0 / 9 * 300, 12);
  // Bytes outside 32 to 126 draw nothing but take their cell, as the space does.
  const Image spaced =
      Picture(Move(1000, 1100) + "\xAC" + Point(100, 300) + Text(6, std::string("H\x09\xC8H")));
  const Box c = InkBox(spaced);
  EXPECT_NEAR(c.right - c.left, (3 + 4.0 / 6) * 100, 12);
}

// A label is drawn over the areas, also those that come after it in the chart, in every format:
// as on the paper of a plotter, a later fill does not take a label away.
TEST(PictureDrawing, NoFilledAreaHidesALabel) {
  const std::string commands = Move(1500, 1100) + "\xAC" + Point(200, 300) + Text(0, "I") + "\xB4" +
                               Square('0', 1000, 600, 2000, 1600);
  const Image im = Picture(commands, false, 3200);
  // The I's stem down the middle of its cell, in black over the green.
  EXPECT_EQ(ColourAt(im, 1500, 1100), "#000000");
  EXPECT_EQ(ColourAt(im, 1700, 1100), kPaletteNames[4]);
}

TEST(PictureDrawing, TheChartIsReadToItsEndCommandOnly) {
  // Past the end command nothing is drawn; a chart cut short keeps what came before the cut.
  const Image ended = Picture(Move(400, 1000) + Draw(2800, 1000) + "`" + Move(400, 500) + Draw(2800, 500));
  EXPECT_TRUE(ended.Ink(Px(ended, 1600), Py(ended, 1000)));
  EXPECT_FALSE(ended.Ink(Px(ended, 1600), Py(ended, 500)));
  PictureRequest request;
  request.format = PictureFormat::Png;
  request.width = kWidth;
  const std::string cut = PicFile(Move(400, 1000) + Draw(2800, 1000)) + "\xA2\x01";
  const Image im = DecodePng(DrawPicture(cut.substr(0, cut.size() - 1), request).bytes);
  EXPECT_TRUE(im.Ink(Px(im, 1600), Py(im, 1000)));
}

// The printing pass's Full raster (LaserJet LoRes: 1425 x 1050 dots) and the picture on the same
// grid agree for a chart of lines: every printed dot lies within a dot of the picture's ink, and
// along every line of the chart there are printed dots.
TEST(PictureDrawing, TheVectorLinesLieOnThePrintedDots) {
  struct Segment {
    int x0, y0, x1, y1;
  };
  std::vector<Segment> segments = {{0, 0, 3200, 0},         {3200, 0, 3200, 2311},  {3200, 2311, 0, 2311},
                                   {0, 2311, 0, 0},         {100, 200, 3100, 2200}, {3000, 100, 200, 1900},
                                   {1600, 300, 1610, 2000}, {400, 1155, 2800, 1170}};
  unsigned seed = 17;
  for (int k = 0; k < 40; ++k) {
    auto next = [&seed](int most) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 8) % static_cast<unsigned>(most + 1));
    };
    segments.push_back({next(3200), next(2311), next(3200), next(2311)});
  }
  std::string commands;
  for (const Segment& s : segments) commands += Move(s.x0, s.y0) + Draw(s.x1, s.y1);

  PassBench bench;
  ASSERT_FALSE(bench.Pass(FullFor(PrinterMode::LaserJetLoRes), PicFile(commands)));
  const PageRaster& raster = bench.raster;
  const DotSet printed = SetDots(raster);
  ASSERT_FALSE(printed.empty());

  PictureRequest request;
  request.format = PictureFormat::Png;
  request.dotsAcross = raster.XDots;
  request.dotsDown = raster.YDots;
  const PictureResult result = DrawPicture(PicFile(commands), request);
  ASSERT_TRUE(result.ok) << result.error;
  const Image im = DecodePng(result.bytes);
  ASSERT_EQ(im.width, raster.XDots);
  ASSERT_EQ(im.height, raster.YDots);
  auto inkNear = [&im](int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) {
        const int px = x + dx, py = im.height - 1 - (y + dy);
        if (px >= 0 && py >= 0 && px < im.width && py < im.height && im.Ink(px, py)) return true;
      }
    return false;
  };
  size_t far = 0;
  for (const Dot& d : printed) far += !inkNear(d.first, d.second);
  EXPECT_EQ(far, 0u) << "of " << printed.size() << " printed dots";

  auto printedNear = [&printed](double x, double y) {
    const int cx = static_cast<int>(std::lround(x)), cy = static_cast<int>(std::lround(y));
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (printed.count({cx + dx, cy + dy})) return true;
    return false;
  };
  for (const Segment& s : segments) {
    SCOPED_TRACE(std::to_string(s.x0) + "," + std::to_string(s.y0) + " to " + std::to_string(s.x1) + "," +
                 std::to_string(s.y1));
    const double x0 = s.x0 * raster.XScale, y0 = s.y0 * raster.YScale;
    const double x1 = s.x1 * raster.XScale, y1 = s.y1 * raster.YScale;
    const int steps = std::max(1, static_cast<int>(std::hypot(x1 - x0, y1 - y0) / 2));
    int missing = 0;
    for (int k = 0; k <= steps; ++k) {
      const double t = static_cast<double>(k) / steps;
      missing += !printedNear(x0 + t * (x1 - x0), y0 + t * (y1 - y0));
    }
    EXPECT_EQ(missing, 0);
  }
}

}  // namespace
}  // namespace picpress::test
