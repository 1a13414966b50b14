// The summary's input kept in a file, one figure a line, so that the
// medians of several whole runs can be summed up as one (--combine).
#pragma once

#include <string>
#include <vector>

#include "BenchReport.h"

namespace xktbench {

void WriteSummaryInput(const std::string& path, const TSummaryInput& input);
// std::runtime_error naming the file when it cannot be read or a line is
// not one of a summary.
TSummaryInput ReadSummaryInput(const std::string& path);
// Every figure the median of the runs' figures (of those that have it).
// std::invalid_argument when the runs are not of the same sizes and CPUs.
TSummaryInput CombineRuns(const std::vector<TSummaryInput>& runs);

} // namespace xktbench
