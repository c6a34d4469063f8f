// The keyboard looks of a pass: at most one real look a millisecond of the host's clock, the
// clock read seldom while nothing but cheap calls go by, and a key still found within about a
// millisecond of work. The hosts here have a clock that counts its readings.
#include <gtest/gtest.h>

#include <optional>

#include "platform/pc/keyboard.h"
#include "render_test_support.h"

namespace picpress::test {
namespace {

using std::chrono_literals::operator""ms;

// Stands still, or moves on by a millisecond at every `tickEvery`-th reading.
class CountingClock : public Clock {
 public:
  Milliseconds Now() const override {
    ++readings;
    if (tickEvery > 0 && readings % tickEvery == 0) now += 1ms;
    return now;
  }
  mutable int readings = 0;
  mutable Milliseconds now{5000};
  int tickEvery = 0;
};

class PacedHost : public ScriptedHost {
 public:
  PacedHost() { lookTakes = 0ms; }
  const Clock& SystemClock() const override { return counting; }
  CountingClock counting;
};

TEST(KeyLookPace, CheapCallsReadTheClockSeldomAndLookOnceAMillisecond) {
  PacedHost host;
  Pc pc(host);
  for (int n = 0; n < 100000; ++n) EXPECT_EQ(PollKeyDuringPass(pc, false), std::nullopt);
  EXPECT_EQ(host.polls, 1);  // the first call looks; the clock has not moved since
  EXPECT_LT(host.counting.readings, 60);

  // A millisecond later the next reading of the clock brings a look.
  host.counting.now += 1ms;
  for (int n = 0; n < 5000; ++n) PollKeyDuringPass(pc, false);
  EXPECT_EQ(host.polls, 2);
}

TEST(KeyLookPace, AfterWorkTheClockIsReadAtOnce) {
  PacedHost host;
  Pc pc(host);
  for (int n = 0; n < 1000; ++n) PollKeyDuringPass(pc, true);
  EXPECT_EQ(host.counting.readings, 1000);
  EXPECT_EQ(host.polls, 1);

  // A clock that moves on by a millisecond at every reading: every call looks.
  PacedHost ticking;
  ticking.counting.tickEvery = 1;
  Pc pc2(ticking);
  for (int n = 0; n < 300; ++n) PollKeyDuringPass(pc2, n % 2 == 0);
  EXPECT_EQ(ticking.polls, 300);
}

TEST(KeyLookPace, AKeyIsFoundAtTheFirstLookAfterAMillisecond) {
  PacedHost host;
  host.PressDuringPass(Ascii(kEscKey), 1);  // there from the second look on
  Pc pc(host);
  EXPECT_EQ(PollKeyDuringPass(pc, true), std::nullopt);
  for (int n = 0; n < 10000; ++n) ASSERT_EQ(PollKeyDuringPass(pc, n % 3 == 0), std::nullopt);
  EXPECT_EQ(host.KeysLeft(), 1u);
  host.counting.now += 1ms;
  EXPECT_EQ(PollKeyDuringPass(pc, true), std::optional<PcKey>(Ascii(kEscKey)));

  // A key the printer's channel saw waiting is looked for at once, whatever the time.
  host.PressDuringPass(Ascii('x'));
  EXPECT_EQ(PollKeyDuringPass(pc, true), std::nullopt);
  MakeKeyLookDue(pc);
  EXPECT_EQ(PollKeyDuringPass(pc, false), std::optional<PcKey>(Ascii('x')));
}

// Without a keyboard (the command line's host) a look is a test in memory and the clock is
// never read: every call after work looks, so an ending signal noted by the host is acted on
// at once, and of the cheap calls between them no more than 64 go by without a look.
TEST(KeyLookPace, WithoutAKeyboardWorkBringsALookAndTheClockIsNotRead) {
  class NoKeyboardHost : public PacedHost {
   public:
    bool HasKeyboard() const override { return false; }
  };
  NoKeyboardHost host;
  Pc pc(host);
  for (int n = 0; n < 3000; ++n) EXPECT_EQ(PollKeyDuringPass(pc, true), std::nullopt);
  EXPECT_EQ(host.polls, 3000);

  int since = 0;  // cheap calls since the last look
  for (int n = 0; n < 6400; ++n) {
    const int before = host.polls;
    PollKeyDuringPass(pc, false);
    since = host.polls > before ? 0 : since + 1;
    ASSERT_LT(since, 64) << n;
  }
  EXPECT_LT(host.polls, 3000 + 6400 / 32);  // paced: not a look at every call
  PollKeyDuringPass(pc, true);
  MakeKeyLookDue(pc);
  const int before = host.polls;
  PollKeyDuringPass(pc, false);
  EXPECT_EQ(host.polls, before + 1);
  EXPECT_EQ(host.counting.readings, 0);
}

// The build looks between commands by the pace: on a clock that stands still, Esc pressed
// after the first look is not seen by 20,000 commands that take no time; on a clock that
// moves, the build ends at it.
TEST(KeyLookPace, TheBuildLooksByTheClock) {
  std::string commands;
  for (int n = 0; n < 20000; ++n) commands += n % 100 == 0 ? Draw(n % 3200, 100) : std::string("\xB1");
  const std::string file = PicFile(commands);

  PassBench still;
  PacedHost stillHost;
  stillHost.freeMemory = still.host.freeMemory;
  stillHost.PressDuringPass(Ascii(kEscKey), 1);
  Pc stillPc(stillHost);
  PrepareRaster(stillPc, HalfFor(PrinterMode::FxHiRes), still.bitValue, still.bytePairMask, still.raster);
  stillHost.AddFile("CHART.PIC", file);
  OpenFileChannel(stillPc, 1, "CHART.PIC");
  EXPECT_FALSE(EndOf([&] { BuildRaster(stillPc, 1, still.glyphs, still.raster, still.state); }));
  EXPECT_EQ(stillHost.polls, 1);
  EXPECT_EQ(stillHost.KeysLeft(), 1u);

  PassBench moving;
  PacedHost movingHost;
  movingHost.freeMemory = moving.host.freeMemory;
  movingHost.counting.tickEvery = 1;
  movingHost.PressDuringPass(Ascii(kEscKey), 1);
  Pc movingPc(movingHost);
  PrepareRaster(movingPc, HalfFor(PrinterMode::FxHiRes), moving.bitValue, moving.bytePairMask, moving.raster);
  movingHost.AddFile("CHART.PIC", file);
  OpenFileChannel(movingPc, 1, "CHART.PIC");
  const std::optional<ProgramEnd> end =
      EndOf([&] { BuildRaster(movingPc, 1, moving.glyphs, moving.raster, moving.state); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exitCode, 0);
  EXPECT_EQ(movingHost.polls, 2);
}

}  // namespace
}  // namespace picpress::test
