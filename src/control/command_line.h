#pragma once
// The command line of picpress: no arguments is the dialogue; otherwise --help, --version,
// `ports`, `print [OPTIONS] CHART...` or `convert ...` (which control/convert_command parses).
// A pure parser: words in, a record out.
#include <string>
#include <vector>

#include "screen/plot_size.h"

namespace picpress {

constexpr int kExitChartFailed = 1;   // some chart did not print
constexpr int kExitWrongCommand = 2;  // a command line that does not fit

enum class CommandKind { Dialogue, Help, Version, Ports, Print, Convert, Wrong };

enum class PrinterChoice { None, LaserJet, Fx, Lq };

// Where the bytes of `print` go.
enum class DestinationKind {
  Unnamed,         // neither --output nor --port: standard output, when it is not a terminal
  File,            // --output FILE, created or truncated (added to with --append)
  StandardOutput,  // --output -
  Port,            // --port N: the LPTn device, through its PICPRESS_LPTn mapping
};

// What reaches stderr besides the errors.
enum class Verbosity {
  Quiet,   // -q: errors only
  Normal,  // errors, and the progress of the bytes sent to a slow device on a terminal
  Verbose  // -v: also the pass's own lines (memory lines, progress line)
};

struct PrintOptions {
  PrinterChoice printer = PrinterChoice::None;
  bool loRes = false;
  // Half unless --size says otherwise; ROTATE as the plot-size screen keeps it.
  PlotSize plot = kHalfPlotSize;
  bool eject = true;
  DestinationKind destination = DestinationKind::Unnamed;
  std::string outputPath;  // for File
  bool append = false;
  char port = '1';  // for Port: the port character of LPTn
  Verbosity verbosity = Verbosity::Normal;
  bool force = false;               // --force: print a file that does not begin as a chart does
  std::vector<std::string> charts;  // as given; "-" is standard input
};

struct Command {
  CommandKind kind = CommandKind::Dialogue;
  PrintOptions print;
  std::string error;  // for Wrong: what does not fit, without the program's name
};

// `args` are the words after the program's name.
Command ParseCommandLine(const std::vector<std::string>& args);

// A --size value: "half", "full" or TM,LM,W,H[,Y|N] in inches. False when it does not parse.
bool ParsePlotSize(const std::string& text, PlotSize& plot);

// The usage line that follows a wrong command line, and the whole --help text.
std::string UsageLine();
std::string HelpText();
// "picpress 1.0.0".
std::string VersionText();

}  // namespace picpress
