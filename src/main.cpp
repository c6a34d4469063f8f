#include "control/run.h"
#include "platform/terminal/terminal_host.h"

int main() {
  int code;
  {
    std::unique_ptr<picpress::Host> host = picpress::MakeTerminalHost();
    code = picpress::RunProgram(*host);
  }
  return code;
}
