// Reporting: every run gets ratio_to_floor, its time over the median time of
// Floor at the same size in the same run; the medians are kept for the
// closing summary, which checks the performance goals.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace xktbench {

// Runs are named "Workload/Size".
struct TRunName {
    std::string Workload;
    std::string Size;
};
TRunName SplitRunName(const benchmark::BenchmarkReporter::Run& run);

class TFloorRatios {
public:
    using TRun = benchmark::BenchmarkReporter::Run;

    // Takes a batch of runs and returns the batches to pass on now, each
    // with the counter. A batch waits until the median of Floor at its size
    // is known: with repetitions interleaved, runs of any workload may come
    // first, and Floor's own repetitions come before their median.
    std::vector<std::vector<TRun>> Annotate(const std::vector<TRun>& runs);
    // The batches still waiting, as they are: Floor did not run at their size.
    std::vector<std::vector<TRun>> TakeWaiting();

    // Median seconds per iteration, by workload and size; medians of the
    // repetitions, or the single run when there was one.
    const std::map<std::string, std::map<std::string, double>>& Medians() const { return FMedians; }
    // True when a run ended with an error (a workload that failed its own check).
    bool AnyFailed() const { return FAnyFailed; }

private:
    void AddRatios(std::vector<TRun>& runs) const;
    void Remember(const std::vector<TRun>& runs);

    std::map<std::string, double> FFloorSeconds; // by size
    std::vector<std::vector<TRun>> FWaiting;
    std::map<std::string, std::map<std::string, double>> FMedians;
    bool FAnyFailed = false;
};

// A Google Benchmark reporter with the ratio added.
template <class TBase> class TFloorRatioReporter : public TBase {
public:
    using TBase::TBase;
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override
    {
        for (const auto& batch : FRatios.Annotate(runs))
            TBase::ReportRuns(batch);
    }
    void Finalize() override
    {
        for (const auto& batch : FRatios.TakeWaiting())
            TBase::ReportRuns(batch);
        TBase::Finalize();
    }
    const TFloorRatios& Ratios() const { return FRatios; }

private:
    TFloorRatios FRatios;
};

// Figures by workload and size.
using TFigureTable = std::map<std::string, std::map<std::string, double>>;

struct TSummaryInput {
    std::vector<std::string> Sizes;
    std::map<std::string, double> LangFileBytes; // by size
    std::map<std::string, double> FormFileBytes; // by size
    // The threads the accessor scans the file of each size on.
    std::map<std::string, double> ScanThreads;
    int LookupsPerIteration = 0;
    // Peak resident memory of one Switch on the largest file; 0 if not measured.
    double SwitchPeakBytes = 0;
    std::string SwitchPeakSize;
    TFigureTable Medians; // seconds per iteration
    TFigureTable Peaks; // the tool's peak resident memory
    TFigureTable Reads; // the bytes the tool read
    int OnlineCpus = 0;
    int AllowedCpus = 0; // fewer under taskset
    int Runs = 1; // the whole runs whose medians these are
};

// The table of medians, ratios and growth, with each goal met or missed.
void PrintSummary(std::ostream& out, const TSummaryInput& input);

} // namespace xktbench
