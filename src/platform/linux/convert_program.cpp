#include "platform/linux/convert_program.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifndef PICPRESS_LIBEXEC_FROM_BIN
#define PICPRESS_LIBEXEC_FROM_BIN "../libexec/picpress"
#endif

namespace picpress {
namespace {

// The directory of the running program, from the kernel: never from argv[0] or the PATH.
std::string ProgramDirectory() {
  char path[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return std::string();
  std::string self(path, static_cast<size_t>(n));
  const size_t slash = self.find_last_of('/');
  return slash == std::string::npos ? std::string() : self.substr(0, slash);
}

}  // namespace

int RunConvertProgram(const std::vector<std::string>& args) {
  const std::string dir = ProgramDirectory();
  // Installed, the libexec directory beside bin/; in the build tree, libexec/picpress under it.
  const std::string candidates[] = {dir + "/" PICPRESS_LIBEXEC_FROM_BIN "/picpress-convert",
                                    dir + "/libexec/picpress/picpress-convert"};
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("picpress-convert"));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int error = ENOENT;
  for (const std::string& program : candidates) {
    if (dir.empty()) break;
    ::execv(program.c_str(), argv.data());
    if (errno != ENOENT) {
      error = errno;
      break;
    }
  }
  const std::string report =
      "picpress: convert: cannot run " + candidates[0] + ": " + std::strerror(error) + "\n";
  if (::write(STDERR_FILENO, report.data(), report.size()) < 0) {
    // Nowhere left to say it.
  }
  return 1;
}

}  // namespace picpress
