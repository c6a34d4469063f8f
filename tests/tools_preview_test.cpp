// The preview program as a user runs it: its files, messages, exit codes and memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "png_reader.h"
#include "test_support.h"
#include "tools_run_support.h"

namespace picpress::tools {
namespace {

namespace fs = std::filesystem;

const std::string ESC = "\x1b";

using test::ChildLimits;
using test::ProgramRun;
using test::RunPreview;

// PCL pages at 300 dpi, each a row of 1200 dots across the first line.
std::string PclPagesOfARow(int pages) {
  std::string stream = ESC + "*t300R";
  for (int i = 0; i < pages; ++i)
    stream += ESC + "*r1A" + ESC + "*b300W" + std::string(300, '\xaa') + ESC + "*rB\f";
  return stream;
}

// An Epson FX page with two full columns of eight dots.
const std::string kFxPage = "\n" + ESC + "L" + std::string("\x02\x00\xff\xff", 4) + "\r" + ESC + "2\f";

TEST(PreviewProgram, WritesOnePngPerPage) {
  test::TempDir dir;
  fs::path stream = dir.Write("fx.prn", kFxPage + kFxPage);
  ProgramRun run = RunPreview(dir, {stream.string(), (dir.path() / "out.png").string()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* name : {"out.png", "out-2.png"}) {
    GreyImage back;
    std::string error;
    ASSERT_TRUE(ReadGreyPng((dir.path() / name).string(), back, error)) << error;
    // Square pixels at 216 dpi: the two 120-dpi columns at the left edge are 1/60 inch wide,
    // pixels 0 to 3; the top pin is one line feed (36 rows) down.
    EXPECT_EQ(back.width, 1836);
    EXPECT_EQ(back.height, 2376);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(back.grey[36 * 1836 + x], 0) << x;
    EXPECT_EQ(back.grey[36 * 1836 + 4], 255);
    EXPECT_EQ(back.grey[35 * 1836 + 0], 255);
  }
  EXPECT_FALSE(fs::exists(dir.path() / "out-3.png"));  // the trailing form feed
  EXPECT_NE(run.out.find("out-2.png: page 2, Epson FX, 1836 x 2376 dots at 216 x 216 dpi, 16 dots printed"),
            std::string::npos)
      << run.out;
}

TEST(PreviewProgram, PicturesHaveSquarePixelsUnlessDotsAreAskedFor) {
  test::TempDir dir;
  const fs::path fx = dir.Write("fx.prn", kFxPage);
  const fs::path pcl =
      dir.Write("pcl.prn", "\n" + ESC + "*t300R" + ESC + "*r1A" + ESC + "*b1W\x80" + ESC + "*rB\f");
  struct Case {
    std::vector<std::string> options;
    fs::path stream;
    int width;
    const char* report;
  };
  const Case cases[] = {
      {{}, fx, 1836, "1836 x 2376 dots at 216 x 216 dpi"},
      {{"--square"}, fx, 1836, "1836 x 2376 dots at 216 x 216 dpi"},
      {{"--dots"}, fx, 1020, "1020 x 2376 dots at 120 x 216 dpi"},
      {{"--dots", "--square"}, fx, 1836, "1836 x 2376 dots at 216 x 216 dpi"},  // the last one counts
      {{"--square", "--dots"}, fx, 1020, "1020 x 2376 dots at 120 x 216 dpi"},
      {{}, pcl, 2550, "2550 x 3300 dots at 300 x 300 dpi"},  // square already
      {{"--dots"}, pcl, 2550, "2550 x 3300 dots at 300 x 300 dpi"},
  };
  for (const Case& c : cases) {
    std::string what = c.stream.filename().string() + (c.options.empty() ? "" : " " + c.options[0]);
    const fs::path out = dir.path() / "out.png";
    std::vector<std::string> args = c.options;
    args.push_back(c.stream.string());
    args.push_back(out.string());
    ProgramRun run = RunPreview(dir, args);
    ASSERT_EQ(run.exitCode, 0) << what << ": " << run.err;
    EXPECT_NE(run.out.find(c.report), std::string::npos) << what << ": " << run.out;
    GreyImage back;
    std::string error;
    ASSERT_TRUE(ReadGreyPng(out.string(), back, error)) << error;
    EXPECT_EQ(back.width, c.width) << what;
    if (c.width == 1020) {
      // One pixel per dot: the two columns are pixels 0 and 1.
      EXPECT_EQ(back.grey[36 * 1020 + 1], 0) << what;
      EXPECT_EQ(back.grey[36 * 1020 + 2], 255) << what;
    }
  }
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
    for (const char* out : {"out.png", "out.pdf"}) {
      test::TempDir dir;
      fs::path stream = dir.Write("bad.prn", c.stream);
      ProgramRun run = RunPreview(dir, {stream.string(), (dir.path() / out).string()});
      EXPECT_EQ(run.exitCode, 1) << c.what << ", " << out;
      EXPECT_NE(run.err.find("bad.prn: "), std::string::npos) << c.what << ": " << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
      EXPECT_FALSE(fs::exists(dir.path() / out)) << c.what << ", " << out;
    }
  }
}

TEST(PreviewProgram, ReadsTheStreamFromStandardInputForADash) {
  test::TempDir dir;
  const fs::path fx = dir.Write("fx.prn", kFxPage + kFxPage);
  ChildLimits fromFile;
  fromFile.standardInput = fx;
  ProgramRun piped = RunPreview(dir, {"-", (dir.path() / "piped.png").string()}, fromFile);
  ProgramRun named = RunPreview(dir, {fx.string(), (dir.path() / "named.png").string()});
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  ASSERT_EQ(named.exitCode, 0) << named.err;
  for (const char* page : {"", "-2"}) {
    std::string pipedPng = test::ReadWholeFile(dir.path() / ("piped" + std::string(page) + ".png"));
    EXPECT_FALSE(pipedPng.empty()) << page;
    EXPECT_EQ(pipedPng, test::ReadWholeFile(dir.path() / ("named" + std::string(page) + ".png"))) << page;
  }
  // Messages name it standard input.
  ChildLimits cutShort;
  cutShort.standardInput = dir.Write("cut.prn", "\n" + ESC + "*t300R" + ESC + "*r1A" + ESC + "*b40W\x01");
  ProgramRun bad = RunPreview(dir, {"-", (dir.path() / "bad.pdf").string()}, cutShort);
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_NE(bad.err.find("picpress-preview: standard input: byte 13: raster transfer cut short"),
            std::string::npos)
      << bad.err;
  fs::create_directory(dir.path() / "folder");
  ChildLimits directory;
  directory.standardInput = dir.path() / "folder";
  ProgramRun unreadable = RunPreview(dir, {"-", (dir.path() / "bad.png").string()}, directory);
  EXPECT_EQ(unreadable.exitCode, 1);
  EXPECT_NE(unreadable.err.find("cannot read standard input: Is a directory"), std::string::npos)
      << unreadable.err;
  EXPECT_FALSE(fs::exists(dir.path() / "bad.pdf"));
  EXPECT_FALSE(fs::exists(dir.path() / "bad.png"));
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
    ProgramRun run = RunPreview(dir, {c.stream.string(), (dir.path() / "out.png").string()});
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
  fs::create_directory(dir.path() / "folder.pdf");
  struct Case {
    std::string out;
    std::string message;
    bool pdf = false;
  };
  std::vector<Case> cases{
      {(dir.path() / "missing" / "out.png").string(), "No such file or directory"},
      {(dir.path() / "folder.png").string(), "Is a directory"},
      {(dir.path() / "missing" / "out.pdf").string(), "No such file or directory"},
      {(dir.path() / "folder.pdf").string(), "Is a directory"},
  };
  // A full disk shows only when the written bytes reach it.
  if (fs::exists("/dev/full")) {
    cases.push_back({"/dev/full", "No space left on device"});
    cases.push_back({"/dev/full", "No space left on device", true});
  }
  for (const Case& c : cases) {
    std::vector<std::string> args{stream.string(), c.out};
    if (c.pdf) args.insert(args.begin(), "--pdf");
    ProgramRun run = RunPreview(dir, args);
    EXPECT_EQ(run.exitCode, 1) << c.out << ": " << run.err;
    EXPECT_NE(run.err.find(c.out + ": " + c.message), std::string::npos) << run.err;
  }
  // An unfinished PDF is removed only when it is a file: the device stays.
  if (fs::exists("/dev/full")) {
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
  EXPECT_TRUE(fs::is_directory(dir.path() / "folder.pdf"));
}

TEST(PreviewProgram, APdfThatCannotBeFinishedIsRemoved) {
  // Three pages of noise that compress badly, some 60 kB each in the PDF; the file may grow
  // to 100 kB, so the second page's write fails.
  std::string noise;
  unsigned state = 2024;
  for (int i = 0; i < 200 * 300; ++i) {
    state = state * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(state >> 16));
  }
  std::string page = ESC + "*t300R";
  for (int row = 0; row < 200; ++row) {
    page += ESC + "*r1A" + ESC + "*b300W" + noise.substr(static_cast<size_t>(row) * 300, 300) + ESC + "*rB";
  }
  page += "\f";
  test::TempDir dir;
  const fs::path stream = dir.Write("noise.prn", page + page + page);
  const fs::path out = dir.path() / "out.pdf";
  ChildLimits small;
  small.fileSize = 100'000;
  ProgramRun run = RunPreview(dir, {stream.string(), out.string()}, small);
  EXPECT_EQ(run.exitCode, 1) << run.out;
  EXPECT_NE(run.err.find(out.string() + ": File too large"), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(out));
  // Without the limit the same stream makes the whole PDF.
  ProgramRun whole = RunPreview(dir, {stream.string(), out.string()});
  EXPECT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_GT(fs::file_size(out), 150'000u);
  EXPECT_NE(whole.out.find("out.pdf: page 3, PCL"), std::string::npos) << whole.out;
}

TEST(PreviewProgram, AFailedPageKeepsThePagesBeforeIt) {
  // Page 2's file cannot be made: page 1 stays written, page 3 is not tried.
  test::TempDir dir;
  fs::path stream = dir.Write("fx.prn", kFxPage + kFxPage + kFxPage);
  fs::create_directory(dir.path() / "out-2.png");
  ProgramRun run = RunPreview(dir, {stream.string(), (dir.path() / "out.png").string()});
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
    ProgramRun run = RunPreview(dir, args);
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
  ProgramRun help = RunPreview(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.out.find("[--dots | --square] [--pdf] [--max-pages N] STREAM OUT"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("Page model: PCL pages are placed as a LaserJet places them on letter paper"),
            std::string::npos)
      << help.out;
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
    ProgramRun run = RunPreview(dir, args);
    EXPECT_EQ(run.exitCode, 2) << args[0] << " " << args.size();
    EXPECT_NE(run.err.find("usage: picpress-preview"), std::string::npos) << run.err;
  }
  EXPECT_FALSE(fs::exists(out));
  // Options in either order, with --dots keeping one pixel per dot.
  ProgramRun both = RunPreview(dir, {"--max-pages", "1", "--dots", stream.string(), out});
  EXPECT_EQ(both.exitCode, 0) << both.err;
  EXPECT_NE(both.out.find("1020 x 2376 dots at 120 x 216 dpi"), std::string::npos) << both.out;
  // A PDF for a name ending in .pdf in any case, or for --pdf whatever the name.
  struct Output {
    std::vector<std::string> args;
    std::string name;
    bool pdf;
  };
  const Output outputs[] = {
      {{}, "a.pdf", true},    {{}, "b.PDF", true},      {{"--pdf"}, "c.png", true},
      {{"--pdf"}, "d", true}, {{}, "e.pdf.png", false},
  };
  for (const Output& o : outputs) {
    std::vector<std::string> args = o.args;
    args.push_back(stream.string());
    args.push_back((dir.path() / o.name).string());
    ProgramRun run = RunPreview(dir, args);
    ASSERT_EQ(run.exitCode, 0) << o.name << ": " << run.err;
    std::string written = test::ReadWholeFile(dir.path() / o.name);
    EXPECT_EQ(written.starts_with("%PDF-"), o.pdf) << o.name;
    EXPECT_EQ(written.starts_with("\x89PNG"), !o.pdf) << o.name;
  }
}

// At one byte a dot for every page, 400 pages at 300 dpi took 3.3 GB; one page packed is 1 MB,
// so a few MB over the one-page run leaves no room for a second page kept.
void ExpectFourHundredPagesInTheMemoryOfOne(const std::string& extension) {
  test::TempDir dir;
  fs::create_directory(dir.path() / "one");
  fs::create_directory(dir.path() / "many");
  const fs::path oneOut = dir.path() / "one" / ("p" + extension);
  const fs::path manyOut = dir.path() / "many" / ("p" + extension);
  ChildLimits measured;
  measured.noSanitizerQuarantine = true;
  ProgramRun one =
      RunPreview(dir, {dir.Write("one.prn", PclPagesOfARow(1)).string(), oneOut.string()}, measured);
  ProgramRun many =
      RunPreview(dir, {dir.Write("many.prn", PclPagesOfARow(400)).string(), manyOut.string()}, measured);
  ASSERT_EQ(one.exitCode, 0) << one.err;
  ASSERT_EQ(many.exitCode, 0) << many.err;
  EXPECT_NE(many.out.find("page 400, PCL, 2550 x 3300 dots at 300 x 300 dpi, 1200 dots printed"),
            std::string::npos);
  EXPECT_EQ(fs::exists(dir.path() / "many" / ("p-400" + extension)), extension == ".png");
  EXPECT_FALSE(fs::exists(dir.path() / "many" / ("p-401" + extension)));
  EXPECT_GT(one.maxRssKb, 0);
  EXPECT_LT(many.maxRssKb, one.maxRssKb + 4 * 1024) << "one page: " << one.maxRssKb << " kB";
}

TEST(PreviewProgram, FourHundredPagesTakeTheMemoryOfOne) {
  ExpectFourHundredPagesInTheMemoryOfOne(".png");
}

// The PDF is one file, and each page goes out to it as soon as it is drawn.
TEST(PreviewProgram, FourHundredPdfPagesTakeTheMemoryOfOne) {
  ExpectFourHundredPagesInTheMemoryOfOne(".pdf");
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
  ProgramRun run = RunPreview(dir, {stream.string(), (dir.path() / "out.png").string()}, limits);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_NE(run.err.find("huge.prn: Cannot allocate memory"), std::string::npos) << run.err;
}

// The names in a directory, the run's own stdout and stderr files left out.
std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name != "stdout" && name != "stderr") names.insert(name);
  }
  return names;
}

// A PCL page of 200 rows of noise that compresses badly: some 60 kB in a PNG or a PDF.
std::string NoisePage() {
  std::string page = ESC + "*t300R";
  unsigned state = 2024;
  for (int row = 0; row < 200; ++row) {
    page += ESC + "*r1A" + ESC + "*b300W";
    for (int i = 0; i < 300; ++i) {
      state = state * 1103515245u + 12345u;
      page.push_back(static_cast<char>(state >> 16));
    }
    page += ESC + "*rB";
  }
  return page + "\f";
}

// Ended by a signal while the PDF is being written: nothing of it is left, neither the PDF
// nor its temporary file, and the run ends as that signal ends it.
TEST(PreviewProgram, APdfInterruptedByASignalLeavesNoFile) {
  test::TempDir dir;
  const fs::path stream = dir.Write("many.prn", PclPagesOfARow(3000));
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(strsignal(signal));
    const fs::path outDir = dir.path() / ("out-" + std::to_string(signal));
    fs::create_directory(outDir);
    // A PDF of the name there before stays as it was.
    const fs::path out = outDir / "pages.pdf";
    { std::ofstream(out) << "the old file"; }
    bool seen = false;
    test::ChildSetup setup;
    setup.env["PAPERSIZE"] = "letter";
    setup.whileRunning = [&](pid_t pid) {
      // The temporary file appears once the pages are counted and the writing begins.
      for (int i = 0; i < 20000 && !seen; ++i) {
        for (const std::string& name : Names(outDir)) seen = seen || name.starts_with(".pages.pdf.");
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      ::kill(pid, signal);
    };
    test::ChildRun run = test::RunBinary(PICPRESS_PREVIEW_BINARY,
                                         {"--max-pages", "5000", stream.string(), out.string()}, setup);
    EXPECT_TRUE(seen) << "the writing was never seen";
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status << " " << run.err;
    EXPECT_EQ(WTERMSIG(run.status), signal);
    EXPECT_EQ(Names(outDir), std::set<std::string>{"pages.pdf"});
    EXPECT_EQ(test::ReadWholeFile(out), "the old file");
  }
}

// A stream file cut short while the pages are written (the mapping it is read through then
// faults) ends with a message and exit code 1, and leaves no file behind.
TEST(PreviewProgram, AStreamCutShortWhileItIsReadEndsWithAMessage) {
  test::TempDir dir;
  const fs::path stream = dir.Write("many.prn", PclPagesOfARow(3000));
  const fs::path outDir = dir.path() / "out";
  fs::create_directory(outDir);
  bool seen = false;
  test::ChildSetup setup;
  setup.env["PAPERSIZE"] = "letter";
  setup.whileRunning = [&](pid_t) {
    for (int i = 0; i < 20000 && !seen; ++i) {
      for (const std::string& name : Names(outDir)) seen = seen || name.starts_with(".pages.pdf.");
      if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    fs::resize_file(stream, 0);
  };
  test::ChildRun run =
      test::RunBinary(PICPRESS_PREVIEW_BINARY,
                      {"--max-pages", "5000", stream.string(), (outDir / "pages.pdf").string()}, setup);
  EXPECT_TRUE(seen) << "the writing was never seen";
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status << " " << run.err;
  EXPECT_EQ(WEXITSTATUS(run.status), 1);
  EXPECT_NE(run.err.find("picpress-preview: the stream was cut short while it was read"), std::string::npos)
      << run.err;
  EXPECT_EQ(Names(outDir), std::set<std::string>{});
}

// A page that cannot be written whole, as on a full disk (here a file-size limit, which fails
// the write as a full disk does), leaves no file of it; the pages before it stay.
TEST(PreviewProgram, APageThatCannotBeWrittenWholeLeavesNoFile) {
  test::TempDir dir;
  const std::string blank = ESC + "*t300R" + ESC + "*r1A" + ESC + "*b1W\x80" + ESC + "*rB\f";
  const fs::path stream = dir.Write("in/two.prn", blank + NoisePage());
  ChildLimits small;
  small.fileSize = 20'000;
  for (const char* name : {"out.png", "out.pdf"}) {
    SCOPED_TRACE(name);
    fs::create_directory(dir.path() / "o");
    ProgramRun run = RunPreview(dir, {stream.string(), (dir.path() / "o" / name).string()}, small);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_NE(run.err.find(std::string(name == std::string("out.png") ? "out-2.png" : "out.pdf") +
                           ": File too large"),
              std::string::npos)
        << run.err;
    const bool png = name == std::string("out.png");
    EXPECT_EQ(Names(dir.path() / "o"), png ? std::set<std::string>{"out.png"} : std::set<std::string>{});
    fs::remove_all(dir.path() / "o");
  }
}

// A file replaced keeps its mode, and a symbolic link as OUT stays a link: the file it names
// is the one written.
TEST(PreviewProgram, AReplacedFileKeepsItsModeAndALinkStays) {
  test::TempDir dir;
  const fs::path fx = dir.Write("fx.prn", kFxPage);
  const fs::path kept = dir.Write("kept.png", "old");
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path target = dir.Write("target.png", "old");
  const fs::path link = dir.path() / "link.png";
  fs::create_symlink(target, link);
  for (const fs::path& out : {kept, link}) {
    ProgramRun run = RunPreview(dir, {fx.string(), out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(test::ReadWholeFile(out).starts_with("\x89PNG")) << out;
  }
  EXPECT_EQ(fs::status(kept).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(test::ReadWholeFile(target).starts_with("\x89PNG"));
}

// The counting pass keeps nothing of a page but its bitmap, and the stream is read in place:
// ten million rows of ESC *b0W on one page once took 700 MB, then the stream's own size more
// than one row; a million now take no more than one row does.
TEST(PreviewProgram, AStreamOfEmptyRowsTakesTheMemoryOfItsPage) {
  test::TempDir dir;
  std::string rows = "\n" + ESC + "*t300R" + ESC + "*r1A";
  for (int i = 0; i < 1'000'000; ++i) rows += ESC + "*b0W";
  rows += ESC + "*rB\f";
  const std::string one = "\n" + ESC + "*t300R" + ESC + "*r1A" + ESC + "*b0W" + ESC + "*rB\f";
  ChildLimits measured;
  measured.noSanitizerQuarantine = true;
  for (const char* out : {"p.png", "p.pdf"}) {
    SCOPED_TRACE(out);
    ProgramRun small =
        RunPreview(dir, {dir.Write("one.prn", one).string(), (dir.path() / out).string()}, measured);
    ProgramRun large =
        RunPreview(dir, {dir.Write("rows.prn", rows).string(), (dir.path() / out).string()}, measured);
    ASSERT_EQ(small.exitCode, 0) << small.err;
    ASSERT_EQ(large.exitCode, 0) << large.err;
    EXPECT_NE(large.out.find("page 1, PCL, 2550 x 3300 dots at 300 x 300 dpi, 0 dots printed"),
              std::string::npos)
        << large.out;
    const long streamKb = static_cast<long>(rows.size() / 1024);
    EXPECT_GT(small.maxRssKb, 0);
    EXPECT_LT(large.maxRssKb, small.maxRssKb + 4 * 1024)
        << "one row: " << small.maxRssKb << " kB, the stream " << streamKb << " kB";
  }
}

// A stream written to a file in large writes, as fast as the disk takes it: head, count times
// the five bytes of unit, tail.
fs::path WriteRepeated(const test::TempDir& dir, const std::string& name, const std::string& head,
                       const std::string& unit, size_t count, const std::string& tail) {
  const fs::path path = dir.path() / name;
  std::ofstream file(path, std::ios::binary);
  file << head;
  const size_t perBlock = 200'000;
  std::string block;
  for (size_t i = 0; i < perBlock; ++i) block += unit;
  for (size_t written = 0; written < count; written += perBlock)
    file.write(block.data(), static_cast<std::streamsize>(std::min(perBlock, count - written) * unit.size()));
  file << tail;
  EXPECT_TRUE(file.good()) << path;
  return path;
}

// count rows of ESC *b0W on one page.
fs::path WriteEmptyRows(const test::TempDir& dir, const std::string& name, size_t count) {
  return WriteRepeated(dir, name, "\n" + ESC + "*t300R" + ESC + "*r1A", ESC + "*b0W", count, ESC + "*rB\f");
}

// A 75-dpi row, count cursor moves that move nothing, then a 300-dpi row of one dot: a page
// drawn one pixel per dot starts over on the finer grid when it meets that row.
fs::path WriteFinerAtTheEnd(const test::TempDir& dir, const std::string& name, size_t count) {
  return WriteRepeated(dir, name, "\n" + ESC + "*t75R" + ESC + "*r1A" + ESC + "*b0W" + ESC + "*rB",
                       ESC + "&a0C", count, ESC + "*t300R" + ESC + "*r1A" + ESC + "*b1W\x80" + ESC + "*rB\f");
}

// Some hundred MB of stream, many times a page's size, take the memory of the page: the stream
// is read in place and what the decoding has read is let go as it goes, in both passes, from a
// file and from a pipe (which is first copied to a temporary file), and also when the page
// starts over on a finer grid part of the way.
TEST(PreviewProgram, AStreamMuchLargerThanAPageTakesTheMemoryOfThePage) {
#ifdef PICPRESS_UNDER_ASAN
  const size_t rows = 10'000'000;  // 50 MB: a sanitized decoder is slow
#else
  const size_t rows = 40'000'000;  // 200 MB
#endif
  test::TempDir dir;
  ChildLimits measured;
  measured.noSanitizerQuarantine = true;
  measured.env["PAPERSIZE"] = "letter";
  const fs::path one = WriteEmptyRows(dir, "one.prn", 1);
  struct Case {
    const char* what;
    bool finer;
    bool piped;
    const char* out;
    const char* page;  // the page line the run shows
  };
  const Case cases[] = {
      {"from a file", false, false, "p.png",
       "page 1, PCL, 2550 x 3300 dots at 300 x 300 dpi, 0 dots printed"},
      {"from a pipe", false, true, "p.png", "page 1, PCL, 2550 x 3300 dots at 300 x 300 dpi, 0 dots printed"},
      {"started over", true, false, "p.pdf",
       "page 1, PCL, 2550 x 3300 dots at 300 x 300 dpi, 1 dots printed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = dir.path() / c.out;
    const fs::path large =
        c.finer ? WriteFinerAtTheEnd(dir, "large.prn", rows / 4) : WriteEmptyRows(dir, "large.prn", rows);
    const std::string preview = PICPRESS_PREVIEW_BINARY;
    ProgramRun small = test::RunProgram(dir, {preview, one.string(), out.string()}, measured);
    ProgramRun run = c.piped ? test::RunProgram(dir,
                                                {"/bin/sh", "-c",
                                                 "cat '" + large.string() + "' | exec '" + preview + "' - '" +
                                                     out.string() + "'"},
                                                measured)
                             : test::RunProgram(dir, {preview, large.string(), out.string()}, measured);
    const long streamKb = static_cast<long>(fs::file_size(large) / 1024);
    fs::remove(large);
    ASSERT_EQ(small.exitCode, 0) << small.err;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.page), std::string::npos) << run.out;
    EXPECT_GT(small.maxRssKb, 0);
    EXPECT_LT(run.maxRssKb, small.maxRssKb + 4 * 1024)
        << "one row: " << small.maxRssKb << " kB, the stream " << streamKb << " kB";
  }
}

// A pipe is copied to a temporary file in TMPDIR; a copy that cannot be written is a message
// that names the place, and no page is written.
TEST(PreviewProgram, AStreamThatCannotBeCopiedSaysWhere) {
  test::TempDir dir;
  const fs::path stream = WriteEmptyRows(dir, "rows.prn", 100'000);
  ChildLimits limited;
  limited.fileSize = 100'000;
  limited.env["TMPDIR"] = dir.path().string();
  const fs::path out = dir.path() / "p.png";
  ProgramRun run = test::RunProgram(dir,
                                    {"/bin/sh", "-c",
                                     "cat '" + stream.string() + "' | exec '" +
                                         std::string(PICPRESS_PREVIEW_BINARY) + "' - '" + out.string() + "'"},
                                    limited);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("picpress-preview: standard input: cannot copy it to a temporary file in " +
                         dir.path().string() + ": File too large"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"rows.prn"}));
}

// The paper: --paper, else the system's as libpaper reads it (PAPERSIZE, then the file
// PAPERCONF names), letter when none is set or the system's is another size.
TEST(PreviewProgram, ThePaperIsTheOptionsOrTheSystems) {
  test::TempDir dir;
  const fs::path pcl =
      dir.Write("pcl.prn", "\n" + ESC + "*t300R" + ESC + "*r1A" + ESC + "*b1W\x80" + ESC + "*rB\f");
  const fs::path fx = dir.Write("fx.prn", kFxPage);
  const fs::path a4File = dir.Write("papersize-a4", "# the system's paper\na4\n");
  const fs::path legalFile = dir.Write("papersize-legal", "legal\n");
  const std::string a4Pcl = "2480 x 3508 dots at 300 x 300 dpi";
  const std::string letterPcl = "2550 x 3300 dots at 300 x 300 dpi";
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::map<std::string, std::string> env;
    fs::path stream;
    std::string report;
    const char* warning;
  };
  const Case cases[] = {
      {"--paper a4", {"--paper", "a4"}, {{"PAPERSIZE", "letter"}}, pcl, a4Pcl, nullptr},
      {"--paper=letter", {"--paper=letter"}, {{"PAPERSIZE", "a4"}}, pcl, letterPcl, nullptr},
      {"PAPERSIZE", {}, {{"PAPERSIZE", "a4"}}, pcl, a4Pcl, nullptr},
      {"PAPERSIZE in capitals", {}, {{"PAPERSIZE", "A4"}}, pcl, a4Pcl, nullptr},
      {"PAPERSIZE before the file",
       {},
       {{"PAPERSIZE", "letter"}, {"PAPERCONF", a4File.string()}},
       pcl,
       letterPcl,
       nullptr},
      {"the papersize file", {}, {{"PAPERCONF", a4File.string()}}, pcl, a4Pcl, nullptr},
      {"no file", {}, {{"PAPERCONF", (dir.path() / "none").string()}}, pcl, letterPcl, nullptr},
      {"another size",
       {},
       {{"PAPERCONF", legalFile.string()}},
       pcl,
       letterPcl,
       "the system's paper is legal, not letter or a4: letter is used"},
      // An Epson form is the paper too: 297 mm is 2526 rows at 216 dpi; 210 mm, 992 columns at
      // 120 dpi, stretched to 1785 pixels at 216.
      {"an FX page on A4", {"--paper", "a4"}, {}, fx, "1785 x 2526 dots at 216 x 216 dpi", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChildLimits limits;
    limits.env = c.env;
    std::vector<std::string> args = c.options;
    args.push_back(c.stream.string());
    args.push_back((dir.path() / "out.png").string());
    ProgramRun run = RunPreview(dir, args, limits);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find(c.report), std::string::npos) << run.out;
    if (c.warning == nullptr) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_NE(run.err.find(c.warning), std::string::npos) << run.err;
    }
  }
  // A PDF's pages are the paper's size.
  for (const char* paper : {"a4", "letter"}) {
    const fs::path out = dir.path() / (std::string(paper) + ".pdf");
    ProgramRun run = RunPreview(dir, {"--paper", paper, pcl.string(), out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::string pdf = test::ReadWholeFile(out);
    const std::string box =
        paper == std::string("a4") ? "/MediaBox [ 0 0 595.2" : "/MediaBox [ 0 0 612 792 ]";
    EXPECT_NE(pdf.find(box), std::string::npos) << paper;
  }
  ProgramRun wrong = RunPreview(dir, {"--paper", "legal", pcl.string(), (dir.path() / "x.png").string()});
  EXPECT_EQ(wrong.exitCode, 2);
  EXPECT_NE(wrong.err.find("--paper wants letter or a4, not 'legal'"), std::string::npos) << wrong.err;
}

// Standard output as OUT: the picture goes there (a PDF through a pipe is whole), the page
// lines go to standard error.
TEST(PreviewProgram, StandardOutputIsThePicture) {
  test::TempDir dir;
  const fs::path two = dir.Write("two.prn", kFxPage + kFxPage);
  const fs::path one = dir.Write("one.prn", kFxPage);
  test::ChildSetup setup;
  setup.env["PAPERSIZE"] = "letter";
  for (const char* out : {"-", "/dev/stdout"}) {
    SCOPED_TRACE(out);
    test::ChildRun pdf = test::RunBinary(PICPRESS_PREVIEW_BINARY, {"--pdf", two.string(), out}, setup);
    ASSERT_EQ(pdf.ExitCode(), 0) << pdf.err;
    EXPECT_TRUE(pdf.out.starts_with("%PDF-"));
    EXPECT_TRUE(pdf.out.ends_with("%%EOF\n")) << pdf.out.substr(pdf.out.size() - 20);
    EXPECT_NE(pdf.err.find(": page 2, Epson FX, 1020 x 2376 dots at 120 x 216 dpi"), std::string::npos)
        << pdf.err;
    const std::string pdfinfo = test::FindProgram("pdfinfo");
    if (!pdfinfo.empty()) {
      ProgramRun info = test::RunProgram(dir, {pdfinfo, dir.Write("piped.pdf", pdf.out).string()});
      EXPECT_EQ(info.exitCode, 0) << info.err;
      EXPECT_NE(info.out.find("Pages:           2\n"), std::string::npos) << info.out;
    }
  }
  test::ChildRun png = test::RunBinary(PICPRESS_PREVIEW_BINARY, {"--png", one.string(), "-"}, setup);
  ASSERT_EQ(png.ExitCode(), 0) << png.err;
  GreyImage back;
  std::string error;
  ASSERT_TRUE(ReadGreyPng(dir.Write("piped.png", png.out).string(), back, error)) << error;
  EXPECT_EQ(back.width, 1836);
  EXPECT_NE(png.err.find("standard output: page 1, Epson FX, 1836 x 2376 dots"), std::string::npos)
      << png.err;
  // A PNG holds one page: a stream of two is refused before anything is written.
  test::ChildRun twoPng = test::RunBinary(PICPRESS_PREVIEW_BINARY, {"--png", two.string(), "-"}, setup);
  EXPECT_EQ(twoPng.ExitCode(), 1);
  EXPECT_EQ(twoPng.out, "");
  EXPECT_NE(twoPng.err.find("2 pages do not go in one PNG on standard output"), std::string::npos)
      << twoPng.err;
}

// What the name does not say is refused before the stream is read: the stream named here does
// not exist, and the message is about the command line.
TEST(PreviewProgram, AWrongCommandLineIsAShortMessage) {
  test::TempDir dir;
  const std::string missing = (dir.path() / "missing.prn").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{missing, (dir.path() / "out.jpg").string()}, "out.jpg: not a name it writes (.png or .pdf"},
      {{missing, (dir.path() / "out.PDFX").string()}, "out.PDFX: not a name it writes"},
      {{missing, "-"}, "standard output (OUT -) needs --png or --pdf"},
      {{"--wide", missing, "x.png"}, "unknown option --wide"},
      {{missing}, "a STREAM and an OUT are wanted"},
      {{missing, "a.png", "b.png"}, "one STREAM and one OUT, not more"},
      {{"--max-pages", "0", missing, "x.png"},
       "--max-pages wants a whole number of pages from 1 up, not '0'"},
      {{"--paper"}, "--paper wants letter or a4, not ''"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    ProgramRun run = RunPreview(dir, c.args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("picpress-preview: " + std::string())) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(run.err.ends_with("\nTry 'picpress-preview --help' for more information.\n")) << run.err;
    EXPECT_EQ(run.err.find("Page model"), std::string::npos) << "the whole help is not a short message";
  }
  // Named by an option, any name is written; the extension's case does not matter.
  const fs::path fx = dir.Write("fx.prn", kFxPage);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--png", fx.string(), (dir.path() / "a.jpg").string()},
        std::vector<std::string>{fx.string(), (dir.path() / "b.PNG").string()}}) {
    ProgramRun run = RunPreview(dir, args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(test::ReadWholeFile(args.back()).starts_with("\x89PNG")) << args.back();
  }
}

TEST(PreviewProgram, HelpListsUsageOptionsAndExitStatus) {
  test::TempDir dir;
  ProgramRun help = RunPreview(dir, {"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_TRUE(help.out.starts_with("usage: picpress-preview [--paper letter|a4] [--png]")) << help.out;
  for (const char* line : {"\nOptions:\n", "      --paper letter|a4  the paper printed on",
                           "      --png              PNG files, whatever OUT's name",
                           "      --max-pages N      refuse a stream of more than N pages",
                           "\nExit status: 0 when every page was written"}) {
    EXPECT_NE(help.out.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(help.err, "");
  if (fs::exists("/dev/full")) {
    // Help that cannot be written is an error, as it is for coreutils.
    ProgramRun full =
        test::RunProgram(dir, {"/bin/sh", "-c", std::string(PICPRESS_PREVIEW_BINARY) + " --help >/dev/full"});
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("picpress-preview: standard output: No space left on device"), std::string::npos)
        << full.err;
  }
}

}  // namespace
}  // namespace picpress::tools
