#include "platform/linux/system_paper.h"

#include <paper.h>

#include <cstdlib>

namespace picpress {

std::string ReadSystemPaperName() {
  std::string system;
  paperinit();
  // Null when a PAPERCONF file cannot be read; libpaper's own default is letter. The name is
  // the caller's to free.
  char* name = systempapername();
  if (name != nullptr) {
    const struct paper* known = paperinfo(name);
    system = known != nullptr ? papername(known) : name;
    std::free(name);
  }
  paperdone();
  return system;
}

}  // namespace picpress
