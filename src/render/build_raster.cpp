#include <string>
#include <vector>

#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"
#include "render/draw_line.h"
#include "render/draw_text.h"
#include "render/pic_reader.h"
#include "render/render_pass.h"
#include "render/text_placement.h"

namespace picpress {
namespace {

// The open PIC file as the reader takes it. A read past the end gives 0.
struct ChannelSource {
  Pc& pc;
  int channel;

  uint8_t Byte() { return ReadRecord(pc, channel); }
  bool PastEnd() const { return PassedEndOfFile(pc, channel); }
};

// The printing pass's drawing: every line through DrawLine, every text through DrawText, in
// the raster's dots; colours, fonts and the text size's height mean nothing to it.
struct RasterDrawing {
  Pc& pc;
  PageRaster& raster;
  const GlyphTable& glyphs;
  InterpreterState& state;

  void Convert(RawPoint p, int16_t& x, int16_t& y) const {
    x = Nearest(static_cast<float>(p.x) * raster.XScale);
    y = Nearest(static_cast<float>(p.y) * raster.YScale);
  }
  void LineToDots(int16_t x, int16_t y) {
    DrawLine(raster, state.curX, state.curY, x, y);
    state.curX = x;
    state.curY = y;
  }

  void BeforeCommand(bool afterWork) {
    const std::optional<PcKey> key = PollKeyDuringPass(pc, afterWork);
    if (key && key->IsChar(kEscKey)) EndOnEsc();
  }
  void Move(RawPoint p) { Convert(p, state.curX, state.curY); }
  void Line(RawPoint p) {
    int16_t x;
    int16_t y;
    Convert(p, x, y);
    LineToDots(x, y);
  }
  // Both kinds are drawn as the closed outline through every point: the raster has no fills.
  void Polygon(PolygonKind, const std::vector<RawPoint>& points) {
    Move(points[0]);
    const int16_t firstX = state.curX;
    const int16_t firstY = state.curY;
    for (size_t m = 1; m < points.size(); ++m) Line(points[m]);
    LineToDots(firstX, firstY);
  }
  // The progress dot comes before the operands are read.
  void TextBegins() { ConsoleWrite(pc, "."); }
  void Text(uint8_t code, const std::string& text) {
    const TextPlacement place =
        PlaceText(raster, code, static_cast<int>(text.size()), state.curX, state.curY, state.TextSize);
    DrawText(raster, glyphs, text, place.x, place.y, place.size, place.vertical);
  }
  void TextSize(int16_t width, int16_t) { state.TextSize = static_cast<float>(width) * raster.TextScale; }
  void Font(uint8_t) {}
  void Colour(int) {}
};

}  // namespace

void BuildRaster(Pc& pc, int channel, const GlyphTable& glyphs, PageRaster& raster, InterpreterState& state) {
  ConsoleWriteLine(pc, "<Esc> to abort");
  ConsoleWrite(pc, "Building ByteArray");
  ChannelSource in{pc, channel};
  RasterDrawing draw{pc, raster, glyphs, state};
  // A file that ends without its end command still prints what was drawn.
  ReadPicCommands(in, draw);
  // Closes the file and ends the progress line; printing follows.
  CloseAllChannels(pc);
  ConsoleNewLine(pc);
}

}  // namespace picpress
