/*
 * Stores one run's benchmark figures as a text file, reads such files back and merges several runs
 * into one set of figures. WriteSummaryInput and ReadLine share the line format: a leading word
 * picks the fields and blanks separate them, so a change on one side needs the same change on the
 * other. TableOf ties the words median, peak and read to their tables. CombineRuns works on the
 * structures in memory: it checks that the runs match, then reduces their figures through
 * CombineTables and MedianOf.
 */
#include "SummaryFile.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace xktbench {

namespace {

// One line a figure: "size LABEL LANG FORM THREADS", "median WORKLOAD SIZE
// SECONDS", "peak ..." and "read ..." in bytes; the run's facts first.
void WriteTable(std::ostream& out, const char* kind, const TFigureTable& table)
{
    for (const auto& [workload, bySize] : table)
        for (const auto& [size, value] : bySize)
            out << kind << ' ' << workload << ' ' << size << ' ' << value << '\n';
}

// The pointer leads into input, which must outlive it. Null tells ReadLine that the word names no
// table, which makes the line an error.
TFigureTable* TableOf(TSummaryInput& input, const std::string& kind)
{
    if (kind == "median")
        return &input.Medians;
    if (kind == "peak")
        return &input.Peaks;
    if (kind == "read")
        return &input.Reads;
    return nullptr;
}

bool ReadLine(std::istringstream& line, const std::string& kind, TSummaryInput& input)
{
    if (kind == "cpus")
        return static_cast<bool>(line >> input.OnlineCpus >> input.AllowedCpus);
    if (kind == "lookups")
        return static_cast<bool>(line >> input.LookupsPerIteration);
    if (kind == "switchpeak")
        return static_cast<bool>(line >> input.SwitchPeakSize >> input.SwitchPeakBytes);
    std::string a, b;
    double value = 0;
    if (kind == "size") {
        double form = 0, threads = 0;
        // All four values are read before anything is stored, so a bad line leaves no label in
        // Sizes without its figures.
        if (!(line >> a >> value >> form >> threads))
            return false;
        input.Sizes.push_back(a);
        input.LangFileBytes[a] = value;
        input.FormFileBytes[a] = form;
        input.ScanThreads[a] = threads;
        return true;
    }
    TFigureTable* table = TableOf(input, kind);
    if (!table || !(line >> a >> b >> value))
        return false;
    (*table)[a][b] = value;
    return true;
}

// Needs at least one value. 5, 1, 9 sort to 1, 5, 9 and give 5; 1, 3, 5, 9 give (3 + 5) / 2 = 4.
double MedianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

TFigureTable CombineTables(const std::vector<TSummaryInput>& runs, TFigureTable TSummaryInput::*table)
{
    // A list comes into being only with its first value, so MedianOf is never handed an empty one
    // from here.
    std::map<std::string, std::map<std::string, std::vector<double>>> all;
    for (const TSummaryInput& run : runs)
        for (const auto& [workload, bySize] : run.*table)
            for (const auto& [size, value] : bySize)
                all[workload][size].push_back(value);
    TFigureTable combined;
    for (const auto& [workload, bySize] : all)
        for (const auto& [size, values] : bySize)
            combined[workload][size] = MedianOf(values);
    return combined;
}

} // namespace

void WriteSummaryInput(const std::string& path, const TSummaryInput& input)
{
    std::ofstream out(path);
    // 17 significant digits bring a double back unchanged when it is read again.
    out.precision(17);
    out << "cpus " << input.OnlineCpus << ' ' << input.AllowedCpus << '\n';
    out << "lookups " << input.LookupsPerIteration << '\n';
    // With an empty label the reader would take the byte count for the label and then miss the
    // count, so the line is left out.
    if (!input.SwitchPeakSize.empty())
        out << "switchpeak " << input.SwitchPeakSize << ' ' << input.SwitchPeakBytes << '\n';
    for (const std::string& size : input.Sizes)
        out << "size " << size << ' ' << input.LangFileBytes.at(size) << ' ' << input.FormFileBytes.at(size)
            << ' ' << input.ScanThreads.at(size) << '\n';
    WriteTable(out, "median", input.Medians);
    WriteTable(out, "peak", input.Peaks);
    WriteTable(out, "read", input.Reads);
    // A failed open or write leaves the stream in a failed state, so this one test after the flush
    // covers them all.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

TSummaryInput ReadSummaryInput(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    TSummaryInput input;
    int number = 0;
    for (std::string text; std::getline(in, text);) {
        ++number;
        std::istringstream line(text);
        std::string kind;
        if (!(line >> kind) || !ReadLine(line, kind, input))
            throw std::runtime_error(path + ":" + std::to_string(number) + ": not a line of a summary");
    }
    if (input.Sizes.empty())
        throw std::runtime_error(path + ": no sizes; not a summary");
    return input;
}

TSummaryInput CombineRuns(const std::vector<TSummaryInput>& runs)
{
    if (runs.empty())
        throw std::invalid_argument("no runs to combine");
    for (const TSummaryInput& run : runs)
        if (run.Sizes != runs.front().Sizes || run.AllowedCpus != runs.front().AllowedCpus)
            throw std::invalid_argument(
                "the runs to combine differ in their sizes or in the CPUs they ran on");
    // What is not replaced below, such as the file sizes and the thread counts, stays as the first
    // run has it.
    TSummaryInput combined = runs.front();
    combined.Runs = static_cast<int>(runs.size());
    combined.Medians = CombineTables(runs, &TSummaryInput::Medians);
    combined.Peaks = CombineTables(runs, &TSummaryInput::Peaks);
    combined.Reads = CombineTables(runs, &TSummaryInput::Reads);
    std::vector<double> switchPeaks;
    // The first run always matches itself, so there is at least one value for the median.
    for (const TSummaryInput& run : runs)
        if (run.SwitchPeakSize == combined.SwitchPeakSize)
            switchPeaks.push_back(run.SwitchPeakBytes);
    combined.SwitchPeakBytes = MedianOf(switchPeaks);
    return combined;
}

} // namespace xktbench
