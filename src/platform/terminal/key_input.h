#pragma once
// The terminal host's keyboard, between the bytes read from the terminal and the keys the
// program takes, with no terminal in it: bytes in, keys out. Bytes that may be the start of
// an escape sequence wait for the rest, up to kEscWait from the arrival of their first byte;
// then they count as they stand (a lone Esc is the Esc key). Decoded keys wait in order.
// While the terminal is too small to show the screen, keys are held, except Ctrl-C, which
// always gets through. The caller reads the terminal and asks how long it may wait.
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/keys.h"

namespace picpress {

// How long the rest of an escape sequence may take before a lone Esc counts as the Esc key.
constexpr Milliseconds kEscWait{25};

class KeyInput {
 public:
  explicit KeyInput(const Clock& clock) : clock_(clock) {}

  // Bytes just read from the terminal.
  void Feed(std::string_view bytes);
  // How long the caller may wait for more bytes before the bytes waiting here have waited
  // long enough to count as they stand; nullopt when nothing waits (wait for ever).
  std::optional<Milliseconds> WaitLeft() const;
  // Keys are held while the terminal is too small to show the screen.
  void Hold(bool held) { held_ = held; }
  // The next key typed, once its bytes are complete or have waited long enough. While keys
  // are held only Ctrl-C comes out, and the keys before it go with it.
  std::optional<PcKey> Next();
  // True when Next would give a key now; takes nothing.
  bool Ready();

 private:
  void Decode(bool complete);
  // Decodes the bytes that have waited long enough to count as they stand.
  void DecodeWaited();

  const Clock& clock_;
  std::string pending_;          // bytes that are not a key yet
  Milliseconds pendingSince_{};  // when the first of them arrived
  std::deque<PcKey> keys_;
  bool held_ = false;
};

}  // namespace picpress
