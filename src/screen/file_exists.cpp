#include "screen/file_exists.h"

#include "platform/pc/dos_files.h"

namespace picpress {

void FileExists(Pc& pc, const std::string& spec, int16_t& found) {
  found = 0;
  // A spec is looked up whole, however long: Linux paths outgrow the DOS name buffer.
  if (spec.find('\0') != std::string::npos) return;
  if (!FindEntries(pc, spec, false).empty()) found = -1;
}

}  // namespace picpress
