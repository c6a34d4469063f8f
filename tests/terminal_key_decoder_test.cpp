// Terminal bytes to PC keys: the sequences of xterm, VT220 and the Linux console, Alt in both
// of its forms, UTF-8 characters, and the partial sequences that must wait for more bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_decoder.h"

namespace picpress {
namespace {

struct KeyCase {
  std::string bytes;
  bool complete;
  DecodeStatus status;
  PcKey key;
  size_t length;
};

constexpr PcKey Scan(uint8_t s) {
  return PcKey{0, s};
}

std::string Describe(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X ", c);
    out += hex;
  }
  return out;
}

TEST(KeyDecoder, DecodesTheFirstKeyOfTheBytes) {
  const DecodeStatus kKey = DecodeStatus::Key;
  const std::vector<KeyCase> cases = {
      // Ordinary keys are their bytes; Enter, Backspace, Tab as the PC gives them.
      {"a", false, kKey, Ascii('a'), 1},
      {"Zq", false, kKey, Ascii('Z'), 1},
      {"\r", false, kKey, Ascii(13), 1},
      {"\n", false, kKey, Ascii(13), 1},
      {"\x7f", false, kKey, Ascii(8), 1},
      {"\x08", false, kKey, Ascii(8), 1},
      {"\t", false, kKey, Ascii(9), 1},
      {"\x03", false, kKey, Ascii(3), 1},
      {std::string(1, '\0'), false, kKey, Scan(3), 1},
      // Cursor keys, normal and application mode, and with a modifier dropped.
      {"\x1b[A", false, kKey, Scan(72), 3},
      {"\x1b[B", false, kKey, Scan(80), 3},
      {"\x1b[C", false, kKey, Scan(77), 3},
      {"\x1b[D", false, kKey, Scan(75), 3},
      {"\x1bOA", false, kKey, Scan(72), 3},
      {"\x1bOD", false, kKey, Scan(75), 3},
      {"\x1b[1;5C", false, kKey, Scan(77), 6},
      // Home and End in their xterm, VT220 and rxvt forms; the editing block.
      {"\x1b[H", false, kKey, Scan(71), 3},
      {"\x1bOH", false, kKey, Scan(71), 3},
      {"\x1b[1~", false, kKey, Scan(71), 4},
      {"\x1b[7~", false, kKey, Scan(71), 4},
      {"\x1b[F", false, kKey, Scan(79), 3},
      {"\x1b[4~", false, kKey, Scan(79), 4},
      {"\x1b[2~", false, kKey, Scan(82), 4},
      {"\x1b[3~", false, kKey, Scan(83), 4},
      {"\x1b[3;2~", false, kKey, Scan(83), 6},
      {"\x1b[5~", false, kKey, Scan(73), 4},
      {"\x1b[6~", false, kKey, Scan(81), 4},
      // F1 to F10: VT100, old xterm, VT220 and the Linux console.
      {"\x1bOP", false, kKey, Scan(59), 3},
      {"\x1bOS", false, kKey, Scan(62), 3},
      {"\x1b[11~", false, kKey, Scan(59), 5},
      {"\x1b[[A", false, kKey, Scan(59), 4},
      {"\x1b[[E", false, kKey, Scan(63), 4},
      {"\x1b[15~", false, kKey, Scan(63), 5},
      {"\x1b[17~", false, kKey, Scan(64), 5},
      {"\x1b[20~", false, kKey, Scan(67), 5},
      {"\x1b[21~", false, kKey, Scan(68), 5},
      // A sequence is taken whole and no further: what follows is the next key.
      {"\x1b[Ax", false, kKey, Scan(72), 3},
      {"\x1b[21~\r", false, kKey, Scan(68), 5},
      // Alt-letter by the Esc prefix, either case, and by the meta bit.
      {"\033c", false, kKey, Scan(46), 2},
      {"\033C", false, kKey, Scan(46), 2},
      {"\033r", false, kKey, Scan(19), 2},
      {"\033h", false, kKey, Scan(35), 2},
      {"\033q", false, kKey, Scan(16), 2},
      {"\033z", false, kKey, Scan(44), 2},
      {"\033m", false, kKey, Scan(50), 2},
      {"\0331", false, kKey, Scan(120), 2},
      {"\xe3", true, kKey, Scan(46), 1},    // 'c' | 0x80, nothing after it
      {"\xe3x", false, kKey, Scan(46), 1},  // not followed by a UTF-8 continuation
      {"\303a", false, kKey, Scan(46), 1},  // 'C' | 0x80 before a plain letter
      {"\xd2", true, kKey, Scan(19), 1},    // 'R' | 0x80
      {"\xf5", false, kKey, Scan(22), 1},   // 'u' | 0x80 leads no UTF-8 sequence: no wait
      // UTF-8 characters that CP437 has.
      {"\xc3\xa9", false, kKey, Ascii(0x82), 2},      // e acute
      {"\xc3\xbc", false, kKey, Ascii(0x81), 2},      // u diaeresis
      {"\xc2\xa3", false, kKey, Ascii(0x9C), 2},      // pound sign
      {"\xe2\x95\x94", false, kKey, Ascii(0xC9), 3},  // double down and right
      {"\xe2\x96\x91", false, kKey, Ascii(0xB0), 3},  // light shade
      {"\xce\xb2", false, kKey, Ascii(0xE1), 2},      // Greek beta, drawn as CP437's sharp s
      // A lone Esc, once no more bytes can belong to it, is the Esc key; so is Esc before
      // a byte that makes no Alt key, and before another Esc.
      {"\x1b", true, kKey, Ascii(27), 1},
      {"\x1b\x1b[A", false, kKey, Ascii(27), 1},
      {"\x1b\r", false, kKey, Ascii(27), 1},
      // An unfinished sequence whose wait is over: Esc, or Alt with the next byte.
      {"\x1b[", true, kKey, Scan(26), 2},
      {"\x1bO", true, kKey, Scan(24), 2},
      {"\x1b[1", true, kKey, Scan(26), 2},
  };
  for (const KeyCase& c : cases) {
    DecodedKey d = DecodeKey(c.bytes, c.complete);
    EXPECT_EQ(d.status, c.status) << Describe(c.bytes);
    EXPECT_EQ(d.key, c.key) << Describe(c.bytes) << " gave " << int(d.key.ascii) << "," << int(d.key.scan);
    EXPECT_EQ(d.length, c.length) << Describe(c.bytes);
  }
}

TEST(KeyDecoder, WaitsWhileASequenceMayStillBeArriving) {
  for (std::string bytes : {"\x1b", "\x1b[", "\x1bO", "\x1b[1", "\x1b[15", "\x1b[1;5", "\x1b[[", "\xc3",
                            "\xe2", "\xe2\x95", "\xf0\x9f\x98"}) {
    EXPECT_EQ(DecodeKey(bytes, false).status, DecodeStatus::Partial) << Describe(bytes);
    EXPECT_NE(DecodeKey(bytes, true).status, DecodeStatus::Partial) << Describe(bytes);
  }
}

TEST(KeyDecoder, SkipsWhatMakesNoPcKey) {
  const std::vector<std::pair<std::string, size_t>> cases = {
      {"\x1b[99~", 5},          // unknown function key
      {"\x1b[?1;2c", 7},        // a terminal's answer, not a key
      {"\x1bOz", 3},            // unknown application key
      {"\xe2\x82\xac", 3},      // euro sign: not in CP437
      {"\xf0\x9f\x98\x80", 4},  // an emoji
      {"\x80", 1},              // stray continuation byte with no Alt key
      {"\xe2\x98\xba", 3},      // white smiley: its CP437 byte 0x01 is Ctrl-A, not a character
  };
  for (const auto& [bytes, length] : cases) {
    DecodedKey d = DecodeKey(bytes, false);
    EXPECT_EQ(d.status, DecodeStatus::Skip) << Describe(bytes);
    EXPECT_EQ(d.length, length) << Describe(bytes);
  }
  EXPECT_EQ(DecodeKey("", true).status, DecodeStatus::Empty);
}

TEST(KeyDecoder, AltScanCodesFollowTheKeyboardRows) {
  const std::string letters = "QWERTYUIOPASDFGHJKLZXCVBNM";
  const int scans[] = {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32,
                       33, 34, 35, 36, 37, 38, 44, 45, 46, 47, 48, 49, 50};
  for (size_t i = 0; i < letters.size(); ++i) {
    EXPECT_EQ(AltScanCode(static_cast<uint8_t>(letters[i])), scans[i]) << letters[i];
    EXPECT_EQ(AltScanCode(static_cast<uint8_t>(letters[i] - 'A' + 'a')), scans[i]) << letters[i];
  }
  EXPECT_EQ(AltScanCode('0'), 129);
  EXPECT_EQ(AltScanCode('\r'), 0);
}

// Bytes arriving one at a time give the same keys as bytes arriving together.
TEST(KeyDecoder, ByteByByteArrivalGivesTheSameKeys) {
  const std::string input = "a\x1b[A\x1b[15~\xc3\xa9\x1bOP\r";
  const std::vector<PcKey> expected = {Ascii('a'), Scan(72), Scan(63), Ascii(0x82), Scan(59), Ascii(13)};
  std::string pending;
  std::vector<PcKey> keys;
  for (char c : input) {
    pending += c;
    for (;;) {
      DecodedKey d = DecodeKey(pending, false);
      if (d.status == DecodeStatus::Partial || d.status == DecodeStatus::Empty) break;
      if (d.status == DecodeStatus::Key) keys.push_back(d.key);
      pending.erase(0, d.length);
    }
  }
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(keys, expected);
}

}  // namespace
}  // namespace picpress
