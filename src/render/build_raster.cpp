#include <string>
#include <vector>

#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"
#include "render/draw_line.h"
#include "render/draw_text.h"
#include "render/render_pass.h"
#include "render/text_placement.h"

namespace picpress {
namespace {

// The interpreter's view of the open PIC file. A read past the end gives 0; the command it
// belongs to is then incomplete and is dropped.
struct PicReader {
  Pc& pc;
  int channel;

  uint8_t Byte() { return ReadRecord(pc, channel); }
  // Big-endian signed 16-bit.
  int16_t Coordinate() {
    const uint8_t high = Byte();
    const uint8_t low = Byte();
    return static_cast<int16_t>(static_cast<uint16_t>(high << 8 | low));
  }
  bool PastEnd() const { return PassedEndOfFile(pc, channel); }
};

struct RawPoint {
  int16_t x;
  int16_t y;
};

struct Interpreter {
  PageRaster& raster;
  const GlyphTable& glyphs;
  InterpreterState& state;

  void Convert(RawPoint p, int16_t& x, int16_t& y) const {
    x = Nearest(static_cast<float>(p.x) * raster.XScale);
    y = Nearest(static_cast<float>(p.y) * raster.YScale);
  }
  void MoveTo(RawPoint p) { Convert(p, state.curX, state.curY); }
  void LineTo(RawPoint p) {
    int16_t x;
    int16_t y;
    Convert(p, x, y);
    LineToDots(x, y);
  }
  void LineToDots(int16_t x, int16_t y) {
    DrawLine(raster, state.curX, state.curY, x, y);
    state.curX = x;
    state.curY = y;
  }

  // 0x30 closes the figure through every point; 0xD0 draws only to its third point and back.
  void Polyline(const std::vector<RawPoint>& points, bool onlyThird) {
    MoveTo(points[0]);
    const int16_t firstX = state.curX;
    const int16_t firstY = state.curY;
    for (size_t m = 1; m < points.size(); ++m) {
      if (!onlyThird) {
        LineTo(points[m]);
        continue;
      }
      // Points that get no line are still converted: an overflowing one is fatal all the same.
      int16_t x;
      int16_t y;
      Convert(points[m], x, y);
      if (m == 2) LineToDots(x, y);
    }
    LineToDots(firstX, firstY);
  }

  void Text(uint8_t code, const std::string& text) {
    const TextPlacement place =
        PlaceText(raster, code, static_cast<int>(text.size()), state.curX, state.curY, state.TextSize);
    DrawText(raster, glyphs, text, place.x, place.y, place.size, place.vertical);
  }
};

std::vector<RawPoint> ReadPoints(PicReader& in, int count) {
  std::vector<RawPoint> points(static_cast<size_t>(count));
  for (RawPoint& p : points) {
    p.x = in.Coordinate();
    p.y = in.Coordinate();
  }
  return points;
}

// Closes the file and ends the progress line; printing follows.
void EndPicture(Pc& pc) {
  CloseAllChannels(pc);
  ConsoleNewLine(pc);
}

}  // namespace

void BuildRaster(Pc& pc, int channel, const GlyphTable& glyphs, PageRaster& raster, InterpreterState& state) {
  ConsoleWriteLine(pc, "<Esc> to abort");
  ConsoleWrite(pc, "Building ByteArray");
  PicReader in{pc, channel};
  Interpreter draw{raster, glyphs, state};
  bool drew = false;
  for (;;) {
    const std::optional<PcKey> key = PollKeyDuringPass(pc, drew);
    if (key && key->IsChar(kEscKey)) EndProgram();

    const uint8_t code = in.Byte();
    drew = code == 0xA2 || code == 0x30 || code == 0xD0 || code == 0xA8;
    // Every command's operands are read before it acts, so that a file cut short inside a
    // command ends the picture without that command.
    if (in.PastEnd()) break;
    switch (code) {
      case 0xA0: {
        const RawPoint p{in.Coordinate(), in.Coordinate()};
        if (in.PastEnd()) break;
        draw.MoveTo(p);
        break;
      }
      case 0xA2: {
        const RawPoint p{in.Coordinate(), in.Coordinate()};
        if (in.PastEnd()) break;
        draw.LineTo(p);
        break;
      }
      case 0x30:
      case 0xD0: {
        const int n = in.Byte();
        const std::vector<RawPoint> points = ReadPoints(in, n + 1);
        if (in.PastEnd()) break;
        draw.Polyline(points, code == 0xD0);
        break;
      }
      case 0xA8: {
        ConsoleWrite(pc, ".");
        const uint8_t textCode = in.Byte();
        std::string text;
        for (uint8_t b = in.Byte(); b != 0; b = in.Byte()) text.push_back(static_cast<char>(b));
        if (in.PastEnd()) break;
        draw.Text(textCode, text);
        break;
      }
      case 0xAC: {
        const int16_t x = in.Coordinate();
        in.Coordinate();
        if (in.PastEnd()) break;
        state.TextSize = static_cast<float>(x) * raster.TextScale;
        break;
      }
      case 0xA7:
        in.Byte();
        break;
      case 0x60:
        EndPicture(pc);
        return;
      default:
        // 0xB0 to 0xB5 and every unknown byte pass one byte at a time.
        break;
    }
    if (in.PastEnd()) break;
  }
  // The file ended without its end command: what was drawn still prints.
  EndPicture(pc);
}

}  // namespace picpress
