#include "platform/linux/cups_queue.h"

#include <sys/socket.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/cups_library.h"
#include "platform/linux/sigpipe_held_back.h"
#include "platform/linux/waitable_device.h"

namespace picpress {
namespace {

// How long the scheduler may take to answer the connection.
constexpr int kSchedulerConnectMs = 2000;
// How long it may take to read a piece of the stream or to answer a request.
constexpr double kSchedulerPatienceSeconds = 10.0;

std::string Label(const std::string& queue) {
  return "CUPS queue " + queue;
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

std::string LastReason(const CupsLibrary& cups, const std::string& queue) {
  return Label(queue) + ": " + cups.cupsLastErrorString();
}

// A scheduler that needs a password gets none: libcups would ask for one on the terminal.
const char* NoPassword(const char*, http_t*, const char*, const char*, void*) {
  return nullptr;
}

int GiveUp(http_t*, void*) {
  return 0;
}

// A connection to the scheduler, or null with `error` filled (its reason without the queue).
http_t* ConnectToScheduler(const CupsLibrary& cups, OsError& error) {
  cups.cupsSetPasswordCB2(NoPassword, nullptr);
  const std::string server = cups.cupsServer();
  // Made without connecting first, so that a failed connection still has its errno to give.
  http_t* http = cups.httpConnect2(server.c_str(), cups.ippPort(), nullptr, AF_UNSPEC, cups.cupsEncryption(),
                                   1, 0, nullptr);
  int err = http == nullptr ? ENOENT : 0;
  if (http != nullptr && cups.httpReconnect2(http, kSchedulerConnectMs, nullptr) != 0) {
    err = cups.httpError(http) != 0 ? cups.httpError(http) : ECONNREFUSED;
    cups.httpClose(http);
    http = nullptr;
  }
  if (http == nullptr) {
    // libcups reports every failure on a unix socket as a host that is down: a socket that is
    // not there says more.
    struct stat st;
    if (!server.empty() && server.front() == '/' && ::stat(server.c_str(), &st) != 0) err = errno;
    error = {EHOSTDOWN, "no CUPS scheduler at " + server + " (" + std::strerror(err) + ")"};
    return nullptr;
  }
  cups.httpSetTimeout(http, kSchedulerPatienceSeconds, GiveUp, nullptr);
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

class CupsJob : public WaitableDevice {
 public:
  CupsJob(const CupsLibrary& cups, http_t* http, std::string queue)
      : cups_(cups), http_(http), queue_(std::move(queue)) {}
  ~CupsJob() override {
    if (http_ != nullptr) cups_.httpClose(http_);
  }
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  int64_t Offer(const uint8_t* bytes, size_t n, OsError& error) override {
    if (http_ == nullptr || failed_) {
      error = {EBADF, Label(queue_) + ": " + std::strerror(EBADF)};
      return -1;
    }
    SigpipeHeldBack held;
    if (cups_.cupsWriteRequestData(http_, reinterpret_cast<const char*>(bytes), n) != HTTP_STATUS_CONTINUE) {
      failed_ = true;
      error = {ErrnoFor(cups_.cupsLastError()), LastReason(cups_, queue_)};
      return -1;
    }
    return static_cast<int64_t>(n);
  }

  bool Close(OsError& error) override {
    http_t* http = http_;
    if (http == nullptr) return true;
    http_ = nullptr;
    bool ok = true;
    if (!failed_) {
      SigpipeHeldBack held;
      const ipp_status_t status = cups_.cupsFinishDocument(http, queue_.c_str());
      if (Failed(status)) {
        error = {ErrnoFor(status), LastReason(cups_, queue_)};
        ok = false;
      }
    }
    cups_.httpClose(http);
    return ok;
  }

  // The scheduler spools what it is given: an offer takes every byte or fails.
  PrinterReadiness Readiness() const override { return {-1, kPrinterLookAgain}; }

  bool Start(int jobId, OsError& error) {
    SigpipeHeldBack held;
    if (cups_.cupsStartDocument(http_, queue_.c_str(), jobId, "picpress", CUPS_FORMAT_RAW, 1) ==
        HTTP_STATUS_CONTINUE)
      return true;
    error = {ErrnoFor(cups_.cupsLastError()), LastReason(cups_, queue_)};
    // The job has no document now: take it back rather than leave it waiting for one.
    failed_ = true;
    cups_.httpClose(http_);
    http_ = nullptr;
    OsError ignored;
    if (http_t* again = ConnectToScheduler(cups_, ignored)) {
      cups_.cupsCancelJob2(again, queue_.c_str(), jobId, 0);
      cups_.httpClose(again);
    }
    return false;
  }

 private:
  const CupsLibrary& cups_;
  http_t* http_;
  std::string queue_;
  bool failed_ = false;
};

}  // namespace

ReachCheck CheckCupsQueue(const std::string& queue) {
  std::string why;
  const CupsLibrary* library = LoadCupsLibrary(why);
  if (library == nullptr) return {false, why};
  const CupsLibrary& cups = *library;
  OsError error;
  http_t* http = ConnectToScheduler(cups, error);
  if (http == nullptr) return {false, error.reason};
  ipp_t* request = QueueRequest(cups, IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
  static const char* const kWanted[] = {"printer-state", "printer-state-message",
                                        "printer-is-accepting-jobs"};
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                     kWanted);
  ReachCheck check;
  ipp_t* response;
  {
    SigpipeHeldBack held;
    response = cups.cupsDoRequest(http, request, "/");
  }
  if (response == nullptr || Failed(cups.cupsLastError())) {
    check.reason = cups.cupsLastErrorString();
  } else {
    ipp_attribute_t* state = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t* message = cups.ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
    ipp_attribute_t* accepting =
        cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    const char* words = message != nullptr ? cups.ippGetString(message, 0, nullptr) : nullptr;
    const std::string because = words != nullptr && *words != '\0' ? std::string(" (") + words + ")" : "";
    if (state != nullptr && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
      check.reason = "the queue is stopped" + because;
    else if (accepting == nullptr || !cups.ippGetBoolean(accepting, 0))
      check.reason = "the queue does not accept jobs";
    else
      check.ready = true;
  }
  cups.ippDelete(response);
  cups.httpClose(http);
  return check;
}

std::unique_ptr<OutputDevice> OpenCupsQueue(const std::string& queue, OsError& error) {
  std::string why;
  const CupsLibrary* library = LoadCupsLibrary(why);
  if (library == nullptr) {
    error = {ENOSYS, Label(queue) + ": " + why};
    return nullptr;
  }
  const CupsLibrary& cups = *library;
  http_t* http = ConnectToScheduler(cups, error);
  if (http == nullptr) {
    error.reason = Label(queue) + ": " + error.reason;
    return nullptr;
  }
  auto job = std::make_unique<CupsJob>(cups, http, queue);
  ipp_t* request = QueueRequest(cups, IPP_OP_CREATE_JOB, queue);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, "picpress");
  ipp_t* response;
  {
    SigpipeHeldBack held;
    response = cups.cupsDoRequest(http, request, "/");
  }
  ipp_attribute_t* id =
      response != nullptr ? cups.ippFindAttribute(response, "job-id", IPP_TAG_INTEGER) : nullptr;
  const int jobId = id != nullptr ? cups.ippGetInteger(id, 0) : 0;
  const ipp_status_t status = cups.cupsLastError();
  cups.ippDelete(response);
  if (Failed(status)) {
    error = {ErrnoFor(status), LastReason(cups, queue)};
    return nullptr;
  }
  if (jobId <= 0) {
    error = {EIO, Label(queue) + ": the scheduler made no job"};
    return nullptr;
  }
  if (!job->Start(jobId, error)) return nullptr;
  return job;
}

}  // namespace picpress
