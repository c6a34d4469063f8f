// Terminal bytes to keys. The decoder on any bytes: every step consumes bytes it was given,
// and a decision once made does not change when more bytes arrive. The keyboard on the same
// bytes, fed in pieces of any size: the keys that come out are the keys of the bytes decoded
// at one go, and while keys are held only Ctrl-C comes out.
//
// Input: byte 0 chooses how the rest is cut into pieces (a seed for the piece lengths) and,
// in bit 7, whether keys are held; the rest are the terminal's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/key_decoder.h"
#include "platform/terminal/key_input.h"
#include "testing/manual_clock.h"

namespace picpress {
namespace {

[[noreturn]] void Fail(const std::string& what, std::string_view bytes) {
  std::fprintf(stderr, "key decoder: %s\n  bytes", what.c_str());
  for (unsigned char c : bytes) std::fprintf(stderr, " %02x", c);
  std::fprintf(stderr, "\n");
  std::abort();
}

std::string Shown(const DecodedKey& d) {
  static const char* const kStatus[] = {"Empty", "Partial", "Key", "Skip"};
  return std::string(kStatus[static_cast<int>(d.status)]) + " (" + std::to_string(d.key.ascii) + ", " +
         std::to_string(d.key.scan) + ") of " + std::to_string(d.length) + " bytes";
}

bool Same(const DecodedKey& a, const DecodedKey& b) {
  return a.status == b.status && a.length == b.length && (a.status != DecodeStatus::Key || a.key == b.key);
}

void CheckStep(const DecodedKey& d, std::string_view bytes, bool complete) {
  if ((d.status == DecodeStatus::Empty) != bytes.empty()) Fail("Empty is not the answer for no bytes", bytes);
  if (d.status == DecodeStatus::Partial && complete) Fail("Partial although the bytes are complete", bytes);
  if ((d.status == DecodeStatus::Key || d.status == DecodeStatus::Skip) &&
      (d.length == 0 || d.length > bytes.size()))
    Fail(Shown(d) + " out of " + std::to_string(bytes.size()), bytes);
}

// The keys of all the bytes when no more will come, one decoding step after another.
std::vector<PcKey> KeysAtOneGo(std::string_view bytes) {
  std::vector<PcKey> keys;
  while (!bytes.empty()) {
    const DecodedKey d = DecodeKey(bytes, true);
    CheckStep(d, bytes, true);
    if (d.status == DecodeStatus::Key) keys.push_back(d.key);
    bytes.remove_prefix(d.length);
  }
  return keys;
}

// Every decision taken on a leading part of the bytes is the one taken on all of them.
void CheckDecisionsStand(std::string_view bytes) {
  const size_t checked = bytes.size() < 48 ? bytes.size() : 48;
  const DecodedKey whole = DecodeKey(bytes, false);
  CheckStep(whole, bytes, false);
  for (size_t n = 1; n <= checked; ++n) {
    const std::string_view part = bytes.substr(0, n);
    const DecodedKey d = DecodeKey(part, false);
    CheckStep(d, part, false);
    if (d.status == DecodeStatus::Partial) {
      const DecodedKey done = DecodeKey(part, true);
      CheckStep(done, part, true);
      continue;
    }
    if (!Same(d, whole))
      Fail("after " + std::to_string(n) + " bytes " + Shown(d) + ", after all " + Shown(whole), bytes);
  }
}

}  // namespace
}  // namespace picpress

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace picpress;
  if (size < 1) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  CheckDecisionsStand(bytes);
  const std::vector<PcKey> want = KeysAtOneGo(bytes);

  // The keyboard, fed in pieces with no time passing between them, a look for a key after
  // each piece, then time enough for a lone Esc.
  const bool held = (data[0] & 0x80) != 0;
  uint32_t seed = data[0] & 0x7F;
  ManualClock clock;
  clock.Set(Milliseconds(1000));
  KeyInput input(clock);
  input.Hold(held);
  std::vector<PcKey> got;
  auto take = [&] {
    for (std::optional<PcKey> key = input.Next(); key; key = input.Next()) got.push_back(*key);
  };
  for (size_t at = 0; at < bytes.size();) {
    seed = seed * 1103515245u + 12345u;
    const size_t piece = 1 + (seed >> 16) % 7;
    input.Feed(bytes.substr(at, piece));
    at += piece;
    const std::optional<Milliseconds> left = input.WaitLeft();
    if (left && (*left < Milliseconds::zero() || *left > kEscWait)) Fail("a wait beyond the Esc wait", bytes);
    take();
  }
  clock.Advance(kEscWait);
  take();
  if (input.WaitLeft()) Fail("bytes still wait after the Esc wait", bytes);

  if (held) {
    for (const PcKey& k : got)
      if (k != Ascii(kBreakKey)) Fail("a held key other than Ctrl-C came out", bytes);
    bool typed = false;
    for (const PcKey& k : want) typed = typed || k == Ascii(kBreakKey);
    if (typed && got.empty()) Fail("Ctrl-C was typed and held back", bytes);
    return 0;
  }
  if (got != want)
    Fail(std::to_string(got.size()) + " keys in pieces, " + std::to_string(want.size()) + " at one go",
         bytes);
  return 0;
}
