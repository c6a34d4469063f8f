#pragma once
// A CUPS scheduler of the tests' own: cupsd in a fresh directory under /tmp with its own
// cupsd.conf and cups-files.conf, its spool, cache, state and logs, listening only on a unix
// socket there. No configuration of the system is read or touched. While it runs, CUPS_SERVER
// names its socket, for this process's libcups and for the CUPS commands the tests run.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

namespace picpress::test {

// The path of a CUPS program (cupsd, lpadmin, ...), on PATH or in /usr/sbin; "" when missing.
std::string FindCupsProgram(const std::string& name);

struct CupsCommand {
  int exitCode = -1;
  std::string output;  // standard output and standard error
};

class PrivateCupsScheduler {
 public:
  // Starts cupsd and waits (at most 10 s) until `lpstat -r` says that it is running. `setUp`,
  // when given, is called with the scheduler's directory before cupsd starts and sets `lines`
  // for its cups-files.conf (a ServerBin or DataDir of the test's own); false, with the
  // problem in `lines`, when it cannot.
  using SetUp = std::function<bool(const std::string& directory, std::string& lines)>;
  explicit PrivateCupsScheduler(const SetUp& setUp = {});
  // Stops cupsd (SIGTERM, SIGKILL after 5 s), removes its directory and CUPS_SERVER.
  ~PrivateCupsScheduler();
  PrivateCupsScheduler(const PrivateCupsScheduler&) = delete;
  PrivateCupsScheduler& operator=(const PrivateCupsScheduler&) = delete;

  bool Running() const { return problem_.empty(); }
  // Why it does not run.
  const std::string& Problem() const { return problem_; }
  const std::string& Directory() const { return directory_; }
  // The unix socket it listens on.
  std::string Socket() const { return directory_ + "/sock"; }
  // Runs a CUPS command (lpadmin, cupsdisable, ...) against this scheduler.
  CupsCommand Run(const std::vector<std::string>& argv) const;
  // Adds a raw queue that delivers each job over a connection to 127.0.0.1:port; "" or why not.
  std::string AddRawQueue(const std::string& queue, uint16_t port) const;
  // The state of every job the scheduler has made, in the order of their ids, asked over its
  // own socket (whatever CUPS_SERVER names meanwhile): "pending", "canceled", "completed", ...
  std::vector<std::string> JobStates() const;
  // The title of every job, in the same order.
  std::vector<std::string> JobTitles() const;
  // The scheduler's error log, for the messages of failing tests.
  std::string Log() const;

 private:
  std::string directory_;
  std::string problem_;
  pid_t pid_ = -1;
};

}  // namespace picpress::test
