#include "BenchReport.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

namespace xktbench {

using TRun = benchmark::BenchmarkReporter::Run;

namespace {

constexpr const char* FloorName = "Floor";
constexpr const char* RatioCounter = "ratio_to_floor";

struct TRatioGoal {
    const char* Workload;
    double MaxRatio;
};
constexpr TRatioGoal RatioGoals[] = { { "Section", 1.3 }, { "Switch", 2.6 }, { "Capture", 3.0 } };
constexpr double MaxGrowth = 11.0;
constexpr double MaxLookupSpread = 1.5;
constexpr double MaxPeakOverFile = 2.0;

bool IsAggregate(const TRun& run)
{
    return run.run_type == TRun::RT_Aggregate;
}

bool IsPercentage(const TRun& run)
{
    return IsAggregate(run) && run.aggregate_unit == benchmark::kPercentage;
}

double SecondsPerIteration(const TRun& run)
{
    return run.iterations > 0 ? run.real_accumulated_time / static_cast<double>(run.iterations)
                              : run.real_accumulated_time;
}

// The run whose time stands for a batch: the median of its aggregates, or
// a run without repetitions; none for the repetitions themselves.
const TRun* MedianOf(const std::vector<TRun>& runs)
{
    const TRun& first = runs.front();
    if (!IsAggregate(first))
        return first.repetitions <= 1 && !first.error_occurred ? &first : nullptr;
    for (const TRun& run : runs)
        if (IsAggregate(run) && run.aggregate_name == "median" && !run.error_occurred)
            return &run;
    return nullptr;
}

std::string Milliseconds(double seconds)
{
    char text[32];
    double ms = seconds * 1e3;
    std::snprintf(text, sizeof text, ms < 1 ? "%.3f" : ms < 100 ? "%.2f" : "%.1f", ms);
    return text;
}

std::string Fixed(double value, int decimals)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

} // namespace

TRunName SplitRunName(const TRun& run)
{
    const std::string& name = run.run_name.function_name;
    std::size_t slash = name.find('/');
    if (slash == std::string::npos)
        return { name, "" };
    return { name.substr(0, slash), name.substr(slash + 1) };
}

std::vector<std::vector<TRun>> TFloorRatios::Annotate(const std::vector<TRun>& runs)
{
    if (runs.empty())
        return { runs };
    const TRunName name = SplitRunName(runs.front());
    const TRun* median = MedianOf(runs);
    if (name.Workload == FloorName && median)
        FFloorSeconds[name.Size] = SecondsPerIteration(*median);
    FWaiting.push_back(runs);
    std::vector<std::vector<TRun>> ready;
    std::erase_if(FWaiting, [&](std::vector<TRun>& batch) {
        if (!FFloorSeconds.contains(SplitRunName(batch.front()).Size))
            return false;
        AddRatios(batch);
        Remember(batch);
        ready.push_back(std::move(batch));
        return true;
    });
    return ready;
}

std::vector<std::vector<TRun>> TFloorRatios::TakeWaiting()
{
    for (const std::vector<TRun>& batch : FWaiting)
        Remember(batch);
    return std::exchange(FWaiting, {});
}

void TFloorRatios::AddRatios(std::vector<TRun>& runs) const
{
    for (TRun& run : runs) {
        auto floor = FFloorSeconds.find(SplitRunName(run).Size);
        if (run.error_occurred || floor == FFloorSeconds.end() || floor->second <= 0)
            continue;
        // The spread of a ratio over a fixed floor is the spread of the time.
        double ratio
            = IsPercentage(run) ? run.real_accumulated_time : SecondsPerIteration(run) / floor->second;
        run.counters[RatioCounter] = benchmark::Counter(ratio);
    }
}

void TFloorRatios::Remember(const std::vector<TRun>& runs)
{
    if (const TRun* median = MedianOf(runs)) {
        const TRunName name = SplitRunName(*median);
        FMedians[name.Workload][name.Size] = SecondsPerIteration(*median);
    }
}

void PrintSummary(std::ostream& out, const TFloorRatios& ratios, const TSummaryInput& input)
{
    const auto& medians = ratios.Medians();
    auto median = [&](const std::string& workload, const std::string& size) -> double {
        auto w = medians.find(workload);
        if (w == medians.end())
            return 0;
        auto s = w->second.find(size);
        return s == w->second.end() ? 0 : s->second;
    };
    auto ratio = [&](const std::string& workload, const std::string& size) {
        double floor = median(FloorName, size);
        return floor > 0 ? median(workload, size) / floor : 0.0;
    };

    const char* workloads[] = { "Floor", "Sections", "Section", "Switch", "Capture", "ReadForm", "Lookup" };
    out << "\nMedian time per iteration, (its ratio to Floor at the same size), xN: growth from the size "
           "before\n\n";
    out << "| Workload |";
    for (const std::string& size : input.Sizes)
        out << ' ' << size << " |";
    out << "\n|---|";
    for (std::size_t i = 0; i < input.Sizes.size(); ++i)
        out << "---|";
    out << '\n';
    for (const char* workload : workloads) {
        out << "| " << workload << " |";
        double before = 0;
        for (const std::string& size : input.Sizes) {
            double t = median(workload, size);
            if (t <= 0) {
                out << " - |";
                continue;
            }
            out << ' ' << Milliseconds(t) << " ms (" << Fixed(ratio(workload, size), 2) << ")";
            if (before > 0)
                out << " x" << Fixed(t / before, 1);
            out << " |";
            before = t;
        }
        out << '\n';
    }

    out << "\nGoals\n";
    auto verdict = [&](bool met) { return met ? "met   " : "MISSED"; };
    for (const TRatioGoal& goal : RatioGoals) {
        std::string detail;
        bool met = true;
        bool any = false;
        for (const std::string& size : input.Sizes) {
            double r = ratio(goal.Workload, size);
            if (r <= 0)
                continue;
            any = true;
            met = met && r <= goal.MaxRatio;
            detail += " " + size + ": " + Fixed(r, 2);
        }
        if (any)
            out << "  " << verdict(met) << " " << goal.Workload << " <= " << Fixed(goal.MaxRatio, 1)
                << " x Floor;" << detail << '\n';
    }
    {
        std::string detail;
        bool met = true;
        bool any = false;
        // Floor is the yardstick, not a workload: its growth is shown, not judged.
        for (const char* workload : workloads) {
            if (std::string_view(workload) == FloorName)
                continue;
            for (std::size_t i = 1; i < input.Sizes.size(); ++i) {
                double a = median(workload, input.Sizes[i - 1]);
                double b = median(workload, input.Sizes[i]);
                if (a <= 0 || b <= 0)
                    continue;
                any = true;
                if (b / a > MaxGrowth) {
                    met = false;
                    detail += std::string(" ") + workload + " " + input.Sizes[i - 1] + "->" + input.Sizes[i]
                        + ": x" + Fixed(b / a, 1);
                }
            }
        }
        if (any)
            out << "  " << verdict(met) << " every workload grows <= x" << Fixed(MaxGrowth, 0)
                << " when the file grows x10" << (met ? "" : ";" + detail) << '\n';
    }
    if (input.LookupsPerIteration > 0) {
        double lo = 0, hi = 0;
        std::string detail;
        for (const std::string& size : input.Sizes) {
            double t = median("Lookup", size);
            if (t <= 0)
                continue;
            double perLookup = t / input.LookupsPerIteration;
            lo = lo == 0 ? perLookup : std::min(lo, perLookup);
            hi = std::max(hi, perLookup);
            detail += " " + size + ": " + Fixed(perLookup * 1e9, 0) + " ns";
        }
        if (lo > 0)
            out << "  " << verdict(hi / lo <= MaxLookupSpread) << " Lookup time per lookup within x"
                << Fixed(MaxLookupSpread, 1) << " as the list grows (x" << Fixed(hi / lo, 2) << ");" << detail
                << '\n';
    }
    if (input.SwitchPeakBytes > 0) {
        auto file = input.LangFileBytes.find(input.SwitchPeakSize);
        if (file != input.LangFileBytes.end()) {
            double over = static_cast<double>(input.SwitchPeakBytes) / static_cast<double>(file->second);
            out << "  " << verdict(over <= MaxPeakOverFile)
                << " Switch peak memory <= " << Fixed(MaxPeakOverFile, 0) << " x file size; "
                << input.SwitchPeakSize << ": " << Fixed(static_cast<double>(input.SwitchPeakBytes) / 1e6, 1)
                << " MB for a " << Fixed(static_cast<double>(file->second) / 1e6, 1) << " MB file (x"
                << Fixed(over, 2) << ")\n";
        }
    }
}

} // namespace xktbench
