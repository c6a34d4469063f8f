/*
 * Starts a program with fork and execv and gathers its output, wait status and CPU time into one
 * ChildRun. The pipes and pseudo-terminals are made before the fork; the child puts its ends on
 * descriptors 0 to 2, and the parent closes its copies of the child's pipe ends so that
 * end-of-file can arrive. The optional hook runs next. Then a poll loop feeds the input, drains
 * both outputs and reaps the child, until both outputs have ended and the child has exited, or 30
 * seconds have passed.
 */
#include "child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

// A pseudo-terminal: the child gets the slave, the test reads the master.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
    if (slave >= 0) ::close(slave);
  }
};

}  // namespace

ChildRun RunBinary(const char* binary, const std::vector<std::string>& args, const ChildSetup& setup) {
  int in[2], out[2], err[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  // This process keeps both slaves open until it returns, so a master reports no end during the
  // loop; the child's exit ends that reading instead.
  Pty outPty, errPty;
  EXPECT_TRUE(!setup.outputOnTerminal || outPty.slave >= 0);
  EXPECT_TRUE(!setup.errorsOnTerminal || errPty.slave >= 0);

  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), args.begin(), args.end());
  // These pointers refer into argv's strings, so argv must not change once they are taken.
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  ChildRun run;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(setup.outputOnTerminal ? outPty.slave : out[1], 1);
    ::dup2(setup.errorsOnTerminal ? errPty.slave : err[1], 2);
    // unsetenv moves the later entries down, so the pointer steps on only past an entry that is
    // kept.
    for (char** e = environ; *e != nullptr;) {
      std::string entry = *e;
      if (entry.starts_with("PICPRESS_LPT")) {
        ::unsetenv(entry.substr(0, entry.find('=')).c_str());
      } else {
        ++e;
      }
    }
    for (const auto& [name, value] : setup.env) ::setenv(name.c_str(), value.c_str(), 1);
    if (setup.directory && ::chdir(setup.directory->c_str()) != 0) ::_exit(126);
    ::execv(binary, cargv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  // The hook blocks this thread before the deadline is set, so its time does not count towards the
  // 30 s.
  if (setup.whileRunning) setup.whileRunning(pid);

  // Feed standard input and read everything that comes back, all at once, so that no pipe
  // fills up and holds the child.
  size_t fed = 0;
  int inFd = in[1];
  if (setup.input.empty()) {
    ::close(inFd);
    inFd = -1;
  }
  int outFd = setup.outputOnTerminal ? outPty.master : out[0];
  int errFd = setup.errorsOnTerminal ? errPty.master : err[0];
  bool outOpen = true, errOpen = true;
  bool exited = false;
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while ((outOpen || errOpen || !exited) && std::chrono::steady_clock::now() < deadline) {
    // poll ignores an entry whose descriptor is -1; the 50 ms limit lets the loop notice an exit
    // that no stream reports.
    pollfd fds[3] = {
        {outOpen ? outFd : -1, POLLIN, 0}, {errOpen ? errFd : -1, POLLIN, 0}, {inFd, POLLOUT, 0}};
    ::poll(fds, 3, 50);
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      } else {
        (i == 0 ? outOpen : errOpen) = false;  // the end, or EIO once a terminal's slave is gone
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      ssize_t n = ::write(inFd, setup.input.data() + fed, setup.input.size() - fed);
      if (n > 0) fed += static_cast<size_t>(n);
      if (n < 0 || fed == setup.input.size()) {
        ::close(inFd);
        inFd = -1;
      }
    }
    struct rusage usage {};
    if (!exited && ::wait4(pid, &run.status, WNOHANG, &usage) == pid) {
      exited = true;
      // 200000 µs of user and 50000 µs of system time give 0.25 s.
      run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      // A terminal's master never sees the end: once the child is gone, read what is left.
      if (setup.outputOnTerminal) outOpen = false;
      if (setup.errorsOnTerminal) errOpen = false;
      for (int fd : {outFd, errFd}) {
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
          (fd == outFd ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  // Past the deadline the child dies by a signal, so ExitCode() gives -1.
  if (!exited) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &run.status, 0);
    ADD_FAILURE() << "picpress did not end";
  }
  if (inFd >= 0) ::close(inFd);
  ::close(out[0]);
  ::close(err[0]);
  return run;
}

}  // namespace picpress::test
