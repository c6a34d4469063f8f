#pragma once
// `picpress convert`: each chart drawn as a picture and written where the command line says.
#include <string>
#include <vector>

namespace picpress {

// `args` are the words after "convert". Writes the pictures, the reports on stderr, and
// returns the exit status: 0 when every chart was converted, 1 when one was not, 2 for a wrong
// command line (refused before anything is read or written).
int RunConvert(const std::vector<std::string>& args);

}  // namespace picpress
