#pragma once
// CPU time of the calling thread: what the program's own thread spends, without the virtual
// instrument's server thread.
#include <ctime>

inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}
