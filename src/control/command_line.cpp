/*
 * Turns the words after the program's name into a Command record; it prints nothing and opens no
 * file, so a mistake comes back as kind Wrong with the reason as text. ParseCommandLine picks the
 * command by the first word and hands `print` to ParsePrint, while `convert` is only recognised
 * here. ParsePrint works from one table, kPrintOptions, which holds each option's spelling and the
 * function that checks its value and stores it. The options are applied one by one in the order
 * given, and rules that join several options are checked after the last. ParsePlotSize also serves
 * the `convert` command.
 */
#include "control/command_line.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "control/option_parser.h"
#include "platform/pc/number_forms.h"
#include "version.h"

namespace picpress {
namespace {

// Strips blanks only, so a tab stays and makes a number fail later. The result is a view into the
// caller's characters and must not outlive them.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A decimal number as a user writes one in inches: a sign, digits with at most one point
// (at least one digit), and an exponent. The text-to-number rules of the fields would also
// take blanks inside, hex and trailing text; a command line that says "1x" is a mistake.
bool IsDecimalNumber(std::string_view text) {
  // The index i moves through sign, digits and exponent, and the text is a number only if it ends
  // exactly where the text does. "-1.5e2" passes; "1.2.3" stops at the second point, at index 3 of
  // 5, and fails.
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    // The cast matters because isdigit is undefined for a negative value, which a byte from 0x80
    // up is where char is signed.
    if (std::isdigit(static_cast<unsigned char>(text[i]))) {
      ++digits;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  // A point without a digit on either side is no number: "5." and ".5" pass, while ".", "-" and
  // the empty text fail here.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exponentDigits = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) ++exponentDigits;
    // An exponent mark needs at least one digit after it, so "1e" and "1e+" are refused instead of
    // being read as 1.
    if (exponentDigits == 0) return false;
  }
  return i == text.size();
}

// Empty parts are kept, so the number of parts is the number of commas plus one: "1,,2" gives
// three and an empty text gives one. ParsePlotSize relies on this to tell a missing measure from a
// missing comma. The parts are views into `text`.
std::vector<std::string_view> SplitAtCommas(std::string_view text) {
  std::vector<std::string_view> parts;
  for (;;) {
    size_t comma = text.find(',');
    // With no comma left, find gives npos and substr takes all that remains, so the last part is
    // stored before the return.
    parts.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return parts;
    text.remove_prefix(comma + 1);
  }
}

// What `picpress ports` and the program itself take besides their words.
constexpr OptionSpec kHelpAndVersion[] = {{"help", 'h', false}, {"version", 0, false}};

// Starts from a fresh Command, so options already applied before the mistake do not reach the
// caller.
Command Wrong(std::string error) {
  Command command;
  command.kind = CommandKind::Wrong;
  command.error = std::move(error);
  return command;
}

// Which options that are checked against each other have been given.
struct OptionsSeen {
  // Needed because loRes is false both when hi was asked for and when nothing was; only this flag
  // shows that an LQ was given a resolution.
  bool resolution = false;
  // The destination field keeps just the last of --output and --port, so these two flags are what
  // reveals that both were given.
  bool output = false;
  bool port = false;
};

using OptionError = std::optional<std::string>;  // why a value does not fit; nothing when it does

// One option of `print` and what it does to the options. --help and --version do nothing here:
// they end the reading (Asked).
struct PrintOptionRule {
  OptionSpec spec;
  // A plain function pointer, so the functions in the table capture nothing and reach their state
  // only through the parameters. It is null for --help and --version, and the caller must deal
  // with those two before calling it.
  OptionError (*apply)(const std::string& value, PrintOptions& options, OptionsSeen& seen);
};

// A repeated option simply runs its function again, so the last value stands: `-r hi -r lo` prints
// in LoRes. A value that does not fit is an error even if a good one follows.
constexpr PrintOptionRule kPrintOptions[] = {
    {{"printer", 'p', true},
     [](const std::string& value, PrintOptions& options, OptionsSeen&) -> OptionError {
       const std::optional<PrinterChoice> printer = ChoiceOf<PrinterChoice>(
           value,
           {{"laserjet", PrinterChoice::LaserJet}, {"fx", PrinterChoice::Fx}, {"lq", PrinterChoice::Lq}});
       if (!printer) return "--printer wants laserjet, fx or lq, not '" + value + "'";
       options.printer = *printer;
       return std::nullopt;
     }},
    {{"resolution", 'r', true},
     [](const std::string& value, PrintOptions& options, OptionsSeen& seen) -> OptionError {
       const std::string v = LowerCase(value);
       // The comparison uses the lower-case copy, so "HI" is accepted, while the message quotes
       // the value as it was typed.
       if (v != "hi" && v != "lo") return "--resolution wants hi or lo, not '" + value + "'";
       options.loRes = v == "lo";
       seen.resolution = true;
       return std::nullopt;
     }},
    {{"size", 's', true},
     [](const std::string& value, PrintOptions& options, OptionsSeen&) -> OptionError {
       if (!ParsePlotSize(value, options.plot))
         return "--size wants half, full or TM,LM,W,H[,Y|N] in inches, not '" + value + "'";
       return std::nullopt;
     }},
    {{"eject", 0, false},
     [](const std::string&, PrintOptions& options, OptionsSeen&) -> OptionError {
       options.eject = true;
       return std::nullopt;
     }},
    {{"no-eject", 0, false},
     [](const std::string&, PrintOptions& options, OptionsSeen&) -> OptionError {
       options.eject = false;
       return std::nullopt;
     }},
    {{"output", 'o', true},
     [](const std::string& value, PrintOptions& options, OptionsSeen& seen) -> OptionError {
       if (value.empty()) return "--output wants a file name, or - for standard output";
       options.destination = value == "-" ? DestinationKind::StandardOutput : DestinationKind::File;
       // For "-" the path is emptied as well, so a file name from an earlier --output does not
       // linger beside the StandardOutput destination.
       options.outputPath = value == "-" ? "" : value;
       seen.output = true;
       return std::nullopt;
     }},
    {{"append", 'a', false},
     [](const std::string&, PrintOptions& options, OptionsSeen&) -> OptionError {
       options.append = true;
       return std::nullopt;
     }},
    {{"port", 0, true},
     [](const std::string& value, PrintOptions& options, OptionsSeen& seen) -> OptionError {
       // The length test comes first, so value[0] is read only when there is exactly one
       // character. "10" is refused for its length and "0" for its range.
       if (value.size() != 1 || value[0] < '1' || value[0] > '9')
         return "--port wants a port number from 1 to 9 (LPT1 to LPT9), not '" + value + "'";
       options.destination = DestinationKind::Port;
       // Kept as the character, not as a number: --port 2 stores '2'.
       options.port = value[0];
       seen.port = true;
       return std::nullopt;
     }},
    {{"quiet", 'q', false},
     [](const std::string&, PrintOptions& options, OptionsSeen&) -> OptionError {
       options.verbosity = Verbosity::Quiet;
       return std::nullopt;
     }},
    {{"verbose", 'v', false},
     [](const std::string&, PrintOptions& options, OptionsSeen&) -> OptionError {
       options.verbosity = Verbosity::Verbose;
       return std::nullopt;
     }},
    {{"help", 'h', false}, nullptr},
    {{"version", 0, false}, nullptr},
    {{"copies", 0, true},
     [](const std::string& value, PrintOptions& options, OptionsSeen&) -> OptionError {
       // At most four digits and nothing else, which also keeps std::stoi from throwing on bad or
       // overlong text, since it runs only when this holds. "0012" is read as 12; "0000" passes
       // here and fails the test for being below 1.
       const bool digits =
           !value.empty() && value.size() <= 4 && value.find_first_not_of("0123456789") == std::string::npos;
       if (!digits || std::stoi(value) < 1)
         return "--copies wants a number from 1 to 9999, not '" + value + "'";
       options.copies = std::stoi(value);
       return std::nullopt;
     }},
    {{"title", 0, true},
     [](const std::string& value, PrintOptions& options, OptionsSeen&) -> OptionError {
       // What CUPS takes as a job's name.
       if (value.size() > 255 || std::any_of(value.begin(), value.end(), [](char c) {
             // Compared as unsigned, so that bytes from 0x80 up, as in UTF-8 titles, are not
             // negative and mistaken for control characters. The limit of 255 counts bytes, not
             // letters.
             return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
           }))
         return "--title wants at most 255 bytes and no control characters";
       options.title = value;
       return std::nullopt;
     }},
    {{"force", 0, false},
     [](const std::string&, PrintOptions& options, OptionsSeen&) -> OptionError {
       options.force = true;
       return std::nullopt;
     }},
};
// Derived from the table above, so the spellings that are read and the rules that are applied
// cannot drift apart when an option is added.
constexpr auto kPrintOptionSpecs = SpecsOf(kPrintOptions);

// --help or --version ends the reading there: a command line that asks for either is answered
// whatever follows.
std::optional<CommandKind> Asked(const FoundOption& option) {
  // The test is on the option's long name, so -h is answered just as --help is.
  if (option.spec->longName == "help") return CommandKind::Help;
  if (option.spec->longName == "version") return CommandKind::Version;
  return std::nullopt;
}

Command ParsePrint(const std::vector<std::string>& args) {
  Command command;
  command.kind = CommandKind::Print;
  PrintOptions& options = command.print;
  OptionsSeen seen;
  // Reading starts at word 1, because word 0 is `print` itself.
  const ParsedOptions parsed = ParseOptions(kPrintOptionSpecs, args, 1);
  // In the order given, so that the first thing that does not fit is the one reported.
  for (const FoundOption& option : parsed.options) {
    // Must come before the rule is looked up and called, since the rules of --help and --version
    // hold no function. An earlier bad value still wins: `--copies 0 --help` is Wrong, `--help
    // --copies 0` is Help.
    if (std::optional<CommandKind> asked = Asked(option)) {
      command.kind = *asked;
      return command;
    }
    const PrintOptionRule& rule = RuleOf(option, kPrintOptions, kPrintOptionSpecs);
    if (OptionError error = rule.apply(option.value, options, seen)) return Wrong(*error);
  }
  // Looked at only after the options that were read have been applied, so a bad value or a request
  // for help among them takes precedence over a word that could not be read.
  if (!parsed.error.empty()) return Wrong(parsed.error);
  for (const Operand& operand : parsed.operands) options.charts.push_back(operand.text);

  // The checks from here on wait until all options are in, so their order on the command line does
  // not matter. Among themselves they run in a fixed order: a bare `picpress print` is told about
  // the printer, not about the chart.
  if (options.printer == PrinterChoice::None) return Wrong("--printer laserjet, fx or lq is required");
  if (options.printer == PrinterChoice::Lq && seen.resolution)
    return Wrong("--resolution does not apply to an LQ, which has one resolution");
  if (seen.output && seen.port) return Wrong("--output and --port name two destinations; give one");
  // Judged by the final destination: --append may stand before or after --output FILE, but with
  // --output -, with --port or with no destination it is refused.
  if (options.append && options.destination != DestinationKind::File)
    return Wrong("--append needs --output FILE");
  if (options.charts.empty()) return Wrong("no chart to print");
  if (std::count(options.charts.begin(), options.charts.end(), "-") > 1)
    return Wrong("standard input (-) can be read only once");
  return command;
}

}  // namespace

// The words half and full are taken in any case and with blanks around them. `plot` is written
// only on success; on false it keeps what it held.
bool ParsePlotSize(const std::string& text, PlotSize& plot) {
  const std::string lower = LowerCase(Trimmed(text));
  if (lower == "half") {
    plot = kHalfPlotSize;
    return true;
  }
  if (lower == "full") {
    plot = kFullPlotSize;
    return true;
  }
  // Four parts leave the plot unturned and the fifth decides the turn. "0.5,1,6.5,4.3,Y" gives TM
  // 0.5, LM 1, W 6.5, H 4.3 and ROTATE true.
  const std::vector<std::string_view> parts = SplitAtCommas(text);
  if (parts.size() != 4 && parts.size() != 5) return false;
  // Filled apart from `plot`, so that a mistake in a later part, as in "1,1,6,x", does not leave
  // the caller with half of a new size.
  PlotSize read;
  // The order of these pointers is the order of the measures in the text; the loop below matches
  // them by index.
  float* const measures[] = {&read.TM, &read.LM, &read.W, &read.H};
  for (int i = 0; i < 4; ++i) {
    const std::string_view number = Trimmed(parts[i]);
    if (!IsDecimalNumber(number)) return false;
    // The same conversion as a value typed into the plot-size field, so the bytes agree.
    *measures[i] = TextToNumber(number);
  }
  read.ROTATE = false;
  if (parts.size() == 5) {
    const std::string rotate = LowerCase(Trimmed(parts[4]));
    if (rotate == "y") {
      read.ROTATE = true;
    } else if (!rotate.empty() && rotate != "n") {
      return false;
    }
  }
  plot = read;
  return true;
}

Command ParseCommandLine(const std::vector<std::string>& args) {
  Command command;
  // The untouched record has kind Dialogue, so an empty command line needs no further marking.
  if (args.empty()) return command;
  const std::string& first = args[0];
  if (first == "print") return ParsePrint(args);
  if (first == "convert") {
    // Only the kind is set. The words after `convert` have their own options and are read by
    // ParseConvertCommand.
    command.kind = CommandKind::Convert;
    return command;
  }
  if (first == "ports") {
    const ParsedOptions parsed = ParseOptions(kHelpAndVersion, args, 1);
    for (const FoundOption& option : parsed.options) {
      if (std::optional<CommandKind> asked = Asked(option)) {
        command.kind = *asked;
        return command;
      }
    }
    // The first word that is neither: a word that does not fit, or an operand before it.
    size_t extra = parsed.error.empty() ? args.size() : parsed.errorWord;
    if (!parsed.operands.empty()) extra = std::min(extra, parsed.operands.front().word);
    if (extra < args.size()) return Wrong("ports takes no arguments, not '" + args[extra] + "'");
    command.kind = CommandKind::Ports;
    return command;
  }
  // A lone "-" is no option and ends as an unknown command.
  if (first.starts_with("-") && first != "-") {
    // The program's own options: the first word alone says what is asked.
    const ParsedOptions parsed = ParseOptions(kHelpAndVersion, {first});
    if (!parsed.options.empty()) {
      // Dereferenced without a test because kHelpAndVersion holds just the two options that Asked
      // knows. A further entry there would need its own handling here and in `ports`.
      command.kind = *Asked(parsed.options.front());
      return command;
    }
    if (!parsed.error.empty()) return Wrong(parsed.error);
  }
  // Also reached by a word that begins with a dash but yields neither an option nor an error.
  return Wrong("unknown command '" + first + "'");
}

std::string UsageLine() {
  return "usage: picpress print --printer laserjet|fx|lq [OPTIONS] CHART...  (picpress --help tells more)";
}

// Written by hand, not built from kPrintOptions: a new option, a changed default or a changed
// limit, such as the 9999 of --copies, has to be altered here too.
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
             "      --copies N                N copies of each chart (1 to 9999): a CUPS queue makes\n"
             "                                them, any other destination gets each chart N times\n"
             "      --title TEXT              the job's title on a CUPS queue (the chart's name unless\n"
             "                                given)\n"
             "      --force                   print a file that does not begin as a chart does\n"
             "                                (refused as not a Lotus PIC chart otherwise)\n"
             "With neither --output nor --port the bytes go to standard output, which must then not be\n"
             "a terminal. A chart named - is read from standard input.\n"
             "Short options may be bundled (-qv, -pfx); a long option may be shortened while it stays\n"
             "unique (--res lo) and takes its value as --opt=VALUE or --opt VALUE; -- ends the options.\n"
             "\n"
             "A chart that fails before it is sent is reported as \"picpress: CHART: <report>\" and\n"
             "sends nothing; the next chart still prints. A destination that fails ends the command.\n"
             "Exit status: 0 when every chart printed, 1 when any failed, 2 for a wrong command line.\n"
             "\n"
             "`picpress convert` draws each chart as an SVG, PDF or PNG picture, as the chart format\n"
             "means it: colours, filled areas and the labels' placements and turns.\n"
             "\n"
             "`picpress ports` lists LPT1 to LPT4 and every port a PICPRESS_LPTn variable maps, with the\n"
             "path each stands for and its state as the port check sees it, then the queues of the CUPS\n"
             "scheduler with theirs. cups: without a queue is the default destination, as lp finds it.\n"
             "\n") +
         VersionText() + "\n";
}

std::string VersionText() {
  return std::string("picpress ") + kVersion;
}

std::string VersionNotice() {
  // The repository declares no licence yet: the line says so instead of naming one.
  return VersionText() +
         "\n"
         "Copyright (C) 2026 the picpress developers\n"
         "License: as stated in the copyright file distributed with this copy.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace picpress
