// The PIC writer: header, operand byte order, command layouts.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "pic_writer.h"

namespace picpress::tools {
namespace {

// Takes ints so that values above 0x7F can be listed without a cast each; a zero byte is kept like
// the others, since nothing here goes through a C string.
std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

// What a writer holds after the header.
std::string Body(const PicWriter& pic) {
  // Taken before PicFinish, so the expected bytes below have no closing 0x60.
  return pic.bytes.substr(PicHeader().size());
}

TEST(PicWriter, EmptyChartIsHeaderAndEndCommand) {
  std::string file = PicFinish(NewPicWriter());
  EXPECT_EQ(file, Bytes({0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44, 0x00, 0x00, 0x00, 0x00, 0x0C,
                         0x7F, 0x09, 0x06, 0x60}));
}

TEST(PicWriter, CoordinatesAreBigEndianTwosComplement) {
  PicWriter pic = NewPicWriter();
  // Negative operands wrap at 65536: -300 is 65236, sent as FE D4.
  PicMove(pic, PicPoint{-1, -300});
  PicDraw(pic, PicPoint{300, 2311});
  PicDraw(pic, PicPoint{3200, -32768});
  EXPECT_EQ(Body(pic), Bytes({0xA0, 0xFF, 0xFF, 0xFE, 0xD4,  //
                              0xA2, 0x01, 0x2C, 0x09, 0x07,  //
                              0xA2, 0x0C, 0x80, 0x80, 0x00}));
}

TEST(PicWriter, PolylinesCarryTheCountOfFurtherPoints) {
  PicWriter pic = NewPicWriter();
  // Three points give a count byte of 2, the lone point below gives 0.
  PicPolyline(pic, {{1, 2}, {3, 4}, {5, 6}});
  PicPolygon(pic, {{256, 0}});
  EXPECT_EQ(Body(pic), Bytes({0x30, 0x02, 0,    1,    0,    2,   0, 3, 0, 4, 0, 5, 0, 6,  //
                              0xD0, 0x00, 0x01, 0x00, 0x00, 0x00}));
  EXPECT_THROW(PicPolyline(pic, {}), std::invalid_argument);
  // The count is one byte, so 256 points (0xFF) are the most it can express; 257 would need 256.
  EXPECT_THROW(PicPolygon(pic, std::vector<PicPoint>(257)), std::invalid_argument);
}

TEST(PicWriter, TextSizeAndIgnoredCommands) {
  PicWriter pic = NewPicWriter();
  PicText(pic, 1, "Hi");
  PicText(pic, 16, "");
  PicTextSize(pic, 0xD0, 312);
  PicA7(pic, 0x05);
  PicPen(pic, 0xB0);
  PicPen(pic, 0xB5);
  EXPECT_EQ(Body(pic), Bytes({0xA8, 0x01, 'H', 'i', 0x00,    //
                              0xA8, 0x10, 0x00,              //
                              0xAC, 0x00, 0xD0, 0x01, 0x38,  //
                              0xA7, 0x05, 0xB0, 0xB5}));
  // The explicit length keeps the inner zero, which would otherwise end the text early in the
  // file.
  EXPECT_THROW(PicText(pic, 0, std::string("a\0b", 3)), std::invalid_argument);
  // One past 0xB5, which is accepted above.
  EXPECT_THROW(PicPen(pic, 0xB6), std::invalid_argument);
}

}  // namespace
}  // namespace picpress::tools
