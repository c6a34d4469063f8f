/*
 * Maps LPT names to paths, network printers or CUPS queues, and answers both the emulated machine
 * and the port listing about them. Settings from the environment come first, then /dev/lpN for the
 * digits 1 to 9. Every query resolves the name through PathFor, and a mapped value is parsed again
 * each time, so no printer state is kept between calls. The BIOS table and the status read share
 * one list of port bases: the first tells the machine which base a port has, the second turns a
 * base back into its port.
 */
#include "platform/linux/printer_ports.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/linux/cups_queue.h"
#include "platform/linux/network_printer.h"
#include "platform/linux/path_device.h"
#include "platform/linux/port_target.h"

extern char** environ;

namespace picpress {
namespace {

// Indexed by port number minus one, so the order decides which LPT each base stands for;
// FillPortTable and ReadStatus must agree on it.
constexpr uint16_t kPortBases[] = {0x378, 0x278, 0x3BC, 0x2BC};
constexpr int kTablePorts = 4;

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The parallel-port printer driver and the USB printer class driver answer LPGETSTATUS;
// other devices are left alone (opening a serial line just to ask could drop its DTR).
bool HasPrinterStatus(const struct stat& st) {
  if (!S_ISCHR(st.st_mode)) return false;
  unsigned int mj = major(st.st_rdev);
  // The USB major number is shared by several drivers; the printer class has the minors 0 to 15.
  return mj == LP_MAJOR || (mj == USB_CHAR_MAJOR && minor(st.st_rdev) < 16);
}

// What a printer driver says when asked for the status: the byte, or why it could not say.
struct DriverAnswer {
  uint8_t status = kPrinterStatusNoDevice;
  int openError = 0;   // errno of a refused open
  int ioctlError = 0;  // errno of a refused LPGETSTATUS other than "no such request"
};

DriverAnswer AskPrinterDriver(const std::string& path) {
  DriverAnswer answer;
  // O_NONBLOCK lets the parallel-port driver open an offline printer just for the ioctl.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    answer.openError = errno;
    return answer;
  }
  int status = 0;
  int rc = ::ioctl(fd, LPGETSTATUS, &status);
  // Saved before the close, which may overwrite errno.
  int err = errno;
  ::close(fd);
  if (rc == 0) {
    answer.status = static_cast<uint8_t>(status & 0xFF);
  } else if (err == ENOTTY || err == EINVAL) {
    // The device does not know the request, so it has no status to give and counts as ready.
    answer.status = kPrinterStatusReady;
  } else {
    // The status keeps its initial kPrinterStatusNoDevice, as it does after a refused open.
    answer.ioctlError = err;
  }
  return answer;
}

std::string KindOf(bool exists, const struct stat& st, bool mapped) {
  // `st` holds nothing useful when the path does not exist, so this is settled before any mode is
  // looked at.
  if (!exists) return mapped ? "file to be made" : "no device";
  if (S_ISCHR(st.st_mode)) {
    unsigned int mj = major(st.st_rdev);
    if (mj == LP_MAJOR) return "parallel-port printer";
    if (mj == USB_CHAR_MAJOR && minor(st.st_rdev) < 16) return "USB printer";
    return "character device";
  }
  if (S_ISFIFO(st.st_mode)) return "FIFO";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "directory";
  if (S_ISSOCK(st.st_mode)) return "socket";
  return "special file";
}

std::string GroupName(gid_t gid) {
  struct group entry;
  struct group* found = nullptr;
  char buffer[4096];
  if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->gr_name;
  // A group without an entry, or one whose entry does not fit the buffer, is shown by its number.
  return std::to_string(gid);
}

// A network printer or a CUPS queue: nothing on disk to look at, and no status lines; the
// check asks the printer or the scheduler.
PortCondition InspectRemote(PortCondition c, const PortTarget& target, bool tablePort,
                            const NetworkReach& reach) {
  c.remote = true;
  // A malformed setting is still described as the kind it began as.
  const PortTargetKind kind = target.kind == PortTargetKind::Malformed ? target.meant : target.kind;
  c.kind = kind == PortTargetKind::CupsQueue ? "CUPS queue" : "network printer";
  c.status = kPrinterStatusNoDevice;
  // Ports without a table entry and malformed settings return before the check, so neither causes
  // a connection or a question to the scheduler.
  if (!tablePort) {
    c.state = PortState::NoPrinterPort;
    return c;
  }
  if (target.kind == PortTargetKind::Malformed) {
    c.state = PortState::BadSetting;
    c.reason = target.problem;
    return c;
  }
  const ReachCheck check = target.kind == PortTargetKind::CupsQueue
                               ? CheckCupsQueue(target.queue)
                               : CheckNetworkPrinter(target.host, target.port, reach);
  c.state = check.ready ? PortState::Ready : PortState::NotReady;
  c.status = check.ready ? kPrinterStatusReady : kPrinterStatusNoDevice;
  c.reason = check.reason;
  return c;
}

}  // namespace

LinuxPrinterPorts::LinuxPrinterPorts(std::map<char, std::string> mapping, NetworkReach reach)
    : mapping_(std::move(mapping)), reach_(std::move(reach)) {}

LinuxPrinterPorts LinuxPrinterPorts::FromEnvironment() {
  // One walk over the environment instead of a getenv for each of the 94 port characters;
  // like getenv, the first setting of a name counts.
  constexpr std::string_view kPrefix = "PICPRESS_LPT";
  std::map<char, std::string> mapping;
  // Marks a name as seen even when its value is empty. With "PICPRESS_LPT1=" ahead of
  // "PICPRESS_LPT1=/tmp/a", LPT1 stays unmapped and falls back to /dev/lp0.
  std::array<bool, 128> seen{};
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view setting(*entry);
    // The two extra characters are the port character and the equals sign, so both can be indexed
    // below.
    if (setting.size() < kPrefix.size() + 2 || setting.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    const char c = setting[kPrefix.size()];
    // The range test comes before the lookup in `seen` and keeps the index within its 128 entries.
    if (c < 33 || c >= 127 || setting[kPrefix.size() + 1] != '=' || seen[static_cast<unsigned char>(c)])
      continue;
    seen[static_cast<unsigned char>(c)] = true;
    const std::string_view value = setting.substr(kPrefix.size() + 2);
    if (!value.empty()) mapping[c] = std::string(value);
  }
  return LinuxPrinterPorts(std::move(mapping));
}

std::string LinuxPrinterPorts::PathFor(const std::string& portName) const {
  if (portName.size() != 4 || portName.compare(0, 3, "LPT") != 0) return {};
  char n = portName[3];
  auto it = mapping_.find(n);
  if (it != mapping_.end()) return it->second;
  // Device numbers start at zero: LPT1 is /dev/lp0 and LPT9 is /dev/lp8.
  if (n >= '1' && n <= '9') return "/dev/lp" + std::to_string(n - '1');
  return {};
}

bool LinuxPrinterPorts::Present(char port, const std::string& path) const {
  if (path.empty()) return false;
  if (Mapped(port)) {
    // A network printer or a queue is there when it is named well: the status says whether it
    // answers.
    const PortTarget target = ParsePortTarget(path);
    if (target.kind == PortTargetKind::Malformed) return false;
    if (target.kind != PortTargetKind::Path) return true;
  }
  struct stat st;
  // Anything but a directory counts, whether or not it can be written; Inspect looks at
  // permissions.
  if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  if (!Mapped(port)) return false;
  // A mapped file that does not exist yet is present if its directory is there, since opening it
  // for a print creates it.
  return ::stat(ParentDirectory(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void LinuxPrinterPorts::FillPortTable(Machine& machine) const {
  for (int n = 1; n <= kTablePorts; ++n) {
    char port = static_cast<char>('0' + n);
    bool present = Present(port, PathFor(std::string("LPT") + port));
    // The table holds 16-bit words, two bytes apart: LPT3 goes to offset 4 with base 0x3BC. An
    // absent port gets zero, which also clears an earlier entry.
    machine.SetBiosWord(static_cast<uint16_t>(kBiosParallelTable + 2 * (n - 1)),
                        present ? kPortBases[n - 1] : 0);
  }
}

uint8_t LinuxPrinterPorts::ReadStatus(uint16_t base) const {
  // Each read is a full inspection, so for a network printer it makes a connection and may take as
  // long as the connect bound.
  for (int n = 1; n <= kTablePorts; ++n)
    if (base == kPortBases[n - 1]) return Inspect(static_cast<char>('0' + n)).status;
  return kPrinterStatusNoDevice;
}

PortCondition LinuxPrinterPorts::Inspect(char port) const {
  PortCondition c;
  c.port = port;
  c.path = PathFor(std::string("LPT") + port);
  c.mapped = Mapped(port);
  if (c.mapped) {
    const PortTarget target = ParsePortTarget(c.path);
    if (target.kind != PortTargetKind::Path)
      return InspectRemote(c, target, port >= '1' && port <= '0' + kTablePorts, reach_);
  }
  struct stat st {};
  const bool exists = !c.path.empty() && ::stat(c.path.c_str(), &st) == 0;
  // Meaningful only when the stat above failed; it is taken at once, before later calls can change
  // errno.
  const int statError = errno;
  c.kind = KindOf(exists, st, c.mapped);
  c.status = kPrinterStatusNoDevice;
  if (port < '1' || port > '0' + kTablePorts) {
    c.state = PortState::NoPrinterPort;
    return c;
  }
  // A path that exists but is not present can only be a directory here, hence the EISDIR reason.
  if (!Present(port, c.path)) {
    c.state = PortState::NotFound;
    c.reason = exists ? std::strerror(EISDIR) : std::strerror(statError);
    return c;
  }
  // Ready is assumed from here on, and only a printer driver's answer can withdraw it. A path
  // without write permission merely gets a note.
  c.state = PortState::Ready;
  c.status = kPrinterStatusReady;
  if (!exists) {
    // A file still to be made: the check passes; the first print makes it if it may.
    if (::access(ParentDirectory(c.path).c_str(), W_OK) != 0)
      c.note = "cannot be made: " + std::string(std::strerror(errno));
    return c;
  }
  if (!HasPrinterStatus(st)) {
    if (::access(c.path.c_str(), W_OK) != 0)
      c.note = "cannot be written: " + std::string(std::strerror(errno));
    return c;
  }
  const DriverAnswer answer = AskPrinterDriver(c.path);
  c.status = answer.status;
  if (answer.openError == EACCES || answer.openError == EPERM) {
    c.state = PortState::PermissionDenied;
    c.reason = std::strerror(answer.openError);
    c.group = GroupName(st.st_gid);
  } else if ((answer.status & kPrinterNoError) == 0) {
    c.state = PortState::NotReady;
    // A refused open means no ioctl was tried, so at most one of the two is set. With neither, the
    // status byte itself carries the trouble.
    const int err = answer.openError != 0 ? answer.openError : answer.ioctlError;
    if (err != 0) c.reason = std::strerror(err);
  }
  return c;
}

std::vector<char> LinuxPrinterPorts::ListedPorts() const {
  std::vector<char> ports;
  for (int n = 1; n <= kTablePorts; ++n) ports.push_back(static_cast<char>('0' + n));
  // Mapped ports within 1 to 4 are already in the list, so skipping them avoids duplicates.
  for (const auto& [port, path] : mapping_)
    if (port < '1' || port > '0' + kTablePorts) ports.push_back(port);
  std::sort(ports.begin(), ports.end());
  return ports;
}

std::unique_ptr<OutputDevice> LinuxPrinterPorts::Open(const std::string& portName, OsError& error) const {
  std::string path = PathFor(portName);
  if (path.empty()) {
    error = {ENODEV, portName + " names no printer port (PICPRESS_" + portName + " can map it to a path)"};
    return nullptr;
  }
  // PathFor returns a path only for names of exactly four characters, so index 3 exists here.
  const bool mapped = Mapped(portName[3]);
  if (mapped) {
    const PortTarget target = ParsePortTarget(path);
    switch (target.kind) {
      case PortTargetKind::NetworkPrinter:
        return OpenNetworkPrinter(target.host, target.port, reach_, error);
      case PortTargetKind::CupsQueue:
        return OpenCupsQueue(target.queue, error, cupsJob_);
      case PortTargetKind::Malformed:
        error = {EINVAL, path + ": " + target.problem};
        return nullptr;
      case PortTargetKind::Path:
        break;
    }
  }
  // An unmapped port must not create its file: with no /dev/lp0 present, a print would otherwise
  // leave an ordinary file under that name. A mapped path may be a file still to be made.
  return OpenOutputPath(path, mapped ? PathOpening::Append : PathOpening::AppendToExisting, error);
}

}  // namespace picpress
