#pragma once
// The PC stand-in of one run: the machine state, the host it is connected to, and the open
// DOS channels. Every routine of the program reaches the outside world through this record.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/clock.h"
#include "platform/pc/host.h"
#include "platform/pc/machine.h"

namespace picpress {

// One numbered DOS channel with one-byte records: a file read through a buffer, or a
// device written through a buffer that is flushed in order.
struct Channel {
  bool open = false;
  std::string name;                 // as the program named it, for reports
  std::unique_ptr<InputFile> file;  // null when writing to a device
  // kReadBufferBytes (channels.h), left as they come: a read fills only what it reads, and a small chart
  // touches only the first page of them.
  std::unique_ptr<uint8_t[]> inBuffer;
  size_t inPos = 0;
  size_t inEnd = 0;
  bool atEnd = false;
  std::unique_ptr<OutputDevice> device;
  std::vector<uint8_t> outBuffer;
  // The buffer goes to the device when it holds this many bytes: one buffer more than it kept
  // the last time, when the device held bytes back and a key came meanwhile.
  size_t flushAt = 0;
};

constexpr int kChannelCount = 4;

// How the looks at the keyboard during a pass are paced (see PollKeyDuringPass).
struct KeyLookPace {
  std::optional<Milliseconds> lastLook;  // by the host's clock
  int stride = 1;                        // calls from one reading of the clock to the next
  int countdown = 0;
};

// How long a printer that holds bytes back still gets to take them when its channel is
// closed; then it is closed without them.
constexpr Milliseconds kDeviceGrace{1000};

// The real-time bounds of the channels. The program keeps these; tests shorten them.
struct PcBounds {
  Milliseconds deviceGrace = kDeviceGrace;
};

struct Pc {
  explicit Pc(Host& h, PcBounds b = {}) : host(h), keyboard(h.HasKeyboard()), bounds(b) {
    host.PowerOn(machine);
  }
  Host& host;
  const bool keyboard;  // without one the pass's looks are not paced by the clock
  const PcBounds bounds;
  Machine machine;
  std::array<Channel, kChannelCount> channels;
  KeyLookPace passLooks;
};

}  // namespace picpress
