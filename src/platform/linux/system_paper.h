#pragma once
// The paper the system prints on, as Debian's tools read it through libpaper: the PAPERSIZE
// environment variable, else the file PAPERCONF names, else /etc/papersize.
#include <string>

namespace picpress {

// libpaper's name for it ("a4", "letter", "legal", ...); empty when none can be read.
std::string ReadSystemPaperName();

}  // namespace picpress
