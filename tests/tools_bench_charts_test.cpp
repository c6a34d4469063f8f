// The benchmark charts: what they hold, read back command by command, is what the benchmarks
// promise (segments of each kind, texts and sizes), and every point lies on the chart.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bench_charts.h"
#include "pic_writer.h"

namespace picpress::tools {
namespace {

struct ChartCount {
  int segments = 0;     // lines drawn: draws and polyline sides
  int fullWidth = 0;    // horizontal lines from x 0 to 3200
  int chained = 0;      // draws that continue a draw
  int inPolylines = 0;  // sides of closed polylines
  int texts = 0;
  int shortestText = 1000;
  int longestText = 0;
  std::set<int> sizes;
  bool offChart = false;
  bool ended = false;
};

ChartCount Count(const std::string& file) {
  ChartCount c;
  size_t at = PicHeader().size();
  auto byte = [&] { return at < file.size() ? static_cast<uint8_t>(file[at++]) : uint8_t{0}; };
  auto coordinate = [&] {
    const int high = byte();
    return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | byte()));
  };
  auto point = [&](int& x, int& y) {
    x = coordinate();
    y = coordinate();
    if (x < 0 || x > 3200 || y < 0 || y > 2311) c.offChart = true;
  };
  int x = 0, y = 0;
  bool afterDraw = false;
  while (at < file.size()) {
    const uint8_t code = byte();
    int nx, ny;
    if (code == 0xA0) {
      point(x, y);
      afterDraw = false;
    } else if (code == 0xA2) {
      point(nx, ny);
      ++c.segments;
      c.chained += afterDraw;
      c.fullWidth += x == 0 && nx == 3200 && y == ny;
      x = nx;
      y = ny;
      afterDraw = true;
    } else if (code == 0x30) {
      const int n = byte();
      for (int m = 0; m <= n; ++m) point(nx, ny);
      c.segments += n + 1;
      c.inPolylines += n + 1;
      afterDraw = false;
    } else if (code == 0xA8) {
      byte();
      int length = 0;
      while (byte() != 0) ++length;
      ++c.texts;
      c.shortestText = std::min(c.shortestText, length);
      c.longestText = std::max(c.longestText, length);
    } else if (code == 0xAC) {
      c.sizes.insert(coordinate());
      coordinate();
    } else if (code == 0x60) {
      c.ended = at == file.size();
    }
  }
  return c;
}

TEST(BenchCharts, DenseChartHoldsWhatTheBenchmarksPromise) {
  const std::string dense = DenseChart();
  EXPECT_EQ(dense, DenseChart()) << "the same bytes on every call";
  const ChartCount c = Count(dense);
  EXPECT_TRUE(c.ended);
  EXPECT_FALSE(c.offChart);
  EXPECT_EQ(c.segments, 5000);
  EXPECT_EQ(c.fullWidth, 100);
  EXPECT_NEAR(c.chained, 2400, 60);  // a chain's first draw follows a move
  EXPECT_EQ(c.inPolylines, 1250);
  EXPECT_EQ(c.texts, 300);
  EXPECT_EQ(c.shortestText, 5);
  EXPECT_EQ(c.longestText, 20);
  EXPECT_GE(c.sizes.size(), 90u);
  EXPECT_GE(*c.sizes.begin(), 40);
  EXPECT_LE(*c.sizes.rbegin(), 140);
}

TEST(BenchCharts, TypicalChartIsABusinessChart) {
  const ChartCount c = Count(TypicalChart());
  EXPECT_TRUE(c.ended);
  EXPECT_FALSE(c.offChart);
  EXPECT_GE(c.segments, 180);
  EXPECT_LE(c.segments, 240);
  EXPECT_EQ(c.texts, 40);
}

}  // namespace
}  // namespace picpress::tools
