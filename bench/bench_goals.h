// Goals stated as ratios of two benchmarks measured in the same run, printed
// beside the goal after the runs (`make bench` gathers these lines at its
// end). Each benchmark's time is its best CPU time per iteration over its
// repetitions: on a machine shared with other work, load only ever adds time.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench_goals {

struct Goal {
  const char* measure;      // what the ratio compares
  const char* numerator;    // benchmark names as run, arguments included ("BM_Decode/0")
  const char* denominator;
  double goal;   // 0: the ratio is shown without a goal
  bool at_most;  // the ratio should stay at or below the goal; else reach it
};

// Five repetitions of the benchmark, reported as aggregates with their best
// (for ->Apply).
inline void best_of_five(benchmark::internal::Benchmark* benchmark) {
  benchmark->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics(
      "best", [](const std::vector<double>& times) { return *std::min_element(times.begin(), times.end()); });
}

class GoalReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const bool single = run.run_type == Run::RT_Iteration;
      const bool best = run.run_type == Run::RT_Aggregate && run.aggregate_name == "best";
      if (run.error_occurred || !(single || best)) continue;
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      const double seconds = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      const auto known = seconds_.find(name);
      if (known == seconds_.end() || seconds < known->second) seconds_[name] = seconds;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_goals(const std::vector<Goal>& goals) const {
    for (const Goal& goal : goals) {
      const auto numerator = seconds_.find(goal.numerator);
      const auto denominator = seconds_.find(goal.denominator);
      if (numerator == seconds_.end() || denominator == seconds_.end()) continue;
      const double ratio = numerator->second / denominator->second;
      if (goal.goal <= 0) {
        std::printf("goal: %-58s %6.2fx  (no goal)\n", goal.measure, ratio);
        continue;
      }
      const bool met = goal.at_most ? ratio <= goal.goal : ratio >= goal.goal;
      std::printf("goal: %-58s %6.2fx  (goal %s %.1fx)  %s\n", goal.measure, ratio, goal.at_most ? "<=" : ">=",
                  goal.goal, met ? "met" : "NOT MET");
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, double> seconds_;
};

// The main of a benchmark program with goals.
inline int run_with_goals(int argc, char** argv, const std::vector<Goal>& goals) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  GoalReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.print_goals(goals);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench_goals
