// The exact number rules: Nearest, the console number form, number-to-text, "##.##" and
// text-to-number, each as a table of worked cases.
#include "platform/pc/number_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"

namespace picpress {
namespace {

// Holds the number rules against tables of inputs and expected results, and compares the two
// rounding functions with std::nearbyint over long sweeps. The tested code signals a fatal error
// by throwing ProgramEnd; this helper turns that into its number, or 0 when `f` returns normally,
// and lets other exceptions through to fail the test. What `f` computes is lost, so a result is
// compared on its own or inside the lambda. The sweeps count on the default rounding mode, to
// nearest with halves to even.
int FatalNumberOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProgramEnd& end) {
    return end.fatalNumber;
  }
  return 0;
}

TEST(Nearest, RoundsHalfToEvenAndChecksTheRange) {
  struct Case {
    double v;
    int16_t want;
  } cases[] = {{1.5, 2},  {2.5, 2},   {-2.5, -2},       {0.5, 0},           {3.5, 4},
               {-0.5, 0}, {83.8, 84}, {32767.4, 32767}, {-32768.5, -32768}, {-1.5, -2}};
  for (const Case& c : cases) EXPECT_EQ(Nearest(c.v), c.want) << c.v;
  // The range is lopsided at its halves: 32767.5 goes to the even 32768, one past int16_t, while
  // -32768.5 in the table goes to -32768 and still fits.
  EXPECT_EQ(FatalNumberOf([] { Nearest(32767.5); }), kOverflow);
  EXPECT_EQ(FatalNumberOf([] { Nearest(-32768.6); }), kOverflow);
  EXPECT_EQ(FatalNumberOf([] { Nearest(std::nan("")); }), kOverflow);
  EXPECT_EQ(FatalNumberOf([] { Add16(32767, 1); }), kOverflow);
  // 32768 has no place in 16 bits, so the lowest value has no absolute value.
  EXPECT_EQ(FatalNumberOf([] { Abs16(-32768); }), kOverflow);
}

TEST(Nearest, SinglePrecisionHalvesToEvenAtTheEndsOfTheRange) {
  const float inf = std::numeric_limits<float>::infinity();
  // The marker for an error lies outside 16 bits, so it cannot be mistaken for a result.
  // 0.49999997f is the float just below one half: adding 0.5 to it in single precision gives
  // exactly 1, so rounding by adding and truncating would answer 1 instead of 0.
  struct Case {
    float v;
    int want;  // -1000000: fatal error 6
  } cases[] = {
      {0.5f, 0},
      {1.5f, 2},
      {2.5f, 2},
      {-0.5f, 0},
      {-1.5f, -2},
      {-2.5f, -2},
      {0.49999997f, 0},
      {0.50000006f, 1},
      {-0.50000006f, -1},
      {83.8f, 84},
      {32766.5f, 32766},
      {32767.0f, 32767},
      {std::nextafter(32767.5f, 0.0f), 32767},
      {32767.5f, -1000000},
      {-32767.5f, -32768},
      {-32768.0f, -32768},
      {-32768.5f, -32768},
      {std::nextafter(-32768.5f, -inf), -1000000},
      {1e10f, -1000000},
      {-1e10f, -1000000},
      {inf, -1000000},
      {-inf, -1000000},
      {std::numeric_limits<float>::quiet_NaN(), -1000000},
  };
  for (const Case& c : cases) {
    if (c.want == -1000000)
      EXPECT_EQ(FatalNumberOf([&] { Nearest(c.v); }), kOverflow) << c.v;
    else
      EXPECT_EQ(Nearest(c.v), c.want) << c.v;
  }
}

// RoundHalfEven, the rounding without a range test, past 16 bits to 2^22 either way: halves to
// the even neighbour and the floats beside each half, against the library's rounding.
TEST(Nearest, RoundHalfEvenPastSixteenBits) {
  // 32767.5f gives 32768 here, where Nearest ends with an overflow.
  struct Case {
    float v;
    int want;
  } cases[] = {{40000.5f, 40000},       {40001.5f, 40002},   {-70000.5f, -70000}, {-70001.5f, -70002},
               {32767.5f, 32768},       {-32768.5f, -32768}, {-32769.5f, -32770}, {4194303.5f, 4194304},
               {-4194304.0f, -4194304}, {0.49999997f, 0}};
  for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.v), c.want) << c.v;
  // Below 2^22 a float still has room for a half and for distinct neighbours beside it. The step
  // is odd, so even and odd `n` alternate and halves are tried in both directions.
  for (int n = -4194304; n < 4194304; n += 997) {
    const float half = static_cast<float>(n) + 0.5f;
    for (float w : {half, std::nextafter(half, -1e9f), std::nextafter(half, 1e9f)})
      ASSERT_EQ(RoundHalfEven(w), static_cast<int>(std::nearbyint(w))) << w;
  }
}

// Every multiple of 1/256 across the range, and the floats on either side of each half,
// against the library's rounding in the default mode.
TEST(Nearest, SinglePrecisionAgreesWithTheLibraryAcrossTheRange) {
  // Mismatches are counted and checked once, as the loops make some 50 million comparisons.
  int wrong = 0;
  // `k` runs from -32768.5 up to just under 32767.5 in steps of 1/256. It stays within 2^24 in
  // size, so the conversion to float is exact.
  for (int k = -32768 * 256 - 128; k < 32767 * 256 + 128; ++k) {
    const float v = static_cast<float>(k) / 256.0f;
    for (float w : {v, std::nextafter(v, -1e9f), std::nextafter(v, 1e9f)}) {
      // The float below -32768.5 is out of range, and Nearest would throw on it.
      if (!(w >= -32768.5f && w < 32767.5f)) continue;
      if (Nearest(w) != static_cast<int>(std::nearbyint(w))) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The product must be rounded to single precision first: 0.35f lies slightly below 0.35, but times
// 10.0f it becomes exactly 3.5 and goes to 4. Kept in double precision it would stay under 3.5 and
// give 3.
TEST(Nearest, LeftMarginInTenthsFromTheSinglePrecisionProduct) {
  struct Case {
    float lm;
    int16_t lm10;
  } cases[] = {{1.0f, 10}, {0.7f, 7}, {0.25f, 2}, {0.35f, 4}};
  for (const Case& c : cases) EXPECT_EQ(Nearest(c.lm * 10.0f), c.lm10) << c.lm;
}

// A number that is not negative has a blank in the sign's place, and a zero before the point is
// dropped.
TEST(ConsoleNumber, SignPositionDigitsAndOneTrailingBlank) {
  EXPECT_EQ(ConsoleNumber(int32_t{60840}), " 60840 ");
  EXPECT_EQ(ConsoleNumber(int32_t{-5}), "-5 ");
  EXPECT_EQ(ConsoleNumber(int32_t{0}), " 0 ");
  EXPECT_EQ(ConsoleNumber(324632.0f), " 324632 ");
  EXPECT_EQ(ConsoleNumber(0.5f), " .5 ");
  EXPECT_EQ(ConsoleNumber(-2.25f), "-2.25 ");
}

// Large values turn to E notation once seven digits cannot hold the whole part: 9999999 stays
// fixed, 1e7 does not. Small ones do so when seven decimals are too few: 1e-7 fits, 1.5e-7 would
// need eight.
TEST(NumberToText, SevenSignificantDigitsInFixedOrENotation) {
  struct Case {
    float v;
    const char* want;
  } cases[] = {
      {0.0f, " 0"},
      {0.5f, " .5"},
      {1.0f, " 1"},
      {6.5f, " 6.5"},
      {4.3f, " 4.3"},
      {0.3f, " .3"},
      {0.7f, " .7"},
      {9.5f, " 9.5"},
      {7.0f, " 7"},
      {100.0f, " 100"},
      {9999999.0f, " 9999999"},
      {1e7f, " 1E+07"},
      {12345678.0f, " 1.234568E+07"},
      {1.5e-8f, " 1.5E-08"},
      {0.0001f, " .0001"},
      {1e-7f, " .0000001"},
      {1.5e-7f, " 1.5E-07"},
      {-2.5f, "-2.5"},
      {0.1f, " .1"},
      {1234567.5f, " 1234568"},
      {-1e20f, "-1E+20"},
  };
  for (const Case& c : cases) EXPECT_EQ(NumberToText(c.v), c.want) << c.v;
}

// The width is judged after rounding: 99.994 becomes 99.99 and fits, 99.996 becomes 100.00, six
// characters, and gets the percent sign. A minus counts as a character too, as -10.50 shows, but
// is dropped when the value rounds to zero. Halves go away from zero here, 0.125 to 0.13, unlike
// in Nearest.
TEST(HashHashDotHashHash, FiveCharactersOrPercentAndTheWholeText) {
  struct Case {
    float v;
    const char* want;
  } cases[] = {
      {0.5f, " 0.50"},     {9.5f, " 9.50"},   {-1.5f, "-1.50"},    {4.3f, " 4.30"},
      {0.0f, " 0.00"},     {12.5f, "12.50"},  {99.994f, "99.99"},  {99.996f, "%100.00"},
      {100.0f, "%100.00"}, {0.125f, " 0.13"}, {-10.5f, "%-10.50"}, {-0.001f, " 0.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatHashHashDotHashHash(c.v), c.want) << c.v;
}

// Hexadecimal text is read as a signed 16-bit value, so &HFFFF is -1, and & without a letter means
// octal: &17 is 8 + 7 = 15. An exponent letter without digits is ignored, and text with no number
// at its start gives 0.
TEST(TextToNumber, SkipsBlanksAnywhereAndStopsAtTheFirstMisfit) {
  struct Case {
    const char* text;
    float want;
  } cases[] = {
      {"1 2.5", 12.5f},   {"abc", 0.0f},      {"2.5cm", 2.5f},   {"1E1", 10.0f}, {"&H1F", 31.0f},
      {"&O17", 15.0f},    {"&17", 15.0f},     {"&hff", 255.0f},  {"-.5", -0.5f}, {"1D2", 100.0f},
      {" \t\r\n3", 3.0f}, {".5   ", 0.5f},    {"1e", 1.0f},      {"+4", 4.0f},   {"", 0.0f},
      {"1.2.3", 1.2f},    {"- 1 . 5", -1.5f}, {"&HFFFF", -1.0f}, {"4.3", 4.3f},
  };
  // The comparison is exact, so "4.3" must give the very float that the compiler makes of 4.3f.
  for (const Case& c : cases) EXPECT_EQ(TextToNumber(c.text), c.want) << c.text;
}

TEST(TextToNumber, BeyondSinglePrecisionKeepsTheLargestSingleValue) {
  const float kMax = std::numeric_limits<float>::max();
  // &H1FFFFFFFF is about 8.6e9, well within a float, yet it gives the largest value as well: nine
  // hexadecimal digits are more than 32 bits.
  struct Case {
    const char* text;
    float want;
  } cases[] = {
      {"1E40", kMax},        {"-1E40", -kMax},       {"1D999", kMax}, {"-9E9999", -kMax},
      {"&H1FFFFFFFF", kMax}, {"3.4028235E38", kMax},  // rounds to the largest value itself, no overflow
  };
  for (const Case& c : cases) {
    // The inner check compares the value, the outer one shows that no fatal error was raised on
    // the way; after a throw the inner one would not report at all.
    EXPECT_EQ(FatalNumberOf([&] { EXPECT_EQ(TextToNumber(c.text), c.want) << c.text; }), 0) << c.text;
  }
}

}  // namespace
}  // namespace picpress
