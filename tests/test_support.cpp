/*
 * Gives tests throwaway directories, whole-program runs on a scripted host, and small readers for
 * files, screens and process times. A run passes through RunProgram first, and only then is the
 * host's screen turned into text, so the result shows the final state. CpuTicks builds on
 * ReadWholeFile.
 */
#include "test_support.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>

#include "control/run.h"
#include "pic_writer.h"
#include "platform/pc/pc.h"
#include "platform/pc/screen_text.h"

namespace picpress::test {

TempDir::TempDir() {
  std::random_device rd;
  path_ = std::filesystem::temp_directory_path() /
          ("picpress-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which matters because an exception
  // leaving a destructor would terminate the test process.
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(const std::string& relative, const std::string& bytes) const {
  std::filesystem::path p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // caller gets the path.
  std::ofstream(p, std::ios::binary) << bytes;
  return p;
}

RunResult RunWith(ScriptedHost& host, PcBounds bounds) {
  RunResult result;
  result.exitCode = RunProgram(host, bounds);
  result.screen = ScreenText(host.screen);
  return result;
}

std::vector<std::string> Lines(const std::string& screen) {
  std::vector<std::string> lines;
  std::stringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::string PicFile(const std::string& commands) {
  return tools::PicHeader() + commands + "`";
}

std::string ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

long CpuTicks(int pid) {
  std::string stat = ReadWholeFile("/proc/" + std::to_string(pid) + "/stat");
  // The second field is the program name in parentheses and may itself hold spaces or parentheses,
  // so counting starts after the last one, at field 3.
  std::stringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
  return ticks;
}

}  // namespace picpress::test
