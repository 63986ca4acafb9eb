#include "cli/workers.hpp"

#include <algorithm>
#include <atomic>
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
    return std::max(1u, std::thread::hardware_concurrency());
}

void share_out(std::size_t items, std::size_t workers,
               const std::function<void(std::size_t worker, std::size_t item)>& work) {
    workers = std::clamp<std::size_t>(workers, 1, std::max<std::size_t>(items, 1));
    std::atomic<std::size_t> next{0};
    auto worker = [&](std::size_t number) {
        for (std::size_t item = next++; item < items; item = next++) work(number, item);
    };
    std::vector<std::thread> threads;
    threads.reserve(workers - 1);
    for (std::size_t number = 1; number < workers; ++number) threads.emplace_back(worker, number);
    worker(0);
    for (std::thread& thread : threads) thread.join();
}

}  // namespace bidloom::cli
