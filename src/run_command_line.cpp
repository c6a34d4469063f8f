#include "run_command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "control/command_line.h"
#include "control/print_command.h"
#include "platform/batch/batch_host.h"
#include "platform/batch/batch_signals.h"
#include "platform/batch/destination.h"
#include "platform/linux/convert_program.h"
#include "platform/linux/files.h"
#include "platform/linux/port_listing.h"
#include "platform/linux/port_target.h"
#include "platform/linux/printer_ports.h"

namespace picpress {
namespace {

int WrongCommand(MessageStream& messages, const std::string& error) {
  messages.WriteLine("picpress: " + error);
  messages.WriteLine(UsageLine());
  return kExitWrongCommand;
}

// A network printer's lookup and connection give up once an ending signal comes. The signals'
// wake pipe is asked for only there: a file or standard output never waits, and is spared it.
std::unique_ptr<Destination> OpenDestination(const PrintOptions& options, const BatchSignals& signals,
                                             OsError& error) {
  NetworkReach reach;
  switch (options.destination) {
    case DestinationKind::File:
      // A printer is always added to: --append changes nothing there.
      if (NamesPrinter(options.outputPath)) {
        reach.interruption.wake = signals.WakeDescriptor();
        return OpenPrinterDestination(options.outputPath, error, reach);
      }
      return OpenFileDestination(options.outputPath, options.append, error);
    case DestinationKind::Port: {
      LinuxPrinterPorts ports = LinuxPrinterPorts::FromEnvironment();
      reach.interruption.wake = signals.WakeDescriptor();
      ports.CutShortBy(reach.interruption);
      return OpenPortDestination(ports, options.port, error);
    }
    case DestinationKind::Unnamed:
    case DestinationKind::StandardOutput:
      break;
  }
  return OpenStandardOutputDestination(error);
}

// The file the bytes would go to, when it is a regular file that can be looked at now.
std::optional<struct stat> OutputFile(const PrintOptions& options) {
  struct stat st;
  bool found = false;
  switch (options.destination) {
    case DestinationKind::File:
      found = !NamesPrinter(options.outputPath) && ::stat(options.outputPath.c_str(), &st) == 0;
      break;
    case DestinationKind::Port: {
      const std::string path =
          LinuxPrinterPorts::FromEnvironment().PathFor(std::string("LPT") + options.port);
      found = ParsePortTarget(path).kind == PortTargetKind::Path && ::stat(path.c_str(), &st) == 0;
      break;
    }
    case DestinationKind::Unnamed:
    case DestinationKind::StandardOutput:
      found = ::fstat(STDOUT_FILENO, &st) == 0;
      break;
  }
  if (!found || !S_ISREG(st.st_mode)) return std::nullopt;
  return st;
}

// The first chart (as named) that is the very file the bytes would go to, "" when none is.
// Printing a chart into itself would truncate it before it is read, or feed the printed bytes
// back into the chart as it is read.
std::string ChartThatIsTheOutput(const PrintOptions& options) {
  const std::optional<struct stat> output = OutputFile(options);
  if (!output) return {};
  for (const std::string& chart : options.charts) {
    struct stat st;
    const int looked = chart == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(chart.c_str(), &st);
    if (looked == 0 && st.st_dev == output->st_dev && st.st_ino == output->st_ino) return chart;
  }
  return {};
}

int RunPrint(const PrintOptions& options) {
  MessageStream messages;
  // Printer bytes on a terminal would only garble it: without a destination named, standard
  // output has to be something else.
  if (options.destination == DestinationKind::Unnamed && ::isatty(STDOUT_FILENO))
    return WrongCommand(messages,
                        "standard output is a terminal: name a destination (--output FILE, "
                        "--output - or --port N)");
  // Before anything is opened for writing, so that the chart is left as it was.
  const std::string itself = ChartThatIsTheOutput(options);
  if (!itself.empty()) {
    messages.WriteLine("picpress: " + itself + ": input file is output file");
    return kExitChartFailed;
  }
  BatchSignals signals;
  OsError error;
  std::unique_ptr<Destination> destination = OpenDestination(options, signals, error);
  // The port check may take its time (a network printer's bound): a signal that came during it
  // ends the command with its code, whatever the check found.
  if (signals.EndSignal() != 0) return 128 + signals.EndSignal();
  if (!destination) {
    messages.WriteLine("picpress: " + error.reason);
    return kExitChartFailed;
  }

  BatchHostSettings settings;
  settings.echoConsole = options.verbosity == Verbosity::Verbose;
  settings.showProgress = options.verbosity != Verbosity::Quiet && ::isatty(STDERR_FILENO);
  PrintCommandIo io;
  for (const std::string& chart : options.charts)
    if (chart == "-") {
      if (std::unique_ptr<InputFile> input = LinuxStandardInput(signals.WakeDescriptor()))
        io.standardInput = EndingOnSignal(std::move(input), signals);
    }
  io.reportLine = [&messages](const std::string& line) { messages.WriteLine(line); };
  io.startJob = [&destination](const std::string& title, int copies) {
    return destination->StartJob(title, copies);
  };

  int status;
  {
    std::unique_ptr<Host> host = MakeBatchHost(*destination, messages, &signals, settings);
    status = RunPrintCommand(*host, options, std::move(io));
  }
  if (!destination->Finish(error)) {
    messages.WriteLine("picpress: " + error.reason);
    if (status == 0) status = kExitChartFailed;
  }
  return status;
}

// What a command prints on standard output (its help, its version, the port listing). Output
// that could not be written is the command's failure, as it is for coreutils.
int PrintOut(const std::string& text) {
  std::string_view rest = text;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      MessageStream messages;
      messages.WriteLine(std::string("picpress: write error: ") + std::strerror(n < 0 ? errno : EIO));
      return kExitChartFailed;
    }
    rest.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  const Command command = ParseCommandLine(args);
  switch (command.kind) {
    case CommandKind::Help:
      return PrintOut(HelpText());
    case CommandKind::Version:
      return PrintOut(VersionNotice());
    case CommandKind::Ports:
      return PrintOut(PortListing(LinuxPrinterPorts::FromEnvironment()) + CupsListing(ListCupsQueues()));
    case CommandKind::Print:
      return RunPrint(command.print);
    case CommandKind::Convert:
      return RunConvertProgram(std::vector<std::string>(args.begin() + 1, args.end()));
    case CommandKind::Dialogue:
    case CommandKind::Wrong:
      break;
  }
  MessageStream messages;
  return WrongCommand(messages, command.kind == CommandKind::Wrong ? command.error : "no command");
}

}  // namespace picpress
