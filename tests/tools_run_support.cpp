/*
 * Starts a program in a forked child with its input, output, environment and limits arranged,
 * waits for it, and hands back its exit code, output and peak memory. The preview runner adds the
 * binary and a default paper, then goes through the same path. The remaining helpers look up an
 * executable in the search path and load a grey picture from disk, so that a test can check what
 * another program made of the output.
 */
#include "tools_run_support.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

namespace picpress::test {
namespace {

namespace fs = std::filesystem;

// The environment of this process, with ASAN_OPTIONS extended when asked.
std::vector<std::string> ChildEnvironment(const ChildLimits& limits) {
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (entry.starts_with(asan)) {
      // Inherited options stay in front, and the colon lets the quarantine settings follow them.
      // If nothing is added, the colon is removed again below.
      asan = entry + ":";
    } else if (entry.starts_with("PAPERSIZE=") || entry.starts_with("PAPERCONF=")) {
      continue;
    } else {
      env.push_back(entry);
    }
  }
  if (limits.noSanitizerQuarantine) asan += "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  if (asan.back() == ':') asan.pop_back();
  if (asan != "ASAN_OPTIONS=") env.push_back(asan);
  for (const auto& [name, value] : limits.env) env.push_back(name + "=" + value);
  return env;
}

// The pointers refer to the strings' own storage, so the vector must outlive them and stay
// unchanged. execve needs the closing null.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

bool SetLimit(int resource, rlim_t value) {
  struct rlimit limit {
    value, value
  };
  return ::setrlimit(resource, &limit) == 0;
}

}  // namespace

// Each run truncates the stdout and stderr files in dir, so a second run there replaces the first
// one's output.
ProgramRun RunProgram(const TempDir& dir, const std::vector<std::string>& argv, const ChildLimits& limits) {
  const fs::path outPath = dir.path() / "stdout";
  const fs::path errPath = dir.path() / "stderr";
  const std::string inPath = limits.standardInput.empty() ? "/dev/null" : limits.standardInput.string();
  std::vector<std::string> args = argv;
  std::vector<char*> cargv = Pointers(args);
  std::vector<std::string> env = ChildEnvironment(limits);
  std::vector<char*> cenv = Pointers(env);
  ProgramRun run;
  // Everything that allocates is prepared before the fork; the child only makes system calls until
  // execve. It leaves through _exit, so the parent's buffered output is not flushed twice.
  pid_t pid = ::fork();
  if (pid == 0) {
    int in = ::open(inPath.c_str(), O_RDONLY);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
      ::_exit(126);
    }
    // Limits survive execve and so bind the program. Exit code 126 means the setup failed, 127
    // that execve did.
    if (limits.addressSpace != 0 && !SetLimit(RLIMIT_AS, limits.addressSpace)) ::_exit(126);
    // A write past the limit then fails with EFBIG instead of ending the program.
    if (limits.fileSize != 0 &&
        (::signal(SIGXFSZ, SIG_IGN) == SIG_ERR || !SetLimit(RLIMIT_FSIZE, limits.fileSize))) {
      ::_exit(126);
    }
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  // After a signal the exit code keeps its initial -1, but memory use and output are still filled
  // in.
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.maxRssKb = usage.ru_maxrss;
  run.out = ReadWholeFile(outPath);
  run.err = ReadWholeFile(errPath);
  return run;
}

ProgramRun RunPreview(const TempDir& dir, const std::vector<std::string>& args, const ChildLimits& limits) {
  std::vector<std::string> argv{PICPRESS_PREVIEW_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildLimits withPaper = limits;
  // Either variable given by the caller suppresses the default.
  if (!withPaper.env.contains("PAPERSIZE") && !withPaper.env.contains("PAPERCONF"))
    withPaper.env["PAPERSIZE"] = "letter";
  return RunProgram(dir, argv, withPaper);
}

std::string FindProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
  std::string directory;
  while (std::getline(directories, directory, ':')) {
    // An empty entry, as in "/bin::/usr/bin", is skipped and does not stand for the current
    // directory.
    if (directory.empty()) continue;
    fs::path candidate = fs::path(directory) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

bool ReadGreyPgm(const fs::path& path, GreyPicture& picture) {
  const std::string bytes = ReadWholeFile(path);
  std::istringstream header(bytes);
  std::string magic;
  int maxval = 0;
  if (!(header >> magic >> picture.width >> picture.height >> maxval) || magic != "P5" || maxval != 255) {
    return false;
  }
  // One white-space byte ends the header.
  const size_t start = static_cast<size_t>(header.tellg()) + 1;
  // Widened before multiplying, so that large dimensions don't overflow int.
  const size_t size = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height);
  // The length must match exactly: "P5 2 3 255" and its newline take 11 bytes, so a 2 x 3 picture
  // needs 17. On failure width and height may already be overwritten.
  if (picture.width <= 0 || picture.height <= 0 || bytes.size() != start + size) return false;
  picture.grey.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
  return true;
}

}  // namespace picpress::test
