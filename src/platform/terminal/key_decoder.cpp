#include "platform/terminal/key_decoder.h"

#include <optional>
#include <string>

#include "platform/terminal/cp437.h"

namespace picpress {
namespace {

constexpr uint8_t kEsc = 0x1B;
constexpr size_t kLongestSequence = 32;

struct Sequence {
  std::string_view bytes;  // what follows the Esc
  PcKey key;
};

constexpr PcKey Scan(uint8_t code) {
  return PcKey{0, code};
}

constexpr Sequence kSequences[] = {
    // Cursor keys, normal and application mode.
    {"[A", Extended(ScanCode::Up)},
    {"[B", Extended(ScanCode::Down)},
    {"[C", Extended(ScanCode::Right)},
    {"[D", Extended(ScanCode::Left)},
    {"[H", Extended(ScanCode::Home)},
    {"[F", Extended(ScanCode::End)},
    {"OA", Extended(ScanCode::Up)},
    {"OB", Extended(ScanCode::Down)},
    {"OC", Extended(ScanCode::Right)},
    {"OD", Extended(ScanCode::Left)},
    {"OH", Extended(ScanCode::Home)},
    {"OF", Extended(ScanCode::End)},
    // The editing block, VT220 style (7 and 8 are rxvt's Home and End).
    {"[1~", Extended(ScanCode::Home)},
    {"[2~", Extended(ScanCode::Ins)},
    {"[3~", Extended(ScanCode::Del)},
    {"[4~", Extended(ScanCode::End)},
    {"[5~", Extended(ScanCode::PageUp)},
    {"[6~", Extended(ScanCode::PageDown)},
    {"[7~", Extended(ScanCode::Home)},
    {"[8~", Extended(ScanCode::End)},
    // Function keys: VT100, old xterm and rxvt, VT220, and the Linux console's F1 to F5.
    {"OP", Extended(ScanCode::F1)},
    {"OQ", Extended(ScanCode::F2)},
    {"OR", Extended(ScanCode::F3)},
    {"OS", Extended(ScanCode::F4)},
    {"[11~", Extended(ScanCode::F1)},
    {"[12~", Extended(ScanCode::F2)},
    {"[13~", Extended(ScanCode::F3)},
    {"[14~", Extended(ScanCode::F4)},
    {"[15~", Extended(ScanCode::F5)},
    {"[17~", Extended(ScanCode::F6)},
    {"[18~", Extended(ScanCode::F7)},
    {"[19~", Extended(ScanCode::F8)},
    {"[20~", Extended(ScanCode::F9)},
    {"[21~", Extended(ScanCode::F10)},
    {"[23~", Extended(ScanCode::F11)},
    {"[24~", Extended(ScanCode::F12)},
    {"[[A", Extended(ScanCode::F1)},
    {"[[B", Extended(ScanCode::F2)},
    {"[[C", Extended(ScanCode::F3)},
    {"[[D", Extended(ScanCode::F4)},
    {"[[E", Extended(ScanCode::F5)},
    {"[Z", Extended(ScanCode::ShiftTab)},
    // The numeric keypad in application mode gives its characters.
    {"OM", Ascii(kEnterKey)},
    {"Oj", Ascii('*')},
    {"Ok", Ascii('+')},
    {"Om", Ascii('-')},
    {"On", Ascii('.')},
    {"Oo", Ascii('/')},
    {"Op", Ascii('0')},
    {"Oq", Ascii('1')},
    {"Or", Ascii('2')},
    {"Os", Ascii('3')},
    {"Ot", Ascii('4')},
    {"Ou", Ascii('5')},
    {"Ov", Ascii('6')},
    {"Ow", Ascii('7')},
    {"Ox", Ascii('8')},
    {"Oy", Ascii('9')},
};

std::optional<PcKey> LookUp(std::string_view afterEsc) {
  for (const Sequence& s : kSequences)
    if (s.bytes == afterEsc) return s.key;
  return std::nullopt;
}

DecodedKey KeyOf(PcKey key, size_t length) {
  return {DecodeStatus::Key, key, length};
}
DecodedKey SkipOf(size_t length) {
  return {DecodeStatus::Skip, {}, length};
}
DecodedKey PartialKey() {
  return {DecodeStatus::Partial, {}, 0};
}

// An ordinary byte as the PC keyboard gives it.
PcKey PlainKey(uint8_t b) {
  if (b == '\r' || b == '\n') return Ascii(kEnterKey);
  if (b == 0x7F) return Ascii(kBackspaceKey);
  if (b == 0) return Extended(ScanCode::CtrlAt);
  return Ascii(b);
}

// Esc or Alt+key for an Esc whose next byte starts no sequence.
DecodedKey EscThen(std::string_view bytes) {
  if (bytes.size() >= 2) {
    uint8_t alt = AltScanCode(static_cast<uint8_t>(bytes[1]));
    if (alt != 0) return KeyOf(Scan(alt), 2);
  }
  return KeyOf(Ascii(kEscKey), 1);
}

// A control sequence: Esc [ parameters intermediates final. A modifier parameter
// (Esc [ 1 ; 5 C for Ctrl-Right) is dropped: the PC key is the unmodified one.
DecodedKey ControlSequence(std::string_view bytes, bool complete) {
  if (bytes.size() >= 3 && bytes[2] == '[') {  // Linux console F1 to F5: Esc [ [ letter
    if (bytes.size() < 4) return complete ? EscThen(bytes) : PartialKey();
    std::optional<PcKey> key = LookUp(bytes.substr(1, 3));
    return key ? KeyOf(*key, 4) : SkipOf(4);
  }
  for (size_t i = 2; i < bytes.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (c >= 0x40 && c <= 0x7E) {
      std::string_view params = bytes.substr(2, i - 2);
      size_t semicolon = params.find(';');
      if (semicolon != std::string_view::npos) params = params.substr(0, semicolon);
      if (params == "1" && c != '~') params = "";
      std::string canonical = "[" + std::string(params) + static_cast<char>(c);
      std::optional<PcKey> key = LookUp(canonical);
      return key ? KeyOf(*key, i + 1) : SkipOf(i + 1);
    }
    if (c < 0x20 || c > 0x3F || i >= kLongestSequence) return SkipOf(i);  // malformed
  }
  return complete ? EscThen(bytes) : PartialKey();
}

DecodedKey EscapeSequence(std::string_view bytes, bool complete) {
  if (bytes.size() == 1) return complete ? KeyOf(Ascii(kEscKey), 1) : PartialKey();
  char next = bytes[1];
  if (next == '[') return ControlSequence(bytes, complete);
  if (next == 'O') {
    if (bytes.size() < 3) return complete ? EscThen(bytes) : PartialKey();
    std::optional<PcKey> key = LookUp(bytes.substr(1, 2));
    return key ? KeyOf(*key, 3) : SkipOf(3);
  }
  return EscThen(bytes);
}

// The length of a UTF-8 sequence led by `lead`, 0 when it leads none.
size_t Utf8Length(uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool ContinuationFits(uint8_t lead, size_t index, uint8_t c) {
  if (c < 0x80 || c > 0xBF) return false;
  if (index != 1) return true;
  // No overlong forms, no surrogates, nothing beyond U+10FFFF.
  if (lead == 0xE0) return c >= 0xA0;
  if (lead == 0xED) return c < 0xA0;
  if (lead == 0xF0) return c >= 0x90;
  if (lead == 0xF4) return c < 0x90;
  return true;
}

// A byte with the meta bit: Alt and the key of the low seven bits.
DecodedKey MetaKey(uint8_t b) {
  uint8_t alt = AltScanCode(b & 0x7F);
  return alt != 0 ? KeyOf(Scan(alt), 1) : SkipOf(1);
}

// Bytes from 0x80 up: a UTF-8 character, typed as its code-page 437 character (skipped when
// it has none), or, when the first byte leads no well-formed one, a meta key.
DecodedKey Utf8OrMetaKey(std::string_view bytes, bool complete) {
  uint8_t lead = static_cast<uint8_t>(bytes[0]);
  size_t need = Utf8Length(lead);
  if (need == 0) return MetaKey(lead);
  char32_t ch = lead & (0x7F >> need);
  for (size_t i = 1; i < need; ++i) {
    if (i >= bytes.size()) return complete ? MetaKey(lead) : PartialKey();
    uint8_t c = static_cast<uint8_t>(bytes[i]);
    if (!ContinuationFits(lead, i, c)) return MetaKey(lead);
    ch = (ch << 6) | (c & 0x3F);
  }
  std::optional<uint8_t> byte = UnicodeToCp437(ch);
  return byte ? KeyOf(Ascii(*byte), need) : SkipOf(need);
}

}  // namespace

uint8_t AltScanCode(uint8_t ch) {
  // The PC keyboard's rows, by scan code: Q W E R T Y U I O P from 16, A to L from 30,
  // Z to M from 44; the digits 1 to 0 give 120 to 129 with Alt.
  static constexpr std::string_view kTopRow = "qwertyuiop[]";
  static constexpr std::string_view kHomeRow = "asdfghjkl;'`";
  static constexpr std::string_view kBottomRow = "\\zxcvbnm,./";
  uint8_t c = (ch >= 'A' && ch <= 'Z') ? static_cast<uint8_t>(ch - 'A' + 'a') : ch;
  if (size_t i = kTopRow.find(static_cast<char>(c)); i != std::string_view::npos)
    return static_cast<uint8_t>(16 + i);
  if (size_t i = kHomeRow.find(static_cast<char>(c)); i != std::string_view::npos)
    return static_cast<uint8_t>(30 + i);
  if (size_t i = kBottomRow.find(static_cast<char>(c)); i != std::string_view::npos)
    return static_cast<uint8_t>(43 + i);
  if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + (c - '1'));
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

DecodedKey DecodeKey(std::string_view bytes, bool complete) {
  if (bytes.empty()) return {};
  uint8_t b = static_cast<uint8_t>(bytes[0]);
  if (b == kEsc) return EscapeSequence(bytes, complete);
  if (b < 0x80) return KeyOf(PlainKey(b), 1);
  return Utf8OrMetaKey(bytes, complete);
}

}  // namespace picpress
