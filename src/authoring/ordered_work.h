// Work on many items spread over threads, its results taken in order.
#pragma once

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace authoring {

// The threads a build works on: one per core it may run on (taskset and
// container limits leave it fewer than the machine has).
inline unsigned work_threads() {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Runs make(i) for every i below count on up to `threads` threads and hands
// each result to take(i, result) on the calling thread, in order of i. No
// more results than threads are made ahead of the one waiting to be taken,
// so the results held at once stay few whatever the count. Stops
// making at the first take that returns false, and returns false then.
template <typename Result>
bool run_in_order(size_t count, unsigned threads, const std::function<Result(size_t)>& make,
                  const std::function<bool(size_t, Result&)>& take) {
  const size_t ahead = std::max(1u, threads);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<std::optional<Result>> results(count);
  size_t next_to_make = 0;
  size_t next_to_take = 0;
  bool stopped = false;
  auto work = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stopped || next_to_make == count || next_to_make < next_to_take + ahead; });
      if (stopped || next_to_make == count) return;
      const size_t i = next_to_make++;
      lock.unlock();
      Result result = make(i);
      lock.lock();
      results[i] = std::move(result);
      changed.notify_all();
    }
  };
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < std::min<size_t>(std::max(1u, threads), count); ++t) workers.emplace_back(work);
  bool all_taken = true;
  for (size_t i = 0; i < count; ++i) {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return results[i].has_value(); });
    Result result = std::move(*results[i]);
    results[i].reset();
    lock.unlock();
    const bool go_on = take(i, result);
    lock.lock();
    next_to_take = i + 1;
    stopped = !go_on;
    changed.notify_all();
    if (!go_on) {
      all_taken = false;
      break;
    }
  }
  for (std::thread& worker : workers) worker.join();
  return all_taken;
}

}  // namespace authoring
