// CP437 glyphs on a Unicode terminal, and the screen written back as UTF-8 text.
#include <gtest/gtest.h>

#include <clocale>
#include <cwchar>

#include "platform/terminal/cp437.h"
#include "platform/terminal/screen_dump.h"

namespace picpress {
namespace {

TEST(Cp437, SpotChecksAgainstTheCodePage) {
  const std::pair<uint8_t, char32_t> cases[] = {
      {0x20, U' '},   {0x41, U'A'},   {0x7E, U'~'},   {0x00, U' '},   {0x01, 0x263A}, {0x02, 0x263B},
      {0x03, 0x2665}, {0x07, 0x2022}, {0x0A, 0x25D9}, {0x0D, 0x266A}, {0x1B, 0x2190}, {0x1F, 0x25BC},
      {0x7F, 0x2302}, {0x80, 0x00C7}, {0x82, 0x00E9}, {0x9B, 0x00A2}, {0x9F, 0x0192}, {0xB0, 0x2591},
      {0xB1, 0x2592}, {0xB2, 0x2593}, {0xB3, 0x2502}, {0xC4, 0x2500}, {0xC9, 0x2554}, {0xCD, 0x2550},
      {0xBB, 0x2557}, {0xDB, 0x2588}, {0xDF, 0x2580}, {0xE1, 0x00DF}, {0xE3, 0x03C0}, {0xF8, 0x00B0},
      {0xFE, 0x25A0}, {0xFF, 0x00A0},
  };
  for (const auto& [byte, ch] : cases)
    EXPECT_EQ(static_cast<uint32_t>(Cp437ToUnicode(byte)), static_cast<uint32_t>(ch))
        << std::hex << int(byte);
}

// No byte of the screen may reach the terminal as a control character, and every glyph must
// take exactly one column or the 80-column layout breaks.
TEST(Cp437, EveryByteIsOnePrintableColumn) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  std::string saved = old ? old : "C";
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr) << "no C.UTF-8 locale";
  for (int b = 0; b < 256; ++b) {
    char32_t ch = Cp437ToUnicode(static_cast<uint8_t>(b));
    EXPECT_FALSE(ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) << "byte " << b << " maps to a control";
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(ch)), 1) << "byte " << b;
    for (unsigned char u : Utf8(ch)) EXPECT_FALSE(u < 0x20 || u == 0x7F) << "byte " << b;
  }
  std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Cp437, TheUpperHalfReadsBackFromUnicode) {
  for (int b = 0x80; b < 0x100; ++b) {
    std::optional<uint8_t> back = UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(b)));
    ASSERT_TRUE(back.has_value()) << b;
    EXPECT_EQ(*back, b);
  }
  EXPECT_FALSE(UnicodeToCp437(U'A').has_value());
  EXPECT_FALSE(UnicodeToCp437(0x263A).has_value());  // the smiley is Ctrl-A on the keyboard
  EXPECT_FALSE(UnicodeToCp437(0x20AC).has_value());  // euro sign
  EXPECT_EQ(UnicodeToCp437(0x03B2), 0xE1);           // beta looks like the sharp s
}

TEST(Cp437, Utf8FormsByLength) {
  EXPECT_EQ(Utf8(U'A'), "A");
  EXPECT_EQ(Utf8(0x00E9), "\xc3\xa9");
  EXPECT_EQ(Utf8(0x2554), "\xe2\x95\x94");
  EXPECT_EQ(Utf8(0x1F600), "\xf0\x9f\x98\x80");
  EXPECT_EQ(Cp437ToUtf8("\xc9\xcd\xbb"), "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97");
}

class ScreenDump : public ::testing::Test {
 protected:
  ScreenDump() {
    for (int i = 0; i < kPageBytes; i += 2) {
      m.video.memory[i] = ' ';
      m.video.memory[i + 1] = 0x07;
    }
  }
  void Put(int row, int column, std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) m.video.memory[row * kRowBytes + (column + i) * 2] = text[i];
  }
  Machine m;
};

TEST_F(ScreenDump, RowsUpToTheLastNonEmptyOneWithoutTrailingBlanks) {
  Put(0, 0, "Enter PIC filename: ");
  Put(2, 3, "\xc9\xcd\xbb");
  Put(3, 79, "\x0a");  // the inverse circle glyph, not a line break
  EXPECT_EQ(Utf8ScreenText(m), "Enter PIC filename:\n\n   \xe2\x95\x94\xe2\x95\x90\xe2\x95\x97\n" +
                                   std::string(79, ' ') + "\xe2\x97\x99\n");
}

TEST_F(ScreenDump, AnEmptyScreenIsNoText) {
  m.video.memory[5 * kRowBytes] = 0;  // NUL shows as a blank
  EXPECT_EQ(Utf8ScreenText(m), "");
}

}  // namespace
}  // namespace picpress
