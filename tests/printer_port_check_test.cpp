// The printer port check before a file is opened: the BIOS table, the status bit, and the
// Abort, Ignore, Retry answer.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>

#include "platform/linux/printer_ports.h"
#include "platform/pc/console.h"
#include "platform/pc/screen_text.h"
#include "printer_test_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

const std::string kPrinterOff = "Printer off!... Abort,Ignore,Retry";

struct CheckOutcome {
  bool ended = false;
  int exitCode = -1;
  int messages = 0;  // rows holding the message, which must be the first ones, one each
  size_t keysLeft = 0;
  int cursorRow = 0;
};

CheckOutcome Check(ScriptedHost& host, const std::string& portName) {
  Pc pc(host);
  CheckOutcome out;
  try {
    CheckPrinterPort(pc, portName);
  } catch (const ProgramEnd& end) {
    out.ended = true;
    out.exitCode = end.exitCode;
  }
  for (int row = 1; row <= kScreenRows && ScreenRow(pc.machine, row) == kPrinterOff; ++row) ++out.messages;
  EXPECT_EQ(ScreenRow(pc.machine, out.messages + 1), "") << "nothing but the messages, one to a row";
  out.keysLeft = host.KeysLeft();
  out.cursorRow = CursorRow(pc);
  return out;
}

struct KeyCase {
  const char* name;
  std::deque<uint8_t> status;  // LPT1's status reads, in turn; the last one stays
  std::vector<PcKey> keys;
  bool ends;
  int messages;
};

TEST(PortCheck, StatusBitAndAnswers) {
  const PcKey r = Ascii('r'), R = Ascii('R');
  const KeyCase cases[] = {
      {"only bit 3 set is ready", {0x08}, {}, false, 0},
      {"all but bit 3 is not ready; i goes on", {0xF7}, {Ascii('i')}, false, 1},
      {"I goes on", {0xF7}, {Ascii('I')}, false, 1},
      {"x goes on", {0xF7}, {Ascii('x')}, false, 1},
      {"Enter goes on", {0xF7}, {Ascii(kEnterKey)}, false, 1},
      {"Esc goes on", {0xF7}, {Ascii(kEscKey)}, false, 1},
      {"an arrow goes on", {0xF7}, {Extended(ScanCode::Up)}, false, 1},
      {"Ins (scan code 'R') goes on", {0xF7}, {Extended(ScanCode::Ins)}, false, 1},
      {"F7 (scan code 'A') goes on", {0xF7}, {Extended(ScanCode::F7)}, false, 1},
      {"a ends", {0xF7}, {Ascii('a')}, true, 1},
      {"A ends", {0xF7}, {Ascii('A')}, true, 1},
      {"r checks again and finds it ready", {0xF7, 0x08}, {r}, false, 1},
      {"R twice while still off", {0xF7, 0xF7, 0xDF}, {R, r}, false, 2},
      {"R, then i", {0xF7}, {R, Ascii('i')}, false, 2},
      {"r, r, then a", {0xF7}, {r, R, Ascii('a')}, true, 3},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedHost host;
    host.portStatus[0x378] = c.status;
    for (const PcKey& k : c.keys) host.Press(k);
    CheckOutcome out = Check(host, "LPT1");
    EXPECT_EQ(out.ended, c.ends);
    EXPECT_EQ(out.exitCode, c.ends ? kExitOk : -1);
    EXPECT_EQ(out.messages, c.messages);
    EXPECT_EQ(out.keysLeft, 0u);
    EXPECT_EQ(out.cursorRow, c.messages + 1);
  }
}

TEST(PortCheck, ThePortDigitChoosesTheTableWord) {
  struct {
    const char* port;
    bool ready;
  } cases[] = {{"LPT1", false}, {"LPT2", true}, {"LPT3", false}, {"LPT4", true}};
  for (const auto& c : cases) {
    ScriptedHost host;
    host.portBase[1] = 0x2F8;
    host.portBase[3] = 0x2BC;
    host.defaultStatus = 0xF7;
    host.portStatus[0x2F8] = {0x08};
    host.portStatus[0x2BC] = {0xFF};
    host.Press(Ascii('i'));
    CheckOutcome out = Check(host, c.port);
    EXPECT_EQ(out.messages, c.ready ? 0 : 1) << c.port;
  }
}

TEST(PortCheck, APortWithoutDeviceReadsNotReadyAndRetryFindsItLater) {
  // A table word of 0, or a port character that is no digit, names no installed port.
  for (const char* port : {"LPT3", "LPTx", "LPT0", "LPT9"}) {
    ScriptedHost host;
    host.portBase[2] = 0;
    host.Press(Ascii('i'));
    CheckOutcome out = Check(host, port);
    EXPECT_FALSE(out.ended) << port;
    EXPECT_EQ(out.messages, 1) << port;
    EXPECT_EQ(out.keysLeft, 0u) << port;
  }
  // Switched off, then on: the status is read anew on every retry.
  ScriptedHost host;
  host.portStatus[0x3BC] = {0x00, 0x00, 0xDF};
  host.Type("rr");
  CheckOutcome out = Check(host, "LPT3");
  EXPECT_EQ(out.messages, 2);
  EXPECT_FALSE(out.ended);
}

TEST(PortCheck, APrinterConnectedAtThePromptIsFoundByRetry) {
  TempDir dir;
  std::filesystem::path device = dir.path() / "usb" / "lp0";
  ScriptedHost host;
  host.realPorts = LinuxPrinterPorts({{'1', device.string()}});
  // The device's directory appears only when the user connects the printer, before R.
  host.Then([&] { std::filesystem::create_directories(device.parent_path()); }).Type("r");
  CheckOutcome out = Check(host, "LPT1");
  EXPECT_FALSE(out.ended);
  EXPECT_EQ(out.messages, 1);
  EXPECT_EQ(out.keysLeft, 0u);
}

}  // namespace
}  // namespace picpress::test
