#pragma once
// Runs the tools' programs (and the programs that read their files back) as a user does: in a
// child process with its output in files, optionally with limits on memory or file size and
// standard input from a file.
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace picpress::test {

struct ChildLimits {
  rlim_t addressSpace = 0;  // bytes of virtual memory; 0: no limit
  rlim_t fileSize = 0;      // bytes a file may grow to (a write past it fails); 0: no limit
  // AddressSanitizer holds freed blocks back before reusing them, so in a sanitized build a
  // run's peak memory grows with what it has freed; this makes it reuse them at once.
  bool noSanitizerQuarantine = false;
  std::filesystem::path standardInput;  // empty: /dev/null
  // The system's paper as the child sees it: the machine's own setting never reaches it
  // (PAPERSIZE and PAPERCONF are dropped). With neither given here, RunPreview sets
  // PAPERSIZE=letter.
  std::map<std::string, std::string> env;
};

struct ProgramRun {
  int exitCode = -1;  // -1 when killed by a signal (an uncaught exception aborts)
  std::string out;
  std::string err;
  long maxRssKb = 0;  // the child's peak resident memory
};

// Runs argv (argv[0] a path) with its output in files of dir.
ProgramRun RunProgram(const TempDir& dir, const std::vector<std::string>& argv,
                      const ChildLimits& limits = {});

// Runs picpress-preview with the arguments.
ProgramRun RunPreview(const TempDir& dir, const std::vector<std::string>& args,
                      const ChildLimits& limits = {});

// The program's path on PATH; empty when it is not installed.
std::string FindProgram(const std::string& name);

// An 8-bit grey picture, 0 black .. 255 white, row after row from the top left.
struct GreyPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> grey;
};

// Reads a binary PGM (P5, maxval 255) such as pdftoppm -gray writes; false when it is not one.
bool ReadGreyPgm(const std::filesystem::path& path, GreyPicture& picture);

}  // namespace picpress::test
