#include "system_paper.h"

#include <paper.h>

#include <cstdlib>

namespace picpress::tools {

SystemPaper ReadSystemPaper() {
  SystemPaper system;
  paperinit();
  // Null when a PAPERCONF file cannot be read; libpaper's own default is letter. The name is
  // the caller's to free.
  char* name = systempapername();
  if (name != nullptr) {
    const struct paper* known = paperinfo(name);
    system.name = known != nullptr ? papername(known) : name;
    std::free(name);
  }
  paperdone();
  return system;
}

}  // namespace picpress::tools
