// Whole runs through the start-up questions and the file choice on the scripted host.
#include <gtest/gtest.h>

#include "test_support.h"

namespace picpress::test {
namespace {

TEST(Smoke, EmptyNameEndsTheRun) {
  TempDir dir;
  ScriptedHost host;
  host.currentDirectory = dir.path();
  host.Type("\r\r\r\r\r");
  RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.screen.find("Enter PIC filename:"), std::string::npos) << r.screen;
}

}  // namespace
}  // namespace picpress::test
