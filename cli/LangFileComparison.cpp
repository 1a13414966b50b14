// How two states of a language file differ: the sections whose lines
// changed compared key by key, each change reported as it is found.
#include "LangFileChanges.h"

#include <algorithm>
#include <cstring>

#include "Errors.h"
#include "langfile/LangFile.h"
#include "vcl/IniIndex.h"

namespace xktcli {

namespace {

// An entry line of a section's body, read again from where it starts.
struct TEntryLine {
    std::string_view Key;
    std::string_view Value;
};

TEntryLine EntryAt(std::string_view body, std::size_t start)
{
    const std::string_view line = body.substr(start, vcl::IniLineEnd(body, start) - start);
    const vcl::TIniLineParts parts = vcl::ClassifyIniLine(line);
    return { parts.Name, vcl::ReadIniValue(line.substr(parts.Equals + 1)) };
}

// Calls entry(lines) for each entry line of a section's body, in order. The
// lines were checked when the file was read.
template <class F> void ForEachEntry(std::string_view body, const std::string& fileName, F&& entry)
{
    for (TTextLines lines(body, fileName); lines.NextOrProblem();)
        if (lines.Kind() == TTextLines::TKind::Entry)
            entry(lines);
}

int LineCount(std::string_view text)
{
    vcl::TLineBreaks breaks(text);
    int count = 0;
    for (std::size_t at = 0; at < text.size(); at = breaks.NextLineStart(breaks.ContentEnd(at)))
        ++count;
    return count;
}

// Walks the entries of a section's body as ForEachEntry does.
using TEntryWalk = std::function<void(const std::function<void(const TTextLines&)>&)>;

// Tells, in file order, which entries of a section's body are the first of
// their key, the one the accessor reads, without an index of every key: the
// keys' hashes, sorted once, show which hashes repeat, and only the keys of
// those are kept and indexed. A section of a million keys is then told
// apart in four bytes a key while this is made, and next to nothing after,
// whether its body is held or walked through a buffer.
class TFirstEntries {
public:
    explicit TFirstEntries(const TEntryWalk& walk)
    {
        // Grown without moving what it holds, so that the body is walked
        // once for them and not first to count them.
        std::deque<std::uint32_t> hashes;
        walk([&](const TTextLines& entry) { hashes.push_back(vcl::IniNameHash32(entry.Name())); });
        std::sort(hashes.begin(), hashes.end());
        FRepeated = vcl::RepeatedHashes(hashes.begin(), hashes.end());
    }

    // Each entry asked once, in file order.
    bool IsFirst(std::string_view key)
    {
        if (!std::binary_search(FRepeated.begin(), FRepeated.end(), vcl::IniNameHash32(key)))
            return true;
        if (FIndex.Add(key, FStarts.size(), [this](std::size_t p) { return KeyAt(p); }) != FStarts.size())
            return false;
        FStarts.push_back(FKeys.size());
        FKeys += key;
        return true;
    }

private:
    std::string_view KeyAt(std::size_t p) const
    {
        const std::size_t end = p + 1 < FStarts.size() ? FStarts[p + 1] : FKeys.size();
        return std::string_view(FKeys).substr(FStarts[p], end - FStarts[p]);
    }

    std::vector<std::uint32_t> FRepeated; // sorted
    std::string FKeys; // those of the keys with such hashes met so far, one after another
    std::vector<std::size_t> FStarts; // of each in FKeys
    TNameIndex FIndex; // into FStarts
};

// The first entry of each key of a section's body, found by key: where
// each starts, sorted by its key's hash, eight bytes a key.
class TSectionKeys {
public:
    TSectionKeys(std::string_view body, const std::string& fileName)
        : FBody(body)
    {
        std::size_t count = 0;
        ForEachEntry(body, fileName, [&](const TTextLines&) { ++count; });
        FKeys.reserve(count);
        ForEachEntry(body, fileName, [&](const TTextLines& entry) {
            FKeys.push_back({ vcl::IniNameHash32(entry.Name()), static_cast<std::uint32_t>(entry.Begin()) });
        });
        std::sort(FKeys.begin(), FKeys.end());
        KeepFirstOfEachKey();
    }
    // Where that key's first entry starts; none when the section has no such key.
    std::optional<std::size_t> Find(std::string_view key) const
    {
        const std::uint32_t hash = vcl::IniNameHash32(key);
        for (auto at = std::lower_bound(FKeys.begin(), FKeys.end(), TKeyAt { hash, 0 });
             at != FKeys.end() && at->Hash == hash; ++at)
            if (vcl::SameIniName(KeyAt(*at), key))
                return at->Start;
        return std::nullopt;
    }

private:
    struct TKeyAt {
        std::uint32_t Hash = 0;
        std::uint32_t Start = 0; // in the body; a body is no larger than the accessor reads
        auto operator<=>(const TKeyAt&) const = default;
    };
    std::string_view KeyAt(const TKeyAt& key) const { return EntryAt(FBody, key.Start).Key; }
    // Of the entries of one hash, in file order, those whose key an earlier one has go.
    void KeepFirstOfEachKey()
    {
        auto kept = FKeys.begin();
        for (auto run = FKeys.begin(); run != FKeys.end();) {
            const std::uint32_t hash = run->Hash;
            const auto runKept = kept;
            auto next = run;
            for (; next != FKeys.end() && next->Hash == hash; ++next)
                if (std::none_of(runKept, kept,
                        [&](const TKeyAt& k) { return vcl::SameIniName(KeyAt(k), KeyAt(*next)); }))
                    *kept++ = *next;
            run = next;
        }
        FKeys.erase(kept, FKeys.end());
    }

    std::string_view FBody;
    std::vector<TKeyAt> FKeys; // by hash, then by where the entry starts
};

std::string_view ValueOf(const TTextLines& entry)
{
    const std::string_view line = entry.Line();
    return vcl::ReadIniValue(line.substr(line.find('=') + 1));
}

// Reports each key of a section that was not there before as added: each
// key once, in the order of its first entry.
void ReportAddedSection(std::string_view section, std::string_view body, const std::string& fileName,
    const TKeyChangeReport& report)
{
    TFirstEntries first([&](const auto& entry) { ForEachEntry(body, fileName, entry); });
    ForEachEntry(body, fileName, [&](const TTextLines& entry) {
        if (first.IsFirst(entry.Name()))
            report({ section, entry.Name(), std::nullopt, ValueOf(entry), {} });
    });
}

} // namespace

void TLangFileState::WalkBody(
    std::size_t index, const std::function<void(std::string_view lines, int linesBefore)>& lines) const
{
    const TScannedBlock& block = FText.Blocks[index];
    const std::size_t start = block.BodyStart();
    int linesBefore = block.Line;
    ReadLinePieces([&](std::size_t offset, char* into,
                       std::size_t size) { return FSource ? FSource->Read(start + offset, into, size) : 0; },
        FText.End(index) - start,
        [&](std::string_view piece) {
            lines(piece, linesBefore);
            linesBefore += LineCount(piece);
        });
}

void TLangFileState::ReportChangesOf(
    std::size_t index, const TLangFileState& later, const TKeyChangeReport& report) const
{
    ReportChangesAgainst(index, later, later.Find(FText.Name(FText.Blocks[index])), report);
}

void TLangFileState::ReportChangesAgainst(std::size_t index, const TLangFileState& later,
    std::optional<std::size_t> found, const TKeyChangeReport& report) const
{
    const TScannedBlock& block = FText.Blocks[index];
    const std::string name(FText.Name(block));
    const TScannedBlock* now = found ? &later.FText.Blocks[*found] : nullptr;
    if (now && block.Body == now->Body)
        return;
    // The body after is held, its keys found through an index of where
    // their entries start; the one before is walked through a buffer against it.
    const TEntryWalk walk = [&](const std::function<void(const TTextLines&)>& entry) {
        WalkBody(index, [&](std::string_view lines, int linesBefore) {
            for (TTextLines line(lines, FFileName, linesBefore); line.NextOrProblem();)
                if (line.Kind() == TTextLines::TKind::Entry)
                    entry(line);
        });
    };
    TFirstEntries first(walk);
    const std::string laterBody = now ? later.BodyText(later.FText, *found) : std::string();
    const std::optional<TSectionKeys> after
        = now ? std::optional<TSectionKeys>(std::in_place, laterBody, FFileName) : std::nullopt;
    std::vector<bool> kept(laterBody.size()); // by where the first entry of a key the section had starts
    walk([&](const TTextLines& entry) {
        if (!first.IsFirst(entry.Name()))
            return;
        const std::string_view value = ValueOf(entry);
        TKeyChange change { name, entry.Name(), value, std::nullopt, entry.Place() };
        if (const std::optional<std::size_t> at = after ? after->Find(entry.Name()) : std::nullopt) {
            kept[*at] = true;
            change.After = EntryAt(laterBody, *at).Value;
            if (*change.After == value)
                return;
        }
        report(change);
    });
    if (after)
        ForEachEntry(laterBody, FFileName, [&](const TTextLines& entry) {
            if (!kept[entry.Begin()] && after->Find(entry.Name()) == entry.Begin())
                report({ name, entry.Name(), std::nullopt, ValueOf(entry), {} });
        });
}

void TLangFileState::ChangesTo(const TLangFileState& later, const TKeyChangeReport& report) const
{
    if (FComparedBySection && later.FComparedBySection)
        return StreamedChangesTo(later, report);
    if (!SameRuns(later))
        return WithEverySection().ChangesTo(later.WithEverySection(), report);
    for (std::size_t i = 0; i < FText.Blocks.size(); ++i)
        if (FText.Blocks[i].First)
            ReportChangesOf(i, later, report);
    for (std::size_t i = 0; i < later.FText.Blocks.size(); ++i) {
        if (!later.FText.Blocks[i].First)
            continue;
        const std::string name(later.FText.Name(later.FText.Blocks[i]));
        if (!Find(name))
            ReportAddedSection(name, later.BodyText(later.FText, i), FFileName, report);
    }
}

} // namespace xktcli
