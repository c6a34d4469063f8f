#include "platform/terminal/key_input.h"

#include <algorithm>

#include "platform/terminal/key_decoder.h"

namespace picpress {

void KeyInput::Feed(std::string_view bytes) {
  size_t before = pending_.size();
  pending_.append(bytes);
  Decode(false);
  // The wait counts from the first byte of what still waits: it starts anew when the bytes
  // that waited before are all used up and the new ones leave a sequence of their own.
  size_t consumed = before + bytes.size() - pending_.size();
  if (!pending_.empty() && consumed >= before) pendingSince_ = clock_.Now();
}

std::optional<Milliseconds> KeyInput::WaitLeft() const {
  if (pending_.empty()) return std::nullopt;
  Milliseconds left = pendingSince_ + kEscWait - clock_.Now();
  return left > Milliseconds::zero() ? left : Milliseconds::zero();
}

void KeyInput::DecodeWaited() {
  if (!pending_.empty() && clock_.Now() - pendingSince_ >= kEscWait) Decode(true);
}

bool KeyInput::Ready() {
  DecodeWaited();
  if (held_) return std::find(keys_.begin(), keys_.end(), Ascii(kBreakKey)) != keys_.end();
  return !keys_.empty();
}

std::optional<PcKey> KeyInput::Next() {
  DecodeWaited();
  if (held_) {
    if (std::find(keys_.begin(), keys_.end(), Ascii(kBreakKey)) == keys_.end()) return std::nullopt;
    keys_.clear();
    return Ascii(kBreakKey);
  }
  if (keys_.empty()) return std::nullopt;
  PcKey key = keys_.front();
  keys_.pop_front();
  return key;
}

void KeyInput::Decode(bool complete) {
  for (;;) {
    DecodedKey d = DecodeKey(pending_, complete);
    if (d.status == DecodeStatus::Empty || d.status == DecodeStatus::Partial) return;
    if (d.status == DecodeStatus::Key) keys_.push_back(d.key);
    pending_.erase(0, d.length);
  }
}

}  // namespace picpress
