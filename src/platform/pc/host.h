#pragma once
// The one narrow interface between the PC stand-in and the world outside it.
// Three hosts implement it: the terminal host (the dialogue), the command line's host (picpress
// print, with no keys or screen) and the scripted host (tests).
#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/keys.h"
#include "platform/pc/machine.h"

namespace picpress {

// What the operating system said when it refused something: errno and its text.
struct OsError {
  int number = 0;
  std::string reason;
};

// How far the end of a device's stream has got once the device has taken every byte.
enum class StreamEnd {
  Ended,    // the whole stream has arrived
  Waiting,  // not known yet: wait for the device (WaitForPrinter) and ask again
  Failed,   // it will not arrive whole: the error says why
};

// How often a device is offered bytes again when its driver cannot say when it takes them.
constexpr Milliseconds kPrinterLookAgain{50};

// How to wait for a device to take bytes again: poll(2) `descriptor` for `events`, or, when it
// is -1, offer again after `lookAgain`. A device that also has something to read (a printer's
// status) wakes the wait with POLLIN.
struct PrinterReadiness {
  int descriptor = -1;
  Milliseconds lookAgain = kPrinterLookAgain;
  short events = POLLOUT;
};

// A printer device opened for writing. A printer may hold bytes back for as long as it likes
// (offline, out of paper, a reader that does not read): Offer never waits for it, and the
// host's WaitForPrinter waits for it together with the keyboard.
class OutputDevice {
 public:
  virtual ~OutputDevice() = default;
  // Hands over as many of the n bytes as the device takes now, in order, without waiting: the
  // number taken, 0 when it takes none now, or -1 with `error` filled when it refuses them.
  // A device that cannot be waited for (a file) takes all n.
  virtual int64_t Offer(const uint8_t* bytes, size_t n, OsError& error) = 0;
  // Releases the device. False with `error` filled when the last bytes could not be delivered.
  // Bytes the device was still holding back at the last offer are not waited for.
  virtual bool Close(OsError& error) = 0;
  // Asked, once the device has taken every byte, until it is no longer Waiting: whether the
  // whole stream has arrived. Most devices know at once; a network printer confirms it by
  // closing its end of the connection. Failed with `error` filled when bytes were lost.
  virtual StreamEnd EndStream(OsError& /*error*/) { return StreamEnd::Ended; }
  // How the host's WaitForPrinter waits for it. A device that takes every byte at once (a file,
  // a capture) has nothing to poll; one that hands its bytes on to another waits as that does.
  virtual PrinterReadiness Readiness() const { return {}; }
};

// Why a wait for a printer ended.
enum class PrinterWait {
  Ready,     // the device may take bytes now
  Key,       // a key is waiting, or an ending signal came: the next key look finds it
  Deadline,  // the host's clock reached the deadline
};

// One entry of a directory. The kinds are those of what the entry leads to: a link to a file
// is regular, a link to a directory a directory; a FIFO, a device or a dangling link is neither.
struct DirectoryEntry {
  std::string name;  // as it is on disk
  bool directory = false;
  bool regular = false;
};

// A file opened for reading. Destroying it closes the file; a file only read loses nothing
// when it is closed, so closing has no failure to report.
class InputFile {
 public:
  virtual ~InputFile() = default;
  // Reads up to n bytes into `buffer`, waiting for them if need be: the number read, 0 at the
  // end of the file, or -1 with `error` filled when the system refuses the read.
  virtual int64_t Read(uint8_t* buffer, size_t n, OsError& error) = 0;
};

class Host {
 public:
  virtual ~Host() = default;

  // Sets up the machine as this host's display and BIOS present it: adapter, video mode,
  // cursor, the parallel-port table and the CRT port byte. Called once before anything runs.
  virtual void PowerOn(Machine& machine) = 0;

  // Shows the machine's screen now. Hosts may skip work when nothing changed.
  virtual void Present(const Machine& machine) = 0;
  // The console's text as it is written (lines end in CR LF), for a host that shows no screen
  // but may pass the lines on; the screen holds the text all the same.
  virtual void EchoConsoleText(std::string_view /*text*/) {}

  // Blocks until a key is pressed; never spins. The screen is shown first.
  virtual PcKey WaitKey(const Machine& machine) = 0;
  // Looks for a waiting key without waiting; takes it from the keyboard when there is one.
  virtual std::optional<PcKey> PollKey(const Machine& machine) = 0;
  // False for a host with no keyboard: its PollKey finds no key and only notes an ending
  // signal, a test in memory, so a pass looks after all its work and needs no clock to pace
  // the looks.
  virtual bool HasKeyboard() const { return true; }
  virtual void Beep() = 0;
  // The monotonic clock that the host's own timed rules read (the wait for the rest of an
  // escape sequence, the redraw pace during a pass).
  virtual const Clock& SystemClock() const = 0;

  // The Linux directory that stands for the current DOS directory.
  virtual std::string CurrentDirectory() = 0;
  // The entries of the Linux directory `path`, hidden ones too but not "." and "..", in the
  // order the file system keeps them. False with `error` filled when the directory cannot be
  // read (it does not exist, is no directory, or may not be read); `entries` is then empty.
  virtual bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries,
                             OsError& error) = 0;
  // Opens the file at the Linux `path` for reading. Never waits: a FIFO without a writer does
  // not hang the open. Null with `error` filled when the system refuses it.
  virtual std::unique_ptr<InputFile> OpenInputFile(const std::string& path, OsError& error) = 0;
  // Free bytes on the drive of the current directory.
  virtual uint64_t FreeDiskBytes() = 0;
  // Free memory: what one raster allocation can really obtain, capped at 2^31 - 1.
  virtual int64_t FreeMemoryBytes() = 0;

  // Fills the BIOS parallel-port table from the printer devices present now, so that a printer
  // connected while the program runs is found when the user retries.
  virtual void ScanPrinterPorts(Machine& machine) = 0;
  // The printer status register (I/O port base + 1) of the port whose table word is `base`.
  virtual uint8_t ReadPrinterStatus(uint16_t base) = 0;
  // Opens the printer device that a DOS device name such as "LPT1" names.
  // Null with `error` filled when it is refused. Never waits for a reader.
  virtual std::unique_ptr<OutputDevice> OpenPrinter(const std::string& portName, OsError& error) = 0;
  // Waits, without spinning, until `device` (opened by OpenPrinter) may take bytes again or,
  // with a `deadline`, until SystemClock() reaches it. Without a deadline a waiting key or the
  // news of an ending signal also ends the wait, at once when one is there already, so that the
  // program can look at the keyboard; with one, keys read meanwhile only wait. Never ends the
  // run itself: the key look that follows does. The screen is kept up to date meanwhile.
  virtual PrinterWait WaitForPrinter(const Machine& machine, OutputDevice& device,
                                     std::optional<Milliseconds> deadline) = 0;
};

}  // namespace picpress
