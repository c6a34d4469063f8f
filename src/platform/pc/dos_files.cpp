#include "platform/pc/dos_files.h"

#include <algorithm>
#include <cctype>

#include "platform/pc/console.h"
#include "platform/pc/number_forms.h"

namespace picpress {
namespace {

char Fold(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

bool GlobMatch(std::string_view pattern, std::string_view text) {
  size_t p = 0, t = 0, starP = std::string_view::npos, starT = 0;
  while (t < text.size()) {
    // A * is a wildcard even where the name holds a * of its own (Linux names may).
    if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starT = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(text[t]))) {
      ++p;
      ++t;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      t = ++starT;
    } else {
      return false;
    }
  }
  // Trailing * and ? match nothing, as DOS lets ? stand for a missing character.
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '?')) ++p;
  return p == pattern.size();
}

void SplitAtLastDot(std::string_view s, std::string_view& base, std::string_view& ext) {
  size_t dot = s.rfind('.');
  if (dot == std::string_view::npos) {
    base = s;
    ext = {};
  } else {
    base = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

// Splits a DOS pattern into the Linux directory it lies in and its last component.
bool SplitPattern(Pc& pc, std::string_view pattern, std::string& dir, std::string& last) {
  std::string_view s = pattern;
  bool absolute = false;
  if (s.size() >= 2 && s[1] == ':' && std::isalpha(static_cast<unsigned char>(s[0]))) s.remove_prefix(2);
  if (!s.empty() && IsSeparator(s.front())) absolute = true;
  std::vector<std::string> parts;
  std::string part;
  for (char c : s) {
    if (IsSeparator(c)) {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  last = part;
  dir = absolute ? "/" : pc.host.CurrentDirectory();
  for (const std::string& component : parts) {
    if (component == ".") continue;
    if (component == "..") {
      dir += dir.back() == '/' ? ".." : "/..";
      continue;
    }
    // Each directory component is found without regard to case.
    std::vector<DirectoryEntry> listed;
    OsError ignored;
    if (!pc.host.ListDirectory(dir, listed, ignored)) return false;
    std::string found;
    for (const DirectoryEntry& e : listed) {
      const std::string& name = e.name;
      if (name == component) {
        found = name;
        break;
      }
      if (found.empty() && name.size() == component.size() &&
          std::equal(name.begin(), name.end(), component.begin(),
                     [](char a, char b) { return Fold(a) == Fold(b); }))
        found = name;
    }
    if (found.empty()) return false;
    dir += (dir.back() == '/' ? "" : "/") + found;
  }
  return true;
}

}  // namespace

bool MatchesDosPattern(std::string_view pattern, std::string_view name) {
  std::string_view pb, pe, nb, ne;
  SplitAtLastDot(pattern, pb, pe);
  SplitAtLastDot(name, nb, ne);
  // "*" alone, like "*.*", matches every name.
  if (pattern.find('.') == std::string_view::npos && pattern == "*") return true;
  return GlobMatch(pb, nb) && GlobMatch(pe, ne);
}

std::vector<DirectoryEntry> FindEntries(Pc& pc, std::string_view pattern, bool withDirectories) {
  std::vector<DirectoryEntry> entries;
  std::string dir, last;
  if (!SplitPattern(pc, pattern, dir, last) || last.empty()) return entries;
  std::vector<DirectoryEntry> listed;
  OsError ignored;
  if (!pc.host.ListDirectory(dir, listed, ignored)) return entries;
  for (DirectoryEntry& e : listed) {
    if (e.name.empty() || e.name[0] == '.') continue;
    if (!MatchesDosPattern(last, e.name)) continue;
    if (e.regular || (withDirectories && e.directory)) entries.push_back(std::move(e));
  }
  // Linux hands entries over in no useful order; list them by name, as a person looks for them.
  std::sort(entries.begin(), entries.end(), [](const DirectoryEntry& a, const DirectoryEntry& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(),
                                        [](char x, char y) { return Fold(x) < Fold(y); });
  });
  return entries;
}

std::string ResolveDosName(Pc& pc, std::string_view name) {
  std::string dir, last;
  if (!SplitPattern(pc, name, dir, last) || last.empty()) return {};
  std::vector<DirectoryEntry> entries = FindEntries(pc, name, false);
  if (entries.empty()) return {};
  // An exact match wins over one that differs only in case.
  for (const DirectoryEntry& e : entries)
    if (e.name == last) return dir + "/" + e.name;
  return dir + "/" + entries.front().name;
}

std::string DosCurrentDirectory(Pc& pc) {
  std::string path = pc.host.CurrentDirectory();
  std::replace(path.begin(), path.end(), '/', '\\');
  return "C:" + path;
}

std::string ListingCell(const DirectoryEntry& entry) {
  std::string_view base, ext;
  if (entry.name.find('.') == std::string::npos || entry.name.back() == '.') {
    base = entry.name;
    if (!base.empty() && base.back() == '.') base.remove_suffix(1);
  } else {
    SplitAtLastDot(entry.name, base, ext);
  }
  std::string b(base), e(ext);
  const char* marker = entry.directory ? "<DIR> " : "      ";
  if (b.size() > 8 || e.size() > 3) {
    // A name longer than 8.3 is shown whole, so it can be typed as shown; it takes as many
    // cells as it needs and keeps the grid.
    size_t width = (entry.name.size() + 6 + 17) / 18 * 18;
    return entry.name + std::string(width - 6 - entry.name.size(), ' ') + marker;
  }
  std::string cell = b + std::string(8 - b.size(), ' ');
  std::string dotExt = "." + e;
  if (e.empty() && entry.name.find('.') == std::string::npos) dotExt = "";
  cell += dotExt + std::string(4 - dotExt.size(), ' ');
  cell += marker;
  return cell;
}

void ShowDirectoryListing(Pc& pc, std::string_view pattern) {
  ConsoleWriteCharacters(pc, DosCurrentDirectory(pc));
  ConsoleNewLine(pc);
  std::vector<DirectoryEntry> entries = FindEntries(pc, pattern, true);
  int used = 0;
  for (const DirectoryEntry& e : entries) {
    std::string cell = ListingCell(e);
    // A cell wider than the screen starts a line of its own; at the start of one it needs no break.
    if (used > 0 && used + static_cast<int>(cell.size()) > kScreenColumns) {
      ConsoleNewLine(pc);
      used = 0;
    }
    ConsoleWriteCharacters(pc, cell);
    used += static_cast<int>(cell.size());
  }
  ConsoleNewLine(pc);
  ConsoleWriteLine(pc, " " + std::to_string(pc.host.FreeDiskBytes()) + " Bytes free");
}

}  // namespace picpress
