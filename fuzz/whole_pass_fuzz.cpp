// One whole render-and-print pass on the scripted machine, from any input: the printer mode,
// the plot size, the eject answer, the free memory and a key pressed during the pass come from
// the first bytes, the PIC file from the rest. The pass must end in one of its defined ways,
// and what reached the printer, read back by the preview's decoder, must be exactly the
// raster's dots where the stream's margins put them.
//
// Input layout (kHeaderBytes, then the PIC file):
//   byte 0      printer mode, modulo 5
//   byte 1      bits 0-1 size (0 Half, 1 Full, 2 and 3 Manual), bit 2 ROTATE Y (Manual),
//               bit 3 eject Y, bits 4-6 the free memory, bit 7 a key during the pass
//   byte 2      that key: bits 0-5 n (it comes at look n x n + 1), bits 6-7 which key
//   bytes 3-22  the Manual fields TM, LM, W, H as typed, five characters each
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "control/run.h"
#include "platform/pc/channels.h"
#include "platform/pc/keys.h"
#include "platform/pc/number_forms.h"
#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"
#include "platform/pc/screen_text.h"
#include "stream_decoder.h"
#include "testing/plot_presets.h"
#include "testing/printed_page.h"
#include "testing/scripted_host.h"

namespace picpress {
namespace {

constexpr size_t kHeaderBytes = 23;
constexpr size_t kFieldChars = 5;
constexpr char kPicName[] = "FUZZ.PIC";
constexpr char kPort[] = "LPT1";

// Around the two presets' needs (a Half LaserJet HiRes raster takes 314760 bytes and the pass
// keeps 1000 back), down to nothing at all.
constexpr int64_t kFreeMemory[8] = {4'000'000, 1'000'000, 600'000, 315'760, 315'759, 100'000, 1'000, 0};
constexpr PrinterMode kModes[5] = {PrinterMode::LaserJetHiRes, PrinterMode::LaserJetLoRes,
                                   PrinterMode::FxHiRes, PrinterMode::FxLoRes, PrinterMode::Lq};
// Esc stops the pass; Ctrl-C ends the program; any other key is dropped.
constexpr uint8_t kPassKeys[4] = {kEscKey, kBreakKey, 'x', kEscKey};

struct PassInput {
  PrinterMode mode = PrinterMode::FxHiRes;
  test::Preset size;
  std::string eject;
  int64_t freeMemory = 0;
  bool keyDuringPass = false;
  uint8_t key = 0;
  int keyAfterPolls = 0;
  std::string_view pic;
};

PassInput ReadInput(const uint8_t* data, size_t size) {
  PassInput in;
  in.mode = kModes[data[0] % 5];
  const uint8_t choice = data[1];
  switch (choice & 3) {
    case 0:
      in.size = test::kHalfPreset;
      break;
    case 1:
      in.size = test::kFullPreset;
      break;
    default: {
      // Each field is read back as the screen reads a field that is left.
      float* fields[4] = {&in.size.plot.TM, &in.size.plot.LM, &in.size.plot.W, &in.size.plot.H};
      for (int f = 0; f < 4; ++f)
        *fields[f] = TextToNumber(
            std::string_view(reinterpret_cast<const char*>(data + 3 + f * kFieldChars), kFieldChars));
      in.size.plot.ROTATE = (choice & 4) != 0;
      in.size.rotateFlag = (choice & 4) ? -1 : 0;
    }
  }
  in.eject = (choice & 8) ? "Y" : "N";
  in.freeMemory = kFreeMemory[(choice >> 4) & 7];
  in.keyDuringPass = (choice & 0x80) != 0;
  in.key = kPassKeys[data[2] >> 6];
  in.keyAfterPolls = (data[2] & 0x3F) * (data[2] & 0x3F);
  in.pic = std::string_view(reinterpret_cast<const char*>(data + kHeaderBytes), size - kHeaderBytes);
  return in;
}

const char* ModeName(PrinterMode mode) {
  switch (mode) {
    case PrinterMode::LaserJetHiRes:
      return "LaserJet HiRes";
    case PrinterMode::LaserJetLoRes:
      return "LaserJet LoRes";
    case PrinterMode::FxHiRes:
      return "FX HiRes";
    case PrinterMode::FxLoRes:
      return "FX LoRes";
    case PrinterMode::Lq:
      break;
  }
  return "LQ";
}

void Describe(const PassInput& in, const std::string& what) {
  const PlotSize& p = in.size.plot;
  std::fprintf(stderr, "whole pass: %s\n  %s, TM %g LM %g W %g H %g ROTATE %s, eject %s, free %lld",
               what.c_str(), ModeName(in.mode), p.TM, p.LM, p.W, p.H, RotateText(p.ROTATE), in.eject.c_str(),
               static_cast<long long>(in.freeMemory));
  if (in.keyDuringPass) std::fprintf(stderr, ", key %d at look %d", in.key, in.keyAfterPolls + 1);
  std::fprintf(stderr, "\n");
}

[[noreturn]] void Fail(const PassInput& in, const std::string& what) {
  Describe(in, what);
  std::abort();
}

// PICPRESS_FUZZ_SHOW=1 describes how each input ends: for choosing seeds and reading a run.
bool Show() {
  static const bool show = std::getenv("PICPRESS_FUZZ_SHOW") != nullptr;
  return show;
}

void Check(bool ok, const PassInput& in, const char* what) {
  if (!ok) Fail(in, what);
}

tools::StreamLanguage LanguageOf(PrinterMode mode) {
  if (IsLaserJet(mode)) return tools::StreamLanguage::Pcl;
  return mode == PrinterMode::Lq ? tools::StreamLanguage::EpsonLq : tools::StreamLanguage::EpsonFx;
}

// The raster as the printer should print it, on a page of the decoded page's grid; counts the
// dots that the printer does not print or that fall off the paper.
tools::PageBitmap ExpectedPage(const PageRaster& raster, const PassInput& in, const test::PagePlacement& at,
                               const tools::PageBitmap& like, long& offPage) {
  tools::PageBitmap page = tools::BlankPageOfDots(like.width, like.height, like.dpiX, like.dpiY);
  long offPaper = 0;
  const long unprinted = test::ForEachPrintedDot(raster, in.mode, at, [&](long x, long y) {
    if (!tools::SetPageDot(page, x, y)) ++offPaper;
  });
  offPage = unprinted + offPaper;
  return page;
}

// The pages of a stream as the chart lies on them: a LaserJet's last page (the margin's line
// feeds may eject blank ones before it), or an Epson's forms from the first that holds dots to
// the last, one below the other, as the continuous form runs. Blank pages before are counted,
// not kept: a margin of many line feeds makes many of them.
struct ChartPages {
  tools::StreamReport report;
  size_t blankBefore = 0;  // pages before the first kept
  bool inkBefore = false;  // a LaserJet page before the last held dots
  std::vector<tools::PageBitmap> kept;
};

ChartPages DecodeChartPages(const std::string& stream, bool laserJet) {
  ChartPages pages;
  tools::PageBitmap blank;
  pages.report = tools::DecodeStreamPages(stream, [&](const tools::PageBitmap& page) {
    if (laserJet) {
      if (!pages.kept.empty()) {
        if (tools::CountDots(pages.kept.back()) != 0) pages.inkBefore = true;
        ++pages.blankBefore;
      }
      pages.kept.assign(1, page);
    } else if (!pages.kept.empty() || tools::CountDots(page) != 0) {
      pages.kept.push_back(page);
    } else {
      ++pages.blankBefore;
      if (pages.blankBefore == 1) blank = page;
    }
    return true;
  });
  // A chart without a dot: its first page stands for the strip.
  if (!laserJet && pages.kept.empty() && pages.blankBefore > 0) {
    pages.kept.push_back(std::move(blank));
    pages.blankBefore = 0;
  }
  return pages;
}

// The printed stream against the raster. A pass stopped by a key sends the rows before it.
void CheckStream(const std::string& stream, const RunRecord& run, const PassInput& in, bool stopped) {
  const std::string endBlock =
      std::string(1, '\x1b') + (IsLaserJet(in.mode) ? "*rB" : "2") + (in.eject == "Y" ? "\f" : "");
  Check(stream.size() >= endBlock.size() &&
            stream.compare(stream.size() - endBlock.size(), endBlock.size(), endBlock) == 0,
        in, "the stream does not end with the end block");

  const bool laserJet = IsLaserJet(in.mode);
  const ChartPages decoded = DecodeChartPages(stream, laserJet);
  if (!decoded.report.ok) Fail(in, "the decoder refuses the stream: " + decoded.report.error);
  if (decoded.report.language != LanguageOf(in.mode))
    Fail(in, std::string("the stream reads as ") + tools::LanguageName(decoded.report.language));
  if (decoded.kept.empty()) Fail(in, "the stream makes no page");
  test::PagePlacement at = test::PlacementFor(in.mode, test::MarginsFor(run.plot.TM, run.LM10));
  tools::PageBitmap page;
  if (laserJet) {
    if (decoded.inkBefore || decoded.blankBefore != static_cast<size_t>(at.pagesBefore))
      Fail(in, "the stream makes " + std::to_string(decoded.report.pageCount) + " pages, not " +
                   std::to_string(at.pagesBefore + 1) + " with the chart's the last");
    page = decoded.kept[0];
  } else {
    const tools::PageBitmap& form = decoded.kept[0];
    page = tools::BlankPageOfDots(form.width, form.height * static_cast<int>(decoded.kept.size()), form.dpiX,
                                  form.dpiY);
    for (size_t p = 0; p < decoded.kept.size(); ++p)
      std::copy(decoded.kept[p].bits.begin(), decoded.kept[p].bits.end(),
                page.bits.begin() + static_cast<std::ptrdiff_t>(p * form.bits.size()));
    at.y -= static_cast<long>(decoded.blankBefore) * form.height;
  }
  const std::vector<std::string>& warnings = decoded.report.warnings;

  long offPage = 0;
  const tools::PageBitmap want = ExpectedPage(run.raster, in, at, page, offPage);
  if (!stopped) {
    if (page.bits != want.bits)
      Fail(in, "the printed page is not the raster: " + std::to_string(tools::CountDots(page)) +
                   " dots printed, " + std::to_string(tools::CountDots(want)) + " expected on the page");
    if (warnings.empty() != (offPage == 0))
      Fail(in, "the decoder clips " + std::to_string(warnings.size()) + " times, the raster has " +
                   std::to_string(offPage) + " dots off the page");
    return;
  }
  // Rows, words and bands go out whole from the top of the page down: down to the last dot
  // printed, the page is the raster's.
  size_t end = page.bits.size();
  while (end > 0 && page.bits[end - 1] == 0) --end;
  end = (end + page.rowBytes - 1) / page.rowBytes * page.rowBytes;
  if (!std::equal(page.bits.begin(), page.bits.begin() + static_cast<std::ptrdiff_t>(end), want.bits.begin()))
    Fail(in, "a stopped print is not the raster's top " + std::to_string(end / page.rowBytes) + " rows");
}

// The ends of a pass besides a printed stream: "Print size exceeds memory", a key, or a fatal
// report. Nothing is printed unless the printing began.
void CheckEnd(const ProgramEnd& end, ScriptedHost& host, const Pc& pc, const RunRecord& run,
              const PassInput& in, bool keyTaken) {
  const auto printed = host.printed.find(kPort);
  const bool began = printed != host.printed.end();
  if (end.fatalNumber != 0) {
    Check(end.kind == EndKind::Fatal, in, "a fatal report in an end of another kind");
    Check(end.exitCode == kExitFatal, in, "a fatal end without exit code 255");
    if (end.fatalNumber != kOverflow && end.fatalNumber != kSubscriptOutOfRange &&
        end.fatalNumber != kDivisionByZero)
      Fail(in, "unexpected fatal error " + std::to_string(end.fatalNumber) + ": " + end.report);
    if (end.report != FatalReport(end.fatalNumber, "")) Fail(in, "the fatal report reads " + end.report);
    // A fatal error that strikes once printing began must leave the printer readable.
    if (began && !printed->second.empty()) {
      const tools::DecodedStream decoded = tools::DecodeStream(printed->second);
      if (!decoded.ok) Fail(in, "a fatal end leaves an unreadable stream: " + decoded.error);
    }
    return;
  }
  if (end.exitCode == kExitInterrupted) {
    Check(keyTaken && in.key == kBreakKey, in, "exit code 130 without Ctrl-C");
    Check(end.kind == EndKind::Signal, in, "Ctrl-C ends the pass as something else than SIGINT");
    if (began) CheckStream(printed->second, run, in, true);
    return;
  }
  if (end.exitCode != kExitOk) Fail(in, "an ordinary end with exit code " + std::to_string(end.exitCode));
  Check(!began, in, "the pass ended with exit code 0 after printing began");
  if (keyTaken && in.key == kEscKey) {  // Esc while the raster is built
    Check(end.kind == EndKind::StoppedByEsc, in, "Esc ends the pass as another kind of end");
    return;
  }
  const std::vector<std::string> lines = ScreenLines(pc.machine);
  if (lines.empty() || lines.back() != "Print size exceeds memory")
    Fail(in,
         "exit code 0 with the last screen line \"" + (lines.empty() ? std::string() : lines.back()) + "\"");
  Check(end.kind == EndKind::SizeRefused && end.report == lines.back(), in,
        "a refused size ends as another kind of end, or without the line it showed");
}

struct Tables {
  Tables() {
    FillBitValue(bitValue);
    FillBytePairMask(bytePairMask);
  }
  BitTable bitValue{};
  BitTable bytePairMask{};
};

}  // namespace
}  // namespace picpress

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picpress;
  static const Tables tables;
  if (size < kHeaderBytes) return 0;
  const PassInput in = ReadInput(data, size);

  ScriptedHost host;
  host.AddFile(kPicName, std::string(in.pic));
  host.freeMemory = in.freeMemory;
  if (in.keyDuringPass) host.PressDuringPass(Ascii(in.key), in.keyAfterPolls);
  Pc pc(host);
  RunRecord run(pc);
  run.BitValue = tables.bitValue;
  run.BytePairMask = tables.bytePairMask;
  run.printerMode = in.mode;
  run.setup.PortName = kPort;
  run.setup.EjectAnswer = in.eject;
  run.plot = in.size.plot;
  run.RotateFlag = in.size.rotateFlag;

  // As the main loop runs a file, and as RunProgram ends the run.
  bool ended = false;
  try {
    OpenFileChannel(pc, kPicChannel, kPicName);
    run.LM10 = Nearest(run.plot.LM * 10.0f);
    RenderAndPrint(run);
  } catch (const ProgramEnd& end) {
    ended = true;
    if (end.kind != EndKind::Fatal) CloseAllChannels(pc);
    CloseAllChannelsQuietly(pc);
    CheckEnd(end, host, pc, run, in, in.keyDuringPass && host.KeysLeft() == 0);
    if (Show())
      Describe(in, end.fatalNumber ? end.report
                                   : "exit code " + std::to_string(end.exitCode) +
                                         (host.printed.count(kPort) ? " after printing" : ""));
  }
  if (!ended) {
    const bool keyTaken = in.keyDuringPass && host.KeysLeft() == 0;
    const auto printed = host.printed.find(kPort);
    Check(printed != host.printed.end(), in, "the pass returned without printing");
    Check(host.deviceEvents ==
              std::vector<std::string>{std::string("open ") + kPort, std::string("close ") + kPort},
          in, "the printer was not closed after the pass");
    for (const Channel& c : pc.channels) Check(!c.open, in, "a channel is left open after the pass");
    // Esc while printing stops the page; any other key is dropped.
    CheckStream(printed->second, run, in, keyTaken && in.key == kEscKey);
    if (Show())
      Describe(in, "printed " + std::to_string(printed->second.size()) + " bytes after " +
                       std::to_string(host.polls) + " looks for a key" + (keyTaken ? ", the key taken" : ""));
  }
  return 0;
}
