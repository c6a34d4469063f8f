/*
 * Raises the overflow error out of line, so the inline checks stay small.
 */
#include "platform/pc/numbers.h"

#include "platform/pc/program_end.h"

namespace picpress {

void ReportOverflow() {
  FatalError(kOverflow);
}

}  // namespace picpress
