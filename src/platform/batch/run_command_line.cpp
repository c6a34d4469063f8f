/*
 * Turns the words of the command line into one action and an exit status. Help, version and the
 * port listing go to standard output and return 0, while convert replaces this process with
 * another program. A print opens its destination, runs the charts through a batch host and
 * finishes the destination last. Its reports go to standard error, which leaves standard output
 * free to carry printer bytes.
 */
#include "platform/batch/run_command_line.h"

#include <unistd.h>

#include <cstdio>

#include "control/command_line.h"
#include "control/print_command.h"
#include "platform/batch/batch_host.h"
#include "platform/batch/batch_signals.h"
#include "platform/batch/destination.h"
#include "platform/linux/convert_program.h"
#include "platform/linux/files.h"
#include "platform/linux/port_listing.h"
#include "platform/linux/printer_ports.h"

namespace picpress {
namespace {

int WrongCommand(MessageStream& messages, const std::string& error) {
  messages.WriteLine("picpress: " + error);
  messages.WriteLine(UsageLine());
  return kExitWrongCommand;
}

// Null with `error` filled when the destination refuses; an unnamed one comes here only after
// RunPrint has turned a terminal away.
std::unique_ptr<Destination> OpenDestination(const PrintOptions& options, OsError& error) {
  switch (options.destination) {
    case DestinationKind::File:
      // A printer is always added to: --append changes nothing there.
      if (NamesPrinter(options.outputPath)) return OpenPrinterDestination(options.outputPath, error);
      return OpenFileDestination(options.outputPath, options.append, error);
    case DestinationKind::Port:
      return OpenPortDestination(LinuxPrinterPorts::FromEnvironment(), options.port, error);
    case DestinationKind::Unnamed:
    case DestinationKind::StandardOutput:
      break;
  }
  return OpenStandardOutputDestination(error);
}

int RunPrint(const PrintOptions& options) {
  MessageStream messages;
  // Printer bytes on a terminal would only garble it: without a destination named, standard
  // output has to be something else.
  if (options.destination == DestinationKind::Unnamed && ::isatty(STDOUT_FILENO))
    return WrongCommand(messages,
                        "standard output is a terminal: name a destination (--output FILE, "
                        "--output - or --port N)");
  // In place before the destination is opened, since an open can block, and declared first so that
  // it outlives the host that points to it.
  BatchSignals signals;
  OsError error;
  std::unique_ptr<Destination> destination = OpenDestination(options, error);
  if (!destination) {
    messages.WriteLine("picpress: " + error.reason);
    return kExitChartFailed;
  }

  BatchHostSettings settings;
  settings.echoConsole = options.verbosity == Verbosity::Verbose;
  // The progress line is rewritten in place, which only a terminal can show.
  settings.showProgress = options.verbosity != Verbosity::Quiet && ::isatty(STDERR_FILENO);
  PrintCommandIo io;
  for (const std::string& chart : options.charts)
    if (chart == "-") io.standardInput = LinuxStandardInput();
  io.reportLine = [&messages](const std::string& line) { messages.WriteLine(line); };

  int status;
  {
    // The host refers to the destination, so this block ends its life before Finish lets go of the
    // device.
    std::unique_ptr<Host> host = MakeBatchHost(*destination, messages, &signals, settings);
    status = RunPrintCommand(*host, options, std::move(io));
  }
  // Finished even after a failed run; a failure here replaces only a status of 0, so 130 stays
  // 130.
  if (!destination->Finish(error)) {
    messages.WriteLine("picpress: " + error.reason);
    if (status == 0) status = kExitChartFailed;
  }
  return status;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args) {
  const Command command = ParseCommandLine(args);
  MessageStream out{STDOUT_FILENO};
  switch (command.kind) {
    case CommandKind::Help:
      out.Write(HelpText());
      return 0;
    case CommandKind::Version:
      out.WriteLine(VersionText());
      return 0;
    case CommandKind::Ports:
      out.Write(PortListing(LinuxPrinterPorts::FromEnvironment()));
      return 0;
    case CommandKind::Print:
      return RunPrint(command.print);
    case CommandKind::Convert:
      // Drops the word "convert" itself: {"convert", "a"} passes on {"a"}. It returns only when
      // the program could not be run.
      return RunConvertProgram(std::vector<std::string>(args.begin() + 1, args.end()));
    case CommandKind::Dialogue:
    case CommandKind::Wrong:
      break;
  }
  MessageStream messages;
  return WrongCommand(messages, command.kind == CommandKind::Wrong ? command.error : "no command");
}

}  // namespace picpress
