#include "system_paper.h"

#include <paper.h>

namespace picpress::tools {

SystemPaper ReadSystemPaper() {
  SystemPaper system;
  paperinit();
  // Null when a PAPERCONF file cannot be read; libpaper's own default is letter.
  const char* name = systempapername();
  if (name != nullptr) {
    const struct paper* known = paperinfo(name);
    system.name = known != nullptr ? papername(known) : name;
  }
  paperdone();
  return system;
}

}  // namespace picpress::tools
