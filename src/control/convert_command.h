#pragma once
// The command line of `picpress convert [OPTIONS] CHART...`: charts drawn as pictures (SVG, PDF,
// PNG) as the chart format means them. A pure parser and the naming of the outputs: words in,
// a record and a list of jobs out.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/plot_size.h"

namespace picpress {

enum class PictureFormat { None, Svg, Pdf, Png };
enum class Paper { None, Letter, A4 };

struct ConvertOptions {
  PictureFormat format = PictureFormat::None;  // --format; None: from the output's name
  bool outputGiven = false;
  std::string output;  // -o: FILE, DIR/, a pattern with %n and %i, or - for standard output
  int dpi = 150;       // PNG
  int width = 0;       // PNG, in pixels; 0: from the dpi
  Paper page = Paper::None;
  bool sizeGiven = false;
  PlotSize plot = kHalfPlotSize;  // with sizeGiven: the chart at its printed size on the page
  bool mono = false;
  bool force = false;  // read a file whatever its first bytes
  std::vector<std::string> charts;
};

struct ConvertCommand {
  bool help = false;
  bool version = false;
  std::optional<std::string> error;  // a command line that does not fit, without the program's name
  ConvertOptions options;
};

// `args` are the words after "convert".
ConvertCommand ParseConvertCommand(const std::vector<std::string>& args);

// One chart's picture: where it goes ("" for standard output) and in which format.
struct ConvertJob {
  std::string chart;
  std::string output;
  PictureFormat format = PictureFormat::None;
};

// The jobs of the command, in the order of the charts, or the reason the outputs cannot be
// named (two charts into one file, an extension it does not write, ...). `isDirectory` says
// whether a path is an existing directory.
std::optional<std::string> PlanConvertJobs(const ConvertOptions& options,
                                           const std::function<bool(const std::string&)>& isDirectory,
                                           std::vector<ConvertJob>& jobs);

// The format a file name's extension names (.svg, .pdf, .png in any case); None for another.
PictureFormat FormatOfName(const std::string& name);
// "svg", "pdf", "png".
const char* ExtensionOf(PictureFormat format);

// The sheet for the system's paper as libpaper names it: A4 for a4, letter for anything else
// (the two sheets convert lays a chart on).
Paper DefaultPaper(const std::string& systemPaper);

std::string ConvertUsageLine();
std::string ConvertHelpText();

}  // namespace picpress
