// Running a program as a workload, and the peak memory of what it does.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Usage.h"

namespace xktbench {

struct TProcessRun {
    int Exit = -1; // -1 when it could not start or did not exit
    double Seconds = 0; // wall-clock, from start to its end
    std::size_t PeakBytes = 0; // its peak resident memory
    TUsage Usage; // its CPU time, faults and forced switches
    std::size_t ReadBytes = 0; // what it read through read calls, from any file
};

// Runs `args` (args[0] the program's path) with standard input and output
// on /dev/null and standard error into the file `errors`, and waits for it.
// A process started from this one would count this one's memory as its
// own until it runs the program, so the run is measured by a fresh copy of
// the benchmark program (`self`), which keeps little memory.
TProcessRun RunProcess(
    const std::string& self, const std::vector<std::string>& args, const std::string& errors);

// The fresh copy's side: `argv` is ERRORS PROGRAM ARGS...; runs the program
// and prints "EXIT SECONDS PEAK CPU FAULTS PREEMPTED READ" for RunProcess.
int RunMeasuredChild(int argc, char** argv);
inline constexpr const char* MeasuredChildFlag = "--measure-process";

// A field of /proc/self/status in bytes ("VmHWM"), 0 if absent.
std::size_t StatusField(const char* field);

} // namespace xktbench
