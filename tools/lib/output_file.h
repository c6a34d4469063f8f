#pragma once
// Where the preview writes a file: a file is written under a temporary name in its own
// directory and renamed to its name only once it is complete, so that a run that fails or is
// killed leaves no half-written file (and never spoils a file of the name that was there).
// Standard output, devices and FIFOs are written directly.
#include <cstdio>
#include <string>

namespace picpress::tools {

struct OutputFile {
  std::string name;       // for messages: the path, or "standard output"
  std::string path;       // where the file ends up; empty for standard output
  std::string temporary;  // the name it is written under; empty when written directly
  FILE* file = nullptr;
};

// "-" as an output: standard output.
constexpr const char* kStandardOutput = "-";

// Opens the output for writing; false with a message in error when it cannot be.
bool OpenOutput(const std::string& path, OutputFile& out, std::string& error);

// Closes the file and gives it its name; false with a message in error (the temporary then
// gone) when a write or the rename fails.
bool CommitOutput(OutputFile& out, std::string& error);

// Closes the file and removes what was written under the temporary name. Nothing when the
// output is not open.
void DiscardOutput(OutputFile& out);

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary file being written before they
// end the program as they would have: killed by the same signal. A stream file cut short while
// it is read (SIGBUS in its mapping) removes it too, with a message and exit code 1.
void RemoveTemporaryOnSignals();

}  // namespace picpress::tools
