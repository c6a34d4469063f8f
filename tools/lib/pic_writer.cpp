/*
 * Encodes PIC commands by appending their bytes to the string a PicWriter holds. A writer begins
 * as the header, the drawing calls add an opcode and its operands, and PicFinish closes it with
 * the end command. Coordinates are written as given, without a range check, so keeping points on
 * the chart is the caller's job.
 */
#include "pic_writer.h"

#include <stdexcept>

#include "render/pic_commands.h"
#include "render/pic_reader.h"

namespace picpress::tools {
namespace {

void PutByte(PicWriter& pic, uint8_t b) {
  pic.bytes.push_back(static_cast<char>(b));
}

// High byte first; a negative value goes out in two's complement.
void PutCoordinate(PicWriter& pic, int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  PutByte(pic, static_cast<uint8_t>(u >> 8));
  PutByte(pic, static_cast<uint8_t>(u & 0xFF));
}

void PutPoint(PicWriter& pic, PicPoint p) {
  PutCoordinate(pic, p.x);
  PutCoordinate(pic, p.y);
}

// Both polygon commands share this operand layout. The size is checked before the first byte goes
// out, so a refused list leaves the writer unchanged.
void PutPointList(PicWriter& pic, uint8_t code, const std::vector<PicPoint>& points) {
  if (points.empty() || points.size() > 256) {
    throw std::invalid_argument("a polyline takes 1 to 256 points");
  }
  PutByte(pic, code);
  // The count byte holds one less than the number of points: 1 point gives 0, 256 give 255.
  PutByte(pic, static_cast<uint8_t>(points.size() - 1));
  for (PicPoint p : points) PutPoint(pic, p);
}

}  // namespace

std::string PicHeader() {
  return std::string(kPicHeader);
}

PicWriter NewPicWriter() {
  return PicWriter{PicHeader()};
}

void PicMove(PicWriter& pic, PicPoint to) {
  PutByte(pic, kPicMove);
  PutPoint(pic, to);
}

void PicDraw(PicWriter& pic, PicPoint to) {
  PutByte(pic, kPicLine);
  PutPoint(pic, to);
}

void PicPolyline(PicWriter& pic, const std::vector<PicPoint>& points) {
  PutPointList(pic, kPicFilledPolygon, points);
}

void PicPolygon(PicWriter& pic, const std::vector<PicPoint>& points) {
  PutPointList(pic, kPicOutlinedPolygon, points);
}

void PicText(PicWriter& pic, uint8_t placement, std::string_view text) {
  // The text ends at its first zero byte, so one inside it would leave the rest to be read as
  // commands.
  if (text.find('\0') != std::string_view::npos) {
    throw std::invalid_argument("a PIC text cannot hold a zero byte");
  }
  PutByte(pic, kPicText);
  PutByte(pic, placement);
  pic.bytes.append(text);
  PutByte(pic, 0);
}

void PicTextSize(PicWriter& pic, int16_t x, int16_t y) {
  PutByte(pic, kPicTextSize);
  PutCoordinate(pic, x);
  PutCoordinate(pic, y);
}

void PicA7(PicWriter& pic, uint8_t value) {
  PutByte(pic, kPicFont);
  PutByte(pic, value);
}

void PicPen(PicWriter& pic, uint8_t code) {
  if (code < kPicFirstColour || code > kPicFirstColour + 5)
    throw std::invalid_argument("pen commands are 0xB0 to 0xB5");
  PutByte(pic, code);
}

std::string PicFinish(PicWriter pic) {
  PutByte(pic, kPicEnd);
  return std::move(pic.bytes);
}

}  // namespace picpress::tools
