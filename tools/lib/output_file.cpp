#include "output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace picpress::tools {
namespace {

// The temporary file being written, for the signal handler: the one thing it may touch.
char gTemporary[PATH_MAX + 1];
volatile sig_atomic_t gHaveTemporary = 0;

void RemoveAndResignal(int signal) {
  if (gHaveTemporary) ::unlink(gTemporary);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// The stream is read through a mapping of its file: a file cut short while it is read faults
// there. The run ends as for any stream that cannot be read, without a broken file.
void EndOnStreamCutShort(int) {
  if (gHaveTemporary) ::unlink(gTemporary);
  static const char kMessage[] = "picpress-preview: the stream was cut short while it was read\n";
  ssize_t ignored = ::write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
  (void)ignored;
  ::_exit(1);
}

void ForgetTemporary() {
  gHaveTemporary = 0;
}

// The ending signals, held back while the temporary file and what the handler knows of it
// change together: a signal between the two would leave the file behind.
struct EndingSignalsHeld {
  sigset_t before;
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, &before);
  }
  ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before, nullptr); }
};

// The mode a new file gets: what it had when it is replaced, else 0666 less the umask.
mode_t NewFileMode(const struct stat* existing) {
  if (existing != nullptr) return existing->st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool OpenOutput(const std::string& path, OutputFile& out, std::string& error) {
  out = OutputFile{};
  if (path == kStandardOutput) {
    out.name = "standard output";
    int fd = ::dup(STDOUT_FILENO);
    out.file = fd < 0 ? nullptr : ::fdopen(fd, "wb");
    if (out.file == nullptr) {
      error = "cannot write to standard output: " + std::string(std::strerror(errno));
      if (fd >= 0) ::close(fd);
      return false;
    }
    return true;
  }
  out.name = path;
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) {
    // A device, a FIFO or a directory: written as it is (a directory fails here, by name).
    out.file = std::fopen(path.c_str(), "wb");
    if (out.file == nullptr) {
      error = "cannot create " + path + ": " + std::strerror(errno);
      return false;
    }
    return true;
  }
  // A file the user may not write is not replaced either, as opening it would have failed.
  if (exists && ::access(path.c_str(), W_OK) != 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return false;
  }
  // A symbolic link stays: the file it names is the one written.
  std::error_code ec;
  std::filesystem::path target = std::filesystem::weakly_canonical(path, ec);
  if (ec) target = path;
  out.path = target.string();
  std::string dir = target.parent_path().string();
  std::string temporary = (dir.empty() ? "" : dir + "/") + "." + target.filename().string() + ".XXXXXX";
  if (temporary.size() > PATH_MAX) {
    error = "cannot create " + path + ": " + std::strerror(ENAMETOOLONG);
    return false;
  }
  int fd = -1;
  int failure = 0;
  {
    EndingSignalsHeld held;
    std::memcpy(gTemporary, temporary.c_str(), temporary.size() + 1);
    fd = ::mkostemp(gTemporary, O_CLOEXEC);
    failure = errno;
    if (fd >= 0) gHaveTemporary = 1;
  }
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(failure);
    return false;
  }
  out.temporary = gTemporary;
  ::fchmod(fd, NewFileMode(exists ? &st : nullptr));
  out.file = ::fdopen(fd, "wb");
  if (out.file == nullptr) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    ::close(fd);
    DiscardOutput(out);
    return false;
  }
  return true;
}

bool CommitOutput(OutputFile& out, std::string& error) {
  FILE* file = out.file;
  out.file = nullptr;
  if (file != nullptr && std::fclose(file) != 0) {
    error = "writing " + out.name + ": " + std::strerror(errno);
    DiscardOutput(out);
    return false;
  }
  if (out.temporary.empty()) return true;
  int failure = 0;
  {
    EndingSignalsHeld held;
    if (::rename(out.temporary.c_str(), out.path.c_str()) == 0) {
      ForgetTemporary();
      out.temporary.clear();
      return true;
    }
    failure = errno;
  }
  error = "cannot create " + out.name + ": " + std::strerror(failure);
  DiscardOutput(out);
  return false;
}

void DiscardOutput(OutputFile& out) {
  if (out.file != nullptr) {
    std::fclose(out.file);
    out.file = nullptr;
  }
  if (!out.temporary.empty()) {
    EndingSignalsHeld held;
    ::unlink(out.temporary.c_str());
    ForgetTemporary();
    out.temporary.clear();
  }
}

void RemoveTemporaryOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveAndResignal;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) sigaddset(&action.sa_mask, signal);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction old {};
    // A signal ignored when the program started stays ignored, as the shell asked.
    if (::sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  struct sigaction fault {};
  fault.sa_handler = EndOnStreamCutShort;
  sigemptyset(&fault.sa_mask);
  ::sigaction(SIGBUS, &fault, nullptr);
}

}  // namespace picpress::tools
