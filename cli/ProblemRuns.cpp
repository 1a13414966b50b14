/*
 * Sorts more problems than memory should hold by an external merge. Add appends sorted batches as
 * binary records to a scratch file, and FRuns keeps the byte range of each run in it. Merge first
 * lowers the number of runs with MergeLevel, which writes a file one level up and removes the one
 * below, then streams the last merge to the caller. Both rest on MergeRuns, which holds one
 * problem of each run at a time. FLevel names the file that the offsets in FRuns belong to, so the
 * two must change together.
 */
#include "ProblemRuns.h"

#include <fstream>
#include <memory>
#include <queue>
#include <tuple>

#include "Errors.h"

namespace xktcli {

namespace {

// Runs merged at once; more are merged in groups first, a level at a time.
constexpr std::size_t MaxMergedRuns = 256;

// Goes before each text; nothing separates records, so Size alone tells where the next one starts.
// The four fields take 16 bytes, so a text of 5 bytes makes a record of 21.
struct TRecordHead {
    std::int32_t File;
    std::int32_t Line;
    std::int32_t Column;
    std::uint32_t Size;
};

void RefuseFailed(const std::ios& stream, const std::filesystem::path& path)
{
    if (!stream)
        throw EInputError(path.string(), "cannot write or read the check's scratch file of problems");
}

void WriteProblem(std::ofstream& out, const TPlacedProblem& p)
{
    const TRecordHead head { p.File, p.Line, p.Column, static_cast<std::uint32_t>(p.Text.size()) };
    out.write(reinterpret_cast<const char*>(&head), sizeof head);
    out.write(p.Text.data(), static_cast<std::streamsize>(p.Text.size()));
}

// One run of a file, a problem at a time.
class TRunReader {
public:
    TRunReader(const std::filesystem::path& path, std::uint64_t begin, std::uint64_t end)
        : FPath(path)
        , FIn(path, std::ios::binary)
        , FLeft(end - begin)
    {
        FIn.seekg(static_cast<std::streamoff>(begin));
        RefuseFailed(FIn, FPath);
    }

    // False after the last.
    bool Next()
    {
        if (FLeft == 0)
            return false;
        TRecordHead head {};
        FIn.read(reinterpret_cast<char*>(&head), sizeof head);
        FProblem.File = head.File;
        FProblem.Line = head.Line;
        FProblem.Column = head.Column;
        FProblem.Text.resize(head.Size);
        FIn.read(FProblem.Text.data(), head.Size);
        // One check serves both reads, as a stream that has failed stays failed; a record cut
        // short is refused before the caller sees it.
        RefuseFailed(FIn, FPath);
        FLeft -= sizeof head + head.Size;
        return true;
    }
    const TPlacedProblem& Problem() const { return FProblem; }

private:
    // Not a copy: the path given must outlive the reader.
    const std::filesystem::path& FPath;
    std::ifstream FIn;
    std::uint64_t FLeft;
    TPlacedProblem FProblem;
};

} // namespace

bool PlacedBefore(const TPlacedProblem& a, const TPlacedProblem& b)
{
    return std::tie(a.File, a.Line, a.Column) < std::tie(b.File, b.Line, b.Column);
}

TProblemRuns::TProblemRuns()
    : FFolder("check-problems")
{
}

std::filesystem::path TProblemRuns::FilePath(int level) const
{
    return FFolder.Path() / ("runs-" + std::to_string(level));
}

void TProblemRuns::Add(const std::vector<TPlacedProblem>& run)
{
    const std::filesystem::path path = FilePath(FLevel);
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const std::uint64_t begin = FRuns.empty() ? 0 : FRuns.back().End;
    for (const TPlacedProblem& p : run)
        WriteProblem(out, p);
    out.flush();
    RefuseFailed(out, path);
    const auto end = static_cast<std::uint64_t>(out.tellp());
    if (!FRuns.empty() && !run.empty() && !PlacedBefore(run.front(), FLast))
        FRuns.back().End = end;
    else
        FRuns.push_back({ begin, end });
    if (!run.empty())
        FLast = { run.back().File, run.back().Line, run.back().Column, {} };
}

void TProblemRuns::MergeRuns(const std::filesystem::path& from, const std::vector<TRun>& runs,
    const std::function<void(const TPlacedProblem&)>& problem) const
{
    std::vector<std::unique_ptr<TRunReader>> readers;
    // The next problem of each run; of one place, the earlier run's first.
    auto later = [&](std::size_t a, std::size_t b) {
        const TPlacedProblem& pa = readers[a]->Problem();
        const TPlacedProblem& pb = readers[b]->Problem();
        // Inverted because priority_queue puts its greatest item on top: the greatest here is the
        // earliest place, and of equal places the lower run index.
        return PlacedBefore(pb, pa) || (!PlacedBefore(pa, pb) && b < a);
    };
    std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> next(later);
    for (const TRun& run : runs) {
        readers.push_back(std::make_unique<TRunReader>(from, run.Begin, run.End));
        if (readers.back()->Next())
            next.push(readers.size() - 1);
    }
    while (!next.empty()) {
        const std::size_t r = next.top();
        // Taken out before its reader moves on, since the heap compares the readers' current
        // problems and would lose its order otherwise.
        next.pop();
        problem(readers[r]->Problem());
        if (readers[r]->Next())
            next.push(r);
    }
}

void TProblemRuns::MergeLevel()
{
    const std::filesystem::path from = FilePath(FLevel);
    const std::filesystem::path to = FilePath(FLevel + 1);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    std::vector<TRun> merged;
    // 600 runs become three, of 256, 256 and 88. Groups are of neighbours, so problems of one
    // place stay in the order they were added.
    for (std::size_t first = 0; first < FRuns.size(); first += MaxMergedRuns) {
        const std::vector<TRun> group(FRuns.begin() + static_cast<std::ptrdiff_t>(first),
            FRuns.begin() + static_cast<std::ptrdiff_t>(std::min(FRuns.size(), first + MaxMergedRuns)));
        const std::uint64_t begin = merged.empty() ? 0 : merged.back().End;
        MergeRuns(from, group, [&](const TPlacedProblem& p) { WriteProblem(out, p); });
        out.flush();
        RefuseFailed(out, to);
        merged.push_back({ begin, static_cast<std::uint64_t>(out.tellp()) });
    }
    std::filesystem::remove(from);
    FRuns = std::move(merged);
    ++FLevel;
}

void TProblemRuns::Merge(const std::function<void(const TPlacedProblem&)>& problem)
{
    while (FRuns.size() > MaxMergedRuns)
        MergeLevel();
    MergeRuns(FilePath(FLevel), FRuns, problem);
}

} // namespace xktcli
