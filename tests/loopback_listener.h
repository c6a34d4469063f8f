#pragma once
// Network printers for the tests: TCP listeners on 127.0.0.1 at a port the system chooses.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace picpress::test {

// How a listener treats the connections it takes.
enum class PrinterReading {
  All,         // reads everything until the other side ends the stream, as a printer does
  Never,       // takes the connection and reads nothing, until StartReading
  CloseEarly,  // reads `closeAfter` bytes, then closes with the rest unread (the peer gets a reset)
};

// A printer on 127.0.0.1 that speaks the raw protocol: it keeps what each connection brought.
// A listener made with `listening` false has its port bound but refuses connections (nobody
// listens there) until Listen. A reading listener takes at most 4 KB into its receive buffer,
// so that one that stops reading soon holds the sender back.
class LoopbackPrinter {
 public:
  explicit LoopbackPrinter(PrinterReading reading = PrinterReading::All, size_t closeAfter = 0,
                           bool listening = true);
  ~LoopbackPrinter();
  LoopbackPrinter(const LoopbackPrinter&) = delete;
  LoopbackPrinter& operator=(const LoopbackPrinter&) = delete;

  uint16_t Port() const { return port_; }
  std::string Setting() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  void Listen();
  // From now on every connection is read to its end.
  void StartReading() { reading_ = PrinterReading::All; }
  // The bytes of each connection that has ended, in the order the connections were taken, once
  // `count` of them have ended or `patience` has passed.
  std::vector<std::string> Ended(size_t count, std::chrono::milliseconds patience);
  size_t Taken() const { return taken_; }

 private:
  struct Connection {
    int fd = -1;
    size_t number = 0;  // in the order taken
    std::string bytes;
  };
  void Serve();

  int listenFd_ = -1;
  uint16_t port_ = 0;
  size_t closeAfter_;
  std::atomic<PrinterReading> reading_;
  std::atomic<bool> listening_{false};
  std::atomic<bool> stop_{false};
  std::atomic<size_t> taken_{0};
  std::mutex mutex_;
  std::vector<Connection> open_;  // serve thread only
  std::map<size_t, std::string> ended_;
  std::thread thread_;
};

// How a printer that talks back treats its connections: it reads up to `chunk` bytes every
// `readPause` and sends `status` every `statusPause` (0: as much as the connection takes, a
// flood), until the other side ends the stream; then it closes. With `resetAfter`, it resets
// the connection (SO_LINGER 0) once it has read that many bytes.
struct TalkBack {
  size_t chunk = 16 * 1024;
  std::chrono::milliseconds readPause{30};
  std::chrono::milliseconds statusPause{100};
  std::string status = "@PJL USTATUS PAGE\r\n";
  size_t resetAfter = 0;
  bool smallBuffer = false;  // a receive buffer of 4 KB, so that what it has not read stays with the sender
  bool keepsOpen = false;  // at the end of the stream it keeps its side open (the bytes still count as ended)
};

// A printer on 127.0.0.1 that sends status back while it reads, as LaserJets with status
// readback do: it keeps what each connection brought, as LoopbackPrinter does.
class TalkingPrinter {
 public:
  explicit TalkingPrinter(TalkBack how);
  ~TalkingPrinter();
  TalkingPrinter(const TalkingPrinter&) = delete;
  TalkingPrinter& operator=(const TalkingPrinter&) = delete;

  uint16_t Port() const { return port_; }
  std::string Setting() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  // As LoopbackPrinter::Ended.
  std::vector<std::string> Ended(size_t count, std::chrono::milliseconds patience);

 private:
  struct Connection {
    int fd = -1;
    size_t number = 0;
    std::string bytes;
    std::chrono::steady_clock::time_point nextRead;
    std::chrono::steady_clock::time_point nextStatus;
    size_t statusSent = 0;  // of the status line now going out
  };
  void Serve();
  void Talk(Connection& c, std::chrono::steady_clock::time_point now);
  bool Read(Connection& c, std::chrono::steady_clock::time_point now);  // false once it has ended

  TalkBack how_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  size_t taken_ = 0;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Connection> open_;  // serve thread only
  std::vector<int> kept_;         // ended, but kept open
  std::map<size_t, std::string> ended_;
  std::thread thread_;
};

// A listener whose queue of connections not yet taken is full: a further connection is never
// answered, as a printer that is switched off or unplugged from the network.
class SilentPrinter {
 public:
  SilentPrinter();
  ~SilentPrinter();
  SilentPrinter(const SilentPrinter&) = delete;
  SilentPrinter& operator=(const SilentPrinter&) = delete;
  uint16_t Port() const { return port_; }
  std::string Setting() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  bool Full() const { return full_; }

 private:
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::vector<int> waiting_;
  bool full_ = false;
};

}  // namespace picpress::test
