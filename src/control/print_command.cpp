#include "control/print_command.h"

#include <optional>

#include "control/run.h"
#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"
#include "render/pic_reader.h"

namespace picpress {
namespace {

// The status when an end inside a chart ends the command too: an ending signal's code, or for
// the ends that the dialogue's keys make (Esc, Abort), which a host with a keyboard could hand
// over, the status of the charts before. Nothing for the chart's own failures (a refused size,
// a fatal report), which the command reports in the end's own line.
std::optional<int> CommandStatusAfter(const ProgramEnd& end, int statusBefore) {
  switch (end.kind) {
    case EndKind::Signal:
      return end.exitCode;
    case EndKind::Ordinary:
    case EndKind::StoppedByEsc:
      return statusBefore;
    case EndKind::SizeRefused:
    case EndKind::Fatal:
      break;
  }
  return std::nullopt;
}

std::string ChartPath(Host& host, const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  return host.CurrentDirectory() + "/" + name;
}

// Opens the chart and sets the answers of this file, as the main loop does before the pass.
void BeginChart(RunRecord& run, const PrintOptions& options, const std::string& chart, PrintCommandIo& io) {
  Pc& pc = run.pc;
  run.fileName = chart;
  if (chart == "-") {
    if (!io.standardInput) FatalError(kPathFileAccessError, "-: standard input cannot be read");
    AttachFileChannel(pc, kPicChannel, chart, std::move(io.standardInput));
  } else {
    OpenPathChannel(pc, kPicChannel, ChartPath(pc.host, chart), chart);
  }
  run.plot = options.plot;
  run.RotateFlag = RotateFlagOf(run.plot);
  run.setup.EjectAnswer = options.eject ? "Y" : "N";
  run.LM10 = Nearest(run.plot.LM * 10.0f);
}

// The job's title: --title, else the chart's name as lp gives it (its last part, "(stdin)"),
// its control characters as "?" since CUPS refuses them.
std::string JobTitle(const PrintOptions& options, const std::string& chart) {
  if (!options.title.empty()) return options.title;
  std::string title = chart == "-" ? "(stdin)" : chart.substr(chart.find_last_of('/') + 1);
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return title.substr(0, 255);
}

// Reads the chart's first 17 bytes: true when they are the header every chart begins with.
// None of them is a command code, so the pass that reads on from there draws what it would
// have drawn from the first byte.
bool BeginsAsAChart(Pc& pc) {
  for (char want : kPicHeader)
    if (ReadRecord(pc, kPicChannel) != static_cast<uint8_t>(want) || PassedEndOfFile(pc, kPicChannel))
      return false;
  return true;
}

}  // namespace

PrinterSetup PrinterSetupFor(const PrintOptions& options) {
  PrinterSetup setup;
  setup.PrinterKind =
      options.printer == PrinterChoice::LaserJet ? PrinterKindAnswer::LaserJet : PrinterKindAnswer::Epson;
  setup.EpsonModel = options.printer == PrinterChoice::Lq ? EpsonModelAnswer::Lq : EpsonModelAnswer::Fx;
  setup.Resolution = options.printer == PrinterChoice::Lq || options.loRes ? ResolutionAnswer::LoRes
                                                                           : ResolutionAnswer::HiRes;
  setup.PortName = "LPT1";
  if (options.destination == DestinationKind::Port) setup.PortName[3] = options.port;
  return setup;
}

int RunPrintCommand(Host& host, const PrintOptions& options, PrintCommandIo io) {
  Pc pc(host);
  RunRecord run(pc);
  FillFixedTables(run);
  run.setup = PrinterSetupFor(options);
  run.printerMode = PrinterModeOf(run.setup);

  int status = kExitOk;
  for (const std::string& chart : options.charts) {
    // Nothing of a chart reaches the port before its printing phase: a failure up to there
    // costs only this chart.
    try {
      BeginChart(run, options, chart, io);
      if (!options.force && !BeginsAsAChart(pc)) {
        CloseAllChannelsQuietly(pc);
        io.reportLine("picpress: " + chart + ": not a Lotus PIC chart");
        status = kExitChartFailed;
        continue;
      }
      RenderChart(run);
    } catch (const ProgramEnd& end) {
      CloseAllChannelsQuietly(pc);
      if (const std::optional<int> ended = CommandStatusAfter(end, status)) return *ended;
      // The next chart's lines start on a line of their own.
      if (pc.machine.video.cursorColumn != 0) ConsoleNewLine(pc);
      io.reportLine("picpress: " + chart + ": " + end.report);
      status = kExitChartFailed;
      continue;
    }
    try {
      const bool copied = io.startJob && io.startJob(JobTitle(options, chart), options.copies);
      for (int copy = copied ? 1 : options.copies; copy > 0; --copy) {
        PrintChart(run);
        // Ends the line that holds "Printing".
        ConsoleNewLine(pc);
      }
    } catch (const ProgramEnd& end) {
      CloseAllChannelsQuietly(pc);
      if (const std::optional<int> ended = CommandStatusAfter(end, status)) return *ended;
      io.reportLine("picpress: " + chart + ": " + end.report);
      return kExitChartFailed;
    }
  }
  return status;
}

}  // namespace picpress
