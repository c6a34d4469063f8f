// What `picpress ports` says of each port: the state the port check sees and why, on the
// devices and files of this machine, and the words for each state.
#include "platform/linux/port_listing.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/linux/shown_name.h"
#include "test_support.h"

namespace picpress::test {
namespace {

// Bit 7 clear reads as busy, bit 5 set as out of paper, bit 4 clear as offline and bit 3 clear as
// error. So 0x57, which is 0101 0111, gives "busy, error", and 0x38, which is 0011 1000, gives
// "busy, out of paper".
TEST(PortListing, TheStatusLinesInWords) {
  struct Case {
    uint8_t status;
    const char* words;
  } cases[] = {
      {0xDF, ""},  // the ready byte says nothing is wrong
      {0x57, "busy, error"},
      {0x00, "busy, offline, error"},
      {0xF7, "out of paper, error"},
      {0xC8, "offline"},
      {0x38, "busy, out of paper"},
  };
  // The braces turn the byte into an int, since a uint8_t would be streamed as a character.
  for (const Case& c : cases) EXPECT_EQ(ExplainPrinterStatus(c.status), c.words) << int{c.status};
}

TEST(PortListing, OneLinePerStateWithItsReason) {
  struct Case {
    // Filled by position, so the order of the fields matters. The third one, true for a port
    // mapped by its variable, adds "from PICPRESS_LPTn" to the line; of the two ports not found,
    // only the unmapped one gets the hint about USB printers.
    PortCondition condition;
    const char* line;
  } cases[] = {
      {{'1', "/dev/lp0", false, "parallel-port printer", PortState::Ready, 0xDF, "", "", ""},
       "LPT1: /dev/lp0 (parallel-port printer): ready"},
      {{'1', "/dev/lp0", false, "parallel-port printer", PortState::NotReady, 0x57, "", "", ""},
       "LPT1: /dev/lp0 (parallel-port printer): not ready: status 0x57 (busy, error)"},
      {{'2', "/dev/lp1", false, "parallel-port printer", PortState::NotReady, 0x00, "No such device", "", ""},
       "LPT2: /dev/lp1 (parallel-port printer): not ready: No such device, status 0x00 (busy, offline, "
       "error)"},
      {{'3', "/dev/lp2", false, "no device", PortState::NotFound, 0x00, "No such file or directory", "", ""},
       "LPT3: /dev/lp2 (no device): not found: No such file or directory (a USB printer is /dev/usb/lpN: "
       "PICPRESS_LPT3 can name it)"},
      {{'2', "/x/y.prn", true, "file to be made", PortState::NotFound, 0x00, "No such file or directory", "",
        ""},
       "LPT2: /x/y.prn (file to be made, from PICPRESS_LPT2): not found: No such file or directory"},
      {{'1', "/dev/usb/lp0", true, "USB printer", PortState::PermissionDenied, 0x00, "Permission denied",
        "lp", ""},
       "LPT1: /dev/usb/lp0 (USB printer, from PICPRESS_LPT1): permission denied: the device belongs to the "
       "group lp; join it (sudo usermod -aG lp $USER) and log in again"},
      {{'5', "/tmp/5.prn", true, "file", PortState::NoPrinterPort, 0x00, "", "", ""},
       "LPT5: /tmp/5.prn (file, from PICPRESS_LPT5): no printer port: only LPT1 to LPT4 have one, so the "
       "port "
       "check never passes"},
      {{'4', "/srv/4.prn", true, "file", PortState::Ready, 0xDF, "", "",
        "cannot be written: Permission denied"},
       "LPT4: /srv/4.prn (file, from PICPRESS_LPT4): ready, but it cannot be written: Permission denied"},
  };
  for (const Case& c : cases) EXPECT_EQ(PortLine(c.condition), c.line);
}

// The state agrees with what the dialogue's port check reads: the BIOS table word, then bit 3
// of the status register.
TEST(PortListing, TheStateIsWhatThePortCheckSees) {
  TempDir dir;
  const std::string file = dir.Write("existing.prn", "").string();
  const std::string fifo = (dir.path() / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Ports 2 and 3 both name files that do not exist. The directory for port 3 is there, so its
  // file can be made and the port is ready; the one for port 2 is missing, so that port is not
  // found.
  LinuxPrinterPorts ports({{'1', file},
                           {'2', (dir.path() / "no-such-dir" / "lp").string()},
                           {'3', (dir.path() / "to-be-made.prn").string()},
                           {'4', dir.path().string()},
                           {'7', fifo},
                           {'x', file}});
  struct Case {
    char port;
    std::string kind;
    PortState state;
  } cases[] = {
      {'1', "file", PortState::Ready},
      {'2', "file to be made", PortState::NotFound},
      {'3', "file to be made", PortState::Ready},
      {'4', "directory", PortState::NotFound},
      {'7', "FIFO", PortState::NoPrinterPort},
      {'x', "file", PortState::NoPrinterPort},
  };
  Machine m;
  ports.FillPortTable(m);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.port));
    const PortCondition condition = ports.Inspect(c.port);
    EXPECT_EQ(condition.kind, c.kind);
    EXPECT_EQ(condition.state, c.state);
    EXPECT_TRUE(condition.mapped);
    // Only these four ports have a word in the table, two bytes each from 0x08, so '3' is read at
    // 0x0C. Without the test 'x' would be read at 0x96, far outside them.
    if (c.port >= '1' && c.port <= '4') {
      const uint16_t base = m.BiosWord(static_cast<uint16_t>(0x08 + 2 * (c.port - '1')));
      // A zero word means no port, so it is tested first and ReadStatus is called only with a real
      // base address.
      const bool checkPasses = base != 0 && (ports.ReadStatus(base) & 0x08) != 0;
      EXPECT_EQ(condition.state == PortState::Ready, checkPasses);
    }
  }
  EXPECT_EQ(ports.Inspect('4').reason, "Is a directory");
  EXPECT_EQ(ports.Inspect('2').reason, "No such file or directory");
  EXPECT_EQ(ports.ListedPorts(), (std::vector<char>{'1', '2', '3', '4', '7', 'x'}));
}

// Gives up, for good, the two capabilities that let root pass permission bits: access() checks
// against the permitted set, so the effective set alone is not enough.
bool DropFilePermissionOverride() {
  // Process id 0 means the caller. Version 3 of the interface has 64-bit sets split over two
  // 32-bit elements, hence the array of two.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2]{};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    data[cap / 32].effective &= ~(1u << (cap % 32));
    // The kernel refuses an effective set that is not within the permitted one, so both are
    // cleared together. The two capabilities are numbers 1 and 2, which makes them bits 1 and 2 of
    // element 0.
    data[cap / 32].permitted &= ~(1u << (cap % 32));
  }
  return ::syscall(SYS_capset, &header, data) == 0;
}

// The port's state and note as a process held to the permission bits sees them: root (as CI
// runs) asks in a child that has given up its override.
std::string InspectHeldToPermissions(const LinuxPrinterPorts& ports, char port) {
  auto line = [&] {
    const PortCondition c = ports.Inspect(port);
    return std::string(c.state == PortState::Ready ? "ready" : "not ready") + ": " + c.note;
  };
  if (::geteuid() != 0) return line();
  int fds[2];
  if (::pipe(fds) != 0) return "no pipe";
  // The drop cannot be undone, so a child makes it and the test process keeps its own rights for
  // the tests that follow.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // If the drop fails, the child must not inspect as root, which would miss the note; this text
    // makes the caller's comparison fail instead.
    const std::string out = DropFilePermissionOverride() ? line() : "no capset";
    const bool written = ::write(fds[1], out.data(), out.size()) == static_cast<ssize_t>(out.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(fds[1]);
  std::string out;
  char buffer[256];
  // The read returns 0 only when no write end is left open, which is why the parent closes its own
  // first. Draining the pipe before the wait also means the child cannot block on a full one.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
    out.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  // The failed fork is tested first because waitpid with -1 would wait for any child at all.
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "child failed: " + out;
  return out;
}

TEST(PortListing, AFileThatCannotBeWrittenPassesTheCheckWithANote) {
  TempDir dir;
  const std::string file = dir.Write("read-only.prn", "").string();
  ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  LinuxPrinterPorts ports({{'1', file}});
  EXPECT_EQ(InspectHeldToPermissions(ports, '1'), "ready: cannot be written: Permission denied");
  // The same file once it may be written has no note.
  ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
  // With an empty note the text still ends in the colon and space.
  EXPECT_EQ(InspectHeldToPermissions(ports, '1'), "ready: ");
}

TEST(PortListing, TheListingHasEveryListedPort) {
  TempDir dir;
  LinuxPrinterPorts ports(
      {{'1', dir.Write("one.prn", "").string()}, {'9', dir.Write("nine.prn", "").string()}});
  std::vector<std::string> lines = Lines(PortListing(ports));
  // Two ports are mapped but five lines come back: LPT1 to LPT4 are listed whether mapped or not,
  // and LPT9 is added because it is mapped.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "LPT1: " + (dir.path() / "one.prn").string() + " (file, from PICPRESS_LPT1): ready");
  // Only the start is compared, since what stands at /dev/lp1 depends on the machine that runs the
  // test.
  EXPECT_EQ(lines[1].rfind("LPT2: /dev/lp1 (", 0), 0u);
  EXPECT_EQ(
      lines[4].rfind(
          "LPT9: " + (dir.path() / "nine.prn").string() + " (file, from PICPRESS_LPT9): no printer port", 0),
      0u);
}

}  // namespace
}  // namespace picpress::test

namespace picpress::test {
namespace {

TEST(PortListing, TheCupsQueuesALineEachOrWhyNot) {
  struct Case {
    const char* name;
    // An empty list has two meanings, told apart by the last field: with no text there it is
    // "none", and with a reason there the queues are "not listed".
    CupsQueueList list;
    const char* listing;
  } cases[] = {
      {"queues",
       {{{"office", true, "ready"}, {"lab\x1b", false, "the queue is stopped"}}, "office", ""},
       "cups:office (CUPS queue, the default destination): ready\n"
       "cups:lab\\x1b (CUPS queue): not ready: the queue is stopped\n"},
      {"none", {{}, "", ""}, "CUPS queues: none\n"},
      {"no scheduler",
       {{}, "", "no CUPS scheduler at /run/cups/cups.sock (No such file or directory)"},
       "CUPS queues: not listed: no CUPS scheduler at /run/cups/cups.sock (No such file or directory)\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(CupsListing(c.list), c.listing) << c.name;
}

// The backslash itself is doubled so that a name holding a backslash and an n cannot be taken for
// one holding a line feed. The two bytes of the UTF-8 letter lie above 0x7F, the last byte escaped
// here.
TEST(PortListing, NamesFromOutsideAreShownWithTheirControlCharactersEscaped) {
  const std::pair<std::string, std::string> cases[] = {
      {"office", "office"},
      {"a\nb\tc\r", "a\\nb\\tc\\r"},
      {"\x1b[2J\x7f", "\\x1b[2J\\x7f"},
      {"back\\slash", "back\\\\slash"},
      {"B\xc3\xbcro", "B\xc3\xbcro"},  // UTF-8 stays as it is
  };
  for (const auto& [name, shown] : cases) EXPECT_EQ(ShownName(name), shown);
}

}  // namespace
}  // namespace picpress::test
