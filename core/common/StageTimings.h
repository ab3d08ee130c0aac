// Where a run spends its time: CPU time per stage, added up over every thread that works for the
// run. Filled from the worker threads of a run and read after it; the counters are atomic.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

namespace zz {

enum class Stage { Read, Decode, LowerCase, Tokenise, Count, Score, Output, Rank };
inline constexpr std::size_t kStageCount = 8;
inline constexpr std::array<std::string_view, kStageCount> STAGE_NAMES = {
    "read", "decode", "lower-case", "tokenise", "count", "score", "output", "rank",
};

class StageTimings
{
public:
    void add(Stage stage, std::int64_t nanoseconds)
    {
        m_ns[static_cast<std::size_t>(stage)].fetch_add(nanoseconds, std::memory_order_relaxed);
    }
    std::int64_t nanoseconds(Stage stage) const
    {
        return m_ns[static_cast<std::size_t>(stage)].load(std::memory_order_relaxed);
    }

    // CPU time of the calling thread, in nanoseconds (wall time where the system has no thread
    // clock). The difference of two readings on one thread measures what happened between them.
    static std::int64_t threadClock();

private:
    std::array<std::atomic<std::int64_t>, kStageCount> m_ns {};
};

// Charges time to stages on one thread; does nothing without timings, so the engine's code paths
// stay the same with and without measuring. The thread's CPU clock is a system call on some
// systems, too slow to read at every lap (the tokeniser laps every thousand tokens), so laps read
// the cheap monotonic clock and the CPU time of the clock's whole life is shared out among the
// stages in proportion to their wall time when the clock ends.
class StageClock
{
public:
    explicit StageClock(StageTimings* timings)
        : m_timings(timings)
    {
        if (m_timings) {
            m_cpuStart = StageTimings::threadClock();
            m_lastLap = wallClock();
        }
    }
    ~StageClock()
    {
        if (!m_timings)
            return;
        const std::int64_t cpu = StageTimings::threadClock() - m_cpuStart;
        std::int64_t wall = 0;
        for (std::int64_t w : m_wall)
            wall += w;
        for (std::size_t k = 0; k < kStageCount; ++k) {
            if (m_wall[k] == 0)
                continue;
            m_timings->add(static_cast<Stage>(k),
                           static_cast<std::int64_t>(static_cast<double>(cpu) * static_cast<double>(m_wall[k])
                                                     / static_cast<double>(wall)));
        }
    }
    StageClock(const StageClock&) = delete;
    StageClock& operator=(const StageClock&) = delete;

    // Charges the time since the last lap (or the start) to stage.
    void lap(Stage stage)
    {
        if (!m_timings)
            return;
        const std::int64_t now = wallClock();
        // At least 1 ns, so that a stage that was passed through is never left out of the share.
        m_wall[static_cast<std::size_t>(stage)] += now > m_lastLap ? now - m_lastLap : 1;
        m_lastLap = now;
    }

private:
    static std::int64_t wallClock()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    StageTimings* m_timings;
    std::int64_t m_cpuStart = 0;
    std::int64_t m_lastLap = 0;
    std::array<std::int64_t, kStageCount> m_wall {};
};

} // namespace zz
