/*
 * Plays the outside world from a script: keys, files, printer ports and a clock. Keys wait in one
 * queue of which only the front is looked at, so a key meant for a poll holds back those behind
 * it. WaitKey and PollKey take keys out, while WaitForPrinter only makes the front one due for the
 * next poll. What the program does is recorded in members such as printed, deviceEvents,
 * fileEvents and screen. With realFiles or realPorts set, the matching calls go to Linux files or
 * to those ports instead.
 */
#include "testing/scripted_host.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/linux/files.h"
#include "platform/pc/program_end.h"
#include "platform/pc/screen_text.h"

namespace picpress {
namespace {

class CapturedDevice : public OutputDevice {
 public:
  CapturedDevice(ScriptedHost& host, std::string name) : host_(host), name_(std::move(name)) {}
  int64_t Offer(const uint8_t* bytes, size_t n, OsError&) override {
    host_.printed[name_].append(reinterpret_cast<const char*>(bytes), n);
    return static_cast<int64_t>(n);
  }
  bool Close(OsError&) override {
    host_.deviceEvents.push_back("close " + name_);
    return true;
  }

 private:
  ScriptedHost& host_;
  std::string name_;
};

// A file of the in-memory set, read from the bytes it had when it was opened.
class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(ScriptedHost& host, std::string path, std::shared_ptr<const std::string> bytes)
      : host_(host), path_(std::move(path)), bytes_(std::move(bytes)) {}
  ~MemoryInputFile() override { host_.fileEvents.push_back("close " + path_); }
  MemoryInputFile(const MemoryInputFile&) = delete;
  MemoryInputFile& operator=(const MemoryInputFile&) = delete;

  int64_t Read(uint8_t* buffer, size_t n, OsError& error) override {
    // Looked up on each read, so a refusal added after the file was opened still takes effect.
    auto refused = host_.refuseFileRead.find(path_);
    if (refused != host_.refuseFileRead.end()) {
      error = refused->second;
      return -1;
    }
    // position_ never passes the size, so the subtraction cannot wrap; at the end of the file the
    // count is 0.
    size_t count = std::min(n, bytes_->size() - position_);
    std::memcpy(buffer, bytes_->data() + position_, count);
    position_ += count;
    return static_cast<int64_t>(count);
  }

 private:
  ScriptedHost& host_;
  std::string path_;
  std::shared_ptr<const std::string> bytes_;
  size_t position_ = 0;
};

}  // namespace

ScriptedHost::ScriptedHost() = default;

ScriptedHost& ScriptedHost::Type(const std::string& text) {
  // An action set by Then goes with the first character alone, as Add clears it.
  for (char c : text) Add({Ascii(static_cast<uint8_t>(c)), false, 0, {}});
  return *this;
}

ScriptedHost& ScriptedHost::Press(PcKey key) {
  Add({key, false, 0, {}});
  return *this;
}

// Ties the pending action to this key. It is reset by hand because a moved-from std::function has
// no specified content. A second Then before the next key replaces the first action.
void ScriptedHost::Add(ScriptKey key) {
  key.before = std::move(pendingAction_);
  pendingAction_ = nullptr;
  keys_.push_back(std::move(key));
}

ScriptedHost& ScriptedHost::Then(std::function<void()> action) {
  pendingAction_ = std::move(action);
  return *this;
}

ScriptedHost& ScriptedHost::PressDuringPass(PcKey key, int afterPolls) {
  Add({key, true, afterPolls, {}});
  return *this;
}

ScriptedHost& ScriptedHost::PressWhilePrinterWaits(PcKey key, int afterWaits) {
  Add({key, false, 0, {}, true, afterWaits});
  return *this;
}

ScriptedHost& ScriptedHost::EndDuringPass(int exitCode, int afterPolls) {
  // Exit codes for signals are 128 plus the signal number: 130 gives signal 2. The empty key is
  // there to carry the action.
  Then([exitCode] { EndBySignal(exitCode - 128); });
  return PressDuringPass(PcKey{}, afterPolls);
}

ScriptedHost& ScriptedHost::EndWhilePrinterWaits(int exitCode, int afterWaits) {
  Then([exitCode] { EndBySignal(exitCode - 128); });
  return PressWhilePrinterWaits(PcKey{}, afterWaits);
}

std::string ScriptedHost::UnderCurrentDirectory(const std::string& path) const {
  return !path.empty() && path.front() == '/' ? path : currentDirectory + "/" + path;
}

ScriptedHost& ScriptedHost::AddFile(const std::string& path, const std::string& bytes) {
  files_.AddFile(UnderCurrentDirectory(path), bytes);
  return *this;
}

ScriptedHost& ScriptedHost::AddDirectory(const std::string& path) {
  files_.AddDirectory(UnderCurrentDirectory(path));
  return *this;
}

bool ScriptedHost::ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries,
                                 OsError& error) {
  if (realFiles) return LinuxListDirectory(path, entries, error);
  return files_.List(path, entries, error);
}

std::unique_ptr<InputFile> ScriptedHost::OpenInputFile(const std::string& path, OsError& error) {
  if (realFiles) return LinuxOpenInputFile(path, error);
  std::string canonical;
  std::shared_ptr<const std::string> bytes = files_.Find(path, canonical, error);
  if (!bytes) return nullptr;
  // Refusals are matched by canonical path and after the lookup, so a missing file reports its own
  // error first.
  auto refused = refuseFileOpen.find(canonical);
  if (refused != refuseFileOpen.end()) {
    error = refused->second;
    return nullptr;
  }
  fileEvents.push_back("open " + canonical);
  return std::make_unique<MemoryInputFile>(*this, canonical, std::move(bytes));
}

void ScriptedHost::PowerOn(Machine& machine) {
  machine.video.adapter = adapter;
  machine.video.mode = videoMode;
  machine.video.cursorRow = startRow;
  machine.video.cursorColumn = startColumn;
  BlankPage(machine.video);
  ScanPrinterPorts(machine);
  // VideoTargetByCrtPort reads this byte to tell monochrome from colour, so it has to agree with
  // the adapter.
  machine.biosData[kBiosCrtPortLow] = adapter == Adapter::Mda ? 0xB4 : 0xD4;
  if (adapter == Adapter::Mda) {
    machine.video.cursorStart = 12;
    machine.video.cursorEnd = 13;
  }
}

void ScriptedHost::Present(const Machine& machine) {
  screen = machine;
}

// Takes the front key whatever kind of wait it was scripted for. It leaves the queue before its
// action runs, so the action may add keys or throw.
PcKey ScriptedHost::WaitKey(const Machine& machine) {
  Present(machine);
  if (keys_.empty())
    throw ScriptExhausted("the program waits for a key the script does not have; screen:\n" +
                          ScreenText(machine));
  ScriptKey next = std::move(keys_.front());
  keys_.pop_front();
  if (next.before) next.before();
  return next.key;
}

std::optional<PcKey> ScriptedHost::PollKey(const Machine&) {
  ++polls;
  clock.Advance(lookTakes);
  if (keys_.empty() || !keys_.front().byPoll) return std::nullopt;
  // With afterPolls at 2, two polls find nothing and the third gets the key.
  if (keys_.front().afterPolls > 0) {
    --keys_.front().afterPolls;
    return std::nullopt;
  }
  ScriptKey next = std::move(keys_.front());
  keys_.pop_front();
  if (next.before) next.before();
  return next.key;
}

void ScriptedHost::ScanPrinterPorts(Machine& machine) {
  for (int n = 0; n < 4; ++n) machine.SetBiosWord(kBiosParallelTable + 2 * n, portBase[n]);
  // Runs last, so that real ports can overwrite the scripted table.
  if (realPorts) realPorts->FillPortTable(machine);
}

uint8_t ScriptedHost::ReadPrinterStatus(uint16_t base) {
  if (realPorts) return realPorts->ReadStatus(base);
  auto it = portStatus.find(base);
  if (it == portStatus.end() || it->second.empty()) return defaultStatus;
  uint8_t value = it->second.front();
  // The last status is kept and repeats for every later read; the ones before it are used up one
  // by one.
  if (it->second.size() > 1) it->second.pop_front();
  return value;
}

std::unique_ptr<OutputDevice> ScriptedHost::OpenPrinter(const std::string& portName, OsError& error) {
  if (realPorts) return realPorts->Open(portName, error);
  auto refused = refuseOpen.find(portName);
  if (refused != refuseOpen.end()) {
    error = refused->second;
    return nullptr;
  }
  deviceEvents.push_back("open " + portName);
  // Creates an empty entry, so a port opened but never written to still shows up; opening it again
  // appends to the same text.
  printed[portName];
  return std::make_unique<CapturedDevice>(*this, portName);
}

PrinterWait ScriptedHost::WaitForPrinter(const Machine& machine, OutputDevice& device,
                                         std::optional<Milliseconds> deadline) {
  Present(machine);
  ++printerWaits;
  if (!keys_.empty()) {
    ScriptKey& next = keys_.front();
    // With afterWaits at 2, two waits count down and the third turns the key into one that the
    // next PollKey delivers at once. Under a deadline the key becomes due in the same way but does
    // not end the wait.
    if (next.byPrinterWait && next.afterWaits > 0) {
      --next.afterWaits;
    } else if (next.byPrinterWait) {
      next.byPrinterWait = false;
      next.byPoll = true;
      next.afterPolls = 0;
      if (!deadline) return PrinterWait::Key;
    } else if (next.byPoll && next.afterPolls == 0 && !deadline) {
      return PrinterWait::Key;  // pressed already, not looked at yet
    }
  }
  const PrinterReadiness readiness = device.Readiness();
  // A captured device takes every byte it is offered: nothing to wait for.
  if (readiness.descriptor < 0 && !realPorts) return PrinterWait::Ready;
  Milliseconds limit = printerPatience;
  // Clamped at zero because poll takes a negative timeout as no limit at all.
  if (deadline) limit = std::max(Milliseconds::zero(), *deadline - clock.Now());
  // poll ignores a negative descriptor, so the call below is then a plain sleep until the next
  // look.
  if (readiness.descriptor < 0) limit = std::min(limit, readiness.lookAgain);
  const auto start = std::chrono::steady_clock::now();
  pollfd p{readiness.descriptor, readiness.events, 0};
  int ready;
  do {
    ready = ::poll(&p, 1, static_cast<int>(limit.count()));
  } while (ready < 0 && errno == EINTR);
  // Real time spent in poll is carried over to the script's clock, which does not run by itself.
  clock.Advance(std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now() - start));
  if (ready > 0 || (readiness.descriptor < 0 && !deadline)) return PrinterWait::Ready;
  if (deadline) {
    // The sleep may end short of the deadline, by rounding to whole milliseconds or by a shorter
    // lookAgain; the clock is moved up so that the caller finds the deadline reached.
    if (clock.Now() < *deadline) clock.Set(*deadline);
    return PrinterWait::Deadline;
  }
  throw ScriptExhausted(
      "the program waits for a printer that takes nothing, and the script has no key for it; screen:\n" +
      ScreenText(machine));
}

}  // namespace picpress
