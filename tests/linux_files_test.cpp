// Files and directories on Linux: the listing with the kinds of its entries, reads and
// refusals, a FIFO that must not hang the open, and the DOS names over a real directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include "platform/linux/files.h"
#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/program_end.h"
#include "platform/pc/screen_text.h"
#include "screen/file_exists.h"
#include "test_support.h"
#include "testing/scripted_host.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(InputFile& file, size_t piece) {
  std::string bytes;
  std::vector<uint8_t> buffer(piece);
  OsError error;
  for (int64_t n; (n = file.Read(buffer.data(), buffer.size(), error)) != 0;) {
    if (n < 0) return "read failed: " + error.reason;
    bytes.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
  }
  return bytes;
}

// Runs `work` in a child process; false when it has not ended within `patience` (the child is
// then killed) or ended with a code other than 0.
bool EndsWithin(std::chrono::seconds patience, const std::function<int()>& work) {
  pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) ::_exit(work());
  auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LinuxFiles, ListsEveryEntryWithTheKindItLeadsTo) {
  TempDir dir;
  dir.Write("Sales.PIC", "s");
  dir.Write(".hidden", "h");
  fs::create_directories(dir.path() / "sub");
  fs::create_symlink("Sales.PIC", dir.path() / "to-file");
  fs::create_symlink("sub", dir.path() / "to-dir");
  fs::create_symlink("missing", dir.path() / "dangling");
  ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0600), 0);

  std::vector<DirectoryEntry> entries{{"stale", false, false}};
  OsError error;
  ASSERT_TRUE(LinuxListDirectory(dir.path(), entries, error)) << error.reason;
  std::vector<std::tuple<std::string, bool, bool>> seen;
  for (const DirectoryEntry& e : entries) seen.emplace_back(e.name, e.directory, e.regular);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::tuple<std::string, bool, bool>>{{".hidden", false, true},
                                                                    {"Sales.PIC", false, true},
                                                                    {"dangling", false, false},
                                                                    {"pipe", false, false},
                                                                    {"sub", true, false},
                                                                    {"to-dir", true, false},
                                                                    {"to-file", false, true}}));
}

TEST(LinuxFiles, RefusalsCarryTheErrnoAndItsText) {
  TempDir dir;
  fs::path file = dir.Write("file", "x");
  fs::create_symlink("loop", dir.path() / "loop");
  struct Case {
    fs::path path;
    bool list;  // ListDirectory, else OpenInputFile
    int number;
    const char* reason;
  } cases[] = {
      {dir.path() / "missing", true, ENOENT, "No such file or directory"},
      {file, true, ENOTDIR, "Not a directory"},
      {dir.path() / "missing", false, ENOENT, "No such file or directory"},
      {file / "below", false, ENOTDIR, "Not a directory"},
      {dir.path() / "loop", false, ELOOP, "Too many levels of symbolic links"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.string());
    OsError error;
    if (c.list) {
      std::vector<DirectoryEntry> entries{{"stale", false, false}};
      EXPECT_FALSE(LinuxListDirectory(c.path, entries, error));
      EXPECT_TRUE(entries.empty());
    } else {
      EXPECT_EQ(LinuxOpenInputFile(c.path, error), nullptr);
    }
    EXPECT_EQ(error.number, c.number);
    EXPECT_EQ(error.reason, c.reason);
  }
  // A directory opens for reading, but its reads are refused.
  OsError error;
  std::unique_ptr<InputFile> directory = LinuxOpenInputFile(dir.path(), error);
  ASSERT_NE(directory, nullptr) << error.reason;
  uint8_t byte;
  EXPECT_EQ(directory->Read(&byte, 1, error), -1);
  EXPECT_EQ(error.number, EISDIR);
  EXPECT_EQ(error.reason, "Is a directory");
}

TEST(LinuxFiles, ReadsAFileInPiecesToItsEnd) {
  TempDir dir;
  std::string bytes(10000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 13 + 5);
  fs::path path = dir.Write("data", bytes);
  OsError error;
  std::unique_ptr<InputFile> file = LinuxOpenInputFile(path, error);
  ASSERT_NE(file, nullptr) << error.reason;
  EXPECT_TRUE(ReadAll(*file, 4096) == bytes);
  uint8_t byte;
  EXPECT_EQ(file->Read(&byte, 1, error), 0);  // the end stays the end

  EXPECT_TRUE(LinuxReadWholeFile(path) == bytes);
  EXPECT_EQ(LinuxReadWholeFile(dir.path() / "missing"), "");
  EXPECT_NE(LinuxReadWholeFile("/proc/self/status").find("VmSize:"), std::string::npos);
}

// Opening a FIFO for reading waits for a writer unless the open is non-blocking.
TEST(LinuxFiles, AFifoDoesNotHangTheOpenAndItsReadsWaitAsUsual) {
  TempDir dir;
  fs::path fifo = dir.path() / "CHART.PIC";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(EndsWithin(std::chrono::seconds(10), [&] {
    OsError error;
    std::unique_ptr<InputFile> file = LinuxOpenInputFile(fifo, error);
    if (!file) return 2;
    uint8_t byte;
    return file->Read(&byte, 1, error) == 0 ? 0 : 3;  // no writer: the end at once
  }));
  // Only the open is non-blocking: a read waits for a writer's bytes instead of failing.
  EXPECT_TRUE(EndsWithin(std::chrono::seconds(10), [&] {
    int writer = ::open(fifo.c_str(), O_RDWR);
    if (writer < 0) return 2;
    OsError error;
    std::unique_ptr<InputFile> file = LinuxOpenInputFile(fifo, error);
    if (!file) return 3;
    std::thread late([writer] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      return ::write(writer, "x", 1);
    });
    uint8_t byte = 0;
    int64_t n = file->Read(&byte, 1, error);
    late.join();
    return n == 1 && byte == 'x' ? 0 : 4;
  }));
}

// What a path gives: the sorted listing or the bytes, or the errno of the refusal.
std::string ListOutcome(Host& host, const std::string& path) {
  std::vector<DirectoryEntry> entries;
  OsError error;
  if (!host.ListDirectory(path, entries, error)) return "error " + std::to_string(error.number);
  std::vector<std::string> names;
  for (const DirectoryEntry& e : entries)
    names.push_back(e.name + (e.directory ? "/" : "") + (e.regular ? "" : "?"));
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + " ";
  return text;
}
std::string ReadOutcome(Host& host, const std::string& path) {
  OsError error;
  std::unique_ptr<InputFile> file = host.OpenInputFile(path, error);
  if (!file) return "error " + std::to_string(error.number);
  uint8_t buffer[64];
  int64_t n = file->Read(buffer, sizeof buffer, error);
  if (n < 0) return "error " + std::to_string(error.number);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n));
}

// The scripted host's files stand in for Linux in the tests: on the same tree they must give
// the same answers.
TEST(LinuxFiles, TheInMemoryFilesAnswerAsLinuxDoes) {
  TempDir dir;
  ScriptedHost memory;
  ScriptedHost onLinux;
  onLinux.realFiles = true;
  for (const char* file : {"a/f", "a/b/g", "h"}) {
    dir.Write(file, std::string("bytes of ") + file);
    memory.AddFile(std::string("/") + file, std::string("bytes of ") + file);
  }
  fs::create_directories(dir.path() / "a/empty");
  memory.AddDirectory("/a/empty");
  for (const char* path : {"/", "/a", "/a/b/..", "//a///b", "/a/./b/g", "/a/b/../f", "/a/../h", "/a/empty",
                           "/a/f", "/a/f/..", "/a/f/x", "/missing", "/missing/..", "/a/missing/f"}) {
    SCOPED_TRACE(path);
    std::string real = dir.path().string() + path;
    EXPECT_EQ(ListOutcome(memory, path), ListOutcome(onLinux, real));
    // A directory opens on Linux and refuses the read; in memory it refuses the open.
    EXPECT_EQ(ReadOutcome(memory, path), ReadOutcome(onLinux, real));
  }
}

// DOS names over a real directory, through the scripted host with the Linux files.
class DosFilesOnLinux : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("Charts/Sales.PIC", "S");
    dir.Write("Charts/q1.pic", "1");
    dir.Write("dups/Dup.pic", "d");
    dir.Write("dups/DUP.PIC", "D");
    dir.Write(".hidden.pic", "h");
    fs::permissions(dir.Write("ro.pic", "r"), fs::perms::owner_read);
    ASSERT_EQ(::mkfifo((dir.path() / "PIPE.PIC").c_str(), 0600), 0);
    host.realFiles = true;
    host.currentDirectory = dir.path();
  }
  // The first byte of the file a DOS name opens, or the fatal report.
  std::string FirstByte(const std::string& dosName) {
    Pc pc(host);
    try {
      OpenFileChannel(pc, 1, dosName);
      return std::string(1, static_cast<char>(ReadRecord(pc, 1)));
    } catch (const ProgramEnd& end) {
      return end.report;
    }
  }
  TempDir dir;
  ScriptedHost host;
};

TEST_F(DosFilesOnLinux, NamesAreFoundWithoutRegardToCaseAcrossBothSeparators) {
  std::string absolute = "C:" + dir.path().string();
  std::replace(absolute.begin(), absolute.end(), '/', '\\');
  const std::pair<std::string, std::string> cases[] = {
      {"charts\\SALES.PIC", "S"},
      {"CHARTS/sales.pic", "S"},
      {"C:charts\\Q1.PIC", "1"},
      {absolute + "\\Charts\\Sales.PIC", "S"},
      {"charts\\..\\RO.PIC", "r"},  // read-only files are charts too
      {"dups\\Dup.pic", "d"},       // an exact match wins over one in another case
      {"DUPS\\DUP.PIC", "D"},
      {".hidden.pic", "Fatal error 53: File not found - .hidden.pic: No such file or directory"},
      {"nowhere\\Sales.PIC",
       "Fatal error 53: File not found - nowhere\\Sales.PIC: No such file or directory"},
  };
  for (const auto& [name, want] : cases) EXPECT_EQ(FirstByte(name), want) << name;
}

TEST_F(DosFilesOnLinux, AFifoIsNoChartAndTheListingPassesItBy) {
  Pc pc(host);
  EXPECT_FALSE(FileExists(pc, "PIPE.PIC"));
  EXPECT_EQ(FirstByte("PIPE"), "Fatal error 53: File not found - PIPE: No such file or directory");
  ShowDirectoryListing(pc, "*.*");
  std::string cwd = "C:" + dir.path().string();
  std::replace(cwd.begin(), cwd.end(), '/', '\\');
  EXPECT_EQ(ScreenText(pc.machine),
            cwd + "\nCharts      <DIR> dups        <DIR> ro      .pic\n" + " 1234567 Bytes free\n");
}

// /proc/self/mem is an ordinary file to stat, but its first page cannot be read.
TEST_F(DosFilesOnLinux, AFileThatCannotBeReadEndsTheRunWithTheSystemsReason) {
  host.currentDirectory = "/proc/self";
  EXPECT_EQ(FirstByte("MEM"), "Fatal error 57: Device I/O error - MEM: Input/output error");
}

}  // namespace
}  // namespace picpress::test
