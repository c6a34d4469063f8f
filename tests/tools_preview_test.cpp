// The preview program as a user runs it: its files, messages, exit codes and memory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "png_reader.h"
#include "test_support.h"

namespace picpress::tools {
namespace {

namespace fs = std::filesystem;

const std::string ESC = "\x1b";

struct PreviewRun {
  int exitCode = -1;  // -1 when killed by a signal (an uncaught exception aborts)
  std::string out;
  std::string err;
  long maxRssKb = 0;  // the child's peak resident memory
};

struct ChildLimits {
  rlim_t addressSpace = 0;  // bytes of virtual memory; 0: no limit
  // AddressSanitizer holds freed blocks back before reusing them, so in a sanitized build a
  // run's peak memory grows with what it has freed; this makes it reuse them at once.
  bool noSanitizerQuarantine = false;
};

// The environment of this process, with ASAN_OPTIONS extended when asked.
std::vector<std::string> ChildEnvironment(const ChildLimits& limits) {
  std::vector<std::string> env;
  std::string asan = "ASAN_OPTIONS=";
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    if (entry.starts_with(asan)) {
      asan = entry + ":";
    } else {
      env.push_back(entry);
    }
  }
  if (limits.noSanitizerQuarantine) asan += "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
  if (asan.back() == ':') asan.pop_back();
  if (asan != "ASAN_OPTIONS=") env.push_back(asan);
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Runs picpress-preview with the arguments, its output in files of dir.
PreviewRun RunPreview(const test::TempDir& dir, const std::vector<std::string>& args,
                      ChildLimits limits = {}) {
  const fs::path outPath = dir.path() / "stdout";
  const fs::path errPath = dir.path() / "stderr";
  std::vector<std::string> argv{PICPRESS_PREVIEW_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> cargv = Pointers(argv);
  std::vector<std::string> env = ChildEnvironment(limits);
  std::vector<char*> cenv = Pointers(env);
  PreviewRun run;
  pid_t pid = ::fork();
  if (pid == 0) {
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    if (limits.addressSpace != 0) {
      struct rlimit limit {
        limits.addressSpace, limits.addressSpace
      };
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  if (pid < 0) return run;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return run;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.maxRssKb = usage.ru_maxrss;
  run.out = test::ReadWholeFile(outPath);
  run.err = test::ReadWholeFile(errPath);
  return run;
}

// PCL pages at 300 dpi with nothing printed: the resolution, then a form feed a page.
std::string BlankPclPages(int pages) {
  return ESC + "*t300R" + std::string(static_cast<size_t>(pages), '\f');
}

// An Epson FX page with two full columns of eight dots.
const std::string kFxPage = "\n" + ESC + "L" + std::string("\x02\x00\xff\xff", 4) + "\r" + ESC + "2\f";

TEST(PreviewProgram, WritesOnePngPerPage) {
  test::TempDir dir;
  fs::path stream = dir.Write("fx.prn", kFxPage + kFxPage);
  PreviewRun run = RunPreview(dir, {stream.string(), (dir.path() / "out.png").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* name : {"out.png", "out-2.png"}) {
    GreyImage back;
    std::string error;
    ASSERT_TRUE(ReadGreyPng((dir.path() / name).string(), back, error)) << error;
    EXPECT_EQ(back.width, 1020);
    EXPECT_EQ(back.height, 2376);
    EXPECT_EQ(back.grey[36 * 1020 + 0], 0);  // top pin of the first column after one line feed
    EXPECT_EQ(back.grey[36 * 1020 + 2], 255);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out-3.png"));  // the trailing form feed
  EXPECT_NE(run.out.find("out-2.png: page 2, Epson FX, 1020 x 2376 dots at 120 x 216 dpi, 16 dots printed"),
            std::string::npos)
      << run.out;
}

TEST(PreviewProgram, UnreadableStreamExitsOneWithAMessageAndNoPng) {
  // The stream is checked to its end before anything is written: an error on a later page
  // leaves no PNG of the earlier ones either.
  const std::string cutShort = "\n" + ESC + "*t300R" + ESC + "*r1A" + ESC + "*b40W\x01\x02";
  const std::string pass = "\n" + ESC + "*t300R" + ESC + "*r1A" + ESC + "*b1W\x80" + ESC + "*rB\f";
  struct Case {
    const char* what;
    std::string stream;
    const char* message;
  };
  const Case cases[] = {
      {"first page", cutShort, "byte 13: raster transfer cut short"},
      {"third page", pass + pass + cutShort, "cut short"},
      {"unknown language", "hello\f", "not a PCL, Epson FX or Epson LQ stream"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    fs::path stream = dir.Write("bad.prn", c.stream);
    PreviewRun run = RunPreview(dir, {stream.string(), (dir.path() / "out.png").string()});
    EXPECT_EQ(run.exitCode, 1) << c.what;
    EXPECT_NE(run.err.find("bad.prn: "), std::string::npos) << c.what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out.png")) << c.what;
  }
}

TEST(PreviewProgram, AStreamThatCannotBeOpenedIsNamedWithTheReason) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "folder");
  struct Case {
    fs::path stream;
    const char* reason;
  };
  const Case cases[] = {
      {dir.path() / "folder", "Is a directory"},
      {dir.path() / "missing.prn", "No such file or directory"},
  };
  for (const Case& c : cases) {
    PreviewRun run = RunPreview(dir, {c.stream.string(), (dir.path() / "out.png").string()});
    EXPECT_EQ(run.exitCode, 1) << c.stream << ": " << run.err;
    EXPECT_NE(run.err.find("cannot read " + c.stream.string() + ": " + c.reason), std::string::npos)
        << run.err;
    EXPECT_FALSE(fs::exists(dir.path() / "out.png"));
  }
}

TEST(PreviewProgram, AnOutputThatCannotBeWrittenIsNamedWithTheReason) {
  test::TempDir dir;
  fs::path stream = dir.Write("fx.prn", kFxPage);
  fs::create_directory(dir.path() / "folder.png");
  struct Case {
    std::string out;
    std::string message;
  };
  std::vector<Case> cases{
      {(dir.path() / "missing" / "out.png").string(), "No such file or directory"},
      {(dir.path() / "folder.png").string(), "Is a directory"},
  };
  // A full disk shows only when the written bytes reach it.
  if (fs::exists("/dev/full")) cases.push_back({"/dev/full", "No space left on device"});
  for (const Case& c : cases) {
    PreviewRun run = RunPreview(dir, {stream.string(), c.out});
    EXPECT_EQ(run.exitCode, 1) << c.out << ": " << run.err;
    EXPECT_NE(run.err.find(c.out + ": " + c.message), std::string::npos) << run.err;
  }
}

TEST(PreviewProgram, AFailedPageKeepsThePagesBeforeIt) {
  // Page 2's file cannot be made: page 1 stays written, page 3 is not tried.
  test::TempDir dir;
  fs::path stream = dir.Write("fx.prn", kFxPage + kFxPage + kFxPage);
  fs::create_directory(dir.path() / "out-2.png");
  PreviewRun run = RunPreview(dir, {stream.string(), (dir.path() / "out.png").string()});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("out-2.png: Is a directory"), std::string::npos) << run.err;
  EXPECT_TRUE(fs::exists(dir.path() / "out.png"));
  EXPECT_FALSE(fs::exists(dir.path() / "out-3.png"));
}

TEST(PreviewProgram, PagesBeyondTheLimitAreRefusedBeforeAnyIsWritten) {
  struct Case {
    std::vector<std::string> options;
    int pages;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {{"--max-pages", "3"}, 3, 0, ""},
      {{"--max-pages", "3"}, 4, 1, "more than 3 pages"},
      {{"--max-pages=1"}, 2, 1, "more than 1 page (the limit"},
      {{"--max-pages", "1"}, 1, 0, ""},
      {{}, 1001, 1, "more than 1000 pages"},  // the default
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    std::string stream = ESC + "2";
    for (int i = 0; i < c.pages; ++i) stream += "\f";
    std::vector<std::string> args = c.options;
    args.push_back(dir.Write("fx.prn", stream).string());
    args.push_back((dir.path() / "out.png").string());
    PreviewRun run = RunPreview(dir, args);
    std::string what =
        std::to_string(c.pages) + " pages, " + (c.options.empty() ? "no option" : c.options[0]);
    EXPECT_EQ(run.exitCode, c.exitCode) << what << ": " << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << what << ": " << run.err;
    bool written = c.exitCode == 0;
    EXPECT_EQ(fs::exists(dir.path() / "out.png"), written) << what;
    EXPECT_EQ(fs::exists(dir.path() / ("out-" + std::to_string(c.pages) + ".png")), written && c.pages > 1)
        << what;
  }
}

TEST(PreviewProgram, CommandLine) {
  test::TempDir dir;
  fs::path stream = dir.Write("fx.prn", kFxPage).string();
  std::string out = (dir.path() / "out.png").string();
  PreviewRun help = RunPreview(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("[--square] [--max-pages N] STREAM OUT.png"), std::string::npos) << help.out;
  EXPECT_NE(help.out.find("--max-pages N refuses a stream of more than N pages (1000 unless given)"),
            std::string::npos)
      << help.out;
  const std::vector<std::vector<std::string>> wrong{
      {stream.string()},
      {"--max-pages", "0", stream.string(), out},
      {"--max-pages", "-2", stream.string(), out},
      {"--max-pages", "two", stream.string(), out},
      {"--max-pages=", stream.string(), out},
      {stream.string(), out, "--max-pages"},
      {"--max-pages"},
      {"--wide", stream.string(), out},
  };
  for (const std::vector<std::string>& args : wrong) {
    PreviewRun run = RunPreview(dir, args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args.size();
    EXPECT_NE(run.err.find("usage: picpress-preview"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(out));
  // Options in either order, with --square stretching the FX page to square pixels.
  PreviewRun both = RunPreview(dir, {"--max-pages", "1", "--square", stream.string(), out});
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_NE(both.out.find("1836 x 2376 dots at 216 x 216 dpi"), std::string::npos) << both.out;
}

TEST(PreviewProgram, FourHundredPagesTakeTheMemoryOfOne) {
  // At one byte a dot for every page, 400 pages at 300 dpi took 3.3 GB; one page packed is
  // 1 MB, so a few MB over the one-page run leaves no room for a second page kept.
  test::TempDir dir;
  fs::create_directory(dir.path() / "one");
  fs::create_directory(dir.path() / "many");
  ChildLimits measured;
  measured.noSanitizerQuarantine = true;
  PreviewRun one = RunPreview(
      dir, {dir.Write("one.prn", BlankPclPages(1)).string(), (dir.path() / "one" / "p.png").string()},
      measured);
  PreviewRun many = RunPreview(
      dir, {dir.Write("many.prn", BlankPclPages(400)).string(), (dir.path() / "many" / "p.png").string()},
      measured);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(many.exitCode, 0) << many.err;
  EXPECT_TRUE(fs::exists(dir.path() / "many" / "p-400.png"));
  EXPECT_FALSE(fs::exists(dir.path() / "many" / "p-401.png"));
  EXPECT_GT(one.maxRssKb, 0);
  EXPECT_LT(many.maxRssKb, one.maxRssKb + 4 * 1024) << "one page: " << one.maxRssKb << " kB";
}

TEST(PreviewProgram, MemoryRefusedIsAMessageNotACrash) {
#ifdef PICPRESS_UNDER_ASAN
  GTEST_SKIP() << "an address-space limit does not mix with AddressSanitizer";
#endif
  // A 2 GB stream (a sparse file) under a 256 MB address-space limit.
  test::TempDir dir;
  fs::path stream = dir.Write("huge.prn", "");
  fs::resize_file(stream, 2ULL << 30);
  ChildLimits limits;
  limits.addressSpace = 256ULL << 20;
  PreviewRun run = RunPreview(dir, {stream.string(), (dir.path() / "out.png").string()}, limits);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("huge.prn: Cannot allocate memory"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace picpress::tools
