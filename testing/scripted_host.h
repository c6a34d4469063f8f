#pragma once
// The scripted host: the machine of a test. Keys come from a script, the screen is read back
// as text and attributes, printer bytes are captured, and port status, free memory, free disk,
// the current directory, the files (in memory) and the clock are set by the test.
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/linux/printer_ports.h"
#include "platform/pc/host.h"
#include "testing/manual_clock.h"
#include "testing/memory_files.h"

namespace picpress {

// Thrown when the program waits for a key that the script does not have: a test failure,
// never a hang. Its message holds the screen at that moment.
struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct ScriptKey {
  PcKey key;
  bool byPoll = false;           // offered only to a look without waiting (a key pressed during a pass)
  int afterPolls = 0;            // for byPoll keys: looks that find nothing before this key is there
  std::function<void()> before;  // runs as the key is taken
  bool byPrinterWait = false;    // pressed while the program waits for a printer; then a byPoll key
  int afterWaits = 0;            // for byPrinterWait keys: printer waits that pass before it comes
};

class ScriptedHost : public Host {
 public:
  ScriptedHost();

  // --- the script ---
  // Types each byte of `text` as an ordinary key ("\r" is Enter, "\x1b" Esc).
  ScriptedHost& Type(const std::string& text);
  ScriptedHost& Press(PcKey key);
  // A key pressed while the program runs a pass: the `afterPolls`+1-th look finds it.
  ScriptedHost& PressDuringPass(PcKey key, int afterPolls = 0);
  // A key pressed while the program waits for a printer that holds the bytes back: it comes
  // during the `afterWaits`+1-th wait, which it ends, and the next key look takes it.
  ScriptedHost& PressWhilePrinterWaits(PcKey key, int afterWaits = 0);
  // The news of an ending signal (SIGTERM 143, SIGHUP 129; Ctrl-C is the key kBreakKey), as the
  // terminal host gives it: the `afterPolls`+1-th look during a pass ends the run with the code.
  ScriptedHost& EndDuringPass(int exitCode, int afterPolls = 0);
  // The same news arriving while the program waits for a printer, found by the next key look.
  ScriptedHost& EndWhilePrinterWaits(int exitCode, int afterWaits = 0);
  // Runs `action` when the program takes the next key of the script (the user connects a
  // printer, then presses R).
  ScriptedHost& Then(std::function<void()> action);
  size_t KeysLeft() const { return keys_.size(); }

  // --- the machine ---
  Adapter adapter = Adapter::Ega;
  uint8_t videoMode = 3;
  int startRow = 0;  // cursor the operating system left, 0-based
  int startColumn = 0;
  // I/O base address of LPT1..LPT4 in the BIOS table; 0 means not installed.
  uint16_t portBase[4] = {0x378, 0x278, 0x3BC, 0};
  // Status register values by port base; each read takes the next value, the last one stays.
  std::map<uint16_t, std::deque<uint8_t>> portStatus;
  uint8_t defaultStatus = 0xDF;  // ready: bit 3 set
  // When set, the printer ports are real Linux devices (for device-fault tests): the BIOS
  // table, the status and the open all go through it, and nothing is captured. A wait for such
  // a printer polls it for real, up to the deadline, or without one up to printerPatience:
  // a printer that still takes nothing then, with no key in the script to end the wait, is
  // a ScriptExhausted rather than a hang.
  std::optional<LinuxPrinterPorts> realPorts;
  Milliseconds printerPatience{5000};
  std::string currentDirectory = "/";
  uint64_t freeDisk = 1234567;
  int64_t freeMemory = 600000;
  // Stands still unless the test sets or advances it, the host waits for a real printer (it
  // moves on by the time waited, to the deadline when the wait ran out), or the program looks
  // at the keyboard without waiting: each such look takes lookTakes. As a pass looks at most
  // once a millisecond, a look that takes one lets the pass look at every chance it has,
  // between every two commands and before every row, so a key pressed during a pass is found
  // after a number of looks the test can count. A test of the pace itself sets it to 0.
  ManualClock clock;
  Milliseconds lookTakes{1};

  // --- the files ---
  // Adds a file to the in-memory file set, or gives it new bytes, with the directories above
  // it. A relative path lies under the current directory as it is at the call.
  ScriptedHost& AddFile(const std::string& path, const std::string& bytes);
  ScriptedHost& AddDirectory(const std::string& path);
  // Absolute paths whose open, or whose reads, the system refuses with this error.
  std::map<std::string, OsError> refuseFileOpen;
  std::map<std::string, OsError> refuseFileRead;
  // When set, files and directories are the real Linux ones (for tests of the Linux side):
  // the in-memory set is not used, and nothing is recorded.
  bool realFiles = false;

  // --- what the program did ---
  std::map<std::string, std::string> printed;  // bytes received, by device name
  std::vector<std::string> deviceEvents;       // "open LPT1", "close LPT1"
  std::map<std::string, OsError> refuseOpen;   // device names whose open is refused
  std::vector<std::string> fileEvents;         // "open /CHART.PIC", "close /CHART.PIC"
  Machine screen;                              // the machine as last shown or waited on
  int beeps = 0;
  int polls = 0;
  int printerWaits = 0;

  void PowerOn(Machine& machine) override;
  void Present(const Machine& machine) override;
  PcKey WaitKey(const Machine& machine) override;
  std::optional<PcKey> PollKey(const Machine& machine) override;
  void Beep() override { ++beeps; }
  const Clock& SystemClock() const override { return clock; }
  std::string CurrentDirectory() override { return currentDirectory; }
  bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries, OsError& error) override;
  std::unique_ptr<InputFile> OpenInputFile(const std::string& path, OsError& error) override;
  uint64_t FreeDiskBytes() override { return freeDisk; }
  int64_t FreeMemoryBytes() override { return freeMemory; }
  void ScanPrinterPorts(Machine& machine) override;
  uint8_t ReadPrinterStatus(uint16_t base) override;
  std::unique_ptr<OutputDevice> OpenPrinter(const std::string& portName, OsError& error) override;
  PrinterWait WaitForPrinter(const Machine& machine, OutputDevice& device,
                             std::optional<Milliseconds> deadline) override;

 private:
  void Add(ScriptKey key);
  std::string UnderCurrentDirectory(const std::string& path) const;
  std::deque<ScriptKey> keys_;
  MemoryFiles files_;
  std::function<void()> pendingAction_;
};

}  // namespace picpress
