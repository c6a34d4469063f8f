#include "printer/stream_parts.h"

#include "platform/pc/keyboard.h"
#include "platform/pc/numbers.h"

namespace picpress {

bool EscPressed(Pc& pc) {
  // A row is little work: the pace reads the clock only every so many rows. A printer that
  // holds the bytes back while a key waits makes the next look a real one (MakeKeyLookDue).
  const std::optional<PcKey> key = PollKeyDuringPass(pc, false);
  return key && key->IsChar(kEscKey);
}

std::string TopMarginLineFeeds(float tm) {
  int16_t t = Nearest(tm * 6.0f);
  return std::string(t > 0 ? static_cast<size_t>(t) : 0, '\n');
}

std::string LeftMarginBlanks(int16_t lm10) {
  return std::string(lm10 > 0 ? static_cast<size_t>(lm10) : 0, ' ');
}

std::string CountBytes(int n) {
  std::string bytes;
  bytes += static_cast<char>(n & 0xFF);
  bytes += static_cast<char>((n >> 8) & 0xFF);
  return bytes;
}

}  // namespace picpress
