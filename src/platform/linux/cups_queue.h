#pragma once
// CUPS queues as printer ports: the stream goes to the queue as a raw job, so the printer gets
// exactly these bytes whatever driver the queue has. The scheduler is the one libcups finds
// (CUPS_SERVER, client.conf, the local one). A queue named "" is the default destination, found
// as lp finds it: LPDEST, then PRINTER, then lpoptions and the scheduler's default.
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/port_target.h"
#include "platform/pc/clock.h"
#include "platform/pc/host.h"

namespace picpress {

// How long the port check may take, connection and answer together, as a network printer's.
constexpr Milliseconds kCupsCheckBound{2000};
// How long a job picpress could not finish may take to be taken back, and how long the
// scheduler may take nothing before the document is ended.
constexpr Milliseconds kCupsLetGoBound{1000};
// How long the scheduler may take to answer while a job is made or its document ended.
constexpr Milliseconds kCupsAnswerBound{10000};

struct CupsTimes {
  Milliseconds check = kCupsCheckBound;
  Milliseconds letGo = kCupsLetGoBound;
  Milliseconds answer = kCupsAnswerBound;
};

// What a job is called and how many copies the scheduler makes of it.
struct CupsJobSettings {
  std::string title = "picpress";
  int copies = 1;
};

// Ready when the scheduler knows the queue, the queue accepts jobs and is not stopped;
// otherwise the reason in CUPS's words or the system's. Never longer than `times.check`.
ReachCheck CheckCupsQueue(const std::string& queue, const CupsTimes& times = {});

// Starts a raw job on the queue for one chart. Offers hand the bytes to the scheduler without
// waiting: they take what the connection takes now, and the device's descriptor says when it
// takes more. Close ends the document and fails when CUPS does not take it; a job whose bytes
// were not all taken (the scheduler stopped reading) is cancelled instead of left pending. A
// job CUPS refuses is null with `error` filled: CUPS's own reason, and an errno that says what
// kind of refusal it was.
std::unique_ptr<OutputDevice> OpenCupsQueue(const std::string& queue, OsError& error,
                                            const CupsJobSettings& settings = {},
                                            const CupsTimes& times = {});

// A queue the scheduler knows, as `picpress ports` lists it.
struct CupsQueueState {
  std::string name;
  bool ready = false;
  std::string state;  // "ready" or why not, as the port check says it
};

struct CupsQueueList {
  std::vector<CupsQueueState> queues;  // in the scheduler's order
  std::string defaultQueue;            // "" when there is none
  std::string why;                     // when the scheduler could not be asked
};

// Every queue of the scheduler and the default destination, within `times.check`.
CupsQueueList ListCupsQueues(const CupsTimes& times = {});

// The default destination's name; "" with `why` filled when there is none.
std::string DefaultCupsQueue(std::string& why, const CupsTimes& times = {});

}  // namespace picpress
