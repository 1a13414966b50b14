// The workloads: the floors, the library's operations and the xktlang tool
// run as a program. Each runs on the files of one size.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "BenchFiles.h"

namespace xktbench {

// A figure by workload and size, the largest seen, for the workloads that
// measure it: the tool's peak resident memory and the bytes it read.
class TLargest {
public:
    void Record(const std::string& workload, const std::string& size, std::size_t bytes);
    std::map<std::string, std::map<std::string, std::size_t>> Table() const;

private:
    mutable std::mutex FMutex;
    std::map<std::string, std::map<std::string, std::size_t>> FTable;
};
TLargest& Peaks();
TLargest& FileReads();

// The threads the accessor reads a file of `bytes` on.
std::size_t AccessorThreads(std::size_t bytes);

void BM_Floor(benchmark::State& state, const TSizeFiles* files);
void BM_ReadFloor(benchmark::State& state, const TSizeFiles* files);
void BM_WriteFloor(benchmark::State& state, const TSizeFiles* files);

void BM_Sections(benchmark::State& state, const TSizeFiles* files);
void BM_Section(benchmark::State& state, const TSizeFiles* files);
void BM_AllSections(benchmark::State& state, const TSizeFiles* files);
void BM_Switch(benchmark::State& state, const TSizeFiles* files);
void BM_Capture(benchmark::State& state, const TSizeFiles* files);
void BM_IniSet(benchmark::State& state, const TSizeFiles* files);
void BM_ReadForm(benchmark::State& state, const TSizeFiles* files);
void BM_Lookup(benchmark::State& state, const TSizeFiles* files);
inline constexpr int LookupsPerKind = 1000;

// The form of the size drawn and fit-checked in every language.
void BM_Render(benchmark::State& state, const TSizeFiles* files);

void BM_ToolShow(benchmark::State& state, const TSizeFiles* files);
void BM_ToolApply(benchmark::State& state, const TSizeFiles* files);
void BM_ToolCapture(benchmark::State& state, const TSizeFiles* files);
void BM_ToolCheck(benchmark::State& state, const TSizeFiles* files);
void BM_ToolLanguages(benchmark::State& state, const TSizeFiles* files);
void BM_ToolIniSet(benchmark::State& state, const TSizeFiles* files);

// The peak memory of one run-time Switch, measured in this process: the
// child side of the measurement. Prints "PEAK BEFORE RESET".
int RunSwitchPeakChild(const TSizeFiles& files);

} // namespace xktbench
