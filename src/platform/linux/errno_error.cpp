/*
 * Pairs an errno with strerror's text; an empty `what` leaves out the prefix.
 */
#include "platform/linux/errno_error.h"

#include <cstring>

namespace picpress {

OsError ErrnoError(int number, const std::string& what) {
  const std::string words = std::strerror(number);
  return {number, what.empty() ? words : what + ": " + words};
}

}  // namespace picpress
