#pragma once
// The current directory and the free room on its file system, for every host on Linux.
#include <cstdint>
#include <string>

namespace picpress {

// The working directory; "." when it cannot be named (it was removed, or is out of reach).
std::string LinuxCurrentDirectory();
// Bytes an unprivileged user may still write on the file system of the working directory.
uint64_t LinuxFreeDiskBytes();

}  // namespace picpress
