#pragma once
// DOS files on Linux: names without regard to case, both \ and / as separators, an optional
// drive prefix, dot-files hidden, the DOS wildcards * and ?.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/pc.h"

namespace picpress {

// True when `name` matches the DOS pattern, without regard to case. Name and pattern are
// split at their last dot into base and extension and each part is matched on its own.
bool MatchesDosPattern(std::string_view pattern, std::string_view name);

// The entries that a DOS pattern names, sorted by name: ordinary files (read-only ones too) and,
// when `withDirectories`, subdirectories. Hidden (dot) entries never match. Every failure,
// such as a directory that does not exist, gives no entries.
std::vector<DirectoryEntry> FindEntries(Pc& pc, std::string_view pattern, bool withDirectories);

// The Linux path of an existing entry named by a DOS name (a pattern without wildcards), or ""
// when none.
std::string ResolveDosName(Pc& pc, std::string_view name);

// "C:\..." for the current directory.
std::string DosCurrentDirectory(Pc& pc);

// The console's directory listing of a pattern: the current directory line, 18-character
// cells four to a line, and the " <n> Bytes free" line.
void ShowDirectoryListing(Pc& pc, std::string_view pattern);
// One 18-character cell of the listing; a name longer than 8.3 is shown whole over as many
// cells as it needs.
std::string ListingCell(const DirectoryEntry& entry);

}  // namespace picpress
