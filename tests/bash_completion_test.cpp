// The bash completion of picpress, sourced into a bash of its own: what Tab offers after each
// command line, as bash would call the completion.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;

// The words of a command line with the cursor at the end of the last one.
std::vector<std::string> Offered(const std::vector<std::string>& words, const fs::path& directory) {
  const std::string script =
      "source \"$0\" || exit 3\n"
      "[ \"$(complete -p picpress)\" = 'complete -F _picpress picpress' ] || exit 4\n"
      "COMP_WORDS=(\"$@\")\n"
      "COMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n"
      "_picpress\n"
      "printf '%s\\n' \"${COMPREPLY[@]}\"\n";
  std::vector<std::string> args = {"--norc", "--noprofile", "-c", script,
                                   (fs::path(PICPRESS_SOURCE_DIR) / "completion" / "picpress").string()};
  args.insert(args.end(), words.begin(), words.end());
  ChildSetup setup;
  setup.directory = directory;
  ChildRun run = RunBinary("/bin/bash", args, setup);
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<std::string> offered = Lines(run.out);
  std::erase(offered, "");
  std::sort(offered.begin(), offered.end());
  return offered;
}

TEST(BashCompletion, CommandsOptionsTheirWordsAndChartFiles) {
  TempDir dir;
  dir.Write("bar.pic", "");
  dir.Write("LINE.PIC", "");
  dir.Write("notes.txt", "");
  fs::create_directory(dir.path() / "charts");
  using Words = std::vector<std::string>;
  struct Case {
    Words words;  // after "picpress"
    Words offered;
  } cases[] = {
      {{""}, {"--help", "--version", "convert", "ports", "print"}},
      {{"p"}, {"ports", "print"}},
      {{"ports", "--"}, {"--help", "--version"}},
      {{"print", "--no"}, {"--no-eject"}},
      {{"print", "--ver"}, {"--verbose", "--version"}},
      {{"print", "-p", ""}, {"fx", "laserjet", "lq"}},
      {{"print", "-qp", "l"}, {"laserjet", "lq"}},
      {{"print", "--printer", "=", "l"}, {"laserjet", "lq"}},
      {{"print", "--printer=l"}, {"laserjet", "lq"}},
      {{"print", "--res", ""}, {"hi", "lo"}},
      {{"print", "-s", "f"}, {"full"}},
      {{"print", "--port", "3"}, {"3"}},
      // Charts: the PIC files in either case and the directories, not the other files.
      {{"print", "-p", "fx", ""}, {"LINE.PIC", "bar.pic", "charts"}},
      {{"print", "-p", "fx", "b"}, {"bar.pic"}},
      {{"convert", "L"}, {"LINE.PIC"}},
      {{"convert", "--format", "p"}, {"pdf", "png"}},
      {{"convert", "--page", ""}, {"a4", "letter"}},
      {{"convert", "--m"}, {"--mono"}},
      {{"convert", "--force", "b"}, {"bar.pic"}},
      {{"print", "--co"}, {"--copies"}},
      // Any file may be the output.
      {{"print", "-o", "n"}, {"notes.txt"}},
  };
  for (const Case& c : cases) {
    std::string line = "picpress";
    for (const std::string& w : c.words) line += " " + w;
    SCOPED_TRACE(line + "<Tab>");
    Words words = {"picpress"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(Offered(words, dir.path()), c.offered);
  }
}

}  // namespace
}  // namespace picpress::test
