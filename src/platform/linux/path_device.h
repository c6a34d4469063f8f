#pragma once
// The printer device of a path (a parallel or USB printer device, a FIFO, a file, a terminal)
// or of a descriptor already open, as the printer ports and the command's destinations open
// them.
#include <memory>
#include <string>

#include "platform/pc/host.h"

namespace picpress {

// How OpenOutputPath treats what is at the path already.
enum class PathOpening {
  Append,            // added to; a missing file is made
  Truncate,          // emptied; a missing file is made
  AppendToExisting,  // added to; nothing is made (a port's own device)
};

// Opens `path` for writing as a printer port's device is opened: never waiting for a FIFO's
// reader (refused at once with ENXIO), a terminal made raw until it is closed, no SIGPIPE from
// a reader that has gone (EPIPE instead). Null with `error` filled.
std::unique_ptr<OutputDevice> OpenOutputPath(const std::string& path, PathOpening opening, OsError& error);
// The same for a descriptor that is already open (standard output): the device works on a copy
// of it and closes only that. `name` stands for it in reports.
std::unique_ptr<OutputDevice> OutputOnDescriptor(int fd, const std::string& name, OsError& error);

}  // namespace picpress
