// The raster's words: zero at the start whatever lay in the memory before (a raster of an
// earlier pass, small or large), and copied and filled as a vector is.
#include <gtest/gtest.h>

#include <algorithm>

#include "render/zeroed_words.h"

namespace picpress::test {
namespace {

TEST(ZeroedWords, StartAtZeroWhereAnEarlierRasterLay) {
  for (size_t count : {size_t{4}, size_t{3000}, size_t{381'000}}) {
    SCOPED_TRACE(count);
    for (int pass = 0; pass < 3; ++pass) {
      ZeroedWords words(count);
      ASSERT_EQ(words.size(), count);
      ASSERT_TRUE(std::all_of(words.begin(), words.end(), [](uint16_t w) { return w == 0; }));
      std::fill(words.begin(), words.end(), uint16_t{0xFFFF});  // the pass draws all over it
    }
  }
}

TEST(ZeroedWords, CopiesFillsAndComparesAsAVector) {
  ZeroedWords words(5, 0x5AA5);
  EXPECT_EQ(words, (std::vector<uint16_t>{0x5AA5, 0x5AA5, 0x5AA5, 0x5AA5, 0x5AA5}));
  ZeroedWords copy = words;
  words[2] = 1;
  EXPECT_EQ(copy[2], 0x5AA5);
  EXPECT_FALSE(copy == words);
  copy = words;
  EXPECT_EQ(copy, words);
  copy.assign(3, 0);
  EXPECT_EQ(copy, (std::vector<uint16_t>{0, 0, 0}));
  EXPECT_FALSE(copy == (std::vector<uint16_t>{0, 0}));
  ZeroedWords none;
  EXPECT_EQ(none.size(), 0u);
  EXPECT_EQ(none, std::vector<uint16_t>{});
}

}  // namespace
}  // namespace picpress::test
