#include "screen/file_exists.h"

#include "platform/pc/dos_files.h"

namespace picpress {

bool FileExists(Pc& pc, const std::string& pattern) {
  // A pattern is looked up whole, however long: Linux paths outgrow the DOS name buffer.
  if (pattern.find('\0') != std::string::npos) return false;
  return !FindEntries(pc, pattern, false).empty();
}

}  // namespace picpress
