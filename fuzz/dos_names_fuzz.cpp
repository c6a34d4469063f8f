// DOS name matching against a plain recursive reading of the rules: a name and a pattern are
// split at their last dot and base and extension matched on their own, without regard to
// case; * stands for any run of characters, ? for one character, and a ? among the wildcards
// that end a part also for none. "*" alone matches every name. Besides: a name without
// wildcards matches itself, case never matters, "*" and "*.*" match everything. A listing
// cell is whole 18-character cells and shows the name.
//
// Input: the pattern, a zero byte, the name.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/pc/dos_files.h"

namespace picpress {
namespace {

[[noreturn]] void Fail(const std::string& what, std::string_view pattern, std::string_view name) {
  std::fprintf(stderr, "dos names: %s\n  pattern \"%.*s\" name \"%.*s\"\n", what.c_str(),
               static_cast<int>(pattern.size()), pattern.data(), static_cast<int>(name.size()), name.data());
  std::abort();
}

bool SameLetter(char a, char b) {
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return up(a) == up(b);
}

bool OnlyWildcards(std::string_view s) {
  return s.find_first_not_of("*?") == std::string_view::npos;
}

// The rules read literally, with as much backtracking as they need. `budget` bounds the work
// of the pathological patterns; false when it runs out.
bool Reference(std::string_view p, std::string_view t, long& budget, bool& result) {
  if (--budget < 0) return false;
  if (p.empty()) {
    result = t.empty();
    return true;
  }
  bool r = false;
  if (p[0] == '*') {
    if (!Reference(p.substr(1), t, budget, r)) return false;
    if (!r && !t.empty() && !Reference(p, t.substr(1), budget, r)) return false;
  } else if (p[0] == '?') {
    if (!t.empty() && !Reference(p.substr(1), t.substr(1), budget, r)) return false;
    if (!r && OnlyWildcards(p.substr(1)) && !Reference(p.substr(1), t, budget, r)) return false;
  } else if (!t.empty() && SameLetter(p[0], t[0])) {
    if (!Reference(p.substr(1), t.substr(1), budget, r)) return false;
  }
  result = r;
  return true;
}

void Split(std::string_view s, std::string_view& base, std::string_view& ext) {
  const size_t dot = s.rfind('.');
  base = dot == std::string_view::npos ? s : s.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
}

std::string Cased(std::string_view s, bool upper) {
  std::string out(s);
  for (char& c : out)
    c = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(c))
                                : std::tolower(static_cast<unsigned char>(c)));
  return out;
}

void CheckMatch(std::string_view pattern, std::string_view name) {
  const bool got = MatchesDosPattern(pattern, name);
  std::string_view pb, pe, nb, ne;
  Split(pattern, pb, pe);
  Split(name, nb, ne);
  long budget = 200000;
  bool base = false, ext = false;
  if (pattern == "*") {
    if (!got) Fail("\"*\" does not match", pattern, name);
  } else if (Reference(pb, nb, budget, base) && Reference(pe, ne, budget, ext) && got != (base && ext)) {
    Fail(got ? "matches against the rules" : "does not match against the rules", pattern, name);
  }
  if (MatchesDosPattern(Cased(pattern, true), Cased(name, false)) != got ||
      MatchesDosPattern(Cased(pattern, false), Cased(name, true)) != got)
    Fail("case changes the match", pattern, name);
  if (!MatchesDosPattern("*.*", name)) Fail("\"*.*\" does not match", pattern, name);
  if (name.find_first_of("*?") == std::string_view::npos && !MatchesDosPattern(name, name))
    Fail("the name does not match itself", name, name);
}

void CheckCell(std::string_view name, bool directory) {
  if (name.empty()) return;  // the listing shows no nameless entry
  DirectoryEntry entry;
  entry.name = std::string(name);
  entry.directory = directory;
  entry.regular = !directory;
  const std::string cell = ListingCell(entry);
  if (cell.empty() || cell.size() % 18 != 0)
    Fail("a cell of " + std::to_string(cell.size()) + " characters", "", name);
  const std::string marker = directory ? "<DIR> " : "      ";
  if (cell.compare(cell.size() - marker.size(), marker.size(), marker) != 0)
    Fail("a cell without its marker", "", name);
  std::string_view base, ext;
  Split(name, base, ext);
  if (cell.find(base) == std::string::npos || cell.find(ext) == std::string::npos)
    Fail("a cell \"" + cell + "\" that does not show the name", "", name);
}

}  // namespace
}  // namespace picpress

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picpress;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t zero = input.find('\0');
  const std::string_view pattern = input.substr(0, zero);
  const std::string_view name = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
  CheckMatch(pattern, name);
  CheckCell(name, (size & 1) != 0);
  return 0;
}
