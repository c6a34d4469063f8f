#pragma once
// The one way the Linux room turns an errno into the OsError it hands on.
#include <string>

#include "platform/pc/host.h"

namespace picpress {

// Errno `number` and the system's words for it, after "what: " when `what` names the file,
// device or printer that was refused.
OsError ErrnoError(int number, const std::string& what = {});

}  // namespace picpress
