#pragma once
// Files and directories on Linux: listing a directory, opening a file for reading (as the
// dialogue does, or as a command-line chart that a signal can interrupt), and reading a small
// file whole.
#include <functional>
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

// Opens `path` for reading as cat does: a FIFO's open waits for its writer. That wait, and
// every read of a pipe or device that waits for bytes, also watches the descriptor `wake` gives
// (readable once the run should end): it then ends with the error EINTR. A regular file reads as
// it always does, and `wake` is not asked.
std::unique_ptr<InputFile> LinuxOpenChartInput(const std::string& path, const std::function<int()>& wake,
                                               OsError& error);

// Standard input as a file to read; it reads a copy of descriptor 0, which stays open. With a
// `wake` descriptor (not -1), a read that waits for bytes ends with EINTR once it is readable.
// Null when there is no standard input.
std::unique_ptr<InputFile> LinuxStandardInput(int wake = -1);

// The bytes of a small file such as /proc/meminfo (the kernel's own files, which read whole
// in one go, or a regular file): what could be read, "" when it cannot be opened.
std::string LinuxReadWholeFile(const std::string& path);

}  // namespace picpress
