// picpress-bench-pairs: times programs run by run in turn, A B A B (or A B C A B C), on pinned
// CPUs (one, or a list as taskset -c takes it: 4-7, 2,5).
//
//   picpress-bench-pairs [--cpu LIST] [--runs N] [--warmup N] [--fresh PATH]... A ARGS... :: B ARGS...
//   [:: C ...] picpress-bench-pairs --once [--cpu LIST] PROGRAM ARGS...
//
// Each run is a whole process: from its spawn to its end (wall), and the processor time the
// kernel counted for it (user + system). Before every run each --fresh file is emptied, outside
// the timing. Prints for each program its medians and the median of its per-round ratios to A.
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Sample {
  double wallMs = 0;
  double cpuMs = 0;
  long maxRssKiB = 0;
  long minorFaults = 0;
};

double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

Sample RunOnce(const std::vector<char*>& argv, const std::vector<std::string>& fresh) {
  for (const std::string& path : fresh) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd >= 0) ::close(fd);
  }
  timespec start{};
  timespec end{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) {
    std::perror("wait4");
    std::exit(1);
  }
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "picpress-bench-pairs: %s failed (status %d)\n", argv[0], status);
    std::exit(1);
  }
  Sample s;
  s.wallMs = (static_cast<double>(end.tv_sec - start.tv_sec) * 1e3 +
              static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e6);
  s.cpuMs = (Seconds(usage.ru_utime) + Seconds(usage.ru_stime)) * 1e3;
  s.maxRssKiB = usage.ru_maxrss;
  s.minorFaults = usage.ru_minflt;
  return s;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The CPUs of a list of numbers and ranges, comma-separated; false when it is not one.
bool ParseCpus(const std::string& list, cpu_set_t& set) {
  CPU_ZERO(&set);
  size_t at = 0;
  while (at < list.size()) {
    size_t end = list.find(',', at);
    if (end == std::string::npos) end = list.size();
    const std::string part = list.substr(at, end - at);
    int low = 0, high = 0;
    char extra = 0;
    const int got = std::sscanf(part.c_str(), "%d-%d%c", &low, &high, &extra);
    if (got == 1 && part.find('-') == std::string::npos)
      high = low;
    else if (got != 2)
      return false;
    if (low < 0 || high < low || high >= CPU_SETSIZE) return false;
    for (int c = low; c <= high; ++c) CPU_SET(c, &set);
    at = end + 1;
  }
  return CPU_COUNT(&set) > 0;
}

void PinTo(const cpu_set_t& set) {
  if (::sched_setaffinity(0, sizeof set, &set) != 0) {
    std::perror("sched_setaffinity");
    std::exit(1);
  }
}

int Usage() {
  std::fputs(
      "usage: picpress-bench-pairs [--cpu LIST] [--runs N] [--warmup N] [--fresh PATH]... A ARGS... :: B "
      "ARGS...\n"
      "       picpress-bench-pairs --once [--cpu LIST] PROGRAM ARGS...\n",
      stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string cpus;
  int runs = 41;
  int warmup = 5;
  bool once = false;
  std::vector<std::string> fresh;
  int at = 1;
  for (; at < argc && std::strncmp(argv[at], "--", 2) == 0; ++at) {
    const std::string option = argv[at];
    if (option == "--once") {
      once = true;
      continue;
    }
    if (at + 1 >= argc) return Usage();
    const char* value = argv[++at];
    if (option == "--cpu")
      cpus = value;
    else if (option == "--runs")
      runs = std::atoi(value);
    else if (option == "--warmup")
      warmup = std::atoi(value);
    else if (option == "--fresh")
      fresh.push_back(value);
    else
      return Usage();
  }
  std::vector<std::vector<char*>> programs(1);
  for (; at < argc; ++at) {
    if (std::strcmp(argv[at], "::") == 0)
      programs.emplace_back();
    else
      programs.back().push_back(argv[at]);
  }
  for (std::vector<char*>& p : programs) {
    if (p.empty()) return Usage();
    p.push_back(nullptr);
  }
  if ((once ? programs.size() != 1 : programs.size() < 2) || runs < 1) return Usage();
  if (!cpus.empty()) {
    cpu_set_t set;
    if (!ParseCpus(cpus, set)) return Usage();
    PinTo(set);  // the children inherit it
  }

  if (once) {
    const Sample s = RunOnce(programs[0], fresh);
    std::printf("wall %.3f ms  cpu %.3f ms  max rss %ld KiB  minor faults %ld\n", s.wallMs, s.cpuMs,
                s.maxRssKiB, s.minorFaults);
    return 0;
  }
  for (int w = 0; w < warmup; ++w)
    for (const std::vector<char*>& p : programs) RunOnce(p, fresh);
  const size_t n = programs.size();
  std::vector<std::vector<double>> wall(n), cpuTime(n), rss(n), wallRatio(n), cpuRatio(n);
  for (int r = 0; r < runs; ++r) {
    std::vector<Sample> round;
    for (const std::vector<char*>& p : programs) round.push_back(RunOnce(p, fresh));
    for (size_t k = 0; k < n; ++k) {
      wall[k].push_back(round[k].wallMs);
      cpuTime[k].push_back(round[k].cpuMs);
      rss[k].push_back(static_cast<double>(round[k].maxRssKiB));
      wallRatio[k].push_back(round[k].wallMs / round[0].wallMs);
      cpuRatio[k].push_back(round[k].cpuMs / std::max(round[0].cpuMs, 1e-3));
    }
  }
  for (size_t k = 0; k < n; ++k)
    std::printf("%c  median %8.3f ms  cpu %8.3f ms  max rss %6.0f KiB  ratio to A %5.2f  (cpu %5.2f)\n",
                static_cast<char>('A' + k), Median(wall[k]), Median(cpuTime[k]), Median(rss[k]),
                Median(wallRatio[k]), Median(cpuRatio[k]));
  std::printf("N %d rounds after %d warm-up rounds, A B ... in turn\n", runs, warmup);
  return 0;
}
