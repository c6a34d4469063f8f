// The chart type on the desktop: the shared-mime-info package (a valid file, and GIO naming a
// chart by its header and leaving a Mac PICT or a troff drawing named .pic alone), the magic
// entry for file(1), and the thumbnailer entry's command making a PNG of the size asked.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "png_reader.h"
#include "port_run_support.h"
#include "test_support.h"
#include "tools_run_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;

constexpr char kChartType[] = "image/x-lotus-1-2-3-chart";

fs::path Packaged(const char* name) {
  return fs::path(PICPRESS_SOURCE_DIR) / "packaging" / "desktop" / name;
}

// A Mac PICT version 2 picture: the 512-byte file header, the size, the frame, then the
// version and header opcodes.
std::string MacPict() {
  return std::string(512, '\0') +
         std::string("\0\0\0\0\0\0\0\x10\0\x10\0\x11\x02\xff\x0c\0\xff\xfe\0\0", 20) + std::string(100, '\0');
}

struct NamedFile {
  const char* name;
  std::string bytes;
  bool chart;
};

std::vector<NamedFile> Files() {
  return {
      {"sales.pic", SampleBytes("BAR.PIC"), true},
      {"SALES", SampleBytes("BAR.PIC"), true},  // no name to go by: the header says it
      {"drawing.pic", MacPict(), false},
      {"figure.pic", ".PS\nbox \"chart\"\n.PE\n", false},
      {"empty.pic", "", false},
  };
}

TEST(DesktopFiles, TheMimePackageIsValidAndNamesChartsByTheirHeader) {
  const std::string xmllint = FindProgram("xmllint");
  if (xmllint.empty()) GTEST_SKIP() << "xmllint is not installed (Debian: libxml2-utils)";
  TempDir dir;
  const ProgramRun valid =
      RunProgram(dir, {xmllint, "--noout", "--nonet", Packaged("picpress-mime.xml").string()});
  EXPECT_EQ(valid.exitCode, 0) << valid.err;
  EXPECT_EQ(valid.err, "");

  // A MIME database of its own: freedesktop.org's types and ours, as update-mime-database
  // builds it from the packages, and GIO reading it.
  const std::string update = FindProgram("update-mime-database");
  const std::string gio = FindProgram("gio");
  const fs::path freedesktop = "/usr/share/mime/packages/freedesktop.org.xml";
  if (update.empty() || gio.empty() || !fs::exists(freedesktop))
    GTEST_SKIP() << "update-mime-database or gio is not installed (Debian: shared-mime-info, libglib2.0-bin)";
  fs::create_directories(dir.path() / "mime" / "packages");
  fs::copy_file(freedesktop, dir.path() / "mime" / "packages" / "freedesktop.org.xml");
  fs::copy_file(Packaged("picpress-mime.xml"), dir.path() / "mime" / "packages" / "picpress.xml");
  ChildSetup setup;
  setup.env["XDG_DATA_HOME"] = dir.path().string();
  setup.env["XDG_DATA_DIRS"] = dir.path().string();
  // Quiet but for what it finds wrong in a package.
  const ChildRun built = RunBinary(update.c_str(), {(dir.path() / "mime").string()}, setup);
  ASSERT_EQ(built.ExitCode(), 0) << built.err;
  EXPECT_EQ(built.err, "");

  for (const NamedFile& file : Files()) {
    SCOPED_TRACE(file.name);
    const fs::path path = dir.Write(std::string("files/") + file.name, file.bytes);
    const ChildRun info =
        RunBinary(gio.c_str(), {"info", "-a", "standard::content-type", path.string()}, setup);
    ASSERT_EQ(info.ExitCode(), 0) << info.err;
    const size_t found = info.out.find("standard::content-type: ");
    ASSERT_NE(found, std::string::npos) << info.out;
    std::string type = info.out.substr(found + std::string("standard::content-type: ").size());
    type.erase(type.find_last_not_of("\n") + 1);
    EXPECT_EQ(type == kChartType, file.chart) << type;
  }
}

TEST(DesktopFiles, TheMagicEntryNamesAChartAndNothingElse) {
  const std::string file = FindProgram("file");
  if (file.empty()) GTEST_SKIP() << "file is not installed";
  TempDir dir;
  for (const NamedFile& named : Files()) {
    SCOPED_TRACE(named.name);
    const fs::path path = dir.Write(named.name, named.bytes);
    const ProgramRun described =
        RunProgram(dir, {file, "-b", "-m", Packaged("picpress.magic").string(), path.string()});
    ASSERT_EQ(described.exitCode, 0) << described.err;
    EXPECT_EQ(described.out == "Lotus 1-2-3 chart (PIC)\n", named.chart) << described.out;
    const ProgramRun typed = RunProgram(
        dir, {file, "-b", "--mime-type", "-m", Packaged("picpress.magic").string(), path.string()});
    EXPECT_EQ(typed.out == std::string(kChartType) + "\n", named.chart) << typed.out;
  }
}

// The thumbnailer's Exec line as a file manager runs it: %s the size, %i the chart, %o the PNG.
TEST(DesktopFiles, TheThumbnailerMakesAPngOfTheSizeAsked) {
  std::ifstream entry(Packaged("picpress.thumbnailer"));
  std::string line;
  std::vector<std::string> exec;
  bool forCharts = false;
  while (std::getline(entry, line)) {
    if (line.rfind("Exec=", 0) == 0) {
      std::stringstream words(line.substr(5));
      for (std::string word; words >> word;) exec.push_back(word);
    }
    if (line == std::string("MimeType=") + kChartType + ";") forCharts = true;
  }
  EXPECT_TRUE(forCharts);
  ASSERT_FALSE(exec.empty());
  ASSERT_EQ(exec[0], "picpress");
  const ChildRun convert = RunBinary(PICPRESS_BINARY, {"convert", "--help"});
  if (convert.err.find("unknown command 'convert'") != std::string::npos)
    GTEST_SKIP() << "picpress convert is not built yet: the thumbnailer's command cannot run";

  TempDir dir;
  const std::string chart = dir.Write("sales.pic", SampleBytes("BAR.PIC")).string();
  for (const int size : {128, 256}) {
    SCOPED_TRACE(size);
    const std::string png = (dir.path() / ("thumb-" + std::to_string(size) + ".png")).string();
    std::vector<std::string> args;
    for (size_t i = 1; i < exec.size(); ++i)
      args.push_back(exec[i] == "%s"   ? std::to_string(size)
                     : exec[i] == "%i" ? chart
                     : exec[i] == "%o" ? png
                                       : exec[i]);
    const ChildRun run = RunBinary(PICPRESS_BINARY, args);
    ASSERT_EQ(run.ExitCode(), 0) << run.err;
    tools::GreyImage image;
    std::string error;
    ASSERT_TRUE(tools::ReadGreyPng(png, image, error)) << error;
    // The chart's frame is wider than high: the size asked is its width.
    EXPECT_EQ(image.width, size);
    EXPECT_LT(image.height, size);
    EXPECT_GT(image.height, size / 2);
  }
}

}  // namespace
}  // namespace picpress::test
