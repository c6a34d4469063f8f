// The Epson FX and LQ bit-image streams, byte for byte.
#include <gtest/gtest.h>

#include "printer_test_support.h"

namespace picpress::test {
namespace {

uint8_t High(uint16_t w) {
  return static_cast<uint8_t>(w >> 8);
}
uint8_t Low(uint16_t w) {
  return static_cast<uint8_t>(w & 0xFF);
}

// One FX preset. The feeds are the arguments of ESC J, in 1/216 inch: HiRes moves 1 + 23 = 24 for
// each word, so its second pass falls between the dots of the first, while LoRes moves 24 + 24 =
// 48 and sets the two bytes one below the other.
struct FxHalf {
  PrinterMode mode;
  // The highest word index, not a count: 39 means 40 words in each column.
  int16_t rasterWords;
  char firstFeed, secondFeed;
};

TEST(EpsonFxStream, HalfPresetWordsAndPasses) {
  const FxHalf cases[] = {{PrinterMode::FxHiRes, 39, 1, 23}, {PrinterMode::FxLoRes, 20, 24, 24}};
  for (const FxHalf& c : cases) {
    SCOPED_TRACE(c.mode == PrinterMode::FxHiRes ? "HiRes" : "LoRes");
    PageRaster raster = MakeRaster(780, c.rasterWords);
    FillPattern(raster);
    ScriptedHost host;
    std::string stream = Print(host, Request(c.mode, 0.5f, 10, "Y"), raster);

    // Ten spaces make the left margin. The column count follows ESC L low byte first: 0x0D + 3 *
    // 256 = 781, one more than the highest column index, 780.
    const std::string g = std::string(10, ' ') + kEsc + "L\x0d\x03";
    StreamReader in(stream);
    // Half an inch at six lines to the inch is three line feeds.
    ASSERT_TRUE(in.Take("\n\n\n", "top margin"));
    int words = 0;
    // Words go out from the highest index down to 0, each as two passes over all columns: first
    // the high bytes, then the low bytes.
    for (int j = c.rasterWords; j >= 0; --j, ++words) {
      std::string at = "word " + std::to_string(j);
      ASSERT_TRUE(in.Take(g, at + " first pass command"));
      ASSERT_TRUE(in.TakeBytes(
          781, [&](size_t i) { return High(PatternWord(static_cast<int>(i), j)); }, at + " high"));
      // The carriage return brings the head back without moving the paper; only ESC J feeds it.
      ASSERT_TRUE(in.Take("\r" + kEsc + "J" + std::string(1, c.firstFeed), at + " first feed"));
      ASSERT_TRUE(in.Take(g, at + " second pass command"));
      ASSERT_TRUE(in.TakeBytes(
          781, [&](size_t i) { return Low(PatternWord(static_cast<int>(i), j)); }, at + " low"));
      ASSERT_TRUE(in.Take("\r" + kEsc + "J" + std::string(1, c.secondFeed), at + " second feed"));
    }
    EXPECT_EQ(words, c.rasterWords + 1);
    EXPECT_TRUE(in.Take(kEsc + "2\f", "end block"));
    EXPECT_TRUE(in.AtEnd());
  }
}

TEST(EpsonFxStream, TransposedColumnsGoFromTheLastDownAndControlBytesPass) {
  // Three columns of one word each. Transposed, they go 2, 1, 0, so the high bytes are C0 0A 1A
  // and the low bytes 00 0D 0D.
  PageRaster raster = MakeRaster(2, 0, true);
  raster.Word(0, 0) = 0x1A0D;
  raster.Word(1, 0) = 0x0A0D;
  raster.Word(2, 0) = 0xC000;
  ScriptedHost host;
  std::string stream = Print(host, Request(PrinterMode::FxHiRes, 0.0f, 0), raster);
  // The explicit length keeps the zero high byte of the count, 3, in the string.
  std::string g = kEsc + "L" + std::string("\x03\x00", 2);
  EXPECT_EQ(stream, g + std::string("\xC0\x0A\x1A", 3) + "\r" + kEsc + "J\x01" + g +
                        std::string("\x00\x0D\x0D", 3) + "\r" + kEsc + "J\x17" + kEsc + "2");

  // The same words without transposition go 0, 1, 2, and LoRes feeds 0x18 = 24 after both passes.
  raster.Transposed = false;
  ScriptedHost plain;
  EXPECT_EQ(Print(plain, Request(PrinterMode::FxLoRes, 0.0f, 0), raster),
            g + std::string("\x1A\x0A\xC0", 3) + "\r" + kEsc + "J\x18" + g + std::string("\x0D\x0D\x00", 3) +
                "\r" + kEsc + "J\x18" + kEsc + "2");
}

TEST(EpsonFxStream, MarginsAndEscBeforeTheFirstWord) {
  PageRaster raster = MakeRaster(0, 0);
  struct {
    // Inches, turned into line feeds at six to the inch. 0.75 gives 4.5 and is expected as 4; a
    // negative margin gives none.
    float tm;
    // The number of spaces before each graphics command; a negative value gives none.
    int16_t lm10;
    const char* eject;
    std::string want;
  } cases[] = {
      {0.75f, 3, "N",
       "\n\n\n\n   " + kEsc + "L" + std::string("\x01\x00\x00", 3) + "\r" + kEsc + "J\x01" + "   " + kEsc +
           "L" + std::string("\x01\x00\x00", 3) + "\r" + kEsc + "J\x17" + kEsc + "2"},
      {-0.5f, -2, "Y",
       kEsc + "L" + std::string("\x01\x00\x00", 3) + "\r" + kEsc + "J\x01" + kEsc + "L" +
           std::string("\x01\x00\x00", 3) + "\r" + kEsc + "J\x17" + kEsc + "2\f"},
  };
  for (const auto& c : cases) {
    ScriptedHost host;
    EXPECT_EQ(Print(host, Request(PrinterMode::FxHiRes, c.tm, c.lm10, c.eject), raster), c.want) << c.tm;
  }
  for (const char* eject : {"Y", "N"}) {
    ScriptedHost host;
    // Esc is waiting before the first word, so no graphics go out. The top margin has already been
    // sent, and the end block, with its form feed if asked for, still follows.
    host.PressDuringPass(Ascii(kEscKey));
    EXPECT_EQ(Print(host, Request(PrinterMode::FxHiRes, 0.5f, 10, eject), MakeRaster(780, 39)),
              "\n\n\n" + kEsc + "2" + (std::string(eject) == "Y" ? "\f" : ""));
  }
}

TEST(EpsonFxStream, EscAfterTwoWordsSendsExactlyTwoWords) {
  PageRaster raster = MakeRaster(9, 5);
  ScriptedHost host;
  // The key appears after two polls. The pass polls once before each word, so words 5 and 4 go out
  // and the third poll stops it.
  host.PressDuringPass(Ascii(kEscKey), 2);
  std::string stream = Print(host, Request(PrinterMode::FxLoRes, 0.0f, 0), raster);
  size_t pass = 4 + 10 + 4;  // ESC "L" nL nH, ten columns, CR ESC "J" 24
  // Two words of two passes at 18 bytes each make 72, and the closing ESC 2 brings the total to
  // 74.
  EXPECT_EQ(stream.size(), 2 * 2 * pass + 2);
  EXPECT_EQ(stream.substr(stream.size() - 2), kEsc + "2");
}

// Byte b of a column read from the top down, past its end 0x00.
uint8_t ColumnByte(const PageRaster& r, int i, int b) {
  // With RasterWords 49 a column has 100 bytes: byte 0 is the high byte of word 49, byte 99 the
  // low byte of word 0, and byte 100 is already padding.
  if (b >= 2 * (r.RasterWords + 1)) return 0;
  uint16_t w = r.Word(i, r.RasterWords - b / 2);
  return b % 2 == 0 ? High(w) : Low(w);
}

// One LQ preset. A band takes three bytes of each column, so bands is the column's byte count
// divided by 3 and rounded up: 50 words are 100 bytes and 34 bands, 108 words are 216 bytes and
// exactly 72.
struct LqSize {
  const char* name;
  int16_t rasterLines, rasterWords;
  bool transposed;
  // The margin spaces and the whole graphics command. Its count is low byte first: 0x0493 is 1171
  // columns and 0x04ED is 1261.
  std::string graphics;
  int bands;
};

TEST(EpsonLqStream, HalfAndFullPresetBands) {
  const LqSize cases[] = {
      {"Half", 1170, 49, false, std::string(10, ' ') + kEsc + "*\x27\x93\x04", 34},
      {"Full rotated", 1260, 107, true, std::string(5, ' ') + kEsc + "*\x27\xED\x04", 72},
  };
  for (const LqSize& c : cases) {
    SCOPED_TRACE(c.name);
    PageRaster raster = MakeRaster(c.rasterLines, c.rasterWords, c.transposed);
    FillPattern(raster);
    ScriptedHost host;
    std::string stream = Print(host, Request(PrinterMode::Lq, 0.5f, c.transposed ? 5 : 10), raster);
    StreamReader in(stream);
    // ESC 3 with 0x18 sets the line spacing to 24/180 inch, the height of 24 dots, so that the
    // line feed after each band makes the next one join it.
    ASSERT_TRUE(in.Take("\n\n\n" + kEsc + "3\x18", "top margin and line spacing"));
    int n = c.rasterLines + 1;
    for (int band = 0; band < c.bands; ++band) {
      std::string at = "band " + std::to_string(band);
      ASSERT_TRUE(in.Take(c.graphics, at + " command"));
      ASSERT_TRUE(in.TakeBytes(
          3 * static_cast<size_t>(n),
          [&](size_t k) {
            // Bytes come column by column, three at a time: k = 4 is byte 1 of column 1, which in
            // band 2 is byte 3 * 2 + 1 = 7 of the full column.
            int column = static_cast<int>(k / 3);
            // A transposed raster is sent from its last column back to column 0.
            int i = c.transposed ? c.rasterLines - column : column;
            return ColumnByte(raster, i, 3 * band + static_cast<int>(k % 3));
          },
          at));
      ASSERT_TRUE(in.Take("\r\n", at + " line end"));
    }
    EXPECT_TRUE(in.Take(kEsc + "2", "end block"));
    EXPECT_TRUE(in.AtEnd());
  }
}

TEST(EpsonLqStream, TheLastBandIsPaddedWithBlankBytes) {
  // One column; word j holds high byte 0xA0 + j and low byte 0xB0 + j.
  struct {
    // The three heights give 4, 6 and 8 bytes, so the last band needs two, no and one blank bytes.
    // An exact fit must not add an empty band.
    int16_t rasterWords;
    std::vector<std::string> bands;
  } cases[] = {
      {1, {"\xA1\xB1\xA0", std::string("\xB0\x00\x00", 3)}},
      {2, {"\xA2\xB2\xA1", "\xB1\xA0\xB0"}},
      {3, {"\xA3\xB3\xA2", "\xB2\xA1\xB1", std::string("\xA0\xB0\x00", 3)}},
  };
  for (const auto& c : cases) {
    PageRaster raster = MakeRaster(0, c.rasterWords);
    for (int j = 0; j <= c.rasterWords; ++j)
      raster.Word(0, j) = static_cast<uint16_t>((0xA0 + j) << 8 | (0xB0 + j));
    std::string want = kEsc + "3\x18";
    for (const std::string& band : c.bands)
      want += kEsc + "*\x27" + std::string("\x01\x00", 2) + band + "\r\n";
    want += kEsc + "2";
    ScriptedHost host;
    EXPECT_EQ(Print(host, Request(PrinterMode::Lq, 0.0f, 0), raster), want)
        << "RasterWords " << c.rasterWords;
  }
}

TEST(EpsonLqStream, EscStopsBeforeABand) {
  for (const char* eject : {"Y", "N"}) {
    ScriptedHost host;
    host.PressDuringPass(Ascii(kEscKey));
    // The line spacing was changed before Esc was seen, so ESC 2 has to go out even though no band
    // was printed.
    EXPECT_EQ(Print(host, Request(PrinterMode::Lq, 0.5f, 10, eject), MakeRaster(1170, 49)),
              "\n\n\n" + kEsc + "3\x18" + kEsc + "2" + (std::string(eject) == "Y" ? "\f" : ""));
  }
  PageRaster raster = MakeRaster(0, 3);
  ScriptedHost host;
  // The first poll takes 'q', which is dropped, and Esc then lets one more poll pass. The third
  // poll stops the pass, so two of the three bands are sent.
  host.PressDuringPass(Ascii('q')).PressDuringPass(Ascii(kEscKey), 1);
  std::string band = kEsc + "*\x27" + std::string("\x01\x00", 2) + std::string(3, '\0') + "\r\n";
  EXPECT_EQ(Print(host, Request(PrinterMode::Lq, 0.0f, 0), raster),
            kEsc + "3\x18" + band + band + kEsc + "2");
}

}  // namespace
}  // namespace picpress::test
