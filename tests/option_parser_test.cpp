// The option reader that every command's parser shares, on a table of its own: the spellings
// getopt_long users write, and every word it refuses with the reason.
#include "control/option_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace picpress::test {
namespace {

constexpr OptionSpec kTable[] = {
    {"colour", 'c', true},   {"count", 'n', true},  {"quiet", 'q', false},
    {"verbose", 'v', false}, {"version", 0, false}, {"in", 'i', true},
};

// The options found as "name=value" ("name" for one without a value), then the operands.
std::vector<std::string> Read(const std::vector<std::string>& words) {
  const ParsedOptions parsed = ParseOptions(kTable, words);
  EXPECT_EQ(parsed.error, "");
  std::vector<std::string> read;
  for (const FoundOption& option : parsed.options)
    read.push_back(std::string(option.spec->longName) + (option.spec->takesValue ? "=" + option.value : ""));
  for (const Operand& operand : parsed.operands) read.push_back("[" + operand.text + "]");
  return read;
}

TEST(OptionParser, EverySpellingOfTheSameOptions) {
  using Words = std::vector<std::string>;
  struct Case {
    Words words;
    Words read;
  } cases[] = {
      {{"-qv"}, {"quiet", "verbose"}},
      {{"-q", "-v"}, {"quiet", "verbose"}},
      {{"-cred"}, {"colour=red"}},
      {{"-c", "red"}, {"colour=red"}},
      {{"-qcred", "x"}, {"quiet", "colour=red", "[x]"}},
      {{"-qc", "red"}, {"quiet", "colour=red"}},
      // A value is the next word whatever it looks like.
      {{"-c", "-q"}, {"colour=-q"}},
      {{"-c-"}, {"colour=-"}},
      {{"--colour=red"}, {"colour=red"}},
      {{"--colour", "red"}, {"colour=red"}},
      {{"--colour="}, {"colour="}},
      {{"--colour=a=b"}, {"colour=a=b"}},
      // Abbreviations that stay unique; an exact name wins over a longer one it begins.
      {{"--col", "red"}, {"colour=red"}},
      {{"--cou=3", "-n4"}, {"count=3", "count=4"}},
      {{"--verb", "--vers"}, {"verbose", "version"}},
      {{"--in", "x"}, {"in=x"}},
      // Operands anywhere; "-" is one; "--" ends the options.
      {{"a", "-q", "b", "-", "c"}, {"quiet", "[a]", "[b]", "[-]", "[c]"}},
      {{"-q", "--", "-v", "--colour", "--"}, {"quiet", "[-v]", "[--colour]", "[--]"}},
      {{""}, {"[]"}},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& w : c.words) line += w + " ";
    SCOPED_TRACE(line);
    EXPECT_EQ(Read(c.words), c.read);
  }
}

TEST(OptionParser, AWordThatDoesNotFitStopsTheReadingWithItsReason) {
  struct Case {
    std::vector<std::string> words;
    std::string error;
    size_t errorWord;
    size_t optionsBefore;  // those read before it
  } cases[] = {
      {{"-q", "--colour"}, "--colour needs a value", 1, 1},
      {{"--col"}, "--colour needs a value", 0, 0},
      {{"-qc"}, "-c needs a value", 0, 1},
      {{"-qx", "-v"}, "unknown option -x", 0, 1},
      {{"a", "--shade", "-v"}, "unknown option --shade", 1, 0},
      {{"--quiet=yes"}, "--quiet takes no value", 0, 0},
      {{"--qu=yes"}, "--quiet takes no value", 0, 0},
      {{"-v", "--ver"}, "ambiguous option --ver: --verbose or --version", 1, 1},
      {{"--v"}, "ambiguous option --v: --verbose or --version", 0, 0},
      {{"--c", "red"}, "ambiguous option --c: --colour or --count", 0, 0},
      {{"--"}, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ParsedOptions parsed = ParseOptions(kTable, c.words);
    EXPECT_EQ(parsed.error, c.error);
    if (!c.error.empty()) {
      EXPECT_EQ(parsed.errorWord, c.errorWord);
    }
    EXPECT_EQ(parsed.options.size(), c.optionsBefore);
  }
  // Three candidates are listed in the table's order.
  constexpr OptionSpec kThree[] = {{"size", 's', true}, {"silent", 0, false}, {"sign", 0, true}};
  EXPECT_EQ(ParseOptions(kThree, {"--si"}).error, "ambiguous option --si: --size, --silent or --sign");
  // Reading starts where the caller says: a command's own name is not an operand.
  const ParsedOptions fromOne = ParseOptions(kTable, {"print", "-q", "a"}, 1);
  ASSERT_EQ(fromOne.operands.size(), 1u);
  EXPECT_EQ(fromOne.operands[0].text, "a");
  EXPECT_EQ(fromOne.operands[0].word, 2u);
}

}  // namespace
}  // namespace picpress::test
