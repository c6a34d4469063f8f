/*
 * Moves whole files between disk and strings with plain POSIX calls. The read loops until end of
 * input and the write until the last byte is taken, each repeating a call that a signal
 * interrupted. A failed read or write returns false with the errno text in `reason`.
 */
#include "platform/linux/picture_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace picpress {
namespace {

// A write may take only part of the bytes, so each round goes on from `done`. An empty string
// succeeds without any call.
bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadWholeChart(const std::string& path, std::string& bytes, std::string& reason) {
  const bool standardInput = path == "-";
  const int fd = standardInput ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bytes.clear();
  char buffer[64 * 1024];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      reason = std::strerror(errno);
      ok = false;
      break;
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  // Standard input belongs to the process and stays open.
  if (!standardInput) ::close(fd);
  return ok;
}

bool WriteWholePicture(const std::string& path, const std::string& bytes, std::string& reason) {
  if (path.empty()) {
    if (WriteAll(STDOUT_FILENO, bytes)) return true;
    reason = std::strerror(errno);
    return false;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  bool ok = WriteAll(fd, bytes);
  if (!ok) reason = errno == 0 ? "short write" : std::strerror(errno);
  // Some file systems report a failed write only at close, so its result counts too; `&& ok` keeps
  // the first failure's reason.
  if (::close(fd) != 0 && ok) {
    ok = false;
    reason = std::strerror(errno);
  }
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool IsExistingDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace picpress
