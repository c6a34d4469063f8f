/*
 * Reads command-line words against a table of options, going left to right once and sorting them
 * into options and operands. Each option word is looked up by its long name or letter by letter,
 * and a value may use up the following word as well. The first word that does not fit ends the
 * reading, and the record goes back with what was gathered before it.
 */
#include "control/option_parser.h"

#include <cctype>

namespace picpress {
namespace {

const OptionSpec* FindShort(std::span<const OptionSpec> table, char name) {
  for (const OptionSpec& spec : table)
    if (spec.shortName != 0 && spec.shortName == name) return &spec;
  return nullptr;
}

// "--a", "--a or --b", "--a, --b or --c".
std::string Alternatives(const std::vector<const OptionSpec*>& specs) {
  std::string text;
  for (size_t i = 0; i < specs.size(); ++i) {
    if (i > 0) text += i + 1 == specs.size() ? " or " : ", ";
    text += "--" + std::string(specs[i]->longName);
  }
  return text;
}

// The long option `name` names: the one of that name, or else the only one it begins. Null
// with `error` filled when none or several do.
const OptionSpec* FindLong(std::span<const OptionSpec> table, std::string_view name, std::string& error) {
  std::vector<const OptionSpec*> begun;
  for (const OptionSpec& spec : table) {
    // An exact name wins at once, even when it also begins a longer one: with "page" and "pages"
    // in the table, --page is not ambiguous.
    if (spec.longName == name) return &spec;
    if (!name.empty() && spec.longName.starts_with(name)) begun.push_back(&spec);
  }
  if (begun.size() == 1) return begun.front();
  error = begun.empty() ? "unknown option --" + std::string(name)
                        : "ambiguous option --" + std::string(name) + ": " + Alternatives(begun);
  return nullptr;
}

}  // namespace

ParsedOptions ParseOptions(std::span<const OptionSpec> table, const std::vector<std::string>& words,
                           size_t first) {
  ParsedOptions parsed;
  // Returns the record by value, so the options and operands found so far go back beside the
  // error.
  auto fail = [&parsed](std::string error, size_t word) {
    parsed.error = std::move(error);
    parsed.errorWord = word;
    return parsed;
  };
  bool optionsEnded = false;
  for (size_t i = first; i < words.size(); ++i) {
    const std::string& word = words[i];
    // An empty word and a lone "-" are operands too, so word[1] can be read safely below.
    if (optionsEnded || word == "-" || word.size() < 2 || word[0] != '-') {
      parsed.operands.push_back({word, i});
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // Taking a value from the next word moves i on, so the index of the option's own word is kept
    // for the record and the messages.
    const size_t named = i;
    if (word[1] == '-') {
      const size_t equals = word.find('=');
      // For --out=FILE the '=' is at 5, so three characters from index 2 give "out"; without '='
      // the name runs to the word's end.
      const std::string_view name =
          std::string_view(word).substr(2, equals == std::string::npos ? equals : equals - 2);
      std::string error;
      const OptionSpec* spec = FindLong(table, name, error);
      if (spec == nullptr) return fail(error, named);
      const std::string shown = "--" + std::string(spec->longName);
      FoundOption found{spec, {}, named};
      if (equals != std::string::npos) {
        if (!spec->takesValue) return fail(shown + " takes no value", named);
        found.value = word.substr(equals + 1);
      } else if (spec->takesValue) {
        if (i + 1 >= words.size()) return fail(shown + " needs a value", named);
        // The next word is taken whatever it looks like: after --output, even "--force" or "--" is
        // the value.
        found.value = words[++i];
      }
      parsed.options.push_back(std::move(found));
      continue;
    }
    // Short options, bundled: each letter an option until one that takes a value, which takes
    // the rest of the word, or the next word when the rest is empty.
    for (size_t at = 1; at < word.size(); ++at) {
      const OptionSpec* spec = FindShort(table, word[at]);
      const std::string shown = std::string("-") + word[at];
      if (spec == nullptr) return fail("unknown option " + shown, named);
      FoundOption found{spec, {}, named};
      if (spec->takesValue) {
        // In -qpfx, where p takes a value, q is recorded first, then p gets "fx" and the bundle
        // ends.
        if (at + 1 < word.size()) {
          found.value = word.substr(at + 1);
        } else if (i + 1 < words.size()) {
          found.value = words[++i];
        } else {
          return fail(shown + " needs a value", named);
        }
        parsed.options.push_back(std::move(found));
        break;
      }
      parsed.options.push_back(std::move(found));
    }
  }
  return parsed;
}

std::string LowerCase(std::string_view text) {
  std::string lower(text);
  // tolower is undefined for negative values other than EOF, which a signed char above 0x7F would
  // give.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace picpress
