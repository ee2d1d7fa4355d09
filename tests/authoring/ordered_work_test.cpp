#include "authoring/ordered_work.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Results made on several threads reach the taker in order; a taker that
// stops ends the making.
TEST(OrderedWorkTest, ResultsAreTakenInOrderFromSeveralThreads) {
  std::mutex mutex;
  std::set<std::thread::id> threads;
  std::vector<size_t> taken;
  const bool all = authoring::run_in_order<size_t>(
      64, 4,
      [&](size_t i) {
        {
          std::lock_guard lock(mutex);
          threads.insert(std::this_thread::get_id());
        }
        // Later items finish first, so order comes from the taking.
        std::this_thread::sleep_for(std::chrono::microseconds(200 * (i % 4 == 0 ? 4 : 1)));
        return i * 10;
      },
      [&](size_t i, size_t& result) {
        EXPECT_EQ(result, i * 10);
        taken.push_back(i);
        return true;
      });
  EXPECT_TRUE(all);
  ASSERT_EQ(taken.size(), 64u);
  for (size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], i);
  EXPECT_GT(threads.size(), 1u);

  std::atomic<size_t> made = 0;
  const bool stopped = !authoring::run_in_order<int>(
      1000, 4, [&](size_t) { return int(++made); }, [&](size_t i, int&) { return i < 5; });
  EXPECT_TRUE(stopped);
  EXPECT_LT(made.load(), 100u) << "making stops soon after the taker does";
}

// A build run with fewer CPUs than the machine has (taskset, a container)
// works on as many threads as it may use.
TEST(OrderedWorkTest, AsManyThreadsAsTheCpusTheBuildMayUse) {
  cpu_set_t allowed;
  ASSERT_EQ(sched_getaffinity(0, sizeof allowed, &allowed), 0);
  int first = 0;
  while (!CPU_ISSET(first, &allowed)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned threads = authoring::work_threads();
  ASSERT_EQ(sched_setaffinity(0, sizeof allowed, &allowed), 0);
  EXPECT_EQ(threads, 1u);
  EXPECT_EQ(authoring::work_threads(), unsigned(CPU_COUNT(&allowed)));
}

}  // namespace
