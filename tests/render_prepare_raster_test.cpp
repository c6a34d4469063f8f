// PrepareRaster: the raster's size, orientation and factors per printer and plot size, the
// memory lines and the refusal; SetDot's placement and its range check.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "platform/pc/console.h"
#include "platform/pc/screen_text.h"
#include "render/set_dot.h"
#include "render_test_support.h"

namespace picpress::test {
namespace {

// Fills the screen with 'x' so that blanks written by the program stay visible.
void MarkScreen(Pc& pc) {
  for (int i = 0; i < kPageBytes; i += 2) pc.machine.video.memory[i] = 'x';
}

struct SizeCase {
  const char* name;
  RasterRequest request;
  const char* needLine;
  int rasterLines, rasterWords;
  bool transposed;
  int xDots, yDots;
};

TEST(PrepareRaster, SizesForEveryPrinterAndPreset) {
  const SizeCase cases[] = {
      {"Half FX HiRes", HalfFor(PrinterMode::FxHiRes), "2*ByteArray( 780 , 39 )= 60840 x", 780, 39, false,
       780, 619},
      {"Half FX LoRes", HalfFor(PrinterMode::FxLoRes), "2*ByteArray( 780 , 20 )= 31200 x", 780, 20, false,
       780, 310},
      {"Half LQ", HalfFor(PrinterMode::Lq), "2*ByteArray( 1170 , 49 )= 114660 x", 1170, 49, false, 1170, 774},
      {"Half LaserJet HiRes", HalfFor(PrinterMode::LaserJetHiRes), "2*ByteArray( 1290 , 122 )= 314760 x",
       1290, 122, true, 1950, 1290},
      {"Half LaserJet LoRes", HalfFor(PrinterMode::LaserJetLoRes), "2*ByteArray( 645 , 61 )= 78690 x", 645,
       61, true, 975, 645},
      {"Full LaserJet HiRes", FullFor(PrinterMode::LaserJetHiRes), "2*ByteArray( 2850 , 132 )= 752400 x",
       2850, 132, false, 2850, 2100},
      {"Full FX HiRes", FullFor(PrinterMode::FxHiRes), "2*ByteArray( 840 , 86 )= 144480 x", 840, 86, true,
       1368, 840},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(c.name);
    PassBench b;
    MarkScreen(b.machine());
    ASSERT_FALSE(EndOf([&] { b.Prepare(c.request); }));
    const PageRaster& r = b.raster;
    EXPECT_EQ(ScreenRow(b.pc->machine, 2).substr(0, std::string(c.needLine).size()), c.needLine);
    EXPECT_EQ(r.RasterLines, c.rasterLines);
    EXPECT_EQ(r.RasterWords, c.rasterWords);
    EXPECT_EQ(r.Transposed, c.transposed);
    EXPECT_EQ(r.XDots, c.xDots);
    EXPECT_EQ(r.YDots, c.yDots);
    EXPECT_EQ(r.ByteArray.size(), static_cast<size_t>(c.rasterLines + 1) * (c.rasterWords + 1));
    for (uint16_t w : r.ByteArray) ASSERT_EQ(w, 0);
    EXPECT_EQ(r.XScale, static_cast<float>(c.xDots - 1) / 3200.0f);
    EXPECT_EQ(r.YScale, static_cast<float>(c.yDots - 1) / 2311.0f);
    EXPECT_EQ(r.TextScale, static_cast<float>(c.xDots / 45500.0));
    EXPECT_EQ(r.TextAspect, static_cast<float>(c.yDots) / static_cast<float>(c.xDots) * 1.2f);
  }
}

TEST(PrepareRaster, FactorsOfTheHalfPreset) {
  PassBench fx;
  fx.Prepare(HalfFor(PrinterMode::FxHiRes));
  EXPECT_FLOAT_EQ(fx.raster.TextAspect, 0.9523077f);
  PassBench lj;
  lj.Prepare(HalfFor(PrinterMode::LaserJetHiRes));
  EXPECT_EQ(lj.raster.XScale, 1949.0f / 3200.0f);
}

// The word count rounds C / 16 + 0.5 half to even: a multiple of 16 with an odd quotient
// gets one word more than it needs.
TEST(PrepareRaster, RasterWordsRounding) {
  const int cases[][2] = {{16, 2}, {32, 2}, {48, 4}, {619, 39}, {17, 2}, {31, 2}, {64, 4}, {80, 6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    PassBench b;
    // Epson LQ across 1 inch (180 columns); C is the dots down the paper.
    b.Prepare(Request(PrinterMode::Lq, 1.0f, static_cast<float>(c[0]) / 180.0f, 0));
    ASSERT_EQ(b.raster.YDots, c[0]);
    EXPECT_EQ(b.raster.RasterWords, c[1]);
  }
}

TEST(PrepareRaster, MemoryLinesInTheConsoleNumberForm) {
  PassBench b;
  b.host.freeMemory = 325632;
  MarkScreen(b.machine());
  b.Prepare(HalfFor(PrinterMode::FxHiRes));
  EXPECT_EQ(ScreenRow(b.pc->machine, 1).substr(0, 27), "Available memory: 324632 xx");
  EXPECT_EQ(ScreenRow(b.pc->machine, 2).substr(0, 33), "2*ByteArray( 780 , 39 )= 60840 xx");
  EXPECT_EQ(CursorRow(*b.pc), 3);
  EXPECT_EQ(CursorColumn(*b.pc), 1);
}

TEST(PrepareRaster, NeedEqualToFreeFitsOneMoreByteDoesNot) {
  PassBench fits;
  fits.host.freeMemory = 60840 + 1000;
  EXPECT_FALSE(EndOf([&] { fits.Prepare(HalfFor(PrinterMode::FxHiRes)); }));

  PassBench refused;
  refused.host.freeMemory = 60840 + 999;
  refused.raster.ByteArray.assign(50000, 0);  // the raster of a previous pass
  auto end = EndOf([&] { refused.Prepare(HalfFor(PrinterMode::FxHiRes)); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exitCode, 0);
  EXPECT_EQ(end->fatalNumber, 0);
  EXPECT_EQ(ScreenRow(refused.pc->machine, 3), "Print size exceeds memory");
  EXPECT_EQ(CursorRow(*refused.pc), 4);
  // The previous raster was shrunk to 2 x 2 words and nothing new was allocated.
  EXPECT_EQ(refused.raster.ByteArray.size(), 4u);
  EXPECT_EQ(refused.raster.RasterLines, 1);
  EXPECT_EQ(refused.raster.RasterWords, 1);
}

TEST(PrepareRaster, FullLaserJetIsRefusedOn640K) {
  PassBench b;
  b.host.freeMemory = 640 * 1024;
  auto end = EndOf([&] { b.Prepare(FullFor(PrinterMode::LaserJetHiRes)); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->exitCode, 0);
  EXPECT_EQ(ScreenRow(b.pc->machine, 1), "Available memory: 654360");
}

TEST(PrepareRaster, MaskTables) {
  const BitTable pairs = {0x1,  0x100,  0x2,  0x200,  0x4,  0x400,  0x8,  0x800,
                          0x10, 0x1000, 0x20, 0x2000, 0x40, 0x4000, 0x80, 0x8000};
  BitTable powers{};
  BitTable reversed{};
  for (int k = 0; k < 16; ++k) {
    powers[k] = static_cast<uint16_t>(1u << k);
    reversed[k] = static_cast<uint16_t>(0x8000u >> k);
  }
  struct {
    RasterRequest request;
    BitTable mask;
  } cases[] = {{HalfFor(PrinterMode::FxHiRes), pairs},
               {HalfFor(PrinterMode::FxLoRes), powers},
               {HalfFor(PrinterMode::Lq), powers},
               {HalfFor(PrinterMode::LaserJetHiRes), reversed},
               {HalfFor(PrinterMode::LaserJetLoRes), reversed},
               {FullFor(PrinterMode::LaserJetLoRes), reversed}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.request.printerMode));
    PassBench b;
    // The run's tables stay as start-up made them, also after a LaserJet pass, so a second
    // pass gets the same mask from them.
    for (int pass = 1; pass <= 2; ++pass) {
      b.Prepare(c.request);
      EXPECT_EQ(b.raster.MaskTable, c.mask) << "pass " << pass;
      EXPECT_EQ(b.bytePairMask, pairs) << "pass " << pass;
      EXPECT_EQ(b.bitValue, powers) << "pass " << pass;
    }
  }
}

// A zero side either way (a width that rounds to no dots too) leaves nothing to draw on.
TEST(PrepareRaster, ZeroSideIsDivisionByZero) {
  for (const RasterRequest& request :
       {Request(PrinterMode::FxHiRes, 0.0f, 4.3f, 0), Request(PrinterMode::LaserJetHiRes, 0.0f, 4.3f, 0),
        Request(PrinterMode::FxHiRes, 0.0f, 4.3f, -1), Request(PrinterMode::FxHiRes, 6.5f, 0.0f, -1),
        Request(PrinterMode::LaserJetHiRes, 6.5f, 0.0f, 0), Request(PrinterMode::Lq, 6.5f, 0.001f, 0)}) {
    PassBench b;
    auto end = EndOf([&] { b.Prepare(request); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 255);
    EXPECT_EQ(end->fatalNumber, 11);
  }
}

TEST(PrepareRaster, NegativeSideIsSubscriptOutOfRangeAfterTheMemoryLines) {
  for (const RasterRequest& request :
       {Request(PrinterMode::FxHiRes, -1.0f, 4.3f, 0), Request(PrinterMode::LaserJetHiRes, -0.01f, 4.3f, 0),
        Request(PrinterMode::Lq, 6.5f, -0.02f, 0)}) {
    PassBench b;
    auto end = EndOf([&] { b.Prepare(request); });
    ASSERT_TRUE(end);
    EXPECT_EQ(end->exitCode, 255);
    EXPECT_EQ(end->fatalNumber, 9);
    EXPECT_EQ(ScreenRow(b.pc->machine, 2).substr(0, 12), "2*ByteArray(");
  }
}

TEST(PrepareRaster, AbsurdSideIsOverflow) {
  PassBench b;
  auto end = EndOf([&] { b.Prepare(Request(PrinterMode::LaserJetHiRes, 200.0f, 4.3f, 0)); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->fatalNumber, 6);
  EXPECT_EQ(ScreenRow(b.pc->machine, 1), "");
}

// The memory check can pass while the allocation itself fails (the host's figure is only an
// estimate): the pass then ends as a refused size does. The limit is set in a child process.
TEST(PrepareRaster, FailedAllocationEndsLikeARefusedSize) {
#ifdef PICPRESS_UNDER_ASAN
  GTEST_SKIP() << "an address-space limit does not mix with AddressSanitizer";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto child = [] {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages) * 4096 + (64u << 20);
    if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
    PassBench b;
    b.host.freeMemory = 0x7FFFFFFF;
    // 30000 x 30000 dots at 300 dpi: about 112 MB of raster, which passes the check.
    auto end = EndOf([&] { b.Prepare(Request(PrinterMode::LaserJetHiRes, 100.0f, 100.0f, 0)); });
    bool ok = end && end->exitCode == 0 && end->fatalNumber == 0 &&
              ScreenRow(b.pc->machine, 3) == "Print size exceeds memory" && b.raster.RasterLines == 1;
    std::exit(ok ? 0 : 1);
  };
  EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
#endif
}

// SetDot on each of the four placements, read back from the words directly.
TEST(SetDot, PlacementPerPrinterAndRotation) {
  struct {
    const char* name;
    RasterRequest request;
    int x, y;
    int i, j;
    uint16_t word;
  } cases[] = {
      // Epson FX HiRes, not rotated: i = x, p = y, pair layout (p = 17: odd, second of word 1).
      {"FX N", HalfFor(PrinterMode::FxHiRes), 5, 17, 5, 1, 0x0100},
      // Epson LQ rotated: i = y, p = x.
      {"LQ Y", Request(PrinterMode::Lq, 6.5f, 4.3f, -1), 33, 7, 7, 2, 0x0002},
      // LaserJet not rotated: i = y, p = x, first dot in the high bit.
      {"LJ N", HalfFor(PrinterMode::LaserJetHiRes), 16, 3, 3, 1, 0x8000},
      // LaserJet rotated: i = x, p = YDots - y.
      {"LJ Y", Request(PrinterMode::LaserJetHiRes, 6.5f, 4.3f, -1), 4, 1290 - 35, 4, 2, 0x1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PassBench b;
    b.Prepare(c.request);
    SetDot(b.raster, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
    EXPECT_EQ(b.raster.Word(c.i, c.j), c.word);
    const ZeroedWords once = b.raster.ByteArray;
    SetDot(b.raster, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
    EXPECT_EQ(b.raster.ByteArray, once);
    EXPECT_EQ(SetDots(b.raster), (DotSet{{c.x, c.y}}));
  }
}

// The quick walks of lines and text find a dot's place once and then step it: in each of the
// four placements a move changes the place by the same amount from everywhere, a move along
// one axis changes only the line or only the dot, and a stepped place's word and bit are the
// ones SetDot writes.
TEST(SetDot, StepsOfThePlacementAreTheSameFromEveryPlace) {
  const RasterRequest requests[] = {HalfFor(PrinterMode::FxHiRes), Request(PrinterMode::Lq, 6.5f, 4.3f, -1),
                                    HalfFor(PrinterMode::LaserJetHiRes),
                                    Request(PrinterMode::LaserJetHiRes, 6.5f, 4.3f, -1)};
  const int moves[][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {7, 0}, {0, -5}, {3, -2}};
  for (const RasterRequest& request : requests) {
    PassBench b;
    b.Prepare(request);
    SCOPED_TRACE(testing::Message() << "transposed " << b.raster.Transposed << " LaserJet "
                                    << b.raster.laserJet);
    DotWriter w(b.raster);
    for (const auto& from : {std::array{10, 20}, std::array{300, 17}, std::array{0, 0}}) {
      for (const auto& m : moves) {
        const RasterPlace a = PlaceOf(w, from[0], from[1]);
        const RasterPlace step = StepOf(w, m[0], m[1]);
        const RasterPlace moved = PlaceOf(w, from[0] + m[0], from[1] + m[1]);
        EXPECT_EQ(moved.line, a.line + step.line) << m[0] << "," << m[1];
        EXPECT_EQ(moved.dot, a.dot + step.dot) << m[0] << "," << m[1];
        if (m[0] == 0 || m[1] == 0) {
          EXPECT_TRUE((step.line == 0) != (step.dot == 0));
          EXPECT_EQ(std::abs(step.line + step.dot), std::abs(m[0] + m[1]));
        }
      }
    }
    // A place reached by steps, written with SetAt, is the dot SetDot sets.
    const RasterPlace start = PlaceOf(w, 40, 30);
    const RasterPlace step = StepOf(w, 3, -2);
    SetAt(w, {start.line + 5 * step.line, start.dot + 5 * step.dot});
    EXPECT_EQ(SetDots(b.raster), (DotSet{{55, 20}}));
  }
}

TEST(SetDot, LaserJetRotatedCountsFromTheFarEdge) {
  PassBench b;
  b.Prepare(FullFor(PrinterMode::LaserJetHiRes));
  ASSERT_FALSE(b.raster.Transposed);
  SetDot(b.raster, 0, 0);  // p = YDots = 2100: word 131, bit for k = 4
  EXPECT_EQ(b.raster.Word(0, 131), 0x0800);
  SetDot(b.raster, 1, 2099);  // p = 1
  EXPECT_EQ(b.raster.Word(1, 0), 0x4000);
}

TEST(SetDot, OutsideTheRasterIsFatalAndWritesNothing) {
  PassBench b;
  b.Prepare(HalfFor(PrinterMode::FxHiRes));  // i 0..780, p 0..639
  const int16_t outside[][2] = {{-1, 0}, {781, 0}, {0, -1}, {0, -15}, {0, 640}, {0, -16}, {-32768, 32767}};
  for (const auto& d : outside) {
    auto end = EndOf([&] { SetDot(b.raster, d[0], d[1]); });
    ASSERT_TRUE(end) << d[0] << "," << d[1];
    EXPECT_EQ(end->fatalNumber, 9);
  }
  for (uint16_t w : b.raster.ByteArray) ASSERT_EQ(w, 0);
  SetDot(b.raster, 780, 639);  // the far corner is inside
  EXPECT_EQ(b.raster.Word(780, 39), 0x8000);
}

}  // namespace
}  // namespace picpress::test
