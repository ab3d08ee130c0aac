/*
 * Gives the calling thread's CPU clock as one nanosecond count, falling back to the monotonic
 * clock without that clock or when reading it fails.
 */
#include "common/StageTimings.h"

#include <chrono>
#include <ctime>

namespace zz {

std::int64_t StageTimings::threadClock()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec ts;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) == 0)
        return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
#endif
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace zz
