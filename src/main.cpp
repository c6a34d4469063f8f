#include <cstdio>
#include <string>
#include <vector>

#include "control/run.h"
#include "platform/terminal/terminal_host.h"
#include "run_command_line.h"

int main(int argc, char** argv) {
  // With arguments: the command line, which needs no terminal. Without: the dialogue.
  if (argc > 1) return picpress::RunCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  int code;
  {
    picpress::TerminalHostStart start = picpress::MakeTerminalHost();
    if (!start.host) {
      std::fprintf(stderr, "picpress: %s\n", start.refusal.c_str());
      return picpress::kExitNoDialogue;
    }
    code = picpress::RunProgram(*start.host);
  }
  return code;
}
