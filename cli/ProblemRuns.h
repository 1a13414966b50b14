// Problems of a check beyond what memory should hold, kept as sorted runs
// in a scratch file and read back merged into one order, so that a file
// with millions of problems is reported in memory of a fixed size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"

namespace xktcli {

struct TPlacedProblem {
    int File = 0; // 0 the language file, then the FORM operands
    int Line = 0;
    int Column = 0;
    std::string Text; // without its place
};

// By file, then line, then column.
bool PlacedBefore(const TPlacedProblem& a, const TPlacedProblem& b);

class TProblemRuns {
public:
    TProblemRuns();

    // Adds the problems, sorted as PlacedBefore orders them, as the next
    // run; to the last run where none of them goes before its last, so that
    // problems found in order make one run however many there are.
    void Add(const std::vector<TPlacedProblem>& run);
    // Every problem of the runs in order; those of one place in the order
    // they were added.
    void Merge(const std::function<void(const TPlacedProblem&)>& problem);

private:
    struct TRun {
        std::uint64_t Begin = 0;
        std::uint64_t End = 0;
    };
    // Merges `runs` of `from` in turn, calling problem() for each.
    void MergeRuns(const std::filesystem::path& from, const std::vector<TRun>& runs,
        const std::function<void(const TPlacedProblem&)>& problem) const;
    // A file of fewer runs, each the merge of consecutive runs of this one.
    void MergeLevel();
    std::filesystem::path FilePath(int level) const;

    TScratchFolder FFolder;
    int FLevel = 0; // of the file the runs are in
    std::vector<TRun> FRuns;
    TPlacedProblem FLast; // the place of the last problem added, without its text
};

} // namespace xktcli
