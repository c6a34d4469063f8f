// Where the dialogue cannot start: the terminal host's factory answers with the reason and
// leaves the process to go on; the program tells it in one line and exits 1.
#include "platform/terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "child_process.h"

namespace picpress::test {
namespace {

const char kNoTerminal[] = "needs a terminal for its dialogue (standard input and output)";

TEST(TerminalHostStart, WithoutATerminalTheFactoryRefusesAndReturns) {
  const int saved = ::dup(STDIN_FILENO);
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(saved, 0);
  ASSERT_GE(null, 0);
  ASSERT_EQ(::dup2(null, STDIN_FILENO), STDIN_FILENO);
  TerminalHostStart start = MakeTerminalHost();
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  ::close(null);
  EXPECT_EQ(start.host, nullptr);
  EXPECT_EQ(start.refusal, kNoTerminal);
}

TEST(TerminalHostStart, WithoutATerminalTheProgramSaysSoAndExitsOne) {
  const ChildRun run = Picpress({});
  EXPECT_EQ(run.ExitCode(), 1);
  EXPECT_EQ(run.err, std::string("picpress: ") + kNoTerminal + "\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace picpress::test
