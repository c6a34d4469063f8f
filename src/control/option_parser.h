#pragma once
// Options on a command line as getopt_long reads them, over a table that each command declares:
// bundled short options (-qv), a short option's value attached or in the next word (-pfx,
// -p fx, -o-), long options abbreviated while they stay unique (--res lo), a long option's value
// after '=' or in the next word (--out=FILE, --output FILE), operands anywhere among the options,
// "-" an operand, and "--" ending the options. A pure function: words in, a record out.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace picpress {

// One option a command takes.
struct OptionSpec {
  std::string_view longName;  // without the dashes; every option has one
  char shortName = 0;         // 0: none
  bool takesValue = false;
};

// One option found, in the order given.
struct FoundOption {
  const OptionSpec* spec = nullptr;  // into the command's table
  std::string value;                 // for an option that takes one ("" may be given: --output=)
  size_t word = 0;                   // the index of the word that named it
};

struct Operand {
  std::string text;
  size_t word = 0;
};

struct ParsedOptions {
  std::vector<FoundOption> options;  // those before the first word that does not fit
  std::vector<Operand> operands;     // likewise
  // Why a word does not fit, without the program's name: "unknown option --colour",
  // "ambiguous option --p: --printer or --port", "-p needs a value", "--eject takes no value".
  // Empty when every word fits; the reading stops at the first that does not.
  std::string error;
  size_t errorWord = 0;
};

// Reads words[first..]. A long option's name in the messages is its whole name, as the table
// has it; a short one's is as given ("-x").
ParsedOptions ParseOptions(std::span<const OptionSpec> table, const std::vector<std::string>& words,
                           size_t first = 0);

// A command's options as one table of rules, each an OptionSpec `spec` beside what the option
// does: the specs for ParseOptions, in the table's order.
template <typename Rule, size_t N>
constexpr std::array<OptionSpec, N> SpecsOf(const Rule (&rules)[N]) {
  std::array<OptionSpec, N> specs{};
  for (size_t i = 0; i < N; ++i) specs[i] = rules[i].spec;
  return specs;
}

// The rule of an option that ParseOptions found in `specs`, made by SpecsOf(rules).
template <typename Rule, size_t N>
const Rule& RuleOf(const FoundOption& found, const Rule (&rules)[N], const std::array<OptionSpec, N>& specs) {
  return rules[static_cast<size_t>(found.spec - specs.data())];
}

// The text in lower case (ASCII): option words are taken in any case.
std::string LowerCase(std::string_view text);

// What an option's word chooses among `choices`, in any case; nothing for another word.
template <typename T>
std::optional<T> ChoiceOf(std::string_view word,
                          std::initializer_list<std::pair<std::string_view, T>> choices) {
  const std::string lower = LowerCase(word);
  for (const auto& [name, value] : choices)
    if (name == lower) return value;
  return std::nullopt;
}

}  // namespace picpress
