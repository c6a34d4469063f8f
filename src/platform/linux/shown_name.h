#pragma once
// A name from outside (a queue's, an environment variable's) as a message may show it: the
// terminal must never receive its control characters, which could move the cursor, clear the
// screen or set the title.
#include <string>

namespace picpress {

// The name with each control character (below 0x20, and 0x7F) and each backslash written as a C
// escape: "\n", "\t", "\x1b", "\\". Other bytes, UTF-8 included, are left as they are.
std::string ShownName(const std::string& name);

}  // namespace picpress
