#pragma once
// How a run ends: one function for each kind of end throws it, and the end unwinds to the top
// of the run (RunProgram, RunPrintCommand), which closes every channel and returns its code. An
// end says what kind it is and carries its own line, so the top never guesses them from the
// code or the screen.
#include <csignal>
#include <string>

namespace picpress {

constexpr int kExitOk = 0;
constexpr int kExitFatal = 255;
// Ctrl-C or Ctrl-Break at a question or during a pass: the shell's code for an interrupt.
constexpr int kExitInterrupted = 128 + SIGINT;

// Error numbers of the fatal report.
enum FatalCode : int {
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kSubscriptOutOfRange = 9,
  kDivisionByZero = 11,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kFileNotFound = 53,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

enum class EndKind {
  Ordinary,      // the user ended the program: an empty file name, Abort at the port check
  StoppedByEsc,  // Esc while the chart was built
  SizeRefused,   // the raster does not fit in memory
  Signal,        // an ending signal, or Ctrl-C / Ctrl-Break, which end as SIGINT does
  Fatal,         // a fatal report
};

// Thrown by the functions below only; caught at the top of the run, and by the printing phase
// to send its end block on the way.
struct ProgramEnd {
  EndKind kind = EndKind::Ordinary;
  int exitCode = kExitOk;
  int fatalNumber = 0;  // for a fatal report, its number; 0 otherwise
  // The end's own line: the fatal report, or the refusal of a size; empty for the others.
  std::string report;
};

// These three: exit code 0. `line` is what the pass showed for the refused size.
[[noreturn]] void EndProgram();
[[noreturn]] void EndOnEsc();
[[noreturn]] void EndOnRefusedSize(const std::string& line);
// Ending signal n: exit code 128 + n.
[[noreturn]] void EndBySignal(int signalNumber);
// `detail` names the refused file or device and the operating system's reason.
[[noreturn]] void FatalError(int number, const std::string& detail = "");
// The fatal number for a refused file or device, from errno.
int FatalNumberForErrno(int errnoValue);
// The report line: "Fatal error NN: <what>" and, when given, the detail.
std::string FatalReport(int number, const std::string& detail);

}  // namespace picpress
