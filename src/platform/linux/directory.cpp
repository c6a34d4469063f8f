/*
 * Asks the system about the working directory. A path too long for 4096 bytes also yields ".", and
 * a failed statvfs counts as 0 bytes free.
 */
#include "platform/linux/directory.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <vector>

namespace picpress {

std::string LinuxCurrentDirectory() {
  std::vector<char> buffer(4096);
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return ".";
  return buffer.data();
}

uint64_t LinuxFreeDiskBytes() {
  struct statvfs fs {};
  if (::statvfs(".", &fs) != 0) return 0;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

}  // namespace picpress
