// The committed sample charts: equal to what the generator writes now, and well-formed charts
// whose lines and texts stay inside the PIC coordinate space.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "pic_writer.h"
#include "sample_charts.h"
#include "test_support.h"

namespace picpress::tools {
namespace {

TEST(Samples, CommittedFilesEqualTheGeneratorsOutput) {
  std::vector<SampleChart> charts = SampleCharts();
  ASSERT_EQ(charts.size(), 5u);
  for (const SampleChart& chart : charts) {
    std::string committed =
        test::ReadWholeFile(std::string(PICPRESS_SOURCE_DIR) + "/samples/" + chart.fileName);
    EXPECT_FALSE(committed.empty()) << chart.fileName << " is missing from samples/";
    EXPECT_TRUE(committed == chart.bytes)
        << chart.fileName << " differs from the generator's output; rerun picpress-make-samples samples";
  }
}

// One text command as read back from a file, with the size in force.
struct TextSeen {
  int code;
  std::string text;
  int size;
  int x, y;
};

// A chart read back command by command, knowing only the PIC command table.
struct ChartSeen {
  std::vector<std::pair<int, int>> points;
  std::vector<TextSeen> texts;
  std::map<int, int> commandCounts;
  std::string problem;
};

ChartSeen ReadChart(const std::string& file) {
  ChartSeen seen;
  size_t pos = PicHeader().size();
  int size = 0;
  int cx = 0;
  int cy = 0;
  auto byte = [&]() -> int { return pos < file.size() ? static_cast<unsigned char>(file[pos++]) : -1; };
  auto coord = [&]() {
    int hi = byte();
    int lo = byte();
    return static_cast<int16_t>((hi << 8) | lo);
  };
  auto point = [&]() {
    int x = coord();
    int y = coord();
    seen.points.push_back({x, y});
    return std::pair<int, int>{x, y};
  };
  for (;;) {
    if (pos >= file.size()) {
      seen.problem = "no end command";
      return seen;
    }
    int code = byte();
    seen.commandCounts[code]++;
    if (code == 0x60) {
      if (pos != file.size()) seen.problem = "bytes after the end command";
      return seen;
    }
    if (code == 0xA0 || code == 0xA2) {
      std::tie(cx, cy) = point();
    } else if (code == 0x30 || code == 0xD0) {
      int n = byte();
      for (int i = 0; i <= n; ++i) point();
    } else if (code == 0xA8) {
      TextSeen t{byte(), "", size, cx, cy};
      for (int c = byte(); c > 0; c = byte()) t.text.push_back(static_cast<char>(c));
      seen.texts.push_back(t);
    } else if (code == 0xAC) {
      size = coord();
      coord();
    } else if (code == 0xA7) {
      byte();
    } else if (code < 0xB0 || code > 0xB5) {
      seen.problem = "stray byte " + std::to_string(code) + " at " + std::to_string(pos - 1);
      return seen;
    }
  }
}

// Where a text's glyphs fall, in PIC units, for a plot whose dots across / dots down is r.
// A glyph step is size x XDots / 45500 dots; a PIC unit is about XDots / 3200 dots across
// and YDots / 2311 dots down. Vertical text is scaled by TextAspect = 1.2 / r.
struct Box {
  double left, bottom, right, top;
};

Box TextBox(const TextSeen& t, double r) {
  const double length = static_cast<double>(t.text.size());
  const double sx = t.size * 3200.0 / 45500;
  const double sy = t.size * r * 2311.0 / 45500;
  if (t.code <= 9) {
    double h = -0.5 * length;
    double v = -0.6;
    double m = 1;
    if (t.code == 1) h = 0;
    if (t.code == 2) v = -1.0;
    if (t.code == 3) h = 0.5 - length;
    if (t.code == 4) v = 0, m = 0.9;
    if (t.code == 5) h = 0, v = -1.0;
    double x0 = t.x + h * 6 * sx * m;
    double y0 = t.y + v * 9 * sy * m;
    return {x0 + sx * m, y0 + sy * m, x0 + (6 * length - 1) * sx * m, y0 + 9 * sy * m};
  }
  const double ax = t.size * 1.2 * 3200.0 / (45500 * r);
  const double ay = t.size * 1.2 * 2311.0 / 45500;
  double y0 = t.y - 3 * length * ay;
  double left = t.code == 16 ? t.x - 3 * ax : t.x + 3 * ax;
  return {left, y0 + ay, left + 8 * ax, y0 + (6 * length - 1) * ay};
}

class EverySample : public ::testing::TestWithParam<int> {};

TEST_P(EverySample, StaysInsideTheChart) {
  SampleChart chart = SampleCharts()[GetParam()];
  ChartSeen seen = ReadChart(chart.bytes);
  ASSERT_EQ(seen.problem, "") << chart.fileName;
  EXPECT_GT(seen.points.size(), 20u);
  for (auto [x, y] : seen.points) {
    EXPECT_TRUE(x >= 0 && x <= 3200 && y >= 0 && y <= 2311) << chart.fileName << ": " << x << "," << y;
  }
  ASSERT_FALSE(seen.texts.empty());
  for (const TextSeen& t : seen.texts) {
    EXPECT_GT(t.size, 0) << chart.fileName << ": text before any size: " << t.text;
    for (double r : {1.0, 1.26, 1.51, 1.63}) {
      Box b = TextBox(t, r);
      EXPECT_TRUE(b.left >= 0 && b.right <= 3200 && b.bottom >= 0 && b.top <= 2311)
          << chart.fileName << ": \"" << t.text << "\" code " << t.code << " at aspect " << r << " spans "
          << b.left << ".." << b.right << " x " << b.bottom << ".." << b.top;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, EverySample, ::testing::Range(0, 5));

TEST(Samples, EachChartHasWhatItShows) {
  std::vector<SampleChart> charts = SampleCharts();
  std::map<std::string, ChartSeen> seen;
  for (const SampleChart& c : charts) seen[c.fileName] = ReadChart(c.bytes);

  auto hasVerticalText = [](const ChartSeen& c) {
    return std::any_of(c.texts.begin(), c.texts.end(), [](const TextSeen& t) { return t.code >= 10; });
  };
  EXPECT_TRUE(hasVerticalText(seen["BAR.PIC"]));
  EXPECT_TRUE(hasVerticalText(seen["LINE.PIC"]));
  EXPECT_GE(seen["BAR.PIC"].texts.size(), 15u);  // titles, ticks, categories, legend
  EXPECT_GE(seen["LINE.PIC"].commandCounts[0xA2], 100);
  EXPECT_GE(seen["POLYGON.PIC"].commandCounts[0x30], 8);
  EXPECT_GE(seen["POLYGON.PIC"].commandCounts[0xD0], 4);
  for (int pen = 0xB2; pen <= 0xB4; ++pen) EXPECT_GT(seen["LINE.PIC"].commandCounts[pen], 0);
  // FILLED.PIC: twelve bars as filled areas and three legend boxes filled and outlined, in the
  // three ranges' colours; the y axis title turned as 1-2-3 writes it.
  EXPECT_EQ(seen["FILLED.PIC"].commandCounts[0x30], 12);
  EXPECT_EQ(seen["FILLED.PIC"].commandCounts[0xD0], 3);
  for (int pen = 0xB2; pen <= 0xB4; ++pen) EXPECT_GT(seen["FILLED.PIC"].commandCounts[pen], 0);
  EXPECT_TRUE(std::any_of(seen["FILLED.PIC"].texts.begin(), seen["FILLED.PIC"].texts.end(),
                          [](const TextSeen& t) { return t.code == 0x12; }));

  // TEXTS.PIC: each printable character at three sizes or more, every placement code.
  const ChartSeen& texts = seen["TEXTS.PIC"];
  std::map<int, std::set<char>> charsBySize;
  std::set<int> codes;
  for (const TextSeen& t : texts.texts) {
    charsBySize[t.size].insert(t.text.begin(), t.text.end());
    codes.insert(t.code);
  }
  int fullSizes = 0;
  for (auto& [size, chars] : charsBySize) {
    bool all = true;
    for (int c = 32; c <= 126; ++c) all = all && chars.count(static_cast<char>(c));
    fullSizes += all;
  }
  EXPECT_GE(fullSizes, 3);
  for (int code = 0; code <= 16; ++code) EXPECT_TRUE(codes.count(code)) << "placement code " << code;
}

}  // namespace
}  // namespace picpress::tools
