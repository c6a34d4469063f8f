/*
 * Writes one message to stderr and exits with status 1, so no caller gets a Host back.
 */
#include "platform/terminal_host.h"

#include <cstdio>
#include <cstdlib>

namespace picpress {

std::unique_ptr<Host> MakeTerminalHost() {
  std::fputs("picpress: the terminal host is not built yet\n", stderr);
  std::exit(1);
}

}  // namespace picpress
