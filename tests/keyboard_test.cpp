// The keyboard layer: keys reach the program as the BIOS gives them, and Ctrl-C ends the run
// with 130 at every place a key is read.
#include "platform/pc/keyboard.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/pc/program_end.h"
#include "test_support.h"

namespace picpress::test {
namespace {

TEST(Keyboard, KeysArriveAsTheyWerePressed) {
  const PcKey keys[] = {Ascii('a'), PcKey{kEscKey, 1}, PcKey{'x', 0x2d}, Extended(ScanCode::Left),
                        PcKey{0, 0}};
  for (const PcKey& key : keys) {
    SCOPED_TRACE(testing::Message() << int(key.ascii) << "/" << int(key.scan));
    ScriptedHost host;
    host.Press(key).PressDuringPass(key);
    Pc pc(host);
    EXPECT_EQ(WaitForKey(pc), key);
    EXPECT_EQ(PollKey(pc), std::optional<PcKey>(key));
    EXPECT_EQ(PollKey(pc), std::nullopt);
  }
}

TEST(Keyboard, CtrlCEndsTheRunFromEitherRead) {
  ScriptedHost waited;
  waited.Press(Ascii(kBreakKey));
  Pc pc(waited);
  try {
    WaitForKey(pc);
    ADD_FAILURE() << "WaitForKey returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, kExitInterrupted);
  }
  ScriptedHost polled;
  polled.PressDuringPass(Ascii(kBreakKey));
  Pc pc2(polled);
  try {
    PollKey(pc2);
    ADD_FAILURE() << "PollKey returned";
  } catch (const ProgramEnd& end) {
    EXPECT_EQ(end.exitCode, kExitInterrupted);
  }
}

// One chart on an Epson FX at the Half size, Ctrl-C pressed at one station of the road.
struct StationCase {
  const char* name;
  std::function<void(ScriptedHost&)> keys;  // up to and including the Ctrl-C
  const char* shown;                        // on the screen when it ends
};

const PcKey kCtrlC = Ascii(kBreakKey);

TEST(Keyboard, CtrlCEndsTheRunAtEveryStation) {
  auto toTheMenu = [](ScriptedHost& h) { h.Type("\r\r\r\rC\r"); };
  auto toAField = [&](ScriptedHost& h) {
    toTheMenu(h);
    h.Press(Extended(ScanCode::Left)).Press(Ascii(kEnterKey));
  };
  const StationCase cases[] = {
      {"question", [](ScriptedHost& h) { h.Press(kCtrlC); }, "Select  0)Epson"},
      {"file name", [](ScriptedHost& h) { h.Type("\r\r\r\r").Press(kCtrlC); }, "Enter PIC filename:"},
      {"printer prompt",
       [](ScriptedHost& h) {
         h.defaultStatus = 0;
         h.Type("\r\r\r\rC\r").Press(kCtrlC);
       },
       "Printer off!"},
      {"menu",
       [&](ScriptedHost& h) {
         toTheMenu(h);
         h.Press(kCtrlC);
       },
       "Select size:"},
      {"field",
       [&](ScriptedHost& h) {
         toAField(h);
         h.Press(kCtrlC);
       },
       "ROTATE:"},
      {"help box",
       [&](ScriptedHost& h) {
         toAField(h);
         h.Press(Extended(ScanCode::AltH)).Press(kCtrlC);
       },
       "EDITOR HELP"},
      {"eject question",
       [&](ScriptedHost& h) {
         toTheMenu(h);
         h.Type("\r").Press(kCtrlC);
       },
       "Eject after"},
      {"build",
       [&](ScriptedHost& h) {
         toTheMenu(h);
         h.Type("\r\r").PressDuringPass(kCtrlC);
       },
       "Building ByteArray"},
      // The build looks once per byte of the 18-byte file; the looks after it are the print's.
      {"printing",
       [&](ScriptedHost& h) {
         toTheMenu(h);
         h.Type("\r\r").PressDuringPass(kCtrlC, 20);
       },
       "Printing"},
  };
  for (const StationCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.AddFile("C.PIC", PicFile(""));
    c.keys(host);
    RunResult r = RunWith(host);
    EXPECT_EQ(r.exitCode, kExitInterrupted) << r.screen;
    EXPECT_EQ(host.KeysLeft(), 0u);
    EXPECT_NE(r.screen.find(c.shown), std::string::npos) << r.screen;
  }
}

}  // namespace
}  // namespace picpress::test
