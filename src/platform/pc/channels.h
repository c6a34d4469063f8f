#pragma once
// Numbered DOS channels with one-byte records. Reading goes through a buffer (past the end
// gives zero bytes); writing goes through a buffer of its own, flushed in order. A refused
// open, read or write is a fatal error that names the file or device and the reason.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pc/pc.h"

namespace picpress {

constexpr size_t kReadBufferBytes = 64 * 1024;
constexpr size_t kWriteBufferBytes = 64 * 1024;

// Opens an existing file named by a DOS name for reading.
void OpenFileChannel(Pc& pc, int channel, std::string_view dosName);
// Opens the file at a Linux path for reading; `name` stands for it in reports.
void OpenPathChannel(Pc& pc, int channel, const std::string& path, std::string_view name);
// Makes a file that is already open (standard input) the channel's; `name` stands for it in
// reports.
void AttachFileChannel(Pc& pc, int channel, std::string_view name, std::unique_ptr<InputFile> file);
// The next byte of the file; 0 once the end has been passed.
uint8_t ReadRecord(Pc& pc, int channel);
// True once a read has gone past the last byte of the file.
bool PassedEndOfFile(const Pc& pc, int channel);

// Opens a character device such as "LPT1" for writing, in raw mode.
void OpenDeviceChannel(Pc& pc, int channel, std::string_view deviceName);
// Writes the bytes as consecutive one-byte records, first byte first.
void WriteRecords(Pc& pc, int channel, std::string_view bytes);
void WriteRecord(Pc& pc, int channel, uint8_t byte);

void CloseChannel(Pc& pc, int channel);
void CloseAllChannels(Pc& pc);
// Closes every channel without reporting failures: used while the run is already ending.
void CloseAllChannelsQuietly(Pc& pc) noexcept;

}  // namespace picpress
