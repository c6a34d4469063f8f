// The redraw pace during a pass, on a clock the test moves.
#include <gtest/gtest.h>

#include "platform/terminal/redraw_pace.h"
#include "testing/manual_clock.h"

namespace picpress {
namespace {

using namespace std::chrono_literals;

TEST(RedrawPace, DrawsEvery30MsAndAtOnceAfterTheTerminalChanged) {
  ManualClock clock;
  clock.Set(5000ms);
  RedrawPace pace(clock);
  EXPECT_TRUE(pace.Due());  // nothing drawn yet
  pace.Drawn();
  EXPECT_FALSE(pace.Due());
  clock.Advance(29ms);
  EXPECT_FALSE(pace.Due());
  clock.Advance(1ms);
  EXPECT_TRUE(pace.Due());
  pace.Drawn();
  clock.Advance(1ms);
  EXPECT_FALSE(pace.Due());
  pace.Spoil();
  EXPECT_TRUE(pace.Due());
  pace.Drawn();
  EXPECT_FALSE(pace.Due());
  EXPECT_EQ(kRedrawInterval, 30ms);
}

}  // namespace
}  // namespace picpress
