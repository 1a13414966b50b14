// What a workload spends besides wall-clock time: the CPU time of all the
// process's threads, the page faults and the switches other work forced on
// it. Faults and CPU time hardly move with the machine's load, so they tell
// why a time grows where the wall clock alone cannot.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

#include <sys/resource.h>

namespace xktbench {

// Counter names, per iteration: CPU milliseconds, page faults, involuntary
// context switches; "cores" is CPU time over wall-clock time.
inline constexpr const char* CpuCounter = "cpu_ms";
inline constexpr const char* FaultsCounter = "faults";
inline constexpr const char* CoresCounter = "cores";
inline constexpr const char* PreemptedCounter = "preempted";

struct TUsage {
    double CpuSeconds = 0;
    double Faults = 0;
    double Preempted = 0;
};

TUsage UsageOf(const rusage& usage);
// Sets the counters of `usage` spent over `seconds` of wall-clock time by
// the state's iterations.
void ReportUsage(benchmark::State& state, const TUsage& usage, double seconds);

// Measures this process between each Start and the Stop after it, adding
// up; Report stops a measurement still running.
class TUsageMeter {
public:
    void Start();
    void Stop();
    void Report(benchmark::State& state);

private:
    bool FRunning = false;
    TUsage FStart;
    TUsage FSum;
    std::chrono::steady_clock::time_point FStartTime;
    double FSeconds = 0;
};

} // namespace xktbench
