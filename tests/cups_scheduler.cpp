/*
 * Runs a throwaway cupsd and drives it through the CUPS command-line tools and libcups. The
 * constructor prepares a directory and two configuration files, points CUPS_SERVER and libcups at
 * the socket, forks cupsd and polls until it answers; a step that fails leaves its reason in
 * problem_ and returns early. Commands find the scheduler through the environment, while job
 * queries connect to its socket directly. CUPS_SERVER belongs to the whole process, so a second
 * scheduler alive at the same time takes over the first one's commands.
 */
#include "cups_scheduler.h"

#include <cups/cups.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tools_run_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void WriteText(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// True once the child has ended, and that call also collects it. Afterwards the pid may belong to
// another process, so it must not be signalled or waited for again.
bool Exited(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}

}  // namespace

std::string FindCupsProgram(const std::string& name) {
  std::string found = FindProgram(name);
  for (const char* directory : {"/usr/sbin/", "/usr/bin/"}) {
    if (!found.empty()) break;
    if (::access((directory + name).c_str(), X_OK) == 0) found = directory + name;
  }
  return found;
}

PrivateCupsScheduler::PrivateCupsScheduler(const SetUp& setUp) {
  const std::string cupsd = FindCupsProgram("cupsd");
  if (cupsd.empty()) {
    problem_ = "cupsd is not installed";
    return;
  }
  // Short, so that the socket's path stays well under the 108 bytes a unix address holds, and
  // open to all: the backends run as the lp user and read the spooled jobs here.
  char pattern[] = "/tmp/ppcups-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    problem_ = "no directory under /tmp";
    return;
  }
  // mkdtemp has put the real name into `pattern`. From here on the destructor removes the
  // directory, also after an early return below.
  directory_ = pattern;
  ::chmod(directory_.c_str(), 0755);
  const fs::path d = directory_;
  for (const char* sub : {"spool", "tmp", "cache", "state", "log"}) fs::create_directory(d / sub);
  const std::string socket = (d / "sock").string();
  std::string ownFiles;
  // Called when the subdirectories exist but neither configuration file does, so its lines can
  // still go into cups-files.conf.
  if (setUp && !setUp(directory_, ownFiles)) {
    problem_ = ownFiles;
    return;
  }
  // `ownFiles` stands directly before ServerRoot, so its last line must end with a newline or the
  // two run together.
  WriteText(d / "cups-files.conf", ownFiles + "ServerRoot " + directory_ + "\nRequestRoot " + directory_ +
                                       "/spool\nTempDir " + directory_ + "/tmp\nCacheDir " + directory_ +
                                       "/cache\nStateDir " + directory_ + "/state\nAccessLog " + directory_ +
                                       "/log/access_log\nErrorLog " + directory_ +
                                       "/log/error_log\nPageLog " + directory_ + "/log/page_log\nPrintcap " +
                                       directory_ + "/printcap\n");
  // Nothing here asks for authentication, and "Order deny,allow" without further rules allows by
  // default, so lpadmin needs no password.
  WriteText(d / "cupsd.conf",
            "Listen " + socket +
                "\nLogLevel debug\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  ::setenv("CUPS_SERVER", socket.c_str(), 1);
  // Programs started later inherit the variable; this call sets the server for libcups in this
  // process, which may have chosen one already.
  cupsSetServer(socket.c_str());

  // These strings are built before the fork because a child of a process with several threads
  // should make only async-signal-safe calls until exec.
  const std::string conf = (d / "cupsd.conf").string();
  const std::string files = (d / "cups-files.conf").string();
  const std::string out = (d / "log" / "cupsd.out").string();
  pid_ = ::fork();
  // -f keeps cupsd in the foreground, so pid_ stays the process to signal and wait for. _exit
  // skips the parent's exit handlers and buffered output; 126 means the output file failed, 127
  // the exec.
  if (pid_ == 0) {
    int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::dup2(fd, 1) < 0 || ::dup2(fd, 2) < 0) ::_exit(126);
    ::execl(cupsd.c_str(), cupsd.c_str(), "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr);
    ::_exit(127);
  }
  if (pid_ < 0) {
    problem_ = "cannot start cupsd";
    return;
  }
  const std::string lpstat = FindCupsProgram("lpstat");
  for (int look = 0; look < 200; ++look) {
    // lpstat -r exits with 0 whether the scheduler runs or not: only its words tell.
    if (!lpstat.empty() && Run({lpstat, "-r"}).output.find("scheduler is running") != std::string::npos)
      return;
    if (Exited(pid_)) {
      // Already collected, so the destructor must not signal this number.
      pid_ = -1;
      problem_ = "cupsd ended at once: " + ReadWholeFile(out) + Log();
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
  // After a timeout cupsd may still be running; pid_ is kept so that the destructor stops it.
  problem_ = lpstat.empty() ? "lpstat is not installed" : "cupsd did not answer within 10 s: " + Log();
}

PrivateCupsScheduler::~PrivateCupsScheduler() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // cupsd has to be gone before its directory is removed, or it could still write there. 100
    // looks 50 ms apart make the 5 s.
    bool gone = false;
    for (int look = 0; look < 100 && !gone; ++look) {
      gone = Exited(pid_);
      if (!gone) std::this_thread::sleep_for(50ms);
    }
    if (!gone) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  ::unsetenv("CUPS_SERVER");
  // Back to libcups' default server, after the variable is unset so that the old socket is not
  // picked up again.
  cupsSetServer(nullptr);
  if (!directory_.empty()) {
    // With an error code remove_all reports failure instead of throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
  }
}

CupsCommand PrivateCupsScheduler::Run(const std::vector<std::string>& argv) const {
  TempDir output;
  std::vector<std::string> command = argv;
  // A bare name is looked up, also in the sbin directory that a user's PATH may lack; anything
  // with a slash is run as given.
  if (!command.empty() && command[0].find('/') == std::string::npos) command[0] = FindCupsProgram(command[0]);
  const ProgramRun run = RunProgram(output, command);
  return {run.exitCode, run.out + run.err};
}

std::string PrivateCupsScheduler::AddRawQueue(const std::string& queue, uint16_t port) const {
  // The device is waited for no longer than it takes to send the job, and asked nothing else.
  const std::string uri = "socket://127.0.0.1:" + std::to_string(port) + "/?waiteof=false&snmp=false";
  // -E must follow -p: there it enables the queue and lets it accept jobs, while before it the
  // option asks for encryption.
  const CupsCommand added = Run({"lpadmin", "-p", queue, "-E", "-v", uri, "-m", "raw"});
  return added.exitCode == 0 ? "" : "lpadmin: " + added.output;
}

namespace {

// Every job the scheduler at `socket` has made, in the order of their ids.
std::vector<cups_job_t> AllJobs(const std::string& socket, cups_job_t*& jobs, int& count) {
  // Set first, so that after a failed connection the callers can still pass both to cupsFreeJobs.
  // They then see an empty list, just as when there are no jobs.
  jobs = nullptr;
  count = 0;
  http_t* http = httpConnect2(socket.c_str(), 0, nullptr, AF_UNSPEC, HTTP_ENCRYPTION_NEVER, 1, 5000, nullptr);
  if (http == nullptr) return {};
  // No queue name and 0 for "my jobs" ask for everyone's jobs on all queues, finished ones
  // included. An error comes back as -1 and is counted as 0.
  count = std::max(cupsGetJobs2(http, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL), 0);
  httpClose(http);
  // The copies still point to strings that `jobs` owns, so the caller frees `jobs` only when done
  // with them.
  std::vector<cups_job_t> sorted(jobs, jobs + count);
  std::sort(sorted.begin(), sorted.end(),
            [](const cups_job_t& a, const cups_job_t& b) { return a.id < b.id; });
  return sorted;
}

}  // namespace

std::vector<std::string> PrivateCupsScheduler::JobStates() const {
  cups_job_t* jobs;
  int count;
  std::vector<std::string> states;
  for (const cups_job_t& job : AllJobs(Socket(), jobs, count)) {
    switch (job.state) {
      case IPP_JSTATE_PENDING:
        states.push_back("pending");
        break;
      case IPP_JSTATE_HELD:
        states.push_back("held");
        break;
      case IPP_JSTATE_PROCESSING:
        states.push_back("processing");
        break;
      case IPP_JSTATE_STOPPED:
        states.push_back("stopped");
        break;
      case IPP_JSTATE_CANCELED:
        states.push_back("canceled");
        break;
      case IPP_JSTATE_ABORTED:
        states.push_back("aborted");
        break;
      case IPP_JSTATE_COMPLETED:
        states.push_back("completed");
        break;
    }
  }
  cupsFreeJobs(count, jobs);
  return states;
}

std::vector<std::string> PrivateCupsScheduler::JobTitles() const {
  cups_job_t* jobs;
  int count;
  // A job without a title gets an empty entry, so the positions still follow the order of ids.
  std::vector<std::string> titles;
  for (const cups_job_t& job : AllJobs(Socket(), jobs, count))
    titles.push_back(job.title != nullptr ? job.title : "");
  cupsFreeJobs(count, jobs);
  return titles;
}

std::string PrivateCupsScheduler::Log() const {
  // Without a directory the path would be relative and name a file under the current one.
  return directory_.empty() ? "" : ReadWholeFile(fs::path(directory_) / "log" / "error_log");
}

}  // namespace picpress::test
