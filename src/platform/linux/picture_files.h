#pragma once
// What `picpress convert` needs of Linux's files: a chart read whole, a picture written whole,
// and whether a name is a directory.
#include <string>

namespace picpress {

// The whole file at `path`, or standard input for "-". False with the system's reason.
bool ReadWholeChart(const std::string& path, std::string& bytes, std::string& reason);

// Writes `bytes` to `path` (created or truncated), or to standard output for "". A file that
// cannot be written whole is removed. False with the system's reason.
bool WriteWholePicture(const std::string& path, const std::string& bytes, std::string& reason);

bool IsExistingDirectory(const std::string& path);

}  // namespace picpress
