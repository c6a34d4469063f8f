#pragma once
// Ending signals while `picpress print` runs: the first ends the run at its next look at the
// keyboard, as the dialogue's does; a second ends the process at once (see
// platform/linux/end_signals.h). Interrupted calls come back with EINTR, so that a blocking
// read or open looks at the news.
#include "platform/linux/end_signals.h"

namespace picpress {

class BatchSignals : public EndSignals {
 public:
  BatchSignals() : EndSignals({}) {}
};

}  // namespace picpress
