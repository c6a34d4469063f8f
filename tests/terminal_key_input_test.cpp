// The terminal host's keyboard on a clock the test moves: sequences split across reads, the
// wait that makes a lone Esc the Esc key, and the keys held while the terminal is too small.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/key_input.h"
#include "testing/manual_clock.h"

namespace picpress {
namespace {

using namespace std::chrono_literals;

constexpr PcKey Scan(uint8_t s) {
  return PcKey{0, s};
}

std::vector<PcKey> Drain(KeyInput& input) {
  std::vector<PcKey> keys;
  while (std::optional<PcKey> key = input.Next()) keys.push_back(*key);
  return keys;
}

class KeyInputTest : public ::testing::Test {
 protected:
  ManualClock clock;
  KeyInput input{clock};
};

// Bytes of one key that arrive in two reads, the second within the wait, make that key and
// nothing else: not Esc, '[' and 'A'.
TEST_F(KeyInputTest, ASequenceSplitAcrossReadsIsOneKey) {
  struct Split {
    std::string first;
    Milliseconds gap;
    std::string second;
    std::vector<PcKey> keys;
  };
  const std::vector<Split> cases = {
      {"\x1b[", 10ms, "A", {Extended(ScanCode::Up)}},
      {"\x1b", 24ms, "[A", {Extended(ScanCode::Up)}},
      {"\x1b[1", 10ms, "5~", {Extended(ScanCode::F5)}},
      {"\x1b[1;", 5ms, "5C", {Extended(ScanCode::Right)}},
      {"\x1bO", 20ms, "P", {Extended(ScanCode::F1)}},
      {"\xe2\x95", 10ms, "\x94", {Ascii(0xC9)}},
      {"a\x1b[", 10ms, "Bb", {Ascii('a'), Extended(ScanCode::Down), Ascii('b')}},
      // Alt-x by its Esc prefix, the prefix in a read of its own.
      {"\x1b", 10ms, "x", {Scan(45)}},
  };
  for (const Split& c : cases) {
    KeyInput fresh(clock);
    fresh.Feed(c.first);
    clock.Advance(c.gap);
    std::vector<PcKey> early = Drain(fresh);
    fresh.Feed(c.second);
    std::vector<PcKey> keys = early;
    for (PcKey k : Drain(fresh)) keys.push_back(k);
    EXPECT_EQ(keys, c.keys) << "split after " << c.first.size() << " bytes";
    EXPECT_EQ(fresh.WaitLeft(), std::nullopt);
    clock.Advance(1s);
    EXPECT_EQ(fresh.Next(), std::nullopt);
  }
}

// What waits for the rest of a sequence counts as it stands once kEscWait has gone by since
// its first byte, not a millisecond before.
TEST_F(KeyInputTest, WaitingBytesCountAsTheyStandAfterTheWait) {
  struct Waiting {
    std::string bytes;
    std::vector<PcKey> keys;
  };
  const std::vector<Waiting> cases = {
      {"\x1b", {Ascii(kEscKey)}},
      {"\x1b[", {Scan(26)}},               // Alt-[
      {"\x1bO", {Scan(24)}},               // Alt-O
      {"\x1b[1", {Scan(26), Ascii('1')}},  // Alt-[, then the 1 it was thought to lead
      {"\xe3", {Scan(46)}},                // 'c' with the meta bit, not the lead of a character after all
  };
  for (const Waiting& c : cases) {
    clock.Set(1000ms);
    KeyInput fresh(clock);
    fresh.Feed(c.bytes);
    EXPECT_EQ(fresh.Next(), std::nullopt);
    EXPECT_EQ(fresh.WaitLeft(), kEscWait);
    clock.Advance(kEscWait - 1ms);
    EXPECT_EQ(fresh.Next(), std::nullopt);
    EXPECT_EQ(fresh.WaitLeft(), 1ms);
    clock.Advance(1ms);
    EXPECT_EQ(fresh.WaitLeft(), 0ms);
    EXPECT_EQ(Drain(fresh), c.keys);
    EXPECT_EQ(fresh.WaitLeft(), std::nullopt);
  }
  EXPECT_EQ(kEscWait, 25ms);
}

TEST_F(KeyInputTest, TheWaitCountsFromTheFirstByteOfWhatWaits) {
  // The rest of a sequence that comes late does not stretch the wait.
  input.Feed("\x1b");
  clock.Advance(20ms);
  input.Feed("[");
  EXPECT_EQ(input.WaitLeft(), 5ms);
  clock.Advance(5ms);
  EXPECT_EQ(Drain(input), std::vector<PcKey>{Scan(26)});

  // A new Esc behind a finished key waits its own 25 ms.
  input.Feed("\x1b");
  clock.Advance(20ms);
  input.Feed("[A\x1b");
  EXPECT_EQ(input.Next(), Extended(ScanCode::Up));
  EXPECT_EQ(input.WaitLeft(), 25ms);
  clock.Advance(24ms);
  EXPECT_EQ(input.Next(), std::nullopt);
  clock.Advance(1ms);
  EXPECT_EQ(input.Next(), Ascii(kEscKey));
  // After a long wait, the next Esc still waits its 25 ms from its own arrival.
  clock.Advance(10s);
  input.Feed("\x1b");
  clock.Advance(24ms);
  EXPECT_EQ(input.Next(), std::nullopt);
  input.Feed("OA");
  EXPECT_EQ(Drain(input), std::vector<PcKey>{Extended(ScanCode::Up)});
}

// While the terminal is too small the keys wait in order; Ctrl-C gets through at once and
// the keys typed before it go with it.
TEST_F(KeyInputTest, HeldKeysWaitExceptCtrlC) {
  input.Hold(true);
  input.Feed("1\r\x1b[C");
  input.Feed("\x1b");
  clock.Advance(1s);
  EXPECT_EQ(input.Next(), std::nullopt);
  input.Hold(false);
  EXPECT_EQ(Drain(input),
            (std::vector<PcKey>{Ascii('1'), Ascii(kEnterKey), Extended(ScanCode::Right), Ascii(kEscKey)}));

  input.Hold(true);
  input.Feed("ab\003cd");
  EXPECT_EQ(input.Next(), Ascii(kBreakKey));
  EXPECT_EQ(input.Next(), std::nullopt);
  input.Hold(false);
  EXPECT_EQ(Drain(input), std::vector<PcKey>{});
}

// A Ctrl-C behind more held keys than one block of the queue holds comes out whole once the
// keys before it are gone.
TEST_F(KeyInputTest, CtrlCBehindManyHeldKeys) {
  input.Hold(true);
  input.Feed(std::string(1000, 'a') + "\003" + std::string(1000, 'b'));
  EXPECT_EQ(input.Next(), Ascii(kBreakKey));
  EXPECT_EQ(input.Next(), std::nullopt);
  input.Hold(false);
  EXPECT_EQ(Drain(input), std::vector<PcKey>{});
}

// The look the printer wait makes: whether Next would give a key now, taking none; a lone Esc
// counts once its wait is over, and while keys are held only Ctrl-C does.
TEST_F(KeyInputTest, ReadySaysWhatNextWouldGiveAndTakesNothing) {
  EXPECT_FALSE(input.Ready());
  input.Feed("x");
  EXPECT_TRUE(input.Ready());
  EXPECT_TRUE(input.Ready());
  EXPECT_EQ(input.Next(), Ascii('x'));
  EXPECT_FALSE(input.Ready());

  input.Feed("\x1b");
  clock.Advance(kEscWait - 1ms);
  EXPECT_FALSE(input.Ready());
  clock.Advance(1ms);
  EXPECT_TRUE(input.Ready());
  EXPECT_EQ(Drain(input), std::vector<PcKey>{Ascii(kEscKey)});

  input.Hold(true);
  input.Feed("ab");
  EXPECT_FALSE(input.Ready());
  input.Feed("\003");
  EXPECT_TRUE(input.Ready());
  EXPECT_EQ(input.Next(), Ascii(kBreakKey));
}

}  // namespace
}  // namespace picpress
