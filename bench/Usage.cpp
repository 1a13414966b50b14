/*
 * Turns the system's resource counts into benchmark counters. UsageOf converts an rusage, and
 * TUsageMeter takes differences of this process's totals between Start and Stop and adds them up.
 * ReportUsage publishes such a sum, whether it comes from the meter or from child processes.
 */
#include "Usage.h"

namespace xktbench {

namespace {

double Seconds(const timeval& t)
{
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

TUsage ProcessUsage()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return UsageOf(usage);
}

} // namespace

TUsage UsageOf(const rusage& usage)
{
    return { Seconds(usage.ru_utime) + Seconds(usage.ru_stime),
        static_cast<double>(usage.ru_minflt + usage.ru_majflt), static_cast<double>(usage.ru_nivcsw) };
}

void ReportUsage(benchmark::State& state, const TUsage& usage, double seconds)
{
    using benchmark::Counter;
    state.counters[CpuCounter] = Counter(usage.CpuSeconds * 1e3, Counter::kAvgIterations);
    state.counters[FaultsCounter] = Counter(usage.Faults, Counter::kAvgIterations);
    state.counters[PreemptedCounter] = Counter(usage.Preempted, Counter::kAvgIterations);
    // 3 CPU seconds in 2 seconds of wall-clock time give 1.5 cores; no time at all gives 0 instead
    // of a division by zero.
    state.counters[CoresCounter] = Counter(seconds > 0 ? usage.CpuSeconds / seconds : 0);
}

void TUsageMeter::Start()
{
    FRunning = true;
    FStart = ProcessUsage();
    FStartTime = std::chrono::steady_clock::now();
}

void TUsageMeter::Stop()
{
    // Makes a Stop without a Start do nothing, which lets Report call it every time.
    if (!FRunning)
        return;
    FRunning = false;
    const TUsage now = ProcessUsage();
    FSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - FStartTime).count();
    FSum.CpuSeconds += now.CpuSeconds - FStart.CpuSeconds;
    FSum.Faults += now.Faults - FStart.Faults;
    FSum.Preempted += now.Preempted - FStart.Preempted;
}

void TUsageMeter::Report(benchmark::State& state)
{
    Stop();
    ReportUsage(state, FSum, FSeconds);
}

} // namespace xktbench
