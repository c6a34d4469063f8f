// The Group 4 coding of a page, apart from the PDF it goes into: the codes the fax standard
// gives for the smallest pages, and pages libtiff refuses, reported without a word on stderr.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ccitt_g4.h"

namespace picpress::tools {
namespace {

// One row of eight dots against the white row above, then the end-of-facsimile-block (two
// end-of-line codes, 000000000001 each) and zero bits to the byte: blank, the row is a
// vertical-0 code (1); inked, a horizontal code (001) with a white run of 0 (00110101) and a
// black run of 8 (000101). An inked row coded as blank shows the dots' colour turned.
TEST(Group4, SmallestPagesHaveTheStandardsCodes) {
  struct Case {
    const char* name;
    uint8_t row;
    std::vector<uint8_t> coded;
  };
  const Case cases[] = {
      {"blank", 0x00, {0x80, 0x08, 0x00, 0x80}},
      {"inked", 0xFF, {0x26, 0xA2, 0x80, 0x08, 0x00, 0x80}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageBitmap page = BlankPageOfDots(8, 1, 72, 72);
    page.bits[0] = c.row;
    std::string error;
    std::optional<std::vector<uint8_t>> coded = EncodeGroup4(page, error);
    ASSERT_TRUE(coded.has_value()) << error;
    EXPECT_EQ(*coded, c.coded);
  }
}

// A page with no rows or no columns has nothing to code: libtiff's reason comes back, and its
// own handlers, which would print to stderr, are never called.
TEST(Group4, PagesLibtiffRefusesComeBackWithItsReason) {
  const std::pair<int, int> sizes[] = {{0, 4}, {16, 0}};
  for (auto [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
    PageBitmap page;
    page.width = width;
    page.height = height;
    page.rowBytes = static_cast<size_t>(width + 7) / 8;
    page.bits.assign(page.rowBytes * static_cast<size_t>(height), 0);
    std::string error;
    testing::internal::CaptureStderr();
    std::optional<std::vector<uint8_t>> coded = EncodeGroup4(page, error);
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(coded.has_value());
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(printed, "");
  }
}

}  // namespace
}  // namespace picpress::tools
