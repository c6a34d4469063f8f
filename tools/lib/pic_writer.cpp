#include "pic_writer.h"

#include <stdexcept>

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

void PutPointList(PicWriter& pic, uint8_t code, const std::vector<PicPoint>& points) {
  if (points.empty() || points.size() > 256) {
    throw std::invalid_argument("a polyline takes 1 to 256 points");
  }
  PutByte(pic, code);
  PutByte(pic, static_cast<uint8_t>(points.size() - 1));
  for (PicPoint p : points) PutPoint(pic, p);
}

}  // namespace

std::string PicHeader() {
  static const unsigned char header[17] = {0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x44,
                                           0x00, 0x00, 0x00, 0x00, 0x0C, 0x7F, 0x09, 0x06};
  return std::string(reinterpret_cast<const char*>(header), sizeof header);
}

PicWriter NewPicWriter() {
  return PicWriter{PicHeader()};
}

void PicMove(PicWriter& pic, PicPoint to) {
  PutByte(pic, 0xA0);
  PutPoint(pic, to);
}

void PicDraw(PicWriter& pic, PicPoint to) {
  PutByte(pic, 0xA2);
  PutPoint(pic, to);
}

void PicPolyline(PicWriter& pic, const std::vector<PicPoint>& points) {
  PutPointList(pic, 0x30, points);
}

void PicPolygon(PicWriter& pic, const std::vector<PicPoint>& points) {
  PutPointList(pic, 0xD0, points);
}

void PicText(PicWriter& pic, uint8_t placement, std::string_view text) {
  if (text.find('\0') != std::string_view::npos) {
    throw std::invalid_argument("a PIC text cannot hold a zero byte");
  }
  PutByte(pic, 0xA8);
  PutByte(pic, placement);
  pic.bytes.append(text);
  PutByte(pic, 0);
}

void PicTextSize(PicWriter& pic, int16_t x, int16_t y) {
  PutByte(pic, 0xAC);
  PutCoordinate(pic, x);
  PutCoordinate(pic, y);
}

void PicA7(PicWriter& pic, uint8_t value) {
  PutByte(pic, 0xA7);
  PutByte(pic, value);
}

void PicPen(PicWriter& pic, uint8_t code) {
  if (code < 0xB0 || code > 0xB5) throw std::invalid_argument("pen commands are 0xB0 to 0xB5");
  PutByte(pic, code);
}

std::string PicFinish(PicWriter pic) {
  PutByte(pic, 0x60);
  return std::move(pic.bytes);
}

}  // namespace picpress::tools
