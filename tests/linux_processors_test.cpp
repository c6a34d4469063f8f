// How many processors picpress may draw on: those it is allowed to run on (taskset, a
// container's cpuset), which is what decides how many threads convert starts.
#include <gtest/gtest.h>
#include <sched.h>

#include <thread>

#include "platform/linux/processors.h"

namespace picpress::test {
namespace {

TEST(ProcessorsToRun, CountsTheProcessorsTheThreadMayRunOn) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(ProcessorsToRun(), CPU_COUNT(&all));
  // A thread held to one of them counts one, whatever the machine has.
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  int seen = 0;
  std::thread held([&] {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    if (sched_setaffinity(0, sizeof one, &one) == 0) seen = ProcessorsToRun();
  });
  held.join();
  EXPECT_EQ(seen, 1);
}

}  // namespace
}  // namespace picpress::test
