#pragma once
// The screen as UTF-8 text, for the normal screen once full-screen mode is left: every row up
// to the last non-empty one, each without its trailing blanks and ended by '\n'.
#include <string>

#include "platform/pc/machine.h"

namespace picpress {

std::string Utf8ScreenText(const Machine& machine);

}  // namespace picpress
