// Reaching a network printer by name: a lookup whose name server never answers is bounded by the
// check's bound and given up at once on an ending signal; of several addresses, a good one is
// reached within the bound although the first never answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "loopback_listener.h"
#include "name_server.h"
#include "platform/linux/network_printer.h"
#include "platform/linux/printer_ports.h"
#include "port_run_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

// Measures how long a check of a network printer takes and why it gives up, against servers on the
// loopback. A test builds a NetworkReach from a lookup and a bound, hands it to
// CheckNetworkPrinter or to a whole run of the dialogue, and compares the reason text and the time
// around the call. Where a lower limit stands, it shows that the wait really took place; the upper
// ones leave slack for a busy machine. The expected reasons spell out "400 ms", so they must
// change together with this bound.
constexpr Milliseconds kShortBound{400};

// The interruption keeps its defaults here; a test that wants to break the wait sets `wake` or
// `keyboard` on the result.
NetworkReach Reach(NameLookup lookup, Milliseconds connectBound = kShortBound) {
  NetworkReach reach;
  reach.connectBound = connectBound;
  reach.lookup = std::move(lookup);
  return reach;
}

// A pipe whose read end becomes readable `after` from now, as the news of an ending signal.
class LateNews {
 public:
  explicit LateNews(std::chrono::milliseconds after) {
    // A throw here comes before the thread starts, and the destructor does not run for a
    // half-built object, so there is nothing to join or close.
    if (::pipe(ends_) != 0) throw std::runtime_error("no pipe");
    // The thread holds `this`, so it starts once the pipe exists and the object has to outlive it,
    // which the join in the destructor ensures.
    writer_ = std::thread([this, after] {
      std::this_thread::sleep_for(after);
      const char byte = 1;
      EXPECT_EQ(::write(ends_[1], &byte, 1), 1);
    });
  }
  ~LateNews() {
    // Joining comes first: the write end must stay open until the byte is sent, and destroying a
    // thread still joinable would end the process. A check that returns early therefore still
    // waits out `after` here.
    writer_.join();
    ::close(ends_[0]);
    ::close(ends_[1]);
  }
  // The descriptor stays owned by this object and is closed with it, so `news` must live until the
  // check has returned.
  int Descriptor() const { return ends_[0]; }

 private:
  int ends_[2] = {-1, -1};
  std::thread writer_;
};

TEST(NameLookup, ANameServerThatNeverAnswersCostsTheBoundAndNoMore) {
  SilentNameServer server;
  const auto start = SteadyClock::now();
  const ReachCheck check = CheckNetworkPrinter("printer.test", 9100, Reach(LookupThrough(server.Port())));
  const auto took = SteadyClock::now() - start;
  EXPECT_FALSE(check.ready);
  EXPECT_EQ(check.reason, "no answer to the name's lookup within 400 ms");
  // With a bound of 400 ms the accepted span is 390 ms up to 1100 ms.
  EXPECT_GE(took, kShortBound - 10ms);
  EXPECT_LT(took, kShortBound + 700ms);
  // Without this, a lookup that merely slept for its bound and sent nothing would pass.
  EXPECT_GE(server.Queries(), 1) << "the lookup asked the server";
}

TEST(NameLookup, AnEndingSignalGivesTheLookupAndTheConnectionUpAtOnce) {
  SilentNameServer server;
  SilentPrinter silent;
  struct Case {
    const char* what;
    NameLookup lookup;
    bool silentPrinter;
  };
  const Case cases[] = {
      {"during the lookup", LookupThrough(server.Port()), false},
      {"during the connection", LookupGiving({Loopback(silent.Port())}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.silentPrinter && !silent.Full()) continue;  // this kernel answered a full listener
    // The 200 ms begin here, a little before `start` is taken, so the measured time can fall just
    // short of them; hence the lower limit of 190 ms.
    LateNews news(200ms);
    // The longer bound keeps the two endings apart: a check that ignored the news and ran to its
    // bound would miss the 900 ms limit.
    NetworkReach reach = Reach(c.lookup, kNetworkConnectBound);
    reach.interruption.wake = news.Descriptor();
    const auto start = SteadyClock::now();
    const ReachCheck check = CheckNetworkPrinter("printer.test", 9100, reach);
    const auto took = SteadyClock::now() - start;
    EXPECT_FALSE(check.ready);
    EXPECT_EQ(check.reason, "interrupted");
    EXPECT_GE(took, 190ms);
    EXPECT_LT(took, 900ms);
  }
}

TEST(NameLookup, AKeyGivesTheLookupUpOnlyWhenItEndsTheRun) {
  // The keyboard is a pipe: a key that does not end the run, then Ctrl-C.
  SilentNameServer server;
  int keyboard[2];
  ASSERT_EQ(::pipe(keyboard), 0);
  std::string read;
  NetworkReach reach = Reach(LookupThrough(server.Port()), kNetworkConnectBound);
  reach.interruption.keyboard = keyboard[0];
  // Takes one byte per call, notes it in `read` and answers whether it ends the run. `::read`
  // needs its colons because the string of the same name hides the function.
  reach.interruption.keyEnds = [&read, fd = keyboard[0]] {
    char c = 0;
    if (::read(fd, &c, 1) == 1) read += c;
    return c == '\x03';
  };
  // Writes "x" at about 100 ms and Ctrl-C at about 300 ms.
  std::thread typist([fd = keyboard[1]] {
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(::write(fd, "x", 1), 1);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(::write(fd, "\x03", 1), 1);
  });
  const auto start = SteadyClock::now();
  const ReachCheck check = CheckNetworkPrinter("printer.test", 9100, reach);
  const auto took = SteadyClock::now() - start;
  // The typist must be done before the pipe is closed, or its write would fail.
  typist.join();
  ::close(keyboard[0]);
  ::close(keyboard[1]);
  EXPECT_FALSE(check.ready);
  EXPECT_EQ(check.reason, "interrupted");
  EXPECT_EQ(read, "x\x03");
  // A check that gave up on the "x" would be back after about 100 ms.
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 1s);
}

TEST(NameLookup, OfSeveralAddressesTheFirstThatAnswersIsReachedWithinTheBound) {
  SilentPrinter dead;
  if (!dead.Full()) GTEST_SKIP() << "this kernel answered every connection to a full listener";
  LoopbackPrinter good;
  LoopbackPrinter refusing(PrinterReading::All, 0, false);
  struct Case {
    const char* what;
    std::vector<sockaddr_in> addresses;
    bool ready;
    const char* reason;
  };
  // In the third case a silent address outweighs a refusal: the reason is the bound running out,
  // although the middle address refused.
  const Case cases[] = {
      {"dead, then good", {Loopback(dead.Port()), Loopback(good.Port())}, true, ""},
      {"refusing, then good", {Loopback(refusing.Port()), Loopback(good.Port())}, true, ""},
      {"dead, refusing, dead",
       {Loopback(dead.Port()), Loopback(refusing.Port()), Loopback(dead.Port())},
       false,
       "no connection within 400 ms (Connection timed out)"},
      {"refusing only", {Loopback(refusing.Port())}, false, "Connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto start = SteadyClock::now();
    const ReachCheck check = CheckNetworkPrinter("printer.test", 9100, Reach(LookupGiving(c.addresses)));
    const auto took = SteadyClock::now() - start;
    EXPECT_EQ(check.ready, c.ready);
    EXPECT_EQ(check.reason, c.reason);
    // The bound covers all the addresses together: two dead ones waited for in turn would take 800
    // ms, over this limit of 700 ms.
    EXPECT_LT(took, kShortBound + 300ms);
  }
}

TEST(NameLookup, TheDialoguePrintsOnTheGoodAddressAndReportsTheSilentNameServer) {
  // BAR reaches the good one of two addresses, the first of which never answers.
  SilentPrinter dead;
  if (!dead.Full()) GTEST_SKIP() << "this kernel answered every connection to a full listener";
  LoopbackPrinter good;
  {
    ScriptedHost host;
    host.realPorts = LinuxPrinterPorts({{'1', "socket://printer.test"}},
                                       Reach(LookupGiving({Loopback(dead.Port()), Loopback(good.Port())})));
    ScriptBarToTheEnd(host);
    const RunResult r = RunWith(host);
    ASSERT_EQ(r.exitCode, kExitOk) << r.screen;
    // Two connections are awaited because the port check makes one of its own before the print
    // data goes out on the next.
    const std::vector<std::string> connections = good.Ended(2, 10s);
    // An ASSERT, since the next line indexes the second connection.
    ASSERT_EQ(connections.size(), 2u);
    EXPECT_TRUE(connections[1] == BarStream()) << connections[1].size() << " bytes";
  }
  // A name server that never answers: the check reads not ready and the open says why.
  SilentNameServer server;
  ScriptedHost host;
  host.realPorts = LinuxPrinterPorts({{'1', "socket://printer.test"}}, Reach(LookupThrough(server.Port())));
  ScriptBar(host);
  // Ignoring the failed check lets the run go on to open the port, which looks the name up again
  // and ends the run with the report.
  host.Type("i").Type("\r").Type("y\r");
  const auto start = SteadyClock::now();
  const RunResult r = RunWith(host);
  const auto took = SteadyClock::now() - start;
  EXPECT_EQ(r.exitCode, kExitFatal);
  EXPECT_NE(r.screen.find("Printer off!"), std::string::npos) << r.screen;
  EXPECT_EQ(
      ReportOnScreen(r.screen),
      "Fatal error 24: Device timeout - LPT1: network printer printer.test:9100: no answer to the name's "
      "lookup within 400 ms");
  // The check's lookup and the open's, each bounded.
  EXPECT_LT(took, 2 * kShortBound + 1s);
}

}  // namespace
}  // namespace picpress::test
