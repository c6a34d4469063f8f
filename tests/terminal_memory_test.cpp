// Free memory, disk and the current directory on Linux.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/linux/directory.h"
#include "platform/linux/files.h"
#include "platform/linux/free_memory.h"
#include "test_support.h"

namespace picpress {
namespace {

TEST(LinuxMemory, ReadsTheKernelsFigures) {
  const std::string meminfo =
      "MemTotal:       32768000 kB\nMemFree:         1000000 kB\nMemAvailable:    2000000 kB\nBuffers: 5 "
      "kB\n";
  EXPECT_EQ(MemAvailableBytes(meminfo), 2000000LL * 1024);
  EXPECT_FALSE(MemAvailableBytes("MemTotal: 5 kB\n").has_value());
  const std::string status = "Name:\tpicpress\nVmPeak:\t  20000 kB\nVmSize:\t   12345 kB\nVmRSS:\t 100 kB\n";
  EXPECT_EQ(VmSizeBytes(status), 12345LL * 1024);
}

TEST(LinuxMemory, FindsBothCgroupHierarchies) {
  CgroupPaths v2 = ParseProcCgroup("0::/user.slice/session-1.scope\n");
  EXPECT_EQ(v2.unified, "/user.slice/session-1.scope");
  EXPECT_EQ(v2.memory, "");
  CgroupPaths hybrid = ParseProcCgroup("5:cpu,cpuacct:/a\n4:memory:/docker/abc\n1:name=systemd:/x\n0::/\n");
  EXPECT_EQ(hybrid.memory, "/docker/abc");
  EXPECT_EQ(hybrid.unified, "/");
  CgroupPaths joined = ParseProcCgroup("3:blkio,memory,pids:/job\n");
  EXPECT_EQ(joined.memory, "/job");
}

// A cgroup tree on disk: the tightest level counts, an unlimited level does not.
// The small files are read whole, whatever their size against the reading buffer, and the
// kernel's own give the same text read this way as through a stream.
TEST(LinuxMemory, SmallFilesAreReadWhole) {
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("picpress-whole-" + std::to_string(::getpid()));
  for (size_t size : {size_t{0}, size_t{100}, size_t{4095}, size_t{4096}, size_t{4097}, size_t{10000}}) {
    SCOPED_TRACE(size);
    std::string text;
    for (size_t k = 0; k < size; ++k) text += static_cast<char>('a' + k % 26);
    std::ofstream(file, std::ios::binary) << text;
    EXPECT_EQ(LinuxReadWholeFile(file.string()), text);
  }
  std::filesystem::remove(file);
  EXPECT_EQ(LinuxReadWholeFile("/proc/self/cgroup"), test::ReadWholeFile("/proc/self/cgroup"));
  EXPECT_EQ(LinuxReadWholeFile(file.string()), "");
}

TEST(LinuxMemory, CgroupRoomIsTheTightestLevel) {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("picpress-cgroup-" + std::to_string(::getpid()));
  auto write = [&](const std::string& dir, const std::string& max, const std::string& current) {
    std::filesystem::create_directories(root / dir);
    std::ofstream(root / dir / "memory.max") << max << "\n";
    std::ofstream(root / dir / "memory.current") << current << "\n";
  };
  write("a", "1000000", "100000");                              // room 900000
  write("a/b", "max", "50000");                                 // no limit of its own
  write("a/b/c", "2000000", "1500000");                         // room 500000
  write("a/v1", "9223372036854771712", "9223372036854771000");  // cgroup v1's "no limit"
  EXPECT_EQ(CgroupRoom(root.string(), "/a/b/c", "memory.max", "memory.current"), 500000);
  EXPECT_EQ(CgroupRoom(root.string(), "/a/b", "memory.max", "memory.current"), 900000);
  EXPECT_EQ(CgroupRoom(root.string(), "/a/v1", "memory.max", "memory.current"), 900000);
  EXPECT_FALSE(CgroupRoom(root.string(), "/elsewhere", "memory.max", "memory.current").has_value());
  std::filesystem::remove_all(root);
}

TEST(LinuxMemory, TheLeastFigureWinsWithinZeroAndTheCap) {
  EXPECT_EQ(CombineFreeMemory(std::nullopt, std::nullopt, std::nullopt), kFreeMemoryCap);
  EXPECT_EQ(CombineFreeMemory(5000000000LL, std::nullopt, std::nullopt), kFreeMemoryCap);
  EXPECT_EQ(CombineFreeMemory(900000, 700000, 800000), 700000);
  EXPECT_EQ(CombineFreeMemory(900000, std::nullopt, 800000), 800000);
  EXPECT_EQ(CombineFreeMemory(900000, -4096, std::nullopt), 0);  // already beyond ulimit -v
}

TEST(LinuxMemory, ThisProcessHasSomeWithinTheCap) {
  int64_t free = LinuxFreeMemoryBytes();
  EXPECT_GT(free, 0);
  EXPECT_LE(free, kFreeMemoryCap);
}

// A child lowers its address-space limit to 64 MiB above what it uses: the figure must fall
// to about that.
TEST(LinuxMemory, RespectsALoweredAddressSpaceLimit) {
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::optional<int64_t> size = VmSizeBytes(test::ReadWholeFile("/proc/self/status"));
    if (!size) ::_exit(2);
    const int64_t room = 64LL << 20;
    rlimit limit{static_cast<rlim_t>(*size + room), static_cast<rlim_t>(*size + room)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    int64_t free = LinuxFreeMemoryBytes();
    ::_exit(free <= room && free >= room / 2 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: figure not near the limit; 2, 3: set-up failed";
}

TEST(LinuxDirectory, WorkingDirectoryAndItsFreeRoom) {
  EXPECT_EQ(std::filesystem::path(LinuxCurrentDirectory()), std::filesystem::current_path());
  std::filesystem::space_info space = std::filesystem::space(".");
  uint64_t free = LinuxFreeDiskBytes();
  EXPECT_GT(free, 0u);
  // The file system is shared; allow for others writing meanwhile.
  EXPECT_NEAR(static_cast<double>(free), static_cast<double>(space.available), 64.0 * 1024 * 1024);
}

}  // namespace
}  // namespace picpress
