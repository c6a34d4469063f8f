#pragma once
// The paper the system prints on, as Debian's tools read it through libpaper: the PAPERSIZE
// environment variable, else the file PAPERCONF names, else /etc/papersize.
#include <string>

namespace picpress::tools {

struct SystemPaper {
  std::string name;  // libpaper's name for it ("a4", "letter", "legal", ...); empty: none set
};

SystemPaper ReadSystemPaper();

}  // namespace picpress::tools
