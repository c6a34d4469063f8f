#pragma once
// The one reader of Lotus PIC charts: it decodes the command bytes and hands each whole command
// to a drawing. The printing pass's raster drawing and convert's vector drawing both take their
// commands from here; as a template over both, a command costs the printing pass no call
// through a pointer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/pic_commands.h"

namespace picpress {

// The 17 bytes every chart begins with. None of them is a command code, so a reader that takes
// them as commands passes over them.
constexpr std::string_view kPicHeader{"\x01\x00\x00\x00\x01\x00\x08\x00\x44\x00\x00\x00\x00\x0C\x7F\x09\x06",
                                      17};

// True when `bytes` begin with the chart header.
inline bool StartsWithPicHeader(std::string_view bytes) {
  return bytes.substr(0, kPicHeader.size()) == kPicHeader;
}

// A point as the chart stores it: PIC units, (0, 0) at the lower left.
struct RawPoint {
  int16_t x;
  int16_t y;
};

enum class PolygonKind {
  Filled,          // 0x30
  FilledOutlined,  // 0xD0
};

// A chart's bytes in memory, read as the printing pass reads its file: past the end, 0.
struct PicBytes {
  std::string_view bytes;
  size_t pos = 0;
  bool past = false;

  uint8_t Byte() {
    if (pos < bytes.size()) return static_cast<uint8_t>(bytes[pos++]);
    past = true;
    return 0;
  }
  bool PastEnd() const { return past; }
};

// What a drawing offers the reader (the names it calls):
//   BeforeCommand(bool afterWork)  before each code byte; afterWork: the last command drew
//   Move(RawPoint), Line(RawPoint)
//   Polygon(PolygonKind, const std::vector<RawPoint>&)  one point or more
//   TextBegins()                   a text command's code is read, its operands are not yet
//   Text(uint8_t position, const std::string&)
//   TextSize(int16_t width, int16_t height)
//   Font(uint8_t)                  0xA7's operand
//   Colour(int)                    0xB0 to 0xBF: 0 to 15
// Every command's operands are read before it is handed over, so that a chart cut short
// inside a command ends without that command. Reading stops at the end command (true) or at
// the end of the bytes (false). Any other byte passes on its own.
template <typename Source, typename Drawing>
bool ReadPicCommands(Source& in, Drawing& draw) {
  bool drew = false;
  std::vector<RawPoint> points;
  for (;;) {
    draw.BeforeCommand(drew);
    const uint8_t code = in.Byte();
    drew = code == kPicLine || code == kPicFilledPolygon || code == kPicOutlinedPolygon || code == kPicText;
    if (in.PastEnd()) return false;
    auto coordinate = [&in] {
      const uint8_t high = in.Byte();
      const uint8_t low = in.Byte();
      return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
    };
    switch (code) {
      case kPicMove:
      case kPicLine: {
        const int16_t x = coordinate();
        const int16_t y = coordinate();
        if (in.PastEnd()) return false;
        if (code == kPicMove)
          draw.Move(RawPoint{x, y});
        else
          draw.Line(RawPoint{x, y});
        break;
      }
      case kPicFilledPolygon:
      case kPicOutlinedPolygon: {
        const int n = in.Byte();
        points.resize(static_cast<size_t>(n) + 1);
        for (RawPoint& p : points) {
          p.x = coordinate();
          p.y = coordinate();
        }
        if (in.PastEnd()) return false;
        draw.Polygon(code == kPicFilledPolygon ? PolygonKind::Filled : PolygonKind::FilledOutlined, points);
        break;
      }
      case kPicText: {
        draw.TextBegins();
        const uint8_t position = in.Byte();
        std::string text;
        for (uint8_t b = in.Byte(); b != 0; b = in.Byte()) text.push_back(static_cast<char>(b));
        if (in.PastEnd()) return false;
        draw.Text(position, text);
        break;
      }
      case kPicTextSize: {
        const int16_t width = coordinate();
        const int16_t height = coordinate();
        if (in.PastEnd()) return false;
        draw.TextSize(width, height);
        break;
      }
      case kPicFont: {
        const uint8_t font = in.Byte();
        if (in.PastEnd()) return false;
        draw.Font(font);
        break;
      }
      case kPicEnd:
        return true;
      default:
        if (code >= kPicFirstColour && code <= kPicLastColour) draw.Colour(code - kPicFirstColour);
        break;
    }
  }
}

}  // namespace picpress
