#include "platform/pc/channels.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/pc/dos_files.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/program_end.h"

namespace picpress {
namespace {

Channel& At(Pc& pc, int channel) {
  if (channel < 1 || channel >= kChannelCount) FatalError(kIllegalFunctionCall);
  return pc.channels[channel];
}

[[noreturn]] void Refused(const std::string& name, int err, const std::string& reason) {
  FatalError(FatalNumberForErrno(err), name + ": " + reason);
}

// With `grace`, the deadline moves on to the device grace after every offer the device takes
// bytes from.
Delivery Deliver(Pc& pc, Channel& c, std::optional<Milliseconds> deadline, Grace grace = Grace::FromNow) {
  while (!c.outBuffer.empty()) {
    OsError error;
    int64_t taken = c.device->Offer(c.outBuffer.data(), c.outBuffer.size(), error);
    if (taken < 0) {
      // A device that failed is not written again.
      c.outBuffer.clear();
      Refused(c.name, error.number, error.reason);
    }
    c.outBuffer.erase(c.outBuffer.begin(), c.outBuffer.begin() + taken);
    if (c.outBuffer.empty()) break;
    if (deadline && taken > 0 && grace == Grace::FromLastTaken)
      deadline = pc.host.SystemClock().Now() + pc.bounds.deviceGrace;
    switch (pc.host.WaitForPrinter(pc.machine, *c.device, deadline)) {
      case PrinterWait::Ready:
        break;
      case PrinterWait::Key:
        return Delivery::KeyFirst;
      case PrinterWait::Deadline:
        return Delivery::OutOfTime;
    }
  }
  return Delivery::Complete;
}

// How long one wait for the end of a device's stream lasts before the keyboard is looked at.
constexpr Milliseconds kStreamEndLook{100};

// A device that has taken every byte may still be on its way to the end of the stream (a network
// printer that has not yet confirmed it). Waited for in short waits: with a `deadline` (the run
// is ending) up to it and no more; without one for as long as the device keeps waiting, the
// keyboard looked at between the waits as while the bytes went: Esc gives the wait up (the page
// is stopped), Ctrl-C and the ending signals end the run.
void AwaitStreamEnd(Pc& pc, Channel& c, std::optional<Milliseconds> deadline) {
  for (;;) {
    OsError error;
    switch (c.device->EndStream(error)) {
      case StreamEnd::Ended:
        return;
      case StreamEnd::Failed:
        Refused(c.name, error.number, error.reason);
      case StreamEnd::Waiting:
        break;
    }
    const Milliseconds now = pc.host.SystemClock().Now();
    if (deadline && now >= *deadline) return;
    pc.host.WaitForPrinter(pc.machine, *c.device,
                           deadline ? std::min(*deadline, now + kStreamEndLook) : now + kStreamEndLook);
    if (deadline) continue;
    const std::optional<PcKey> key = PollKey(pc);
    if (key && key->IsChar(kEscKey)) return;
  }
}

// A key that comes first leaves the rest buffered, and the next delivery waits for another
// buffer's worth.
Delivery DeliverBuffered(Pc& pc, Channel& c) {
  Delivery delivery = Deliver(pc, c, std::nullopt);
  c.flushAt = c.outBuffer.size() + kWriteBufferBytes;
  // The pass's next key look must not wait for its time: the key is there.
  if (delivery == Delivery::KeyFirst) MakeKeyLookDue(pc);
  return delivery;
}

Channel& DeviceChannel(Pc& pc, int channel) {
  Channel& c = At(pc, channel);
  if (!c.open || !c.device) FatalError(kPathFileAccessError, "channel not open for writing");
  return c;
}

}  // namespace

void OpenFileChannel(Pc& pc, int channel, std::string_view dosName) {
  if (At(pc, channel).open) CloseChannel(pc, channel);
  std::string path = ResolveDosName(pc, dosName);
  if (path.empty()) Refused(std::string(dosName), ENOENT, std::strerror(ENOENT));
  OpenPathChannel(pc, channel, path, dosName);
}

void OpenPathChannel(Pc& pc, int channel, const std::string& path, std::string_view name) {
  if (At(pc, channel).open) CloseChannel(pc, channel);
  OsError error;
  std::unique_ptr<InputFile> file = pc.host.OpenInputFile(path, error);
  if (!file) Refused(std::string(name), error.number, error.reason);
  AttachFileChannel(pc, channel, name, std::move(file));
}

void AttachFileChannel(Pc& pc, int channel, std::string_view name, std::unique_ptr<InputFile> file) {
  Channel& c = At(pc, channel);
  if (c.open) CloseChannel(pc, channel);
  c = Channel{};
  c.open = true;
  c.name = std::string(name);
  c.file = std::move(file);
  c.inBuffer = std::make_unique_for_overwrite<uint8_t[]>(kReadBufferBytes);
}

uint8_t RefillRecords(Pc& pc, int channel) {
  Channel& c = At(pc, channel);
  if (!c.open || !c.file) FatalError(kPathFileAccessError, "channel not open for reading");
  if (c.inPos == c.inEnd) {
    if (c.atEnd) return 0;
    OsError error;
    int64_t n = c.file->Read(c.inBuffer.get(), kReadBufferBytes, error);
    if (n < 0) Refused(c.name, error.number, error.reason);
    c.inPos = 0;
    c.inEnd = static_cast<size_t>(n);
    if (n == 0) {
      c.atEnd = true;
      return 0;
    }
  }
  return c.inBuffer[c.inPos++];
}

void OpenDeviceChannel(Pc& pc, int channel, std::string_view deviceName) {
  Channel& c = At(pc, channel);
  if (c.open) CloseChannel(pc, channel);
  std::string name(deviceName);
  OsError error;
  std::unique_ptr<OutputDevice> device = pc.host.OpenPrinter(name, error);
  if (!device) Refused(name, error.number, error.reason);
  c = Channel{};
  c.open = true;
  c.name = name;
  c.device = std::move(device);
  c.outBuffer.reserve(kWriteBufferBytes);
  c.flushAt = kWriteBufferBytes;
}

void WriteRecords(Pc& pc, int channel, std::string_view bytes) {
  Channel& c = DeviceChannel(pc, channel);
  // In pieces that end where one byte at a time would have filled the buffer (the buffer is
  // always below its mark here), so the device is handed the same pieces.
  while (!bytes.empty()) {
    const size_t take = std::min(c.flushAt - c.outBuffer.size(), bytes.size());
    const auto* first = reinterpret_cast<const uint8_t*>(bytes.data());
    c.outBuffer.insert(c.outBuffer.end(), first, first + take);
    bytes.remove_prefix(take);
    if (c.outBuffer.size() >= c.flushAt) DeliverBuffered(pc, c);
  }
}

void WriteRecord(Pc& pc, int channel, uint8_t byte) {
  char b = static_cast<char>(byte);
  WriteRecords(pc, channel, std::string_view(&b, 1));
}

Delivery DeliverRecords(Pc& pc, int channel) {
  return DeliverBuffered(pc, DeviceChannel(pc, channel));
}

void CloseChannel(Pc& pc, int channel, std::string_view lastBytes, Grace grace) {
  Channel& c = lastBytes.empty() ? At(pc, channel) : DeviceChannel(pc, channel);
  if (!c.open) return;
  if (!c.device) {
    c = Channel{};
    return;
  }
  c.outBuffer.insert(c.outBuffer.end(), lastBytes.begin(), lastBytes.end());
  std::string name = c.name;
  try {
    const Milliseconds deadline = pc.host.SystemClock().Now() + pc.bounds.deviceGrace;
    if (Deliver(pc, c, deadline, grace) == Delivery::Complete)
      AwaitStreamEnd(pc, c, grace == Grace::FromNow ? std::optional<Milliseconds>(deadline) : std::nullopt);
  } catch (...) {
    // Whatever ends the close (a failed device, the run's end at a key look), the channel is
    // free again before it goes on up.
    OsError ignored;
    c.device->Close(ignored);
    c = Channel{};
    throw;
  }
  std::unique_ptr<OutputDevice> device = std::move(c.device);
  c = Channel{};
  OsError error;
  if (!device->Close(error)) Refused(name, error.number, error.reason);
}

void CloseAllChannels(Pc& pc) {
  for (int i = 1; i < kChannelCount; ++i) CloseChannel(pc, i);
}

void CloseAllChannelsQuietly(Pc& pc) noexcept {
  for (Channel& c : pc.channels) {
    if (c.device) {
      // What was written before the end still reaches a device that takes it soon, as
      // one-byte records would have.
      try {
        Deliver(pc, c, pc.host.SystemClock().Now() + pc.bounds.deviceGrace);
      } catch (const ProgramEnd&) {
        // The run is ending already, with a report of its own: a device that fails now has
        // no one left to tell.
      }
      OsError ignored;
      c.device->Close(ignored);
    }
    c = Channel{};
  }
}

}  // namespace picpress
