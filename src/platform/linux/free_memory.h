#pragma once
// Free memory on Linux: what one large allocation can really obtain. The least of the
// memory the kernel calls available, the room left under the address-space limit
// (ulimit -v), and the room left in the memory cgroup and its ancestors.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace picpress {

constexpr int64_t kFreeMemoryCap = 2147483647;  // 2^31 - 1

// MemAvailable of /proc/meminfo, in bytes.
std::optional<int64_t> MemAvailableBytes(std::string_view meminfo);
// VmSize of /proc/self/status, in bytes.
std::optional<int64_t> VmSizeBytes(std::string_view status);

// The process's cgroups as /proc/self/cgroup names them: the unified (v2) path and the v1
// memory controller's path; empty when absent.
struct CgroupPaths {
  std::string unified;
  std::string memory;
};
CgroupPaths ParseProcCgroup(std::string_view text);

// The least room (limit - usage) in the cgroup `path` and its ancestors, under the mount
// `root`; a level without a limit ("max", or no files) does not count.
std::optional<int64_t> CgroupRoom(const std::string& root, std::string path, const std::string& limitFile,
                                  const std::string& usageFile);

// The least of the known figures, never below 0 and at most kFreeMemoryCap.
int64_t CombineFreeMemory(std::optional<int64_t> available, std::optional<int64_t> addressSpaceLeft,
                          std::optional<int64_t> cgroupLeft);

// The figure for this process now.
int64_t LinuxFreeMemoryBytes();

}  // namespace picpress
