#include "mapped_stream.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace picpress::tools {
namespace {

// Where the copy of a stream that is not a regular file goes: $TMPDIR, else /tmp.
std::string TemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// A file in dir with no name, so nothing is left of it however the run ends; -1 with errno.
int OpenUnnamedFile(const std::string& dir) {
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
  // A file system without O_TMPFILE: a named file, unlinked at once.
  std::string path = dir + "/picpress-preview-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(path.c_str());
  return fd;
}

bool WriteAll(int fd, const char* bytes, size_t count) {
  while (count > 0) {
    ssize_t n = ::write(fd, bytes, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// Copies what fd gives to an unnamed temporary file, 64 KB at a time; the copy's descriptor,
// or -1 with the message.
int CopyToTemporaryFile(int fd, const std::string& name, std::string& error) {
  const std::string dir = TemporaryDirectory();
  auto copyFailed = [&](int err) {
    error = name + ": cannot copy it to a temporary file in " + dir + ": " + std::strerror(err);
    return -1;
  };
  std::vector<char> chunk(65536);
  // The first read comes first, so that a stream that cannot be read at all (a directory)
  // says so without a temporary file being tried.
  ssize_t n;
  while ((n = ::read(fd, chunk.data(), chunk.size())) < 0 && errno == EINTR) {
  }
  if (n < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return -1;
  }
  int copy = OpenUnnamedFile(dir);
  if (copy < 0) return copyFailed(errno);
  while (n > 0) {
    if (!WriteAll(copy, chunk.data(), static_cast<size_t>(n))) {
      int err = errno;
      ::close(copy);
      return copyFailed(err);
    }
    while ((n = ::read(fd, chunk.data(), chunk.size())) < 0 && errno == EINTR) {
    }
    if (n < 0) {
      error = "cannot read " + name + ": " + std::strerror(errno);
      ::close(copy);
      return -1;
    }
  }
  return copy;
}

}  // namespace

MappedStream::~MappedStream() {
  if (data != nullptr) ::munmap(const_cast<char*>(data), size);
}

bool MapStream(int fd, const std::string& name, MappedStream& stream, std::string& error) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return false;
  }
  int mapped = fd;
  if (!S_ISREG(st.st_mode)) {
    mapped = CopyToTemporaryFile(fd, name, error);
    if (mapped < 0) return false;
    if (::fstat(mapped, &st) != 0) {
      error = "cannot read " + name + ": " + std::strerror(errno);
      ::close(mapped);
      return false;
    }
  }
  const size_t size = static_cast<size_t>(st.st_size);
  void* at = size == 0 ? nullptr : ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, mapped, 0);
  const int err = errno;
  if (mapped != fd) ::close(mapped);  // the mapping keeps the unnamed file
  if (at == MAP_FAILED) {
    if (err == ENOMEM) throw std::bad_alloc();
    error = "cannot read " + name + ": " + std::strerror(err);
    return false;
  }
  if (at != nullptr) {
    ::madvise(at, size, MADV_SEQUENTIAL);
    // Mapped a small page at a time, so that what is let go is all that goes.
    ::madvise(at, size, MADV_NOHUGEPAGE);
  }
  stream.data = static_cast<const char*>(at);
  stream.size = size;
  return true;
}

void ReleaseBefore(MappedStream& stream, size_t offset) {
  if (offset < stream.reported) stream.released = 0;
  stream.reported = offset;
  if (stream.data == nullptr) return;
  static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  const size_t end = std::min(offset, stream.size) / page * page;
  if (end <= stream.released) return;
  ::madvise(const_cast<char*>(stream.data) + stream.released, end - stream.released, MADV_DONTNEED);
  stream.released = end;
}

}  // namespace picpress::tools
