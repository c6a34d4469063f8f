#pragma once
// Files and directories on Linux, for the terminal host: listing a directory, opening a file
// for reading, and reading a small file whole.
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/host.h"

namespace picpress {

// The entries of `path` as Host::ListDirectory gives them, each looked at through stat.
bool LinuxListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries, OsError& error);

// Opens `path` for reading as Host::OpenInputFile does: the open does not wait for a FIFO's
// writer, reads then wait as usual.
std::unique_ptr<InputFile> LinuxOpenInputFile(const std::string& path, OsError& error);

// Standard input as a file to read; it reads a copy of descriptor 0, which stays open. Null
// when there is no standard input.
std::unique_ptr<InputFile> LinuxStandardInput();

// The bytes of a small file such as /proc/meminfo (the kernel's own files, which read whole
// in one go, or a regular file): what could be read, "" when it cannot be opened.
std::string LinuxReadWholeFile(const std::string& path);

}  // namespace picpress
