/*
 * Turns DOS port names into Linux paths and writes to them through plain file descriptors. The
 * settings gathered from the environment feed PathFor, on which both the BIOS table and Open rely,
 * so the two agree on what a port stands for.
 */
#include "platform/linux_printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace picpress {
namespace {

// Indexed by port number less one: LPT1 has 0x378.
constexpr uint16_t kPortBases[] = {0x378, 0x278, 0x3BC, 0x2BC};

class FdDevice : public OutputDevice {
 public:
  explicit FdDevice(int fd) : fd_(fd) {}
  ~FdDevice() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Write(const uint8_t* bytes, size_t n, OsError& error) override {
    // A write may take only part of the bytes; the loop goes on with the rest, and a signal that
    // interrupts it loses nothing.
    while (n > 0) {
      ssize_t w = ::write(fd_, bytes, n);
      if (w < 0) {
        if (errno == EINTR) continue;
        error = {errno, std::strerror(errno)};
        return false;
      }
      bytes += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  bool Close(OsError& error) override {
    int fd = fd_;
    // Forgotten before the close, so the destructor cannot close the same number again, even after
    // a failure.
    fd_ = -1;
    if (fd >= 0 && ::close(fd) != 0) {
      error = {errno, std::strerror(errno)};
      return false;
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

LinuxPrinterPorts::LinuxPrinterPorts(std::map<char, std::string> mapping) : mapping_(std::move(mapping)) {}

LinuxPrinterPorts LinuxPrinterPorts::FromEnvironment() {
  std::map<char, std::string> mapping;
  for (int c = 33; c < 127; ++c) {
    std::string var = "PICPRESS_LPT" + std::string(1, static_cast<char>(c));
    // A variable set to nothing still maps its port, to an empty path that Open refuses with
    // ENOENT.
    if (const char* value = std::getenv(var.c_str())) mapping[static_cast<char>(c)] = value;
  }
  return LinuxPrinterPorts(std::move(mapping));
}

// A mapping wins over the default device: unmapped, LPT2 gives /dev/lp1, while LPT0 gives nothing.
std::string LinuxPrinterPorts::PathFor(const std::string& portName) const {
  if (portName.size() != 4 || portName.compare(0, 3, "LPT") != 0) return {};
  char n = portName[3];
  auto it = mapping_.find(n);
  if (it != mapping_.end()) return it->second;
  if (n >= '1' && n <= '9') return "/dev/lp" + std::to_string(n - '1');
  return {};
}

void LinuxPrinterPorts::PowerOn(Machine& machine) const {
  for (int n = 1; n <= 4; ++n) {
    std::string path = PathFor("LPT" + std::to_string(n));
    struct stat st;
    bool exists = !path.empty() && ::stat(path.c_str(), &st) == 0;
    // Table words lie two bytes apart, so LPT3's is at offset 4; 0 marks a port without a device.
    machine.SetBiosWord(kBiosParallelTable + 2 * (n - 1), exists ? kPortBases[n - 1] : 0);
  }
}

uint8_t LinuxPrinterPorts::ReadStatus(uint16_t) const { return 0xDF; }

std::unique_ptr<OutputDevice> LinuxPrinterPorts::Open(const std::string& portName, OsError& error) const {
  std::string path = PathFor(portName);
  if (path.empty()) {
    error = {ENOENT, "no device is mapped to this port"};
    return nullptr;
  }
  // O_APPEND puts each opening's output after what a file already holds.
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = {errno, path + ": " + std::strerror(errno)};
    return nullptr;
  }
  return std::make_unique<FdDevice>(fd);
}

}  // namespace picpress
