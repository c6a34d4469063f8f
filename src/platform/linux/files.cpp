#include "platform/linux/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/errno_error.h"

namespace picpress {
namespace {

class LinuxInputFile : public InputFile {
 public:
  explicit LinuxInputFile(int fd) : fd_(fd) {}
  ~LinuxInputFile() override { ::close(fd_); }
  LinuxInputFile(const LinuxInputFile&) = delete;
  LinuxInputFile& operator=(const LinuxInputFile&) = delete;

  int64_t Read(uint8_t* buffer, size_t n, OsError& error) override {
    ssize_t got;
    do {
      got = ::read(fd_, buffer, n);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
      error = ErrnoError(errno);
      return -1;
    }
    return got;
  }

 private:
  int fd_;
};

// Waits until `fd` has something to read (bytes, or its end) or `wake` is readable. False for
// the wake.
bool AwaitInput(int fd, int wake) {
  for (;;) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
    const int ready = ::poll(fds, 2, -1);
    if (ready < 0 && errno != EINTR) return true;  // let the read tell what is wrong
    if (ready <= 0) continue;
    if (fds[1].revents != 0) return false;
    if (fds[0].revents != 0) return true;
  }
}

OsError Woken() {
  return ErrnoError(EINTR);
}

// A pipe, a FIFO or a device read with an eye on `wake`: a read that would wait for bytes ends
// with EINTR once the wake descriptor is readable. The descriptor may be non-blocking (a FIFO
// opened here) or blocking (standard input, whose flags other processes share).
class WakeableInputFile : public InputFile {
 public:
  WakeableInputFile(int fd, int wake) : fd_(fd), wake_(wake) {}
  ~WakeableInputFile() override { ::close(fd_); }
  WakeableInputFile(const WakeableInputFile&) = delete;
  WakeableInputFile& operator=(const WakeableInputFile&) = delete;

  int64_t Read(uint8_t* buffer, size_t n, OsError& error) override {
    for (;;) {
      if (!AwaitInput(fd_, wake_)) {
        error = Woken();
        return -1;
      }
      const ssize_t got = ::read(fd_, buffer, n);
      if (got >= 0) return got;
      if (errno == EINTR || errno == EAGAIN) continue;
      error = ErrnoError(errno);
      return -1;
    }
  }

 private:
  int fd_;
  int wake_;
};

bool IsRegular(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
}

bool IsFifo(int fd) {
  struct stat st;
  return ::fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

bool LinuxListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries, OsError& error) {
  entries.clear();
  DIR* d = ::opendir(path.c_str());
  if (d == nullptr) {
    error = ErrnoError(errno);
    return false;
  }
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    DirectoryEntry entry{name, false, false};
    // Through stat, so that a link counts as what it leads to; an entry that cannot be looked
    // at is neither kind.
    struct stat st;
    if (::fstatat(::dirfd(d), e->d_name, &st, 0) == 0) {
      entry.directory = S_ISDIR(st.st_mode);
      entry.regular = S_ISREG(st.st_mode);
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(d);
  return true;
}

std::unique_ptr<InputFile> LinuxOpenInputFile(const std::string& path, OsError& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = ErrnoError(errno);
    return nullptr;
  }
  // Non-blocking only for the open itself (a FIFO must not hang it); reads block as usual.
  // O_NONBLOCK is the only flag of the open that F_SETFL changes, so none is read first.
  ::fcntl(fd, F_SETFL, 0);
  return std::make_unique<LinuxInputFile>(fd);
}

std::unique_ptr<InputFile> LinuxOpenChartInput(const std::string& path, const std::function<int()>& waker,
                                               OsError& error) {
  // Non-blocking, so that the open itself never waits; the wait for a FIFO's writer is the
  // poll below, which the wake descriptor can end.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = ErrnoError(errno);
    return nullptr;
  }
  if (IsRegular(fd)) {
    // O_NONBLOCK is the only flag of the open that F_SETFL changes, so none is read first.
    ::fcntl(fd, F_SETFL, 0);
    return std::make_unique<LinuxInputFile>(fd);
  }
  const int wake = waker();
  // A FIFO opened for reading without a writer reads as ended at once. Linux's poll reports it
  // readable only once a writer has come (with bytes, or gone again: the end), which is the
  // moment a blocking open would have returned.
  if (IsFifo(fd) && !AwaitInput(fd, wake)) {
    ::close(fd);
    error = Woken();
    return nullptr;
  }
  return std::make_unique<WakeableInputFile>(fd, wake);
}

std::unique_ptr<InputFile> LinuxStandardInput(int wake) {
  int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return nullptr;
  if (wake < 0 || IsRegular(fd)) return std::make_unique<LinuxInputFile>(fd);
  return std::make_unique<WakeableInputFile>(fd, wake);
}

std::string LinuxReadWholeFile(const std::string& path) {
  // The system's own small files are never FIFOs: a plain open, without the two calls that
  // make a chart's open safe against one.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  OsError error;
  auto file = std::make_unique<LinuxInputFile>(fd);
  std::string bytes;
  uint8_t buffer[4096];
  for (int64_t n; (n = file->Read(buffer, sizeof buffer, error)) > 0;) {
    bytes.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
    // Such a file gives all it has in one read when the buffer holds it (and a regular file
    // reads short only at its end): a short read is the end, with no read to find it out.
    if (static_cast<size_t>(n) < sizeof buffer) break;
  }
  return bytes;
}

}  // namespace picpress
