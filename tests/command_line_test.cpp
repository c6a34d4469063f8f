// The command line parser: which command each line names, the print options it fills, and
// every line it refuses with the reason.
#include "control/command_line.h"

#include <gtest/gtest.h>

#include "testing/plot_presets.h"
#include "version.h"

namespace picpress::test {
namespace {

// Checks the kind alone; the options and the error texts have tests of their own below. The
// arguments leave out the program's name, so an empty list is a bare start, which means the
// dialogue.
TEST(CommandLine, TheCommandEachLineNames) {
  // A chart name on its own, such as SALES.PIC, is taken for an unknown command: printing needs
  // the word print first. After "--", --help is an ordinary argument, and the line is then wrong
  // for want of a printer.
  struct Case {
    std::vector<std::string> args;
    CommandKind kind;
  } cases[] = {
      {{}, CommandKind::Dialogue},
      {{"--help"}, CommandKind::Help},
      {{"-h"}, CommandKind::Help},
      {{"--version"}, CommandKind::Version},
      {{"ports"}, CommandKind::Ports},
      {{"ports", "--help"}, CommandKind::Help},
      {{"print", "--help"}, CommandKind::Help},
      // --help wins over what does not fit, wherever it stands.
      {{"print", "--printer", "fx", "-h"}, CommandKind::Help},
      {{"print", "--printer", "fx", "a.pic"}, CommandKind::Print},
      // --version too, in every command and abbreviated while it stays unique.
      {{"print", "--version"}, CommandKind::Version},
      {{"print", "-p", "fx", "--vers", "a.pic"}, CommandKind::Version},
      {{"ports", "--version"}, CommandKind::Version},
      {{"ports", "--he"}, CommandKind::Help},
      {{"--vers"}, CommandKind::Version},
      {{"--he"}, CommandKind::Help},
      {{"print", "--", "--help"}, CommandKind::Wrong},  // a chart of that name, and no printer
      {{"ports", "extra"}, CommandKind::Wrong},
      {{"prnt"}, CommandKind::Wrong},
      {{"--verbose"}, CommandKind::Wrong},
      {{"SALES.PIC"}, CommandKind::Wrong},
  };
  for (const Case& c : cases) {
    // The arguments are joined into one line so that a failure shows which row it came from; the
    // empty list shows as an empty text.
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    EXPECT_EQ(ParseCommandLine(c.args).kind, c.kind) << line;
  }
}

// The options that pick the passes' answers: printer, resolution, eject, and each destination.
TEST(CommandLine, PrintOptionsInEverySpelling) {
  // A row gives the arguments after "print" and the value expected in every compared field,
  // including the defaults: high resolution, eject on, no destination named and normal verbosity.
  // A new default therefore has to be changed in many rows.
  struct Case {
    std::vector<std::string> args;
    // The value is matched without regard to case in the row with LaserJet. It may follow an
    // equals sign, come as the next argument, or be attached as in -pfx.
    PrinterChoice printer;
    bool loRes;
    // The later of two opposite options wins: --no-eject followed by --eject gives true.
    bool eject;
    DestinationKind destination;
    // Stays empty for standard output: the dash of "--output -" or "-o-" selects the destination
    // kind and is not kept as a path.
    std::string outputPath;
    bool append;
    // A digit as a character, not a number. Rows without a port carry '1' as a filler, which the
    // loop does not compare.
    char port;
    // The later option wins here too: both "-v -q" and the bundled -vq end as Quiet.
    Verbosity verbosity;
    // Charts keep their order and may stand on both sides of the options, as "a" and "b" do. After
    // "--" even --odd-name is a chart, and a lone dash is a chart name rather than an option.
    std::vector<std::string> charts;
  } cases[] = {
      {{"--printer", "laserjet", "a.pic"},
       PrinterChoice::LaserJet,
       false,
       true,
       DestinationKind::Unnamed,
       "",
       false,
       '1',
       Verbosity::Normal,
       {"a.pic"}},
      {{"--printer=LaserJet", "--resolution=lo", "--no-eject", "a.pic", "b.pic"},
       PrinterChoice::LaserJet,
       true,
       false,
       DestinationKind::Unnamed,
       "",
       false,
       '1',
       Verbosity::Normal,
       {"a.pic", "b.pic"}},
      {{"-pfx", "-r", "hi", "--no-eject", "--eject", "-o", "out.prn", "-q", "a"},
       PrinterChoice::Fx,
       false,
       true,
       DestinationKind::File,
       "out.prn",
       false,
       '1',
       Verbosity::Quiet,
       {"a"}},
      {{"a", "-p", "lq", "--output", "log.prn", "--append", "-v", "b"},
       PrinterChoice::Lq,
       false,
       true,
       DestinationKind::File,
       "log.prn",
       true,
       '1',
       Verbosity::Verbose,
       {"a", "b"}},
      {{"-p", "fx", "--output", "-", "-"},
       PrinterChoice::Fx,
       false,
       true,
       DestinationKind::StandardOutput,
       "",
       false,
       '1',
       Verbosity::Normal,
       {"-"}},
      {{"-p", "fx", "-o-", "x"},
       PrinterChoice::Fx,
       false,
       true,
       DestinationKind::StandardOutput,
       "",
       false,
       '1',
       Verbosity::Normal,
       {"x"}},
      {{"-p", "fx", "--port=3", "x"},
       PrinterChoice::Fx,
       false,
       true,
       DestinationKind::Port,
       "",
       false,
       '3',
       Verbosity::Normal,
       {"x"}},
      // Bundled short options, abbreviated long ones, values attached or not.
      {{"-qpfx", "--res", "lo", "--out=o.prn", "--app", "a"},
       PrinterChoice::Fx,
       true,
       true,
       DestinationKind::File,
       "o.prn",
       true,
       '1',
       Verbosity::Quiet,
       {"a"}},
      {{"--pr=laserjet", "--no", "--po", "4", "-vq", "a"},
       PrinterChoice::LaserJet,
       false,
       false,
       DestinationKind::Port,
       "",
       false,
       '4',
       Verbosity::Quiet,
       {"a"}},
      {{"-p", "fx", "--port", "2", "-v", "-q", "--", "--odd-name", "-"},
       PrinterChoice::Fx,
       false,
       true,
       DestinationKind::Port,
       "",
       false,
       '2',
       Verbosity::Quiet,
       {"--odd-name", "-"}},
  };
  // Take -qpfx: q needs no value, so reading goes on to p, which takes the rest, "fx", as its
  // value. The long names are matched by unique beginnings: --pr is --printer, --po is --port and
  // --no is --no-eject.
  for (const Case& c : cases) {
    std::vector<std::string> args{"print"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string line;
    for (const std::string& a : args) line += a + " ";
    SCOPED_TRACE(line);
    const Command command = ParseCommandLine(args);
    // Stops at a refused line and shows the parser's reason, since the options of such a command
    // say nothing useful.
    ASSERT_EQ(command.kind, CommandKind::Print) << command.error;
    const PrintOptions& o = command.print;
    EXPECT_EQ(o.printer, c.printer);
    EXPECT_EQ(o.loRes, c.loRes);
    EXPECT_EQ(o.eject, c.eject);
    EXPECT_EQ(o.destination, c.destination);
    EXPECT_EQ(o.outputPath, c.outputPath);
    EXPECT_EQ(o.append, c.append);
    // The port is compared only where the destination is a port.
    if (c.destination == DestinationKind::Port) {
      EXPECT_EQ(o.port, c.port);
    }
    EXPECT_EQ(o.verbosity, c.verbosity);
    EXPECT_EQ(o.charts, c.charts);
  }
}

// Most rows name a valid printer first, so that the missing printer does not hide the fault being
// tested. An abbreviated option is reported by its full name: --si gives "--size needs a value".
TEST(CommandLine, EveryLineThatDoesNotFitIsRefusedWithItsReason) {
  struct Case {
    std::vector<std::string> args;
    // Matched anywhere in the message, so wording around it can change. In -qx the q is accepted
    // and the message names -x alone. --ver fits both --verbose and --version, while one more
    // letter, --vers, is unique and accepted in the tests above.
    const char* reason;  // a part of the message
  } cases[] = {
      {{"a.pic"}, "--printer laserjet, fx or lq is required"},
      {{"-p", "epson", "a.pic"}, "--printer wants laserjet, fx or lq, not 'epson'"},
      {{"-p"}, "-p needs a value"},
      {{"-p", "fx", "--size"}, "--size needs a value"},
      {{"-p", "fx"}, "no chart to print"},
      {{"-p", "fx", "--colour", "a.pic"}, "unknown option --colour"},
      {{"-p", "fx", "-x", "a.pic"}, "unknown option -x"},
      {{"-p", "fx", "-qx", "a.pic"}, "unknown option -x"},
      {{"-p", "fx", "--p", "2", "a.pic"}, "ambiguous option --p: --printer or --port"},
      {{"-p", "fx", "--ver", "a.pic"}, "ambiguous option --ver: --verbose or --version"},
      {{"-p", "fx", "--si"}, "--size needs a value"},
      {{"-p", "fx", "--no-e=yes", "a.pic"}, "--no-eject takes no value"},
      {{"-p", "fx", "--eject=yes", "a.pic"}, "--eject takes no value"},
      {{"-p", "lq", "--resolution", "hi", "a.pic"}, "does not apply to an LQ"},
      {{"-p", "fx", "-r", "medium", "a.pic"}, "--resolution wants hi or lo, not 'medium'"},
      {{"-p", "fx", "--size", "quarter", "a.pic"}, "--size wants half, full or TM,LM,W,H[,Y|N]"},
      {{"-p", "fx", "--size", "1,1,6", "a.pic"}, "not '1,1,6'"},
      {{"-p", "fx", "-o", "a.prn", "--port", "1", "a.pic"}, "--output and --port"},
      {{"-p", "fx", "--port=2", "-o-", "a.pic"}, "--output and --port"},
      {{"-p", "fx", "--append", "a.pic"}, "--append needs --output FILE"},
      {{"-p", "fx", "-o", "-", "--append", "a.pic"}, "--append needs --output FILE"},
      {{"-p", "fx", "--output=", "a.pic"}, "--output wants a file name"},
      {{"-p", "fx", "--port", "0", "a.pic"}, "--port wants a port number from 1 to 9"},
      {{"-p", "fx", "--port", "12", "a.pic"}, "not '12'"},
      {{"-p", "fx", "-", "a.pic", "-"}, "standard input (-) can be read only once"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"print"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Command command = ParseCommandLine(args);
    // Both checks are needed: the kind shows the refusal, and the text shows that it came for the
    // expected reason and not for another one.
    EXPECT_EQ(command.kind, CommandKind::Wrong) << c.reason;
    EXPECT_NE(command.error.find(c.reason), std::string::npos) << "got: " << command.error;
  }
  // These two lines fail outside print, so they are written whole and compared exactly. Although
  // print accepts -v, ports takes no such option.
  EXPECT_EQ(ParseCommandLine({"prnt"}).error, "unknown command 'prnt'");
  EXPECT_EQ(ParseCommandLine({"ports", "-v"}).error, "ports takes no arguments, not '-v'");
}

// The fields are top margin, left margin, width, height and an optional turn. Presets match in any
// case, as "Full" shows, and a number may have blanks before it, a plus sign, an exponent or no
// leading zero.
TEST(CommandLine, SizesAsThePlotSizeScreenFillsThem) {
  // A fifth field that is missing or empty means no rotation, and y or n may be of either case.
  struct Case {
    const char* text;
    PlotSize plot;
  } cases[] = {
      {"half", kHalfPreset.plot},
      {"Full", kFullPreset.plot},
      // The Full preset written out gives the preset's own single-precision values.
      {"0.3,0.7,9.5,7,Y", kFullPreset.plot},
      {".75,1.25,3.5,2.5", {0.75f, 1.25f, 3.5f, 2.5f, false}},
      {"1, 2, 3e0, +4.5, n", {1.0f, 2.0f, 3.0f, 4.5f, false}},
      {"0,0,1,1,y", {0.0f, 0.0f, 1.0f, 1.0f, true}},
      {"0,0,1,1,", {0.0f, 0.0f, 1.0f, 1.0f, false}},
      // Negative sides parse: the pass reports them, as the dialogue does.
      {"-1,-0.5,-6.5,4.3", {-1.0f, -0.5f, -6.5f, 4.3f, false}},
  };
  for (const Case& c : cases) {
    PlotSize plot;
    // Stops here on a refusal, as the fields below would then be unset by the parser.
    ASSERT_TRUE(ParsePlotSize(c.text, plot)) << c.text;
    // Exact comparison is intended: 0.3 has to become the same float as the preset's, not merely
    // one close to it.
    EXPECT_EQ(plot.TM, c.plot.TM) << c.text;
    EXPECT_EQ(plot.LM, c.plot.LM) << c.text;
    EXPECT_EQ(plot.W, c.plot.W) << c.text;
    EXPECT_EQ(plot.H, c.plot.H) << c.text;
    EXPECT_EQ(plot.ROTATE, c.plot.ROTATE) << c.text;
  }
  // The refused texts have too few or too many fields, an empty side, or a number with stray
  // characters: a blank or second point inside it, an exponent without digits, a point without
  // digits. The turn has to be a single letter, so "yes" fails where "y" passes.
  for (const char* bad : {"", "1,1,1", "1,1,1,1,1,1", "1,1,1,x", "1,,1,1", "1,1,1,1,R", "&H10,1,1,1",
                          "1 0,1,1,1", "1.2.3,1,1,1", "1e,1,1,1", ".,1,1,1", "1,1,1,1,yes"}) {
    // Starting from the Half preset gives the width a known value, which must still be there after
    // the refusal.
    PlotSize plot = kHalfPreset.plot;
    EXPECT_FALSE(ParsePlotSize(bad, plot)) << bad;
    EXPECT_EQ(plot.W, kHalfPreset.plot.W) << "a refused size changes nothing: " << bad;
  }
}

// The help has to contain the same version text that --version starts with, so the two cannot
// drift apart. The usage line is checked by its beginning, the same text that the tests of the
// binary expect after an error.
TEST(CommandLine, TheVersionComesFromTheBuild) {
  EXPECT_EQ(VersionText(), std::string("picpress ") + kVersion);
  EXPECT_NE(HelpText().find(VersionText()), std::string::npos);
  EXPECT_EQ(UsageLine().rfind("usage: picpress print --printer laserjet|fx|lq", 0), 0u);
}

}  // namespace
}  // namespace picpress::test
