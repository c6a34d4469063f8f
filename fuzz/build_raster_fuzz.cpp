// Any byte string as a PIC file: the pass either draws it or ends the program through
// EndProgram or FatalError, never anything else. The first two bytes pick the printer and
// the rotation; the rest is the file, kept in the scripted host's memory.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/pc/channels.h"
#include "platform/pc/pc.h"
#include "platform/pc/program_end.h"
#include "render/render_pass.h"
#include "testing/scripted_host.h"

namespace {

struct Fixed {
  Fixed() { picpress::FillGlyphTable(glyphs); }
  picpress::GlyphTable glyphs;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picpress;
  static Fixed fixed;
  if (size < 2) return 0;
  static const PrinterMode printers[] = {PrinterMode::FxHiRes, PrinterMode::FxLoRes, PrinterMode::Lq,
                                         PrinterMode::LaserJetHiRes, PrinterMode::LaserJetLoRes};
  const RasterRequest request{.printerMode = printers[data[0] % 5],
                              .W = 6.5f,
                              .H = 4.3f,
                              .RotateFlag = static_cast<int16_t>((data[1] & 1) ? -1 : 0)};
  ScriptedHost host;
  host.AddFile("FUZZ.PIC", std::string(reinterpret_cast<const char*>(data + 2), size - 2));
  host.freeMemory = 100'000'000;
  Pc pc(host);
  BitTable bitValue{}, bytePairMask{};
  FillBitValue(bitValue);
  FillBytePairMask(bytePairMask);
  PageRaster raster;
  InterpreterState state;
  try {
    OpenFileChannel(pc, 1, "FUZZ.PIC");
    PrepareRaster(pc, request, bitValue, bytePairMask, raster);
    BuildRaster(pc, 1, fixed.glyphs, raster, state);
  } catch (const ProgramEnd&) {
  }
  CloseAllChannelsQuietly(pc);
  return 0;
}
