/*
 * Reads the words of `convert` and works out which picture each chart becomes, without drawing or
 * writing anything. ParseConvertCommand turns the words into ConvertOptions through a table of
 * rules, kConvertOptions, and checks what can be judged from the words alone. PlanConvertJobs then
 * takes those options, settles the one picture format for the whole run, and gives each chart an
 * output name, refusing names that collide. It learns about the file system only through the
 * isDirectory function passed in. Both report a mistake as text, and the plan relies on the checks
 * made by the parser.
 */
#include "control/convert_command.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

#include "control/command_line.h"
#include "control/option_parser.h"

namespace picpress {
namespace {

// A whole number from 1 to `most`, in decimal digits only.
std::optional<int> Count(const std::string& text, int most) {
  // Six digits at most keep the value within 999999, so the sum below cannot overflow an int. A
  // limit passed as `most` must therefore stay below that. Leading zeros count towards the six:
  // "007" is 7, but "0000001" is refused.
  if (text.empty() || text.size() > 6) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > most) return std::nullopt;
  return value;
}

constexpr int kMostDpi = 2400;
constexpr int kMostWidth = 20000;

// Which options that are checked against each other have been given.
struct OptionsSeen {
  // These record that the option was typed, whatever its value, so that giving --dpi and --width
  // together can be refused.
  bool dpi = false;
  bool width = false;
};

// A format by its name, as --format and an output's extension give it.
std::optional<PictureFormat> FormatNamed(std::string_view word) {
  return ChoiceOf<PictureFormat>(
      word, {{"svg", PictureFormat::Svg}, {"pdf", PictureFormat::Pdf}, {"png", PictureFormat::Png}});
}

using OptionError = std::optional<std::string>;  // why a value does not fit; nothing when it does

// One option of `convert` and what it does to the options. --help and --version do nothing
// here: they end the reading.
struct ConvertOptionRule {
  OptionSpec spec;
  // Null for --help and --version; ParseConvertCommand returns on those two before it would call
  // it.
  OptionError (*apply)(const std::string& value, ConvertOptions& options, OptionsSeen& seen);
};

constexpr ConvertOptionRule kConvertOptions[] = {
    {{"output", 'o', true},
     [](const std::string& value, ConvertOptions& options, OptionsSeen&) -> OptionError {
       // Refusing an empty name here is what lets PlanConvertJobs look at the last character of
       // the output without testing for one.
       if (value.empty()) return "--output wants a file name, DIR/, a pattern, or - for standard output";
       options.outputGiven = true;
       options.output = value;
       return std::nullopt;
     }},
    {{"format", 'f', true},
     [](const std::string& value, ConvertOptions& options, OptionsSeen&) -> OptionError {
       const std::optional<PictureFormat> format = FormatNamed(value);
       if (!format) return "--format wants svg, pdf or png, not '" + value + "'";
       options.format = *format;
       return std::nullopt;
     }},
    {{"dpi", 0, true},
     [](const std::string& value, ConvertOptions& options, OptionsSeen& seen) -> OptionError {
       const std::optional<int> dpi = Count(value, kMostDpi);
       if (!dpi)
         return "--dpi wants a whole number from 1 to " + std::to_string(kMostDpi) + ", not '" + value + "'";
       options.dpi = *dpi;
       seen.dpi = true;
       return std::nullopt;
     }},
    {{"width", 0, true},
     [](const std::string& value, ConvertOptions& options, OptionsSeen& seen) -> OptionError {
       const std::optional<int> width = Count(value, kMostWidth);
       if (!width)
         return "--width wants a number of pixels from 1 to " + std::to_string(kMostWidth) + ", not '" +
                value + "'";
       options.width = *width;
       seen.width = true;
       return std::nullopt;
     }},
    {{"page", 0, true},
     [](const std::string& value, ConvertOptions& options, OptionsSeen&) -> OptionError {
       const std::optional<Paper> page =
           ChoiceOf<Paper>(value, {{"letter", Paper::Letter}, {"a4", Paper::A4}});
       if (!page) return "--page wants letter or a4, not '" + value + "'";
       options.page = *page;
       return std::nullopt;
     }},
    {{"size", 's', true},
     [](const std::string& value, ConvertOptions& options, OptionsSeen&) -> OptionError {
       if (!ParsePlotSize(value, options.plot))
         return "--size wants half, full or TM,LM,W,H[,Y|N] in inches, not '" + value + "'";
       // The plot has a value in any case, so this flag is what tells a size that was asked for
       // from the default.
       options.sizeGiven = true;
       return std::nullopt;
     }},
    {{"mono", 0, false},
     [](const std::string&, ConvertOptions& options, OptionsSeen&) -> OptionError {
       options.mono = true;
       return std::nullopt;
     }},
    {{"force", 0, false},
     [](const std::string&, ConvertOptions& options, OptionsSeen&) -> OptionError {
       options.force = true;
       return std::nullopt;
     }},
    {{"help", 'h', false}, nullptr},
    {{"version", 0, false}, nullptr},
};
constexpr auto kConvertOptionSpecs = SpecsOf(kConvertOptions);

// Returns a fresh record with nothing but the error, so options read before the mistake are
// dropped.
ConvertCommand Wrong(std::string error) {
  ConvertCommand command;
  command.error = std::move(error);
  return command;
}

// Takes off the directory and the last extension: "d/a.b.pic" gives "a.b". Standard input has no
// name, so it goes by "stdin", as in DIR/stdin.svg.
std::string BaseName(const std::string& chart) {
  if (chart == "-") return "stdin";
  const size_t slash = chart.find_last_of('/');
  std::string base = slash == std::string::npos ? chart : chart.substr(slash + 1);
  const size_t dot = base.find_last_of('.');
  // A dot in first place begins the name and is no extension, so ".pic" stays whole instead of
  // becoming empty.
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base;
}

// The chart's path with its extension replaced (or added).
std::string BesideTheChart(const std::string& chart, PictureFormat format) {
  const size_t slash = chart.find_last_of('/');
  const size_t dot = chart.find_last_of('.');
  // The dot must belong to the file's own name. In "d.x/chart" the last dot is at 1 and the slash
  // at 3, so nothing is cut and the result is "d.x/chart.svg".
  const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  return (hasExtension ? chart.substr(0, dot) : chart) + "." + ExtensionOf(format);
}

// Tells whether names can differ from chart to chart, which is what allows several charts with one
// -o. A pattern with only %% does not count.
bool HasPlaceholder(const std::string& pattern) {
  for (size_t i = 0; i + 1 < pattern.size(); ++i) {
    if (pattern[i] != '%') continue;
    if (pattern[i + 1] == 'n' || pattern[i + 1] == 'i') return true;
    // Steps over the character after the percent sign, so that "%%n", a literal "%n", is not taken
    // for a placeholder.
    ++i;
  }
  return false;
}

// %n the chart's base name, %i its place among the charts (from 1), %% a percent sign.
std::optional<std::string> Expand(const std::string& pattern, const std::string& chart, size_t index,
                                  std::string& name) {
  // `name` is built up in place, so after an error it holds only the part before the bad percent
  // sign. With "out/%n-%i.png", the chart "d/a.pic" and index 0 it becomes "out/a-1.png".
  name.clear();
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      name.push_back(pattern[i]);
      continue;
    }
    // A percent sign at the very end yields the null character, which matches none of the cases
    // and so ends in the error.
    const char next = i + 1 < pattern.size() ? pattern[i + 1] : '\0';
    if (next == 'n') {
      name += BaseName(chart);
    } else if (next == 'i') {
      name += std::to_string(index + 1);
    } else if (next == '%') {
      name.push_back('%');
    } else {
      return "-o " + pattern + ": % is followed by n (base name), i (index) or % (itself)";
    }
    ++i;
  }
  return std::nullopt;
}

std::string NoFormat(const std::string& what) {
  return what + " names no picture format: give --format svg, pdf or png";
}

}  // namespace

PictureFormat FormatOfName(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  // A dot before the last slash belongs to a directory: "out.d/name" has no extension. An
  // extension that is no known format gives None as well, and PlanConvertJobs tells the two apart
  // for its message.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return PictureFormat::None;
  return FormatNamed(name.substr(dot + 1)).value_or(PictureFormat::None);
}

// Gives the extension without its dot, which callers add. PlanConvertJobs calls it only once the
// format is settled, so the empty text for None does not reach a file name.
const char* ExtensionOf(PictureFormat format) {
  switch (format) {
    case PictureFormat::Svg:
      return "svg";
    case PictureFormat::Pdf:
      return "pdf";
    case PictureFormat::Png:
      return "png";
    case PictureFormat::None:
      break;
  }
  return "";
}

ConvertCommand ParseConvertCommand(const std::vector<std::string>& args) {
  ConvertCommand command;
  ConvertOptions& options = command.options;
  OptionsSeen seen;
  // `args` are the words after `convert`; the word itself would be taken for a chart.
  const ParsedOptions parsed = ParseOptions(kConvertOptionSpecs, args);
  // In the order given, so that the first thing that does not fit is the one reported; --help
  // and --version are answered whatever follows.
  for (const FoundOption& option : parsed.options) {
    // Answered before the rule is called, because its function is null. The charts are not
    // gathered yet and need not be there.
    if (option.spec->longName == "help") {
      command.help = true;
      return command;
    }
    if (option.spec->longName == "version") {
      command.version = true;
      return command;
    }
    const ConvertOptionRule& rule = RuleOf(option, kConvertOptions, kConvertOptionSpecs);
    if (OptionError error = rule.apply(option.value, options, seen)) return Wrong(*error);
  }
  if (!parsed.error.empty()) return Wrong(parsed.error);
  for (const Operand& operand : parsed.operands) options.charts.push_back(operand.text);
  // Can be judged here, whereas whether these options suit the format waits for PlanConvertJobs,
  // where the format is known.
  if (seen.dpi && seen.width) return Wrong("--dpi and --width both size the PNG; give one");
  if (options.charts.empty()) return Wrong("no chart to convert");
  // Standard input is used up by the first reading, so a second "-" would find nothing left.
  if (std::count(options.charts.begin(), options.charts.end(), "-") > 1)
    return Wrong("standard input (-) can be read only once");
  return command;
}

std::optional<std::string> PlanConvertJobs(const ConvertOptions& options,
                                           const std::function<bool(const std::string&)>& isDirectory,
                                           std::vector<ConvertJob>& jobs) {
  // On an error `jobs` may already hold the charts before the bad one, so it is to be used only
  // when nothing is returned.
  jobs.clear();
  const std::string& out = options.output;
  const bool toStandardOutput = options.outputGiven && out == "-";
  const bool toDirectory =
      options.outputGiven && !toStandardOutput && (out.back() == '/' || isDirectory(out));
  const bool pattern = options.outputGiven && !toStandardOutput && !toDirectory && HasPlaceholder(out);

  PictureFormat format = options.format;
  // An explicit --format wins over the extension, so `-f png -o a.svg` puts a PNG into a.svg.
  // Otherwise only a file name or a pattern can tell: "out/%n.png" gives png.
  if (format == PictureFormat::None) {
    if (!options.outputGiven) return NoFormat("no -o");
    if (toStandardOutput) return NoFormat("-o -");
    if (toDirectory) return NoFormat("-o " + out);
    format = FormatOfName(out);
    if (format == PictureFormat::None) {
      const size_t dot = out.find_last_of('.');
      const size_t slash = out.find_last_of('/');
      // Separates a name without an extension, which needs --format, from one such as "a.gif",
      // whose extension is quoted as a kind that cannot be written.
      if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return NoFormat("-o " + out);
      return "-o " + out + ": cannot write ." + out.substr(dot + 1) + " pictures (svg, pdf or png)";
    }
  }
  if ((options.page != Paper::None || options.sizeGiven) && format != PictureFormat::Pdf)
    return std::string("--page and --size place the chart on a sheet: they are for PDF");
  // A width of 0 and 150 dpi stand for "not asked for". The 150 has to stay equal to the default
  // in ConvertOptions and to the help text, or a plain SVG conversion would be refused.
  if ((options.width != 0 || options.dpi != 150) && format != PictureFormat::Png)
    return std::string("--dpi and --width size a PNG");

  if (toStandardOutput && options.charts.size() > 1) return std::string("-o - takes one chart");
  if (options.outputGiven && !toStandardOutput && !toDirectory && !pattern && options.charts.size() > 1)
    return "-o " + out + " is one file for " + std::to_string(options.charts.size()) +
           " charts: give -o DIR/ or a pattern with %n or %i";

  // Starts with the charts' own names, so that no picture is written over a chart of this run.
  // Names are compared as text.
  std::set<std::string> taken(options.charts.begin(), options.charts.end());
  for (size_t i = 0; i < options.charts.size(); ++i) {
    const std::string& chart = options.charts[i];
    ConvertJob job{chart, "", format};
    if (toStandardOutput) {
      // An empty output means standard output, and the collision check below passes over it.
      job.output = "";
    } else if (toDirectory) {
      job.output = out + (out.back() == '/' ? "" : "/") + BaseName(chart) + "." + ExtensionOf(format);
    } else if (options.outputGiven) {
      // Plain file names go through Expand too, so a percent sign in one must be doubled:
      // "100%%.svg" writes 100%.svg.
      if (std::optional<std::string> error = Expand(out, chart, i, job.output)) return error;
    } else {
      if (chart == "-") return std::string("a chart from standard input (-) needs -o");
      job.output = BesideTheChart(chart, format);
    }
    // The insert fails if the name is already there. With `-o out/ x/a.pic y/a.pic` and SVG, both
    // charts want out/a.svg, and the second is refused before a picture is drawn.
    if (!job.output.empty() && !taken.insert(job.output).second)
      return "two pictures would be written to " + job.output + " (or over a chart): name them apart";
    jobs.push_back(job);
  }
  return std::nullopt;
}

// Whatever is not a4, in either case of letters, falls back to Letter, and so does an empty name.
Paper DefaultPaper(const std::string& systemPaper) {
  return LowerCase(systemPaper) == "a4" ? Paper::A4 : Paper::Letter;
}

std::string ConvertUsageLine() {
  return "usage: picpress convert [OPTIONS] CHART...  (picpress convert --help tells more)";
}

// The %% is meant to be seen as two signs, so this text must not be passed on as a printf format.
// The defaults and option names are written by hand and have to follow kConvertOptions.
std::string ConvertHelpText() {
  return "usage: picpress convert [OPTIONS] CHART...\n"
         "\n"
         "Draws each Lotus PIC chart as a picture, as the chart format means it: lines, filled\n"
         "areas, 16 colours and the labels in picpress's stroke font, on white. SVG and PDF are\n"
         "vectors with the labels as searchable text; PNG is antialiased.\n"
         "\n"
         "  -o, --output FILE       the picture of one chart; its extension (.svg, .pdf, .png)\n"
         "                          names the format unless --format does\n"
         "  -o DIR/                 each chart's base name with the format's extension, in DIR\n"
         "  -o PATTERN              a name for each chart: %n its base name, %i its place among\n"
         "                          the charts (from 1), %% a percent sign (out/%n-%i.png)\n"
         "  -o -                    standard output (one chart, with --format)\n"
         "                          Without -o each picture goes beside its chart.\n"
         "  -f, --format svg|pdf|png\n"
         "      --dpi N             PNG: N pixels an inch of the 10-inch-wide picture (150)\n"
         "      --width PX          PNG: PX pixels wide instead, the height in proportion\n"
         "      --page letter|a4    PDF: the chart centred on such a sheet, turned a quarter\n"
         "                          turn as the Full size is, as large as half-inch margins allow\n"
         "  -s, --size half|full|TM,LM,W,H[,Y|N]\n"
         "                          PDF: the chart at its printed size, where picpress print puts\n"
         "                          it on the sheet (--page, or the system's paper: PAPERSIZE,\n"
         "                          /etc/papersize, else letter)\n"
         "      --mono              black on white, each colour's filled areas hatched\n"
         "      --force             read a file that does not begin as a chart does\n"
         "A chart named - is read from standard input.\n"
         "Exit status: 0 when every chart was converted, 1 when any failed, 2 for a wrong command\n"
         "line.\n";
}

}  // namespace picpress
