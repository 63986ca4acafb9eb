/*
 * Spreads items over threads and hands the results to the caller in order. Threads fill slots and
 * the caller empties them; one mutex guards the slot states and the start and stop flags, while
 * make and take run outside it. Two slots for each thread bound how far the work runs ahead.
 */
#include "cli/workers.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace bidloom::cli {

std::size_t available_processors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<std::size_t>(std::max(1, CPU_COUNT(&set)));
    }
#endif
    // hardware_concurrency() may return 0 when the number is unknown.
    return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t map_slots(std::size_t count, std::size_t workers) {
    // Must agree with the slots in ordered_map, since callers size their buffers by it: 100 items
    // on 3 workers give 6.
    return std::min(count, workers) <= 1 ? 1 : 2 * std::min(count, workers);
}

void ordered_map(std::size_t count, std::size_t workers,
                 const std::function<void(std::size_t, std::size_t)>& make,
                 const std::function<bool(std::size_t, std::size_t)>& take) {
    auto one_by_one = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            make(i, 0);
            if (!take(i, 0)) return;
        }
    };
    workers = std::min(workers, count);
    if (workers <= 1) return one_by_one();

    // Each slot is empty or full, and holds the fault of the item made in it, if any.
    struct slot_state {
        bool full = false;
        std::exception_ptr fault;
    };
    std::vector<slot_state> slots(2 * workers);
    std::mutex lock;
    std::vector<std::condition_variable> emptied(workers);  // for each thread
    std::condition_variable filled;                         // for the caller
    bool stop = false;
    bool go = false;
    std::size_t started = 0;  // the threads there are, read by each once all have started
    auto work = [&](std::size_t k) {
        std::unique_lock<std::mutex> held(lock);
        // The stride `started` is known only once thread creation has ended. If 3 of 4 threads
        // start, they must step by 3, or items would be left out.
        emptied[k].wait(held, [&] { return go || stop; });
        for (std::size_t i = k, round = 0; i < count; i += started, ++round) {
            // Of 3 threads, thread 1 makes items 1, 4 and 7 in slots 2, 3 and 2; the caller
            // computes the same slots below.
            const std::size_t s = 2 * k + round % 2;
            emptied[k].wait(held, [&] { return stop || !slots[s].full; });
            if (stop) return;
            held.unlock();
            std::exception_ptr fault;
            try {
                make(i, s);
            } catch (...) {
                fault = std::current_exception();
            }
            held.lock();
            slots[s].full = true;
            slots[s].fault = fault;
            filled.notify_one();
            // The caller throws at this item and asks for none after it.
            if (fault) return;
        }
    };
    std::vector<std::jthread> threads;
    // Stops and joins the threads however this ends: each waits on an empty slot at most.
    struct stopper {
        std::mutex& lock;
        std::vector<std::condition_variable>& emptied;
        bool& stop;
        std::vector<std::jthread>& threads;
        ~stopper() {
            {
                const std::lock_guard<std::mutex> held(lock);
                stop = true;
            }
            for (std::condition_variable& each : emptied) each.notify_all();
            threads.clear();
        }
    } stop_all{lock, emptied, stop, threads};
    threads.reserve(workers);
    try {
        for (std::size_t k = 0; k < workers; ++k) threads.emplace_back(work, k);
    } catch (const std::system_error&) {
        // Fewer threads where the system gives no more.
    }
    // Declared after stop_all, so it is destroyed first: a throw with the lock held releases it
    // before the stopper locks it.
    std::unique_lock<std::mutex> held(lock);
    started = threads.size();
    go = true;
    held.unlock();
    for (std::condition_variable& each : emptied) each.notify_all();
    if (started == 0) return one_by_one();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t s = 2 * (i % started) + (i / started) % 2;
        held.lock();
        filled.wait(held, [&] { return slots[s].full; });
        if (slots[s].fault) std::rethrow_exception(slots[s].fault);
        held.unlock();
        // The slot stays full during take, which keeps its thread from writing to it.
        const bool go_on = take(i, s);
        held.lock();
        slots[s].full = false;
        held.unlock();
        emptied[i % started].notify_one();
        if (!go_on) return;
    }
}

}  // namespace bidloom::cli
