// Work on a list of items by a few threads, with the results taken strictly in list order: the
// run reads, decodes, tokenises and counts files in parallel and merges them in file order, so its
// results are exactly those of reading the files one by one. The taking thread calls take(); the
// work runs on the pipeline's own worker threads.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace zz {

template <class R>
class OrderedPipeline
{
public:
    // Computes work(0, w), work(1, w), ... work(count - 1, w) on up to `threads` worker threads, at
    // most `ahead` items beyond the last one taken, so that memory stays bounded however long the
    // list. w, below `threads`, names the worker thread, so that each can keep scratch memory of
    // its own. work runs concurrently with itself and with the taking thread: apart from its
    // worker's scratch it may only read state that nobody changes meanwhile. With threads <= 1
    // there are no workers and take() runs work(i, 0) itself: the plain sequential loop.
    OrderedPipeline(std::size_t count, unsigned threads, std::size_t ahead,
                    std::function<R(std::size_t item, std::size_t worker)> work)
        : m_count(count)
        , m_work(std::move(work))
        , m_slots(std::max<std::size_t>(ahead, 1))
    {
        const std::size_t workers = std::min<std::size_t>(threads <= 1 ? 0 : threads, count);
        for (std::size_t t = 0; t < workers; ++t) {
            try {
                m_workers.emplace_back([this, t] { workLoop(t); });
            } catch (const std::system_error&) {
                break; // fewer threads than asked for still do the job; none means inline
            }
        }
    }

    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    // Hands out no further items and waits for those in progress; their results are dropped.
    ~OrderedPipeline()
    {
        {
            std::lock_guard lock(m_mutex);
            m_closing = true;
        }
        m_spaceFreed.notify_all();
        for (std::thread& t : m_workers)
            t.join();
    }

    // The result of item i, waiting for it if need be; an exception that work(i) threw is thrown
    // here instead. Items must be taken in order: 0, 1, 2, ...; later items that were computed
    // ahead are simply never taken when the taker stops early.
    R take(std::size_t i)
    {
        if (m_workers.empty())
            return m_work(i, 0);
        Slot& slot = m_slots[i % m_slots.size()];
        std::unique_lock lock(m_mutex);
        if (!(slot.done && slot.item == i)) {
            m_takerWaiting = true;
            m_resultReady.wait(lock, [&] { return slot.done && slot.item == i; });
            m_takerWaiting = false;
        }
        slot.done = false;
        std::exception_ptr error = std::exchange(slot.error, nullptr);
        std::optional<R> value = std::exchange(slot.value, std::nullopt);
        m_taken = i + 1;
        const bool wake = m_workersWaiting > 0;
        lock.unlock();
        // Waking costs a system call: only when a worker waits for room.
        if (wake)
            m_spaceFreed.notify_all();
        if (error)
            std::rethrow_exception(error);
        return std::move(*value);
    }

private:
    struct Slot
    {
        std::size_t item = 0;
        bool done = false;
        std::optional<R> value;
        std::exception_ptr error;
    };

    void workLoop(std::size_t worker)
    {
        for (;;) {
            std::size_t i;
            {
                std::unique_lock lock(m_mutex);
                auto mayGo = [&] {
                    return m_closing || m_next >= m_count || m_next < m_taken + m_slots.size();
                };
                if (!mayGo()) {
                    ++m_workersWaiting;
                    m_spaceFreed.wait(lock, mayGo);
                    --m_workersWaiting;
                }
                if (m_closing || m_next >= m_count)
                    return;
                i = m_next++;
            }
            std::optional<R> value;
            std::exception_ptr error;
            try {
                value.emplace(m_work(i, worker));
            } catch (...) {
                error = std::current_exception();
            }
            bool wake;
            {
                std::lock_guard lock(m_mutex);
                Slot& slot = m_slots[i % m_slots.size()];
                slot.item = i;
                slot.value = std::move(value);
                slot.error = error;
                slot.done = true;
                wake = m_takerWaiting;
            }
            if (wake)
                m_resultReady.notify_one();
        }
    }

    const std::size_t m_count;
    const std::function<R(std::size_t, std::size_t)> m_work;

    // Guarded by m_mutex, shared by the taker and the workers.
    std::mutex m_mutex;
    std::condition_variable m_resultReady;
    std::condition_variable m_spaceFreed;
    std::vector<Slot> m_slots; // item i lives in slot i % size until taken
    std::size_t m_next = 0; // the next item to hand out
    std::size_t m_taken = 0; // items before this one have been taken
    bool m_closing = false;
    bool m_takerWaiting = false;
    std::size_t m_workersWaiting = 0;

    std::vector<std::thread> m_workers;
};

} // namespace zz
