#pragma once
// The preview's stream, read in place rather than into memory: a regular file is mapped; any
// other input (a pipe, a terminal, a device) is first copied, a part at a time, to an unlinked
// temporary file that is mapped in turn. The decoding passes report how far they have read,
// and the pages of the mapping behind them are let go, so the stream takes a few pages of
// memory whatever its size.
#include <cstddef>
#include <string>
#include <string_view>

namespace picpress::tools {

struct MappedStream {
  const char* data = nullptr;  // the mapping; null for an empty stream
  size_t size = 0;
  size_t released = 0;  // the mapping's pages before this offset are let go
  size_t reported = 0;  // the offset last reported read

  MappedStream() = default;
  MappedStream(const MappedStream&) = delete;
  MappedStream& operator=(const MappedStream&) = delete;
  ~MappedStream();

  std::string_view Bytes() const { return {data, size}; }
};

// Maps the stream read from fd (left open: the caller closes it), named name in messages.
// False with the message when it cannot be read ("cannot read NAME: reason") or its copy
// cannot be written ("NAME: cannot copy it to a temporary file in DIR: reason"). Throws
// std::bad_alloc when there is no address space for it.
bool MapStream(int fd, const std::string& name, MappedStream& stream, std::string& error);

// The decoding has read up to offset: the whole pages before it are let go, to be read from
// the file again should the decoding go back. An offset before the one last reported starts
// the letting go again from the beginning.
void ReleaseBefore(MappedStream& stream, size_t offset);

}  // namespace picpress::tools
