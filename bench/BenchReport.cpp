/*
 * Puts benchmark times in relation to a floor and prints the tables and verdicts of a run.
 * TFloorRatios receives batches of runs; one whose size has no floor time yet waits, and once the
 * floor's median is known it gets the ratio counter, its own median is remembered and it is handed
 * on. TSummary works from a finished TSummaryInput, in which a missing figure reads as 0: the
 * tables show a dash for it, and the goals judged through PrintJudged leave that size out.
 * PrintSummary prints times, peaks and goals in that order.
 */
#include "BenchReport.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

namespace xktbench {

using TRun = benchmark::BenchmarkReporter::Run;

namespace {

constexpr const char* FloorName = "Floor";
constexpr const char* RatioCounter = "ratio_to_floor";

// What a workload's time is set against: the sum of the medians of these
// workloads at the same size, in the same run.
using TAgainst = std::array<const char*, 2>;

// A row of the times table. With one name given, the second entry of Against is null, which
// AgainstName and TSummary::Against test for.
struct TReference {
    const char* Workload;
    TAgainst Against;
};

// The order here is the order of the table's rows. PrintGrowthGoal walks the same list, so a
// workload has to be in it to be judged for growth.
constexpr TReference References[] = {
    { "Floor", { "Floor" } },
    { "ReadFloor", { "Floor" } },
    { "WriteFloor", { "Floor" } },
    { "Sections", { "ReadFloor" } },
    { "Section", { "ReadFloor" } },
    { "AllSections", { "ReadFloor" } },
    { "Switch", { "ReadFloor" } },
    { "Capture", { "WriteFloor" } },
    { "IniSet", { "WriteFloor" } },
    { "ReadForm", { "Floor" } },
    { "Lookup", { "Floor" } },
    { "Render", { "Switch", "ReadForm" } },
    { "ToolShow", { "Switch", "ReadForm" } },
    { "ToolApply", { "Switch", "ReadForm" } },
    { "ToolCapture", { "ToolIniSet" } },
    { "ToolCheck", { "AllSections" } },
    { "ToolLanguages", { "ReadFloor" } },
    { "ToolIniSet", { "WriteFloor" } },
};

// A goal has its own reference, apart from the table's: Section is shown against ReadFloor but
// judged against Floor.
struct TRatioGoal {
    const char* Workload;
    TAgainst Against;
    double MaxRatio;
    // The tool's goals are judged where the file, not the start of a
    // process, is what takes the time.
    bool OnLargeFilesOnly = false;
};

constexpr TRatioGoal RatioGoals[] = {
    { "Section", { "Floor" }, 1.3 },
    { "Switch", { "Floor" }, 2.6 },
    { "IniSet", { "WriteFloor" }, 1.3 },
    { "Capture", { "WriteFloor" }, 1.3 },
    { "ToolShow", { "Switch", "ReadForm" }, 3.0, true },
    { "ToolApply", { "Switch", "ReadForm" }, 3.0, true },
    { "ToolCapture", { "ToolIniSet" }, 1.5, true },
    { "ToolCheck", { "AllSections" }, 3.0, true },
};

constexpr const char* Floors[] = { "Floor", "ReadFloor", "WriteFloor" };
// The tool's goals and the peak memory are judged from this size of file
// on (the 50 MB one), where the file, not the program, fills the time and
// the memory.
constexpr double LargeFileBytes = 40e6;
// A tenfold file may take up to eleven times as long, which leaves a tenth above linear growth.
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
    // The first run tells the kind of batch, and there has to be one. Repetitions and failed
    // single runs have no median, so their batch gives null; an aggregate batch is searched for
    // the entry named median.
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
    // Decimals shrink as the figure grows: 0.0005 s prints as 0.500, 0.01234 s as 12.34 and 0.25 s
    // as 250.0.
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

// Cuts at the first slash: Switch/5MB gives Switch and 5MB, and a name without a slash gets an
// empty size. Only function_name is read, so what the library keeps in other parts of the run's
// name, such as the repetitions, stays out.
TRunName SplitRunName(const TRun& run)
{
    const std::string& name = run.run_name.function_name;
    std::size_t slash = name.find('/');
    if (slash == std::string::npos)
        return { name, "" };
    return { name.substr(0, slash), name.substr(slash + 1) };
}

// Returns the batches that can be reported now, which may be none or several. If Switch/5MB comes
// before Floor/5MB, it is held back; the call that brings the floor's median returns both, in the
// order they came. The floor's own batch goes the same way, and its median ends up with ratio 1.
std::vector<std::vector<TRun>> TFloorRatios::Annotate(const std::vector<TRun>& runs)
{
    // The code below takes the front of each batch, so an empty one is passed straight back and
    // never enters FWaiting.
    if (runs.empty())
        return { runs };
    const TRunName name = SplitRunName(runs.front());
    for (const TRun& run : runs)
        FAnyFailed = FAnyFailed || run.error_occurred;
    const TRun* median = MedianOf(runs);
    // Repetitions yield no median, so with repetitions it is the batch of aggregates that sets the
    // floor and releases the others.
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

// Hands over the batches whose floor did not come: they get no ratio, but their medians are still
// remembered in FMedians. The exchange leaves FWaiting empty, so a second call in a row returns
// nothing.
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
        // Runs that failed or have no positive floor get no counter, which also avoids a division
        // by zero.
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

namespace {

// The tool's runs that read the form file besides the language file.
constexpr const char* ReadsForm[] = { "ToolShow", "ToolApply", "ToolCapture" };
// Those that write the language file back: the accessor copies the sections
// it did not change from the old file into the new one, a second read that
// is part of writing it, as WriteFloor's copy is.
constexpr const char* WritesLangFile[] = { "ToolCapture", "ToolIniSet" };
// Bytes a run may read beyond its files: the program's own start.
constexpr double ReadSlackBytes = 1e6;
constexpr double MaxFileReads = 1.1;

bool IsOneOf(std::string_view name, const auto& names)
{
    return std::find_if(std::begin(names), std::end(names), [&](const char* n) { return name == n; })
        != std::end(names);
}

// 0 stands for a missing figure throughout the summary, which is why callers test for values above
// 0.
double Find(const std::map<std::string, double>& figures, const std::string& key)
{
    auto found = figures.find(key);
    return found == figures.end() ? 0 : found->second;
}

double Find(const TFigureTable& table, const std::string& workload, const std::string& size)
{
    auto w = table.find(workload);
    return w == table.end() ? 0 : Find(w->second, size);
}

class TSummary {
public:
    TSummary(std::ostream& out, const TSummaryInput& input)
        : FOut(out)
        , FInput(input)
    {
    }

    void PrintTimes();
    void PrintPeaks();
    void PrintGoals();

private:
    double Median(const std::string& workload, const std::string& size) const
    {
        return Find(FInput.Medians, workload, size);
    }
    double Against(const TAgainst& against, const std::string& size) const;
    double Ratio(const std::string& workload, const TAgainst& against, const std::string& size) const;
    bool IsLarge(const std::string& size) const;
    // Sizes next to each other in the run, the second ten times the first.
    bool TenTimes(const std::string& smaller, const std::string& larger) const;
    // The sizes the goal is judged at, with the figure at each, if any.
    template <class FFigure>
    void PrintJudged(const std::string& goal, bool largeOnly, double max, FFigure&& figure);
    void PrintGoal(const std::string& goal, bool met, const std::string& detail);
    void PrintFloorGoal();
    void PrintRatioGoal(const TRatioGoal& goal);
    void PrintThreadGoal();
    void PrintGrowthGoal();
    void PrintPeakGoals();
    void PrintReadGoals();
    void PrintLookupGoal();
    void PrintSwitchPeakGoal();

    std::ostream& FOut;
    const TSummaryInput& FInput;
};

std::string AgainstName(const TAgainst& against)
{
    std::string name = against[0];
    if (against[1])
        name += std::string(" + ") + against[1];
    return name;
}

// One missing workload makes the whole sum 0: a partial sum would be too small a reference and
// inflate the ratio.
double TSummary::Against(const TAgainst& against, const std::string& size) const
{
    double sum = 0;
    for (const char* workload : against) {
        if (!workload)
            continue;
        const double t = Median(workload, size);
        if (t <= 0)
            return 0;
        sum += t;
    }
    return sum;
}

// With Switch at 30 ms and ReadForm at 10 ms, a Render of 60 ms gives 60 / (30 + 10) = 1.5. The
// result is 0 if either side was not measured.
double TSummary::Ratio(const std::string& workload, const TAgainst& against, const std::string& size) const
{
    const double reference = Against(against, size);
    return reference > 0 ? Median(workload, size) / reference : 0.0;
}

void TSummary::PrintTimes()
{
    FOut << "\nMedian time per iteration on " << FInput.AllowedCpus << " of " << FInput.OnlineCpus << " CPUs";
    if (FInput.Runs > 1)
        FOut << ", the median of " << FInput.Runs << " runs";
    FOut << ", (its ratio to the last column at the same size), xN: growth from the size before\n\n";
    FOut << "| Workload |";
    for (const std::string& size : FInput.Sizes)
        FOut << ' ' << size << " |";
    FOut << " ratio to |\n|---|";
    for (std::size_t i = 0; i <= FInput.Sizes.size(); ++i)
        FOut << "---|";
    FOut << '\n';
    for (const TReference& row : References) {
        FOut << "| " << row.Workload << " |";
        // The last measured time in the row. An unmeasured size leaves it alone, so the next
        // growth figure then spans more than one step.
        double before = 0;
        for (const std::string& size : FInput.Sizes) {
            const double t = Median(row.Workload, size);
            if (t <= 0) {
                FOut << " - |";
                continue;
            }
            FOut << ' ' << Milliseconds(t) << " ms";
            if (const double r = Ratio(row.Workload, row.Against, size); r > 0)
                FOut << " (" << Fixed(r, 2) << ")";
            if (before > 0)
                FOut << " x" << Fixed(t / before, 1);
            FOut << " |";
            before = t;
        }
        FOut << ' ' << AgainstName(row.Against) << " |\n";
    }
}

void TSummary::PrintPeaks()
{
    if (FInput.Peaks.empty())
        return;
    FOut << "\nPeak resident memory of the tool's runs, (its ratio to the language file's size), "
            "read: the bytes it read over the language file's size\n\n| Workload |";
    for (const std::string& size : FInput.Sizes)
        FOut << ' ' << size << " |";
    FOut << "\n|---|";
    for (std::size_t i = 0; i < FInput.Sizes.size(); ++i)
        FOut << "---|";
    FOut << '\n';
    for (const auto& [workload, bySize] : FInput.Peaks) {
        FOut << "| " << workload << " |";
        for (const std::string& size : FInput.Sizes) {
            const double peak = Find(bySize, size);
            const double file = Find(FInput.LangFileBytes, size);
            if (peak <= 0 || file <= 0) {
                FOut << " - |";
                continue;
            }
            FOut << ' ' << Fixed(peak / 1e6, 1) << " MB (" << Fixed(peak / file, 2) << ")";
            if (const double read = Find(FInput.Reads, workload, size); read > 0)
                FOut << " read " << Fixed(read / file, 2);
            FOut << " |";
        }
        FOut << '\n';
    }
}

bool TSummary::IsLarge(const std::string& size) const
{
    return Find(FInput.LangFileBytes, size) >= LargeFileBytes;
}

// Accepts factors between 5 and 20, since fixed parts of the files, such as headings, keep the
// factor from being exactly ten. Testing `a` first avoids dividing by zero, and a missing `b`
// gives 0 and fails.
bool TSummary::TenTimes(const std::string& smaller, const std::string& larger) const
{
    const double a = Find(FInput.LangFileBytes, smaller);
    const double b = Find(FInput.LangFileBytes, larger);
    return a > 0 && b / a > 5 && b / a < 20;
}

// `detail` brings its own leading space, as the bar before it is printed without one.
void TSummary::PrintGoal(const std::string& goal, bool met, const std::string& detail)
{
    FOut << "| " << goal << " | " << (met ? "met" : "MISSED") << " |" << detail << " |\n";
}

// Each judged size with a figure above 0 has to stay within `max`, and the detail lists them all,
// so 2.1 and 2.8 against 2.6 is MISSED with both shown. With no size to judge, no row is printed.
// `figure` is called before the size is tested, so it must cope with sizes that have no recorded
// file length.
template <class FFigure>
void TSummary::PrintJudged(const std::string& goal, bool largeOnly, double max, FFigure&& figure)
{
    std::string detail;
    bool met = true;
    for (const std::string& size : FInput.Sizes) {
        const double value = figure(size);
        if (value <= 0 || (largeOnly && !IsLarge(size)))
            continue;
        met = met && value <= max;
        detail += " " + size + ": " + Fixed(value, 2);
    }
    if (!detail.empty())
        PrintGoal(goal, met, detail);
}

// Printed even when a floor is missing, and then MISSED: ratios that need that floor are left out
// without a word, so this row is where the gap shows.
void TSummary::PrintFloorGoal()
{
    std::string missing;
    for (const char* floor : Floors)
        for (const std::string& size : FInput.Sizes)
            if (Median(floor, size) <= 0)
                missing += std::string(" ") + floor + " " + size;
    PrintGoal("Floor, ReadFloor and WriteFloor measured at every size", missing.empty(),
        missing.empty() ? "" : " not measured:" + missing);
}

void TSummary::PrintRatioGoal(const TRatioGoal& goal)
{
    PrintJudged(std::string(goal.Workload) + " <= " + Fixed(goal.MaxRatio, 1) + " x "
            + AgainstName(goal.Against) + (goal.OnLargeFilesOnly ? " (50 MB and up)" : ""),
        goal.OnLargeFilesOnly, goal.MaxRatio,
        [&](const std::string& size) { return Ratio(goal.Workload, goal.Against, size); });
}

void TSummary::PrintThreadGoal()
{
    PrintJudged(
        "threads of the accessor's scan <= the " + std::to_string(FInput.AllowedCpus) + " CPUs allowed",
        false, FInput.AllowedCpus, [&](const std::string& size) { return Find(FInput.ScanThreads, size); });
}

// Names just the steps that break the limit: 20 ms to 230 ms is x11.5 and is listed, 20 ms to 210
// ms is x10.5 and is not. Pairs with a missing time, or whose files are not about ten times apart,
// are passed over.
void TSummary::PrintGrowthGoal()
{
    std::string detail;
    bool met = true;
    for (const TReference& row : References) {
        // The floors are the yardsticks, not workloads: their growth is shown, not judged.
        if (IsOneOf(row.Workload, Floors))
            continue;
        for (std::size_t i = 1; i < FInput.Sizes.size(); ++i) {
            const double a = Median(row.Workload, FInput.Sizes[i - 1]);
            const double b = Median(row.Workload, FInput.Sizes[i]);
            if (a <= 0 || b <= 0 || !TenTimes(FInput.Sizes[i - 1], FInput.Sizes[i]) || b / a <= MaxGrowth)
                continue;
            met = false;
            detail += std::string(" ") + row.Workload + " " + FInput.Sizes[i - 1] + "->" + FInput.Sizes[i]
                + ": x" + Fixed(b / a, 1);
        }
    }
    if (FInput.Sizes.size() > 1)
        PrintGoal(
            "every workload grows <= x" + Fixed(MaxGrowth, 0) + " when the file grows x10", met, detail);
}

void TSummary::PrintPeakGoals()
{
    for (const auto& [workload, peaks] : FInput.Peaks)
        PrintJudged(workload + " peak memory <= " + Fixed(MaxPeakOverFile, 0) + " x file (50 MB and up)",
            true, MaxPeakOverFile, [&, &bySize = peaks](const std::string& size) {
                // A size without a recorded file divides by zero here, which floating point
                // allows; PrintJudged then drops that size because IsLarge is false for it.
                return Find(bySize, size) / Find(FInput.LangFileBytes, size);
            });
}

// Reading the language file once: what a run read, less the form file
// where it reads one and the program's own start, over the file's size;
// a run that writes it back may read it once more, copying it.
void TSummary::PrintReadGoals()
{
    for (const auto& [workload, reads] : FInput.Reads) {
        const bool form = IsOneOf(workload, ReadsForm);
        const bool writes = IsOneOf(workload, WritesLangFile);
        PrintJudged(workload
                + (writes ? " reads the language file once, and once more to copy it into the new file"
                          : " reads the language file once")
                + " (50 MB and up)",
            true, MaxFileReads + (writes ? 1.0 : 0.0), [&, &bySize = reads](const std::string& size) {
                // For ToolCapture, a 50 MB language file, a 1 MB form file and 103 MB read give
                // (103 - 1 - 1) / 50 = 2.02, within its limit of 2.1.
                const double read
                    = Find(bySize, size) - ReadSlackBytes - (form ? Find(FInput.FormFileBytes, size) : 0.0);
                // The deductions can exceed what was read. The small positive minimum keeps such a
                // size from looking unmeasured to PrintJudged.
                return std::max(read, 1e-3) / Find(FInput.LangFileBytes, size);
            });
    }
}

// Compares the slowest size with the fastest, per lookup: 40 ns and 50 ns make x1.25, within the
// limit.
void TSummary::PrintLookupGoal()
{
    if (FInput.LookupsPerIteration <= 0)
        return;
    double lo = 0, hi = 0;
    std::string detail;
    for (const std::string& size : FInput.Sizes) {
        const double t = Median("Lookup", size);
        if (t <= 0)
            continue;
        const double perLookup = t / FInput.LookupsPerIteration;
        // 0 marks `lo` as not yet set; real figures are above 0 because of the test before.
        lo = lo == 0 ? perLookup : std::min(lo, perLookup);
        hi = std::max(hi, perLookup);
        detail += " " + size + ": " + Fixed(perLookup * 1e9, 0) + " ns";
    }
    if (lo > 0)
        PrintGoal("Lookup time per lookup within x" + Fixed(MaxLookupSpread, 1) + " as the list grows",
            hi / lo <= MaxLookupSpread, " x" + Fixed(hi / lo, 2) + ";" + detail);
}

void TSummary::PrintSwitchPeakGoal()
{
    const double file = Find(FInput.LangFileBytes, FInput.SwitchPeakSize);
    // Passing IsLarge also proves that `file` is not 0, so the division below needs no test of its
    // own.
    if (FInput.SwitchPeakBytes <= 0 || !IsLarge(FInput.SwitchPeakSize))
        return;
    const double over = FInput.SwitchPeakBytes / file;
    PrintGoal("Switch peak memory <= " + Fixed(MaxPeakOverFile, 0) + " x file", over <= MaxPeakOverFile,
        " " + FInput.SwitchPeakSize + ": " + Fixed(FInput.SwitchPeakBytes / 1e6, 1) + " MB for a "
            + Fixed(file / 1e6, 1) + " MB file (x" + Fixed(over, 2) + ")");
}

void TSummary::PrintGoals()
{
    FOut << "\nGoals on " << FInput.AllowedCpus << " of " << FInput.OnlineCpus
         << " CPUs\n\n| Goal | Verdict | Figures |\n|---|---|---|\n";
    PrintFloorGoal();
    for (const TRatioGoal& goal : RatioGoals)
        PrintRatioGoal(goal);
    PrintPeakGoals();
    PrintReadGoals();
    PrintThreadGoal();
    PrintGrowthGoal();
    PrintLookupGoal();
    PrintSwitchPeakGoal();
}

} // namespace

void PrintSummary(std::ostream& out, const TSummaryInput& input)
{
    TSummary summary(out, input);
    summary.PrintTimes();
    summary.PrintPeaks();
    summary.PrintGoals();
}

} // namespace xktbench
