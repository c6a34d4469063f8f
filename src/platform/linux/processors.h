#pragma once
// How many processors this process may run on at once: those of its affinity mask (taskset,
// a container's cpuset), not all the machine has.

namespace picpress {

// At least 1.
int ProcessorsToRun();

}  // namespace picpress
