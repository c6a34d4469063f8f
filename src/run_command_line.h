#pragma once
// picpress with arguments: --help, --version, `ports` and `print`, on standard input, output
// and error, whatever they are (files, pipes or a terminal).
#include <string>
#include <vector>

namespace picpress {

// `args` are the words after the program's name (at least one). Returns the exit status.
int RunCommandLine(const std::vector<std::string>& args);

}  // namespace picpress
