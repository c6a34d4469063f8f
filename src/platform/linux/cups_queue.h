#pragma once
// CUPS queues as printer ports: the stream goes to the queue as a raw job, so the printer gets
// exactly these bytes whatever driver the queue has. The scheduler is the one libcups finds
// (CUPS_SERVER, client.conf, the local one).
#include <memory>
#include <string>

#include "platform/linux/port_target.h"
#include "platform/pc/host.h"

namespace picpress {

// Ready when the scheduler knows the queue, the queue accepts jobs and is not stopped;
// otherwise the reason in CUPS's words or the system's.
ReachCheck CheckCupsQueue(const std::string& queue);

// Starts a raw job on the queue for one chart. Offers hand the bytes to the scheduler, which
// spools them (a scheduler that takes nothing for kSchedulerPatience is an error); Close ends
// the document and fails when CUPS does not take it. A job CUPS refuses is null with `error`
// filled: CUPS's own reason, and an errno that says what kind of refusal it was.
std::unique_ptr<OutputDevice> OpenCupsQueue(const std::string& queue, OsError& error);

}  // namespace picpress
