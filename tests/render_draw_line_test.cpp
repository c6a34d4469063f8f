// DrawLine: the dots of a line, stepping along the longer axis with a rounding accumulator.
#include <gtest/gtest.h>

#include <cmath>

#include "render/draw_line.h"
#include "render_test_support.h"

namespace picpress::test {
namespace {

struct LineCase {
  int x0, y0, x1, y1;
  std::vector<Dot> dots;
};

TEST(DrawLine, DotLists) {
  const LineCase cases[] = {
      // Accumulator 0.5, 1.5 and 2.5 round to 0, 2 and 2.
      {0, 0, 6, 3, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 2}, {6, 3}}},
      {6, 3, 0, 0, {{6, 3}, {5, 2}, {4, 2}, {3, 2}, {2, 1}, {1, 0}, {0, 0}}},
      {0, 0, 2, 3, {{0, 0}, {1, 1}, {1, 2}, {2, 3}}},
      {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
      {5, 5, 5, 5, {{5, 5}}},
      // Stepping toward smaller X: the pattern of (0,0) to (-4,1), moved by (10, 4).
      {10, 4, 6, 5, {{10, 4}, {9, 4}, {8, 4}, {7, 5}, {6, 5}}},
      {3, 7, 3, 2, {{3, 7}, {3, 6}, {3, 5}, {3, 4}, {3, 3}, {3, 2}}},
      {2, 9, 8, 9, {{2, 9}, {3, 9}, {4, 9}, {5, 9}, {6, 9}, {7, 9}, {8, 9}}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
    PageRaster r = SmallRaster(40, 40);
    DrawLine(r, static_cast<int16_t>(c.x0), static_cast<int16_t>(c.y0), static_cast<int16_t>(c.x1),
             static_cast<int16_t>(c.y1));
    EXPECT_EQ(SetDots(r), DotSet(c.dots.begin(), c.dots.end()));
  }
}

// The minor axis is advanced by adding the slope again and again in single precision, so a
// long shallow line drifts from the exact one; the end point is not forced.
TEST(DrawLine, AccumulatorIsRepeatedSinglePrecisionAddition) {
  PageRaster r = SmallRaster(3001, 301);
  DrawLine(r, 0, 0, 3000, 300);
  DotSet added{{0, 0}};
  DotSet recomputed{{0, 0}};
  float acc = 0.0f;
  const float slope = 300.0f / 3000.0f;
  for (int x = 1; x <= 3000; ++x) {
    acc = acc + slope;
    added.insert({x, static_cast<int>(std::nearbyint(acc))});
    recomputed.insert({x, static_cast<int>(std::nearbyint(static_cast<float>(x) * slope))});
  }
  ASSERT_NE(added, recomputed);  // the line tells the two ways apart
  EXPECT_EQ(SetDots(r), added);
}

TEST(DrawLine, DotOutsideTheRasterIsFatalNine) {
  PageRaster r = SmallRaster(40, 40);
  auto end = EndOf([&] { DrawLine(r, 0, 0, -4, 1); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->fatalNumber, 9);
  EXPECT_EQ(SetDots(r), (DotSet{{0, 0}}));  // the dots before the first outside one stay
}

}  // namespace
}  // namespace picpress::test
