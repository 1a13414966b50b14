// Two states of a language file walked side by side, section by section
// in file order, the sections of their runs read a piece at a time: for
// files whose headers stand as they stood, compared without a record of
// every section of both.
#include "LangFileChanges.h"

#include <algorithm>
#include <deque>
#include <optional>

namespace xktcli {

TLangFileState TLangFileState::SectionsIn(std::size_t from, std::size_t to, int line) const
{
    TLangFileState state;
    state.FPath = FPath;
    state.FFileName = FFileName;
    state.FStamp = FStamp;
    state.FSource = FSource;
    const TLangFileSource& source = *FSource;
    state.FText = ScanLangText([&](std::size_t offset, char* into,
                                   std::size_t size) { return source.Read(from + offset, into, size); },
        to - from, FFileName);
    for (TScannedBlock& section : state.FText.Blocks) {
        section.HeaderStart += from;
        section.Line += line - 1;
    }
    state.FText.Size = to;
    state.IndexNames();
    return state;
}

std::size_t TLangFileState::LineEndAfter(std::size_t at, std::size_t end) const
{
    char buffer[4096];
    while (at < end) {
        const std::size_t n = FSource->Read(at, buffer, std::min(sizeof buffer, end - at));
        if (n == 0)
            return end;
        const char* found = std::find_if(buffer, buffer + n, [](char c) { return c == '\n' || c == '\r'; });
        if (found != buffer + n) {
            const std::size_t lineBreak = at + static_cast<std::size_t>(found - buffer);
            char next = 0;
            const bool crLf = *found == '\r' && lineBreak + 1 < end
                && FSource->Read(lineBreak + 1, &next, 1) == 1 && next == '\n';
            return lineBreak + (crLf ? 2 : 1);
        }
        at += n;
    }
    return end;
}

namespace {

// A run's sections are read about this many bytes at a time: a record of
// each costs more than its lines.
constexpr std::size_t RunPieceSize = std::size_t(256) << 10;

} // namespace

// The sections of a state in file order, each as a block: its own, or one
// of the sections of the run it stands in, read a piece of the run at a
// time when the cursor comes to them.
class TSectionCursor {
public:
    explicit TSectionCursor(const TLangFileState& state)
        : FState(state)
    {
    }

    // Moves to the next section; false after the last.
    bool Next()
    {
        if (FPiece && ++FInPiece < FTaken)
            return true;
        FPiece.reset();
        while (FPieceAt < FRunEnd || ++FBlock < FState.FText.Blocks.size()) {
            if (FPieceAt >= FRunEnd) {
                const TScannedBlock& block = FState.FText.Blocks[FBlock];
                if (!block.Run)
                    return true;
                FPieceAt = block.HeaderStart;
                FRunEnd = FState.FText.End(FBlock);
                FPieceLine = block.Line;
            }
            if (ReadPiece())
                return true;
        }
        return false;
    }
    const TLangFileState& Holder() const { return FPiece ? *FPiece : FState; }
    std::size_t Index() const { return FPiece ? FInPiece : FBlock; }
    const TScannedBlock& Block() const { return Holder().FText.Blocks[Index()]; }
    std::string_view Header() const { return Holder().FText.Header(Block()); }

private:
    // The sections of the run from FPieceAt on, up to the last that the
    // piece read holds whole; a section longer than a piece is read whole.
    bool ReadPiece()
    {
        for (std::size_t size = RunPieceSize;; size *= 2) {
            const std::size_t to
                = size >= FRunEnd - FPieceAt ? FRunEnd : FState.LineEndAfter(FPieceAt + size, FRunEnd);
            FPiece = FState.SectionsIn(FPieceAt, to, FPieceLine);
            const std::deque<TScannedBlock>& blocks = FPiece->FText.Blocks;
            if (to == FRunEnd) {
                FTaken = blocks.size();
                FPieceAt = FRunEnd;
                break;
            }
            if (blocks.size() >= 2) {
                FTaken = blocks.size() - 1;
                FPieceAt = blocks.back().HeaderStart;
                FPieceLine = blocks.back().Line;
                break;
            }
        }
        FInPiece = 0;
        if (FTaken == 0)
            FPiece.reset();
        return FPiece.has_value();
    }

    const TLangFileState& FState;
    std::size_t FBlock = std::size_t(-1);
    std::size_t FPieceAt = 0; // where the run's next piece starts
    std::size_t FRunEnd = 0;
    int FPieceLine = 0;
    std::optional<TLangFileState> FPiece;
    std::size_t FTaken = 0; // of its blocks, those whole
    std::size_t FInPiece = 0;
};

// Both files' headers the same lines in the same order, and no name twice
// in them, told by a hash of each name: then each section is the first of
// its name, and is the one of its name in the other file.
bool TLangFileState::SameSectionsAs(const TLangFileState& later) const
{
    TSectionCursor mine(*this);
    TSectionCursor theirs(later);
    std::vector<std::size_t> names; // hashed as the accessor compares them
    for (;;) {
        const bool more = mine.Next();
        if (more != theirs.Next())
            return false;
        if (!more)
            break;
        if (mine.Header() != theirs.Header())
            return false;
        names.push_back(vcl::TIniNameHash()(mine.Holder().FText.Name(mine.Block())));
    }
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

void TLangFileState::StreamedChangesTo(const TLangFileState& later, const TKeyChangeReport& report) const
{
    TSectionCursor mine(*this);
    TSectionCursor theirs(later);
    while (mine.Next() && theirs.Next())
        if (mine.Block().Body != theirs.Block().Body)
            mine.Holder().ReportChangesAgainst(mine.Index(), theirs.Holder(), theirs.Index(), report);
}

} // namespace xktcli
