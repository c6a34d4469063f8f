#pragma once
// The two ways a run ends: EndProgram (exit code 0) and FatalError (the one-line report,
// exit code 255). Both unwind to RunProgram, which closes every channel and returns the code.
#include <string>

namespace picpress {

constexpr int kExitOk = 0;
constexpr int kExitFatal = 255;
// Ctrl-C or Ctrl-Break at a question or during a pass: the shell's code for an interrupt.
constexpr int kExitInterrupted = 130;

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

// Thrown to unwind to RunProgram; nothing else catches it.
struct ProgramEnd {
  int exitCode = kExitOk;
  int fatalNumber = 0;  // 0 for an ordinary end
  std::string report;   // the fatal report line, empty for an ordinary end
};

[[noreturn]] void EndProgram(int exitCode = kExitOk);
// `detail` names the refused file or device and the operating system's reason.
[[noreturn]] void FatalError(int number, const std::string& detail = "");
// The fatal number for a refused file or device, from errno.
int FatalNumberForErrno(int errnoValue);
// The report line: "Fatal error NN: <what>" and, when given, the detail.
std::string FatalReport(int number, const std::string& detail);

}  // namespace picpress
