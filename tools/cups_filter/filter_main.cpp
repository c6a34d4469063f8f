// The CUPS filter for Lotus PIC charts (installed as ServerBin/filter/picpress):
//   picpress JOB-ID USER TITLE COPIES OPTIONS [FILE]
// makes the job's bytes on standard output with the installed picpress: on a queue made with
// one of picpress's PPDs the printer's own stream (`picpress print`), on any other queue a PDF
// page of the paper in use (`picpress convert`), which cups-filters turns into the printer's
// language. Messages go to standard error as ERROR:, WARNING: and INFO: lines.
#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "filter_job.h"

namespace {

using namespace picpress::cupsfilter;

volatile sig_atomic_t gChild = 0;

// A job's title or a program's message on one log line: a line break in it would start a line
// of the filter protocol of its own (ATTR:, PPD:, ...), so every control character is a space.
std::string OneLine(std::string text) {
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return text;
}

void Say(const char* prefix, const std::string& text) {
  std::fprintf(stderr, "%s: %s\n", prefix, OneLine(text).c_str());
}

void PassOnCancel(int signal) {
  if (gChild > 0) ::kill(gChild, signal);
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// The picpress installed with this program (the filter's directory is PREFIX/lib/cups/filter,
// the program's PREFIX/bin), else the one of the build tree (build/cups-filter/picpress beside
// build/picpress). Never looked up on PATH: CUPS puts its filter directory first there, where
// this program is itself "picpress".
std::string FindPicpress() {
  char self[4096];
  const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  self[length] = '\0';
  std::string directory(self);
  directory.erase(directory.rfind('/') + 1);
  for (const std::string& candidate :
       {directory + PICPRESS_FILTER_TO_BINDIR + "/picpress", directory + "../picpress"}) {
    if (::access(candidate.c_str(), X_OK) == 0 && !SameFile(candidate, self)) return candidate;
  }
  return "";
}

// Standard input into a file of our own, which picpress then reads (as many times as copies
// ask). "" when it cannot be made.
std::string SpoolStandardInput() {
  const char* tmp = std::getenv("TMPDIR");
  std::string path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/picpress-job-XXXXXX";
  const int fd = ::mkstemp(path.data());
  if (fd < 0) return "";
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(0, buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    bool written = got > 0;
    for (ssize_t done = 0; written && done < got;) {
      const ssize_t put = ::write(fd, buffer + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      written = put > 0;
      done += put;
    }
    if (!written) {
      ::close(fd);
      ::unlink(path.c_str());
      return "";
    }
  }
  ::close(fd);
  return path;
}

std::string FirstBytes(const std::string& path, size_t count) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes(count, '\0');
  file.read(bytes.data(), static_cast<std::streamsize>(count));
  bytes.resize(static_cast<size_t>(file.gcount()));
  return bytes;
}

std::string WholeFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs picpress with `args` as its argv (no shell), its output our output, its messages
// passed on as one log line each. True when it succeeded.
bool RunPicpress(const std::string& program, const std::vector<std::string>& args) {
  int messages[2];
  if (::pipe(messages) != 0) return false;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(messages[1], 2);
    ::close(messages[0]);
    ::close(messages[1]);
    ::execv(program.c_str(), argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
    ::_exit(127);
  }
  ::close(messages[1]);
  if (pid < 0) {
    ::close(messages[0]);
    return false;
  }
  gChild = pid;
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(messages[0], buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    text.append(buffer, static_cast<size_t>(got));
  }
  ::close(messages[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  gChild = 0;
  const bool succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) Say(succeeded ? "WARNING" : "ERROR", line);
  if (!succeeded && WIFSIGNALED(status))
    Say("ERROR", "picpress ended by signal " + std::to_string(WTERMSIG(status)));
  return succeeded;
}

int Filter(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::fprintf(stderr, "Usage: %s job-id user title copies options [file]\n", argv[0]);
    return 1;
  }
  struct sigaction cancel {};
  cancel.sa_handler = PassOnCancel;
  ::sigaction(SIGTERM, &cancel, nullptr);

  FilterJob job;
  job.title = argv[3];
  job.copies = argv[4];
  cups_option_t* options = nullptr;
  const int count = cupsParseOptions(argv[5], 0, &options);
  for (int i = 0; i < count; ++i) job.options[options[i].name] = options[i].value;
  cupsFreeOptions(count, options);

  std::string spooled;
  if (argc == 7) {
    job.chartPath = argv[6];
  } else {
    spooled = SpoolStandardInput();
    if (spooled.empty()) {
      Say("ERROR", std::string("cannot keep the job in a temporary file: ") + std::strerror(errno));
      return 1;
    }
    job.chartPath = spooled;
  }
  struct Cleanup {
    std::string path;
    ~Cleanup() {
      if (!path.empty()) ::unlink(path.c_str());
    }
  } cleanup{spooled};

  if (!StartsWithChartHeader(FirstBytes(job.chartPath, sizeof kChartHeader))) {
    Say("ERROR", "the job is not a Lotus PIC chart (its first 17 bytes are not the chart header)");
    return 1;
  }
  const char* ppd = std::getenv("PPD");
  const QueueDriver driver = ReadQueueDriver(ppd != nullptr && *ppd != '\0' ? WholeFile(ppd) : "");
  const FilterPlan plan = PlanFilterJob(job, driver);
  if (!plan.error.empty()) {
    Say("ERROR", plan.error);
    return 1;
  }
  for (const std::string& note : plan.notes) Say("WARNING", note);
  const std::string picpress = FindPicpress();
  if (picpress.empty()) {
    Say("ERROR", "picpress is not installed where the CUPS filter looks for it (PREFIX/bin)");
    return 1;
  }
  if (driver.printer.empty()) {
    Say("INFO", "Converting \"" + job.title + "\" to a PDF page of " + plan.page + " paper");
  } else {
    Say("INFO", "Printing \"" + job.title + "\" as picpress print does for the " + driver.printer);
  }
  std::fflush(stderr);
  return RunPicpress(picpress, plan.argv) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return Filter(argc, argv);
}
