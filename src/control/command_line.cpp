#include "control/command_line.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "platform/pc/number_forms.h"
#include "version.h"

namespace picpress {
namespace {

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A decimal number as a user writes one in inches: a sign, digits with at most one point
// (at least one digit), and an exponent. The text-to-number rules of the fields would also
// take blanks inside, hex and trailing text; a command line that says "1x" is a mistake.
bool IsDecimalNumber(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == text.size();
}

std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t comma = text.find(',');
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

struct OptionRule {
  std::string_view longName;  // without the dashes
  char shortName;             // 0: none
  bool takesValue;
};

constexpr OptionRule kPrintOptions[] = {
    {"printer", 'p', true}, {"resolution", 'r', true}, {"size", 's', true},    {"eject", 0, false},
    {"no-eject", 0, false}, {"output", 'o', true},     {"append", 'a', false}, {"port", 0, true},
    {"quiet", 'q', false},  {"verbose", 'v', false},   {"help", 'h', false},   {"force", 0, false},
};

const OptionRule* FindLong(std::string_view name) {
  for (const OptionRule& rule : kPrintOptions)
    if (rule.longName == name) return &rule;
  return nullptr;
}

const OptionRule* FindShort(char name) {
  for (const OptionRule& rule : kPrintOptions)
    if (rule.shortName != 0 && rule.shortName == name) return &rule;
  return nullptr;
}

Command Wrong(std::string error) {
  Command command;
  command.kind = CommandKind::Wrong;
  command.error = std::move(error);
  return command;
}

// Which options that are checked against each other have been given.
struct Given {
  bool resolution = false;
  bool output = false;
  bool port = false;
};

// Applies one option; an error text when its value does not fit.
std::optional<std::string> Apply(const OptionRule& rule, const std::string& value, PrintOptions& options,
                                 Given& given) {
  const std::string_view name = rule.longName;
  if (name == "printer") {
    const std::string v = Lower(value);
    if (v == "laserjet") {
      options.printer = PrinterChoice::LaserJet;
    } else if (v == "fx") {
      options.printer = PrinterChoice::Fx;
    } else if (v == "lq") {
      options.printer = PrinterChoice::Lq;
    } else {
      return "--printer wants laserjet, fx or lq, not '" + value + "'";
    }
  } else if (name == "resolution") {
    const std::string v = Lower(value);
    if (v != "hi" && v != "lo") return "--resolution wants hi or lo, not '" + value + "'";
    options.loRes = v == "lo";
    given.resolution = true;
  } else if (name == "size") {
    if (!ParsePlotSize(value, options.plot))
      return "--size wants half, full or TM,LM,W,H[,Y|N] in inches, not '" + value + "'";
  } else if (name == "eject") {
    options.eject = true;
  } else if (name == "no-eject") {
    options.eject = false;
  } else if (name == "output") {
    if (value.empty()) return "--output wants a file name, or - for standard output";
    options.destination = value == "-" ? DestinationKind::StandardOutput : DestinationKind::File;
    options.outputPath = value == "-" ? "" : value;
    given.output = true;
  } else if (name == "append") {
    options.append = true;
  } else if (name == "port") {
    if (value.size() != 1 || value[0] < '1' || value[0] > '9')
      return "--port wants a port number from 1 to 9 (LPT1 to LPT9), not '" + value + "'";
    options.destination = DestinationKind::Port;
    options.port = value[0];
    given.port = true;
  } else if (name == "quiet") {
    options.verbosity = Verbosity::Quiet;
  } else if (name == "verbose") {
    options.verbosity = Verbosity::Verbose;
  } else if (name == "force") {
    options.force = true;
  }
  return std::nullopt;
}

Command ParsePrint(const std::vector<std::string>& args) {
  Command command;
  command.kind = CommandKind::Print;
  PrintOptions& options = command.print;
  Given given;
  bool optionsEnded = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      options.charts.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionRule* rule = nullptr;
    std::optional<std::string> value;
    std::string shown = arg;
    if (arg.starts_with("--")) {
      const size_t equals = arg.find('=');
      const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      rule = FindLong(name);
      if (equals != std::string::npos) value = arg.substr(equals + 1);
      shown = "--" + name;
      if (rule != nullptr && !rule->takesValue && value) return Wrong(shown + " takes no value");
    } else {
      rule = FindShort(arg[1]);
      if (arg.size() > 2) {
        if (rule == nullptr || !rule->takesValue) return Wrong("unknown option " + arg);
        value = arg.substr(2);
      }
      shown = arg.substr(0, 2);
    }
    if (rule == nullptr) return Wrong("unknown option " + shown);
    if (rule->longName == "help") {
      command.kind = CommandKind::Help;
      return command;
    }
    if (rule->takesValue && !value) {
      if (i + 1 >= args.size()) return Wrong(shown + " needs a value");
      value = args[++i];
    }
    if (std::optional<std::string> error = Apply(*rule, value.value_or(""), options, given))
      return Wrong(*error);
  }

  if (options.printer == PrinterChoice::None) return Wrong("--printer laserjet, fx or lq is required");
  if (options.printer == PrinterChoice::Lq && given.resolution)
    return Wrong("--resolution does not apply to an LQ, which has one resolution");
  if (given.output && given.port) return Wrong("--output and --port name two destinations; give one");
  if (options.append && options.destination != DestinationKind::File)
    return Wrong("--append needs --output FILE");
  if (options.charts.empty()) return Wrong("no chart to print");
  if (std::count(options.charts.begin(), options.charts.end(), "-") > 1)
    return Wrong("standard input (-) can be read only once");
  return command;
}

}  // namespace

bool ParsePlotSize(const std::string& text, PlotSize& plot) {
  const std::string lower = Lower(Trimmed(text));
  if (lower == "half") {
    plot = kHalfPlotSize;
    return true;
  }
  if (lower == "full") {
    plot = kFullPlotSize;
    return true;
  }
  const std::vector<std::string_view> parts = SplitAtCommas(text);
  if (parts.size() != 4 && parts.size() != 5) return false;
  PlotSize read;
  float* const measures[] = {&read.TM, &read.LM, &read.W, &read.H};
  for (int i = 0; i < 4; ++i) {
    const std::string_view number = Trimmed(parts[i]);
    if (!IsDecimalNumber(number)) return false;
    // The same conversion as a value typed into the plot-size field, so the bytes agree.
    *measures[i] = TextToNumber(number);
  }
  read.ROTATE = "N";
  if (parts.size() == 5) {
    const std::string rotate = Lower(Trimmed(parts[4]));
    if (rotate == "y") {
      read.ROTATE = "Y";
    } else if (!rotate.empty() && rotate != "n") {
      return false;
    }
  }
  plot = read;
  return true;
}

Command ParseCommandLine(const std::vector<std::string>& args) {
  Command command;
  if (args.empty()) return command;
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    command.kind = CommandKind::Help;
    return command;
  }
  if (first == "--version") {
    command.kind = CommandKind::Version;
    return command;
  }
  if (first == "print") return ParsePrint(args);
  if (first == "convert") {
    command.kind = CommandKind::Convert;
    return command;
  }
  if (first == "ports") {
    for (size_t i = 1; i < args.size(); ++i) {
      if (args[i] == "--help" || args[i] == "-h") {
        command.kind = CommandKind::Help;
        return command;
      }
    }
    if (args.size() > 1) return Wrong("ports takes no arguments, not '" + args[1] + "'");
    command.kind = CommandKind::Ports;
    return command;
  }
  if (first.starts_with("-")) return Wrong("unknown option " + first);
  return Wrong("unknown command '" + first + "'");
}

std::string UsageLine() {
  return "usage: picpress print --printer laserjet|fx|lq [OPTIONS] CHART...  (picpress --help tells more)";
}

std::string HelpText() {
  return std::string(
             "usage: picpress                  the dialogue, on a terminal\n"
             "       picpress print --printer laserjet|fx|lq [OPTIONS] CHART...\n"
             "       picpress convert [OPTIONS] CHART...   (picpress convert --help tells more)\n"
             "       picpress ports\n"
             "       picpress --help | --version\n"
             "\n"
             "picpress prints Lotus PIC charts on Epson FX (9-pin) and LQ (24-pin) printers and on PCL\n"
             "LaserJets. Without arguments it asks its questions on the terminal. `picpress print` runs\n"
             "the same pass for each chart in turn, with the answers given as options, and sends the\n"
             "same bytes; it needs no terminal.\n"
             "\n"
             "print options:\n"
             "  -p, --printer laserjet|fx|lq  the printer (required)\n"
             "  -r, --resolution hi|lo        HiRes (300 dpi; FX 120 x 144) or LoRes (150 dpi; FX\n"
             "                                120 x 72); hi unless given; an LQ has one resolution\n"
             "  -s, --size half|full|TM,LM,W,H[,Y|N]\n"
             "                                half: 6.5 x 4.3 in, margins 0.5 top and 1 left (the\n"
             "                                default); full: 9.5 x 7 in turned a quarter turn,\n"
             "                                margins 0.3 and 0.7; or top margin, left margin, width\n"
             "                                and height in inches, Y to turn the plot (as ROTATE)\n"
             "      --eject, --no-eject       a form feed after each chart, or none (--eject unless\n"
             "                                given)\n"
             "  -o, --output FILE             write to FILE, created or truncated; or send to a\n"
             "                                network printer (socket://HOST[:PORT], port 9100\n"
             "                                unless given) or a CUPS queue (cups:QUEUE), checked\n"
             "                                before every chart as a port is\n"
             "  -a, --append                  with --output FILE: add to it instead\n"
             "  -o -, --output -              write to standard output\n"
             "      --port N                  send to the LPTN port: /dev/lp(N-1), or what\n"
             "                                PICPRESS_LPTN names (a path, socket://HOST[:PORT] or\n"
             "                                cups:QUEUE); a printer not ready is an error\n"
             "  -q, --quiet                   only errors on stderr (the default, but for the progress\n"
             "                                of the bytes sent to a slow device on a terminal)\n"
             "  -v, --verbose                 also the pass's own lines on stderr\n"
             "      --force                   print a file that does not begin as a chart does\n"
             "                                (refused as not a Lotus PIC chart otherwise)\n"
             "With neither --output nor --port the bytes go to standard output, which must then not be\n"
             "a terminal. A chart named - is read from standard input.\n"
             "\n"
             "A chart that fails before it is sent is reported as \"picpress: CHART: <report>\" and\n"
             "sends nothing; the next chart still prints. A destination that fails ends the command.\n"
             "Exit status: 0 when every chart printed, 1 when any failed, 2 for a wrong command line.\n"
             "\n"
             "`picpress convert` draws each chart as an SVG, PDF or PNG picture, as the chart format\n"
             "means it: colours, filled areas and the labels' placements and turns.\n"
             "\n"
             "`picpress ports` lists LPT1 to LPT4 and every port a PICPRESS_LPTn variable maps, with the\n"
             "path each stands for and its state as the port check sees it.\n"
             "\n") +
         VersionText() + "\n";
}

std::string VersionText() {
  return std::string("picpress ") + kVersion;
}

}  // namespace picpress
