#pragma once
// `picpress convert` is a program of its own, picpress-convert in picpress's libexec
// directory: only it links libpng and zlib, so printing never loads them.
#include <string>
#include <vector>

namespace picpress {

// Runs picpress-convert with `args` (the words after "convert") in place of this process.
// Returns only when it cannot be run: the exit status, after the report on stderr.
int RunConvertProgram(const std::vector<std::string>& args);

}  // namespace picpress
