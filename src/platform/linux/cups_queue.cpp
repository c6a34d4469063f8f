#include "platform/linux/cups_queue.h"

#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/linux/cups_library.h"
#include "platform/linux/errno_error.h"
#include "platform/linux/shown_name.h"
#include "platform/linux/sigpipe_held_back.h"

namespace picpress {
namespace {

using SteadyTime = std::chrono::steady_clock;

// How long the scheduler may take to answer the connection.
constexpr Milliseconds kSchedulerConnect{2000};
// How often a wait inside libcups looks at its deadline, in seconds.
constexpr double kDeadlineLook = 0.05;
// At most this much is handed to libcups at once: it writes a piece of its own buffer's size
// (2 KB) and its chunk header at a time, which a connection that polls writable always takes
// without blocking.
constexpr size_t kPiece = 2048;
// The largest chunk of the document picpress writes itself.
constexpr size_t kChunk = 16384;
// At most this much of the document waits in the connection unread by the scheduler: the
// kernel's buffers would otherwise swallow a whole chart from a scheduler that has stopped
// reading, and the program would only learn of it when the end of the document got no answer.
constexpr int kInFlight = 64 * 1024;
// How often a connection that holds kInFlight is looked at again.
constexpr Milliseconds kInFlightLook{20};

std::string Label(const std::string& queue) {
  return queue.empty() ? "the default CUPS destination" : "CUPS queue " + ShownName(queue);
}

std::string Duration(Milliseconds bound) {
  if (bound.count() % 1000 == 0) return std::to_string(bound.count() / 1000) + " s";
  return std::to_string(bound.count()) + " ms";
}

// A bound on every wait of one connection: libcups calls KeepWaiting whenever a wait passes
// kDeadlineLook, and the call gives up once the deadline has passed.
struct Patience {
  SteadyTime::time_point until;
  Milliseconds bound{};
  bool ranOut = false;

  void Start(Milliseconds b) {
    bound = b;
    until = SteadyTime::now() + b;
    ranOut = false;
  }
  Milliseconds Left() const {
    return std::max(Milliseconds{1}, std::chrono::duration_cast<Milliseconds>(until - SteadyTime::now()));
  }
};

int KeepWaiting(http_t*, void* data) {
  auto* patience = static_cast<Patience*>(data);
  if (SteadyTime::now() < patience->until) return 1;
  patience->ranOut = true;
  return 0;
}

// What kind of refusal CUPS's answer is, as the fatal report numbers them.
int ErrnoFor(ipp_status_t status) {
  switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
    case IPP_STATUS_ERROR_GONE:
      return ENOENT;
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
      return EACCES;
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
    case IPP_STATUS_ERROR_BUSY:
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
    case IPP_STATUS_ERROR_PRINTER_IS_DEACTIVATED:
      return ENODEV;
    case IPP_STATUS_ERROR_TIMEOUT:
      return ETIMEDOUT;
    default:
      return EIO;
  }
}

// Every status below the redirections is a success of some kind.
bool Failed(ipp_status_t status) {
  return status >= IPP_STATUS_REDIRECTION_OTHER_SITE;
}

// A scheduler that needs a password gets none: libcups would ask for one on the terminal.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

// The scheduler as reports name it: its socket's path, or HOST:PORT.
std::string SchedulerName(const CupsLibrary& cups) {
  const std::string server = cups.cupsServer();
  if (!server.empty() && server.front() == '/') return server;
  return NetworkPrinterName(server, static_cast<uint16_t>(cups.ippPort()));
}

std::string Silent(const CupsLibrary& cups, const Patience& patience) {
  return "the CUPS scheduler at " + SchedulerName(cups) + " did not answer within " +
         Duration(patience.bound);
}

// Why the last request failed: the scheduler's silence when the patience ran out, else CUPS's
// words.
std::string LastReason(const CupsLibrary& cups, const Patience& patience) {
  if (patience.ranOut) return Silent(cups, patience);
  return cups.cupsLastErrorString();
}

// libcups reports every connection it could not make as a host that is down: a connection of
// picpress's own to the first address says what happened (refused, unreachable, no answer).
int ConnectionErrno(const std::string& host, int port, Milliseconds within) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || found == nullptr)
    return EHOSTDOWN;
  int err = ETIMEDOUT;
  const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = errno;
  } else if (::connect(fd, found->ai_addr, found->ai_addrlen) == 0) {
    err = 0;
  } else if (errno != EINPROGRESS) {
    err = errno;
  } else {
    pollfd p{fd, POLLOUT, 0};
    socklen_t length = sizeof err;
    if (::poll(&p, 1, static_cast<int>(within.count())) > 0)
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &length);
  }
  if (fd >= 0) ::close(fd);
  ::freeaddrinfo(found);
  return err;
}

// A connection's close may still write (an encrypted one says goodbye).
void CloseConnection(const CupsLibrary& cups, http_t* http) {
  SigpipeHeldBack held;
  cups.httpClose(http);
}

// A connection to the scheduler whose every wait ends by `patience`, or null with `error`
// filled (its reason without the queue).
http_t* ConnectToScheduler(const CupsLibrary& cups, Patience& patience, OsError& error) {
  // An encrypted connection's handshake writes to the scheduler.
  SigpipeHeldBack held;
  cups.cupsSetPasswordCB2(NoPassword, nullptr);
  const std::string server = cups.cupsServer();
  const bool local = !server.empty() && server.front() == '/';
  const std::string name = SchedulerName(cups);
  // Made without connecting first, so that a failed connection still has its errno to give.
  http_t* http = cups.httpConnect2(server.c_str(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(),
                                   1, 0, nullptr);
  if (http == nullptr) {
    // Only the name's lookup fails before a connection is tried.
    error = {EHOSTDOWN, "the CUPS server name " + ShownName(server) + " is not known"};
    return nullptr;
  }
  const Milliseconds connectFor = std::min(kSchedulerConnect, patience.Left());
  if (cups.httpReconnect2(http, static_cast<int>(connectFor.count()), nullptr) != 0) {
    int err = cups.httpError(http);
    if (!local && (err == 0 || err == EHOSTDOWN) && SteadyTime::now() < patience.until)
      err = ConnectionErrno(server, cups.ippPort(), std::min(patience.Left(), Milliseconds{500}));
    CloseConnection(cups, http);
    struct stat st;
    if (local && ::stat(server.c_str(), &st) != 0) {
      const int missing = errno;
      error = {EHOSTDOWN, "no CUPS scheduler at " + server + " (" + std::strerror(missing) + ")"};
    } else if (SteadyTime::now() >= patience.until || err == ETIMEDOUT) {
      patience.ranOut = true;
      error = {ETIMEDOUT, Silent(cups, patience)};
    } else if (local || err == ECONNREFUSED || err == 0) {
      // libcups reports a refused unix socket as a host that is down.
      error = {ECONNREFUSED, "the CUPS scheduler at " + name + " refuses connections (is cupsd running?)"};
    } else {
      error = {EHOSTDOWN, "the CUPS scheduler at " + name + " cannot be reached (" +
                              std::strerror(err != 0 ? err : EHOSTDOWN) + ")"};
    }
    return nullptr;
  }
  cups.httpSetTimeout(http, kDeadlineLook, KeepWaiting, &patience);
  return http;
}

ipp_t* QueueRequest(const CupsLibrary& cups, ipp_op_t operation, const std::string& queue) {
  ipp_t* request = cups.ippNewRequest(operation);
  char uri[HTTP_MAX_URI];
  cups.httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", cups.ippPort(),
                        "/printers/%s", queue.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  return request;
}

ipp_t* Ask(const CupsLibrary& cups, http_t* http, ipp_t* request) {
  SigpipeHeldBack held;
  return cups.cupsDoRequest(http, request, "/");
}

const char* const kStateAttributes[] = {"printer-name", "printer-state", "printer-state-message",
                                        "printer-is-accepting-jobs"};
constexpr int kStateAttributeCount = 4;

// A queue's state attributes as the port check reads them.
struct QueueLook {
  const char* name = nullptr;
  int state = 0;
  const char* message = nullptr;
  bool accepting = false;
};

void Note(const CupsLibrary& cups, ipp_attribute_t* attribute, QueueLook& look) {
  const std::string name = cups.ippGetName(attribute);
  if (name == "printer-name") look.name = cups.ippGetString(attribute, 0, nullptr);
  if (name == "printer-state") look.state = cups.ippGetInteger(attribute, 0);
  if (name == "printer-state-message") look.message = cups.ippGetString(attribute, 0, nullptr);
  if (name == "printer-is-accepting-jobs") look.accepting = cups.ippGetBoolean(attribute, 0) != 0;
}

// "" when the queue passes the check, else why not.
std::string NotReadyBecause(const QueueLook& look) {
  const std::string because =
      look.message != nullptr && *look.message != '\0' ? " (" + ShownName(look.message) + ")" : "";
  if (look.state == IPP_PSTATE_STOPPED) return "the queue is stopped" + because;
  if (!look.accepting) return "the queue does not accept jobs";
  return "";
}

std::string DefaultOn(const CupsLibrary& cups, http_t* http, const Patience& patience, std::string& why) {
  // lp's order: LPDEST, then PRINTER (but not the old "lp"), then lpoptions and the scheduler.
  for (const char* variable : {"LPDEST", "PRINTER"}) {
    const char* value = ::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    const std::string setting = value;
    if (std::string(variable) == "PRINTER" && setting == "lp") continue;
    // A destination may name an instance after a slash: the queue is what comes before it.
    return setting.substr(0, setting.find('/'));
  }
  cups_dest_t* dest;
  {
    SigpipeHeldBack held;
    dest = cups.cupsGetNamedDest(http, nullptr, nullptr);
  }
  if (dest == nullptr) {
    why = patience.ranOut ? Silent(cups, patience)
                          : "no default CUPS destination (lpadmin -d QUEUE, lpoptions -d QUEUE or LPDEST "
                            "names one)";
    return "";
  }
  const std::string name = dest->name != nullptr ? dest->name : "";
  cups.cupsFreeDests(1, dest);
  return name;
}

class CupsJob : public OutputDevice {
 public:
  CupsJob(const CupsLibrary& cups, const CupsTimes& times) : cups_(cups), times_(times) {}
  ~CupsJob() override {
    if (http_ != nullptr) TakeBack();
  }
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  bool Open(const std::string& queue, const CupsJobSettings& settings, OsError& error) {
    queue_ = queue;
    patience_.Start(times_.answer);
    http_ = ConnectToScheduler(cups_, patience_, error);
    if (http_ == nullptr) {
      error.reason = Label(queue_) + ": " + error.reason;
      return false;
    }
    if (queue_.empty()) {
      std::string why;
      queue_ = DefaultOn(cups_, http_, patience_, why);
      if (queue_.empty()) {
        error = {ENODEV, Label(queue_) + ": " + why};
        return false;
      }
    }
    ipp_t* request = QueueRequest(cups_, IPP_OP_CREATE_JOB, queue_);
    cups_.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, settings.title.c_str());
    if (settings.copies > 1)
      cups_.ippAddInteger(request, IPP_TAG_JOB, IPP_TAG_INTEGER, "copies", settings.copies);
    ipp_t* response = Ask(cups_, http_, request);
    ipp_attribute_t* id =
        response != nullptr ? cups_.ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
    jobId_ = id != nullptr ? cups_.ippGetInteger(id, 0) : 0;
    const ipp_status_t status = cups_.cupsLastError();
    cups_.ippDelete(response);
    if (Failed(status) || patience_.ranOut) {
      error = {patience_.ranOut ? ETIMEDOUT : ErrnoFor(status),
               Label(queue_) + ": " + LastReason(cups_, patience_)};
      return false;
    }
    if (jobId_ <= 0) {
      error = {EIO, Label(queue_) + ": the scheduler made no job"};
      return false;
    }
    SigpipeHeldBack held;
    patience_.Start(times_.answer);
    // What libcups still holds of the request goes before the first chunk of ours.
    if (cups_.cupsStartDocument(http_, queue_.c_str(), jobId_, settings.title.c_str(), CUPS_FORMAT_RAW, 1) ==
            HTTP_STATUS_CONTINUE &&
        cups_.httpFlushWrite(http_) >= 0 && !patience_.ranOut) {
      encrypted_ = cups_.httpIsEncrypted(http_) != 0;
      return true;
    }
    error = {patience_.ranOut ? ETIMEDOUT : ErrnoFor(cups_.cupsLastError()),
             Label(queue_) + ": " + LastReason(cups_, patience_)};
    // The job has no document now: take it back rather than leave it waiting for one.
    failed_ = true;
    TakeBack();
    return false;
  }

  int64_t Offer(const uint8_t* bytes, size_t n, OsError& error) override {
    if (http_ == nullptr || failed_) {
      error = ErrnoError(EBADF, Label(queue_));
      return -1;
    }
    size_t taken = 0;
    if (encrypted_) {
      // libcups's TLS layer writes for itself, waiting as it must: pieces it takes whole.
      SigpipeHeldBack held;
      while (taken < n && Room() && Writable(Milliseconds{0})) {
        const size_t piece = std::min(n - taken, kPiece);
        patience_.Start(times_.answer);
        if (cups_.cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes + taken), piece) !=
            HTTP_STATUS_CONTINUE) {
          Failure(patience_.ranOut ? ETIMEDOUT : ErrnoFor(cups_.cupsLastError()),
                  LastReason(cups_, patience_), error);
          return -1;
        }
        taken += piece;
      }
    } else {
      while (taken < n) {
        if (!SendChunk(error)) return -1;
        if (!chunk_.empty() || !Room()) break;
        const size_t piece = std::min(n - taken, kChunk);
        char header[24];
        std::snprintf(header, sizeof header, "%zx\r\n", piece);
        chunk_.assign(header);
        chunk_.append(reinterpret_cast<const char*>(bytes + taken), piece);
        chunk_ += "\r\n";
        taken += piece;
      }
      if (!SendChunk(error)) return -1;
    }
    heldBack_ = taken < n;
    return static_cast<int64_t>(taken);
  }

  bool Close(OsError& error) override {
    if (http_ == nullptr) return true;
    bool ok = true;
    // The end of the document goes only to a scheduler that still reads: one that has taken
    // nothing for the while gets its job taken back instead of a job that waits for ever.
    if (!failed_ && !heldBack_) {
      while (!chunk_.empty() && Writable(times_.letGo))
        if (!SendChunk(error)) return false;
      if (chunk_.empty() && Drained() && Writable(times_.letGo)) {
        SigpipeHeldBack held;
        patience_.Start(times_.answer);
        const ipp_status_t status = cups_.cupsFinishDocument(http_, queue_.c_str());
        if (!Failed(status) && !patience_.ranOut) {
          CloseConnection(cups_, http_);
          http_ = nullptr;
          return true;
        }
        error = {patience_.ranOut ? ETIMEDOUT : ErrnoFor(status),
                 Label(queue_) + ": " + LastReason(cups_, patience_)};
      } else {
        error = {ETIMEDOUT, Label(queue_) + ": the scheduler took nothing for " + Duration(times_.letGo) +
                                "; the job was cancelled"};
      }
      ok = false;
    }
    TakeBack();
    return ok;
  }

  // The connection while it has room; with kInFlight unread in it, a look again soon.
  PrinterReadiness Readiness() const override {
    if (http_ == nullptr) return {-1, kPrinterLookAgain};
    if (!Room()) return {-1, kInFlightLook};
    return {cups_.httpGetFd(http_), kPrinterLookAgain};
  }

 private:
  bool Failure(int number, const std::string& reason, OsError& error) {
    failed_ = true;
    error = {number, Label(queue_) + ": " + reason};
    TakeBack();
    return false;
  }

  // Hands the kernel what it takes now of the chunk in hand, without waiting.
  bool SendChunk(OsError& error) {
    while (sent_ < chunk_.size()) {
      const ssize_t n = ::send(cups_.httpGetFd(http_), chunk_.data() + sent_, chunk_.size() - sent_,
                               MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        sent_ += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
      const int err = n < 0 ? errno : EPIPE;
      return Failure(err, "the connection to the scheduler failed (" + std::string(std::strerror(err)) + ")",
                     error);
    }
    chunk_.clear();
    sent_ = 0;
    return true;
  }

  // Bytes in the connection that the scheduler has not read yet (TCP: not yet acknowledged).
  int InFlight() const {
    int queued = 0;
    if (::ioctl(cups_.httpGetFd(http_), SIOCOUTQ, &queued) != 0) return 0;
    return queued;
  }
  bool Room() const { return InFlight() < kInFlight; }
  // Waits until the scheduler has read everything, as long as it keeps reading: false once it
  // has read nothing for the let-go bound.
  bool Drained() const {
    int left = InFlight();
    auto quietSince = SteadyTime::now();
    while (left > 0) {
      if (SteadyTime::now() - quietSince >= times_.letGo) return false;
      ::poll(nullptr, 0, static_cast<int>(kInFlightLook.count()));
      const int now = InFlight();
      if (now < left) quietSince = SteadyTime::now();
      left = now;
    }
    return true;
  }

  bool Writable(Milliseconds within) const {
    pollfd p{cups_.httpGetFd(http_), POLLOUT, 0};
    int ready;
    while ((ready = ::poll(&p, 1, static_cast<int>(within.count()))) < 0 && errno == EINTR) {
    }
    // An error or a hang-up is left for the write to report.
    return ready > 0;
  }

  // Lets go of the job's connection and cancels the job over a new one, within the bound.
  void TakeBack() {
    CloseConnection(cups_, http_);
    http_ = nullptr;
    if (jobId_ <= 0) return;
    Patience patience;
    patience.Start(times_.letGo);
    OsError ignored;
    if (http_t* again = ConnectToScheduler(cups_, patience, ignored)) {
      SigpipeHeldBack held;
      cups_.cupsCancelJob2(again, queue_.c_str(), jobId_, 0);
      CloseConnection(cups_, again);
    }
    jobId_ = 0;
  }

  const CupsLibrary& cups_;
  CupsTimes times_;
  http_t* http_ = nullptr;
  std::string queue_;
  int jobId_ = 0;
  Patience patience_;
  bool failed_ = false;
  bool heldBack_ = false;  // the last offer left bytes it could not take
  bool encrypted_ = false;
  // The document goes out in HTTP chunks of picpress's own making, written without waiting, so
  // that a scheduler that stops reading never holds the program in a write: the chunk in hand
  // and how much of it the kernel has taken.
  std::string chunk_;
  size_t sent_ = 0;
};

// A query's scheduler: libcups loaded and a connection whose every wait ends within the check's
// bound. Null with `why` when either cannot be had.
struct SchedulerQuery {
  const CupsLibrary* cups = nullptr;
  http_t* http = nullptr;
  Patience patience;
};

bool OpenSchedulerQuery(const CupsTimes& times, SchedulerQuery& query, std::string& why) {
  query.cups = LoadCupsLibrary(why);
  if (query.cups == nullptr) return false;
  query.patience.Start(times.check);
  OsError error;
  query.http = ConnectToScheduler(*query.cups, query.patience, error);
  if (query.http == nullptr) {
    why = error.reason;
    return false;
  }
  return true;
}

}  // namespace

ReachCheck CheckCupsQueue(const std::string& queue, const CupsTimes& times) {
  SchedulerQuery query;
  std::string why;
  if (!OpenSchedulerQuery(times, query, why)) return {false, why};
  const CupsLibrary& cups = *query.cups;
  http_t* http = query.http;
  Patience& patience = query.patience;
  ReachCheck check;
  std::string name = queue;
  if (name.empty()) name = DefaultOn(cups, http, patience, check.reason);
  if (name.empty()) {
    CloseConnection(cups, http);
    return check;
  }
  ipp_t* request = QueueRequest(cups, IPP_OP_GET_PRINTER_ATTRIBUTES, name);
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                     kStateAttributeCount, nullptr, kStateAttributes);
  ipp_t* response = Ask(cups, http, request);
  if (response == nullptr || Failed(cups.cupsLastError()) || patience.ranOut) {
    check.reason = LastReason(cups, patience);
  } else {
    QueueLook look;
    for (ipp_attribute_t* a = cups.ippFirstAttribute(response); a != nullptr;
         a = cups.ippNextAttribute(response))
      if (cups.ippGetName(a) != nullptr) Note(cups, a, look);
    check.reason = NotReadyBecause(look);
    check.ready = check.reason.empty();
  }
  if (queue.empty() && !check.ready)
    check.reason = "the default destination " + ShownName(name) + ": " + check.reason;
  cups.ippDelete(response);
  CloseConnection(cups, http);
  return check;
}

std::unique_ptr<OutputDevice> OpenCupsQueue(const std::string& queue, OsError& error,
                                            const CupsJobSettings& settings, const CupsTimes& times) {
  std::string why;
  const CupsLibrary* library = LoadCupsLibrary(why);
  if (library == nullptr) {
    error = {ENOSYS, Label(queue) + ": " + why};
    return nullptr;
  }
  auto job = std::make_unique<CupsJob>(*library, times);
  if (!job->Open(queue, settings, error)) return nullptr;
  return job;
}

CupsQueueList ListCupsQueues(const CupsTimes& times) {
  CupsQueueList list;
  SchedulerQuery query;
  if (!OpenSchedulerQuery(times, query, list.why)) return list;
  const CupsLibrary& cups = *query.cups;
  http_t* http = query.http;
  Patience& patience = query.patience;
  ipp_t* request = cups.ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    cups.cupsUser());
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                     kStateAttributeCount, nullptr, kStateAttributes);
  ipp_t* response = Ask(cups, http, request);
  const ipp_status_t status = cups.cupsLastError();
  // A scheduler without queues answers that none was found.
  if (patience.ranOut || (Failed(status) && status != IPP_STATUS_ERROR_NOT_FOUND)) {
    list.why = LastReason(cups, patience);
  } else if (response != nullptr) {
    // One group of attributes per queue, separated by nameless ones.
    QueueLook look;
    auto add = [&] {
      if (look.name != nullptr) {
        const std::string because = NotReadyBecause(look);
        list.queues.push_back({look.name, because.empty(), because.empty() ? "ready" : because});
      }
      look = {};
    };
    for (ipp_attribute_t* a = cups.ippFirstAttribute(response); a != nullptr;
         a = cups.ippNextAttribute(response)) {
      if (cups.ippGetName(a) == nullptr)
        add();
      else
        Note(cups, a, look);
    }
    add();
    std::string noDefault;
    if (!list.queues.empty()) list.defaultQueue = DefaultOn(cups, http, patience, noDefault);
  }
  cups.ippDelete(response);
  CloseConnection(cups, http);
  return list;
}

std::string DefaultCupsQueue(std::string& why, const CupsTimes& times) {
  SchedulerQuery query;
  if (!OpenSchedulerQuery(times, query, why)) return "";
  const std::string name = DefaultOn(*query.cups, query.http, query.patience, why);
  CloseConnection(*query.cups, query.http);
  return name;
}

}  // namespace picpress
