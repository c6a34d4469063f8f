/*
 * Works out how many bytes this process can still obtain, as the least of three figures: the
 * kernel's available memory, the address-space limit less the current size, and the tightest room
 * along the cgroup path. The functions that read /proc hand its text to parsers that work on text
 * alone. A figure that cannot be read, or that has no limit behind it, is nullopt and drops out of
 * the minimum. Nothing is kept between calls, so each one reads the files afresh.
 */
#include "platform/linux/free_memory.h"

#include <sys/resource.h>

#include <algorithm>
#include <charconv>

#include "platform/linux/files.h"

namespace picpress {
namespace {

// Reads the leading number and ignores what follows, so "  2048 kB" gives 2048 and a trailing
// newline does no harm. Blank text, a word such as "max" and a number too large for int64_t all
// give nullopt.
std::optional<int64_t> ParseNumber(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return std::nullopt;
  text.remove_prefix(start);
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end == text.data()) return std::nullopt;
  return value;
}

// The number after "key:" on the line that starts with it, in kB, as bytes.
std::optional<int64_t> KilobytesField(std::string_view text, std::string_view key) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // The size test comes first because it makes line[key.size()] a valid index; the colon keeps a
    // longer field name with the same beginning from matching.
    if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == ':') {
      std::optional<int64_t> kb = ParseNumber(line.substr(key.size() + 1));
      if (kb) return *kb * 1024;
      return std::nullopt;
    }
    pos = end + 1;
  }
  return std::nullopt;
}

std::optional<int64_t> FileNumber(const std::string& path) {
  return ParseNumber(LinuxReadWholeFile(path));
}

// cgroup v1 writes "no limit" as the largest count of pages (9223372036854771712 with 4 KiB
// pages): nothing at or above 2^62 limits anything.
constexpr int64_t kNoCgroupLimit = int64_t{1} << 62;

// The result is negative when the process is already larger than the limit; CombineFreeMemory
// turns that into 0. If the size cannot be read it counts as 0, which leaves the whole limit.
std::optional<int64_t> AddressSpaceLeft() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  std::optional<int64_t> size = VmSizeBytes(LinuxReadWholeFile("/proc/self/status"));
  // rlim_t is unsigned, so a limit above INT64_MAX is cut down before the cast, which would
  // otherwise make it negative.
  int64_t cap =
      limit.rlim_cur > static_cast<rlim_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(limit.rlim_cur);
  return cap - size.value_or(0);
}

std::optional<int64_t> CgroupLeft() {
  CgroupPaths paths = ParseProcCgroup(LinuxReadWholeFile("/proc/self/cgroup"));
  std::optional<int64_t> room;
  auto take = [&room](std::optional<int64_t> r) {
    if (r) room = std::min(room.value_or(*r), *r);
  };
  if (!paths.unified.empty()) {
    // The v2 tree may be mounted at either place; where the files do not open, CgroupRoom finds no
    // limit and take ignores the result.
    take(CgroupRoom("/sys/fs/cgroup", paths.unified, "memory.max", "memory.current"));
    take(CgroupRoom("/sys/fs/cgroup/unified", paths.unified, "memory.max", "memory.current"));
  }
  if (!paths.memory.empty())
    take(CgroupRoom("/sys/fs/cgroup/memory", paths.memory, "memory.limit_in_bytes", "memory.usage_in_bytes"));
  return room;
}

}  // namespace

std::optional<int64_t> MemAvailableBytes(std::string_view meminfo) {
  return KilobytesField(meminfo, "MemAvailable");
}

std::optional<int64_t> VmSizeBytes(std::string_view status) {
  return KilobytesField(status, "VmSize");
}

std::optional<int64_t> CgroupRoom(const std::string& root, std::string path, const std::string& limitFile,
                                  const std::string& usageFile) {
  std::optional<int64_t> room;
  // Walks from the cgroup up to the mount itself: "/a/b", then "/a", then "". The break comes
  // after the reading, so the root level is looked at too.
  for (;;) {
    std::string dir = root + path;
    std::optional<int64_t> limit = FileNumber(dir + "/" + limitFile);  // "max" reads as none
    // The usage is read only under a limit: most levels have none.
    std::optional<int64_t> usage =
        limit && *limit < kNoCgroupLimit ? FileNumber(dir + "/" + usageFile) : std::nullopt;
    // With 600 left at one level and 100 at its parent, the room is 100, since a parent's limit
    // binds its children as well.
    if (usage) room = std::min(room.value_or(*limit - *usage), *limit - *usage);
    if (path.empty() || path == "/") break;
    size_t slash = path.find_last_of('/');
    path = slash == std::string::npos ? "" : path.substr(0, slash);
  }
  return room;
}

CgroupPaths ParseProcCgroup(std::string_view text) {
  CgroupPaths paths;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Moved on before the checks below, so that their continue cannot loop on the same line for
    // ever.
    pos = end + 1;
    // hierarchy-ID:controller-list:path
    size_t first = line.find(':');
    if (first == std::string_view::npos) continue;
    size_t second = line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    std::string_view id = line.substr(0, first);
    std::string_view controllers = line.substr(first + 1, second - first - 1);
    std::string_view path = line.substr(second + 1);
    if (id == "0" && controllers.empty()) {
      paths.unified = path;
      continue;
    }
    size_t c = 0;
    // With "cpu,memory" c goes 0, 4, 11 and the loop ends past the size of 10. Comparing whole
    // items keeps a name that merely contains "memory" from matching.
    while (c <= controllers.size()) {
      size_t comma = controllers.find(',', c);
      if (comma == std::string_view::npos) comma = controllers.size();
      if (controllers.substr(c, comma - c) == "memory") paths.memory = path;
      c = comma + 1;
    }
  }
  return paths;
}

int64_t CombineFreeMemory(std::optional<int64_t> available, std::optional<int64_t> addressSpaceLeft,
                          std::optional<int64_t> cgroupLeft) {
  // Starting from the cap means that it is also the answer when none of the three figures is
  // known.
  int64_t free = kFreeMemoryCap;
  for (const std::optional<int64_t>& figure : {available, addressSpaceLeft, cgroupLeft})
    if (figure) free = std::min(free, *figure);
  return std::max<int64_t>(free, 0);
}

int64_t LinuxFreeMemoryBytes() {
  return CombineFreeMemory(MemAvailableBytes(LinuxReadWholeFile("/proc/meminfo")), AddressSpaceLeft(),
                           CgroupLeft());
}

}  // namespace picpress
