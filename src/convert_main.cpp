// picpress-convert: `picpress convert`, run by picpress from its libexec directory so that
// printing never loads libpng and zlib.
#include <string>
#include <vector>

#include "picture/convert_run.h"

int main(int argc, char** argv) {
  return picpress::RunConvert(std::vector<std::string>(argv + 1, argv + argc));
}
