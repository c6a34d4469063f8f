#pragma once
// The terminal host: picpress on a real terminal (ncursesw), with DOS files and LPT devices
// mapped onto Linux.
#include <memory>

#include "platform/pc/host.h"

namespace picpress {

// Takes over the terminal; the host's destructor gives it back as it was found.
std::unique_ptr<Host> MakeTerminalHost();

}  // namespace picpress
