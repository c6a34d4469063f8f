/*
 * Ends a run by throwing a ProgramEnd that already holds the kind of end, the exit code and any
 * line to show. FatalError has FatalReport build its line, with the wording taken from FatalName.
 * After a refused system call, FatalNumberForErrno turns errno into the number to report. Since an
 * end is an exception, code after a call to one of these functions does not run, and local objects
 * are destroyed on the way to the catch.
 */
#include "platform/pc/program_end.h"

#include <cerrno>
#include <cstdio>

namespace picpress {

void EndProgram() {
  throw ProgramEnd{EndKind::Ordinary, kExitOk, 0, {}};
}

void EndOnEsc() {
  throw ProgramEnd{EndKind::StoppedByEsc, kExitOk, 0, {}};
}

void EndOnRefusedSize(const std::string& line) {
  throw ProgramEnd{EndKind::SizeRefused, kExitOk, 0, line};
}

void EndBySignal(int signalNumber) {
  // SIGINT is 2, so Ctrl-C gives 130, the same as kExitInterrupted.
  throw ProgramEnd{EndKind::Signal, 128 + signalNumber, 0, {}};
}

void FatalError(int number, const std::string& detail) {
  throw ProgramEnd{EndKind::Fatal, kExitFatal, number, FatalReport(number, detail)};
}

int FatalNumberForErrno(int errnoValue) {
  switch (errnoValue) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
      return kDiskFull;
    case ENXIO:
    case ENODEV:
    case EBUSY:
    case ECONNREFUSED:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EHOSTDOWN:
      return kDeviceUnavailable;
    case EPIPE:
    case ECONNRESET:
      return kDeviceFault;
    case ETIMEDOUT:
      return kDeviceTimeout;
    case EIO:
      return kDeviceIoError;
    default:
      // An errno not listed above, 0 included, still yields a number that FatalName knows.
      return kPathFileAccessError;
  }
}

static const char* FatalName(int number) {
  switch (number) {
    case kIllegalFunctionCall:
      return "Illegal function call";
    case kOverflow:
      return "Overflow";
    case kSubscriptOutOfRange:
      return "Subscript out of range";
    case kDivisionByZero:
      return "Division by zero";
    case kDeviceTimeout:
      return "Device timeout";
    case kDeviceFault:
      return "Device fault";
    case kFileNotFound:
      return "File not found";
    case kDeviceIoError:
      return "Device I/O error";
    case kDiskFull:
      return "Disk full";
    case kDeviceUnavailable:
      return "Device unavailable";
    case kPermissionDenied:
      return "Permission denied";
    case kPathFileAccessError:
      return "Path/File access error";
    case kPathNotFound:
      return "Path not found";
    default:
      return "Error";
  }
}

std::string FatalReport(int number, const std::string& detail) {
  char head[64];
  std::snprintf(head, sizeof head, "Fatal error %02d: %s", number % 100, FatalName(number));
  std::string report = head;
  // The detail is joined outside head, so a long path is not cut at that buffer's 63 characters.
  if (!detail.empty()) report += " - " + detail;
  return report;
}

}  // namespace picpress
