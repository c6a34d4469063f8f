#pragma once
// Numbered DOS channels with one-byte records. Reading goes through a buffer (past the end
// gives zero bytes); writing goes through a buffer of its own, flushed in order. A refused
// open, read or write is a fatal error that names the file or device and the reason.
// A printer may hold the bytes back; the keyboard is read while the channel waits for it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/clock.h"
#include "platform/pc/pc.h"

namespace picpress {

constexpr size_t kReadBufferBytes = 64 * 1024;
constexpr size_t kWriteBufferBytes = 64 * 1024;
// From when the grace of a closing device channel counts.
enum class Grace {
  FromNow,        // the run is ending: it must end soon whatever the printer does
  FromLastTaken,  // the page was stopped: a slow printer that keeps taking bytes finishes it
};

// How handing the buffered bytes of a device channel over ended.
enum class Delivery {
  Complete,   // the device has taken every byte
  KeyFirst,   // a key is waiting (or an ending signal came) first; the rest stays buffered
  OutOfTime,  // the grace of a closing channel ran out first
};

// Opens an existing file named by a DOS name for reading.
void OpenFileChannel(Pc& pc, int channel, std::string_view dosName);
// Opens the file at a Linux path for reading; `name` stands for it in reports.
void OpenPathChannel(Pc& pc, int channel, const std::string& path, std::string_view name);
// Makes a file that is already open (standard input) the channel's; `name` stands for it in
// reports.
void AttachFileChannel(Pc& pc, int channel, std::string_view name, std::unique_ptr<InputFile> file);
// The next byte of the file; 0 once the end has been passed. Inline while the buffer holds
// bytes (a chart is read a byte at a time); RefillRecords reads the file on.
uint8_t RefillRecords(Pc& pc, int channel);
inline uint8_t ReadRecord(Pc& pc, int channel) {
  if (channel >= 1 && channel < kChannelCount) {
    Channel& c = pc.channels[channel];
    if (c.inPos < c.inEnd) return c.inBuffer[c.inPos++];
  }
  return RefillRecords(pc, channel);
}
// True once a read has gone past the last byte of the file.
inline bool PassedEndOfFile(const Pc& pc, int channel) {
  if (channel < 1 || channel >= kChannelCount) return false;
  const Channel& c = pc.channels[channel];
  return c.open && c.atEnd;
}

// Opens a character device such as "LPT1" for writing, in raw mode.
void OpenDeviceChannel(Pc& pc, int channel, std::string_view deviceName);
// Writes the bytes as consecutive one-byte records, first byte first. A full buffer goes to
// the device; while the device holds it back, a key that comes is left for the program's next
// key look, and the bytes stay buffered until then.
void WriteRecords(Pc& pc, int channel, std::string_view bytes);
void WriteRecord(Pc& pc, int channel, uint8_t byte);
// Hands the buffered bytes to the device, waiting while it holds them back, until it has them
// all (Complete) or a key is waiting (KeyFirst).
Delivery DeliverRecords(Pc& pc, int channel);

// A device channel's buffered bytes, then `lastBytes`, get the device grace, counted as `grace`
// says, to reach the device; keys that come meanwhile wait for the next key look. Then the
// channel is closed, without what the device has not taken. A device that took them all is
// first waited for until it has the whole stream (EndStream): within the grace when the run is
// ending (Grace::FromNow), else as long as the device says, Esc giving up the wait and Ctrl-C
// and the ending signals ending the run. A file channel is just closed.
void CloseChannel(Pc& pc, int channel, std::string_view lastBytes = {}, Grace grace = Grace::FromNow);
void CloseAllChannels(Pc& pc);
// Closes every channel without reporting failures, each device after its grace: used while
// the run is already ending.
void CloseAllChannelsQuietly(Pc& pc) noexcept;

}  // namespace picpress
