#pragma once
// PC keyboard facts: what the BIOS hands over for a key press.
#include <cstdint>

namespace picpress {

enum class ScanCode : uint8_t {
  CtrlAt = 3,  // Ctrl-@ (Ctrl-2): the extended key with ASCII 0
  ShiftTab = 15,
  AltR = 19,
  AltC = 46,
  AltH = 35,
  F1 = 59,
  F2 = 60,
  F3 = 61,
  F4 = 62,
  F5 = 63,
  F6 = 64,
  F7 = 65,
  F8 = 66,
  F9 = 67,
  F10 = 68,
  Home = 71,
  Up = 72,
  PageUp = 73,
  Left = 75,
  Right = 77,
  End = 79,
  Down = 80,
  PageDown = 81,
  Ins = 82,
  Del = 83,
  F11 = 133,
  F12 = 134,
};

// A key as the BIOS delivers it: an ordinary key is its character byte;
// an extended key has ascii 0 and its scan code.
struct PcKey {
  uint8_t ascii = 0;
  uint8_t scan = 0;
  bool IsExtended() const { return ascii == 0; }
  // An ordinary key with the character `ch`; whatever scan code came with it.
  bool IsChar(uint8_t ch) const { return !IsExtended() && ascii == ch; }
  // An extended key with this scan code.
  bool IsScan(ScanCode code) const { return IsExtended() && scan == static_cast<uint8_t>(code); }
  friend bool operator==(const PcKey&, const PcKey&) = default;
};

constexpr PcKey Extended(ScanCode code) {
  return PcKey{0, static_cast<uint8_t>(code)};
}
constexpr PcKey Ascii(uint8_t ch) {
  return PcKey{ch, 0};
}

constexpr uint8_t kEnterKey = 13;
constexpr uint8_t kEscKey = 27;
constexpr uint8_t kTabKey = 9;
constexpr uint8_t kBackspaceKey = 8;
// Ctrl-C and Ctrl-Break both arrive as this byte; the keyboard layer ends the run on it.
constexpr uint8_t kBreakKey = 3;

}  // namespace picpress
