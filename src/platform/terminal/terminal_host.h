#pragma once
// The terminal host: picpress on a real terminal (ncursesw), with DOS files and LPT devices
// mapped onto Linux.
#include <memory>
#include <string>

#include "platform/pc/host.h"

namespace picpress {

// The exit status when the dialogue cannot start.
constexpr int kExitNoDialogue = 1;

// The host, or, when the dialogue cannot start here, why: the words after "picpress: ".
struct TerminalHostStart {
  std::unique_ptr<Host> host;
  std::string refusal;
};

// Takes over the terminal; the host's destructor gives it back as it was found. A refusal
// leaves the terminal as it was.
TerminalHostStart MakeTerminalHost();

}  // namespace picpress
