// Many keys deleted from many sections at once, as a capture deletes an
// emptied text from every language: deletions commute, so the sections that
// must be read first are read side by side, each getting its deletions on
// the thread that read it, recorded as the lines they remove.
#include "IniDocument.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>

namespace vcl {

namespace {

// About this much text read and indexed keeps a thread busy far longer
// than starting it takes.
constexpr std::size_t ReadPerThread = std::size_t(64) << 10;

// Runs `work` on `threads` threads, this one included, and raises the
// first error any of them met once all have ended.
template <class F> void RunOnThreads(std::size_t threads, F&& work)
{
    // The default launch policy lets a program that is out of threads run
    // all of it on this one.
    std::vector<std::future<void>> later;
    for (std::size_t i = 1; i < threads; ++i)
        later.push_back(std::async(work));
    std::exception_ptr error;
    try {
        work();
    } catch (...) {
        error = std::current_exception();
    }
    for (std::future<void>& other : later) {
        try {
            other.get();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

} // namespace

std::vector<bool> TIniDocument::DeleteKeys(
    const std::vector<std::string_view>& sections, const std::vector<std::string_view>& keys)
{
    std::vector<std::optional<TBlockId>> ids;
    ids.reserve(sections.size());
    for (std::string_view section : sections)
        ids.push_back(FindBlock(section));
    std::vector<bool> removed(sections.size() * keys.size(), false);
    const std::vector<std::size_t> toRead = SectionsToRead(ids);
    DeleteLinesAtOnce(ids, toRead, keys, removed);
    // The others in turn: sections looked at or deleted from before, and one named again.
    std::vector<bool> done(ids.size(), false);
    for (std::size_t i : toRead)
        done[i] = true;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (!ids[i] || done[i])
            continue;
        TSectionBody& body = Body(*ids[i]);
        for (std::size_t j = 0; j < keys.size(); ++j)
            removed[i * keys.size() + j] = body.DeleteKey(keys[j]);
    }
    return removed;
}

// Where each section neither looked at nor deleted from before is first
// named: the names sorted by block, without a set of them.
std::vector<std::size_t> TIniDocument::SectionsToRead(const std::vector<std::optional<TBlockId>>& ids) const
{
    std::vector<std::pair<TBlockId, std::uint32_t>> named;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] && !FBodies.contains(*ids[i]) && !HasDeletedLines(BlockAt(*ids[i])))
            named.emplace_back(*ids[i], static_cast<std::uint32_t>(i));
    std::sort(named.begin(), named.end());
    std::vector<std::size_t> toRead;
    for (std::size_t n = 0; n < named.size(); ++n)
        if (n == 0 || named[n].first != named[n - 1].first)
            toRead.push_back(named[n].second);
    std::sort(toRead.begin(), toRead.end());
    return toRead;
}

// Of a block of the file: an added one always has its body.
bool TIniDocument::HasDeletedLines(const TBlock& block) const
{
    const auto at = std::lower_bound(FDeletedLines.begin(), FDeletedLines.end(), block.BodyStart);
    return at != FDeletedLines.end() && *at < block.BodyEnd;
}

// Calls entry(start, key) for each entry line of the block's body, start
// being where the line starts in the text; a body of the file held open is
// read through a buffer.
template <class F> void TIniDocument::ForEachEntryLine(const TBlock& block, F&& entry) const
{
    ReadBody(block, [&](std::string_view lines, std::size_t offset) {
        TLineBreaks breaks(lines);
        for (std::size_t at = 0; at < lines.size();) {
            const std::size_t end = breaks.ContentEnd(at);
            const TIniLineParts parts = ClassifyIniLine(lines.substr(at, end - at));
            if (parts.Kind == TIniLineKind::Entry)
                entry(offset + at, parts.Name);
            at = breaks.NextLineStart(end);
        }
    });
}

// The keys of the block's entry lines recorded as deleted, read from its body.
std::vector<std::string> TIniDocument::DeletedKeys(const TBlock& block, std::string_view body) const
{
    std::vector<std::string> keys;
    if (!HasDeletedLines(block))
        return keys;
    for (auto at = std::lower_bound(FDeletedLines.begin(), FDeletedLines.end(), block.BodyStart);
         at != FDeletedLines.end() && *at < block.BodyEnd; ++at) {
        const std::size_t start = *at - block.BodyStart;
        keys.emplace_back(ClassifyIniLine(body.substr(start, IniLineEnd(body, start) - start)).Name);
    }
    return keys;
}

// Each section's entry lines of those keys are found on one thread and
// recorded as where they start; what the threads share is only read.
void TIniDocument::DeleteLinesAtOnce(const std::vector<std::optional<TBlockId>>& ids,
    const std::vector<std::size_t>& toRead, const std::vector<std::string_view>& keys,
    std::vector<bool>& removed)
{
    if (toRead.empty() || keys.empty())
        return;
    // The keys' places in `keys`, a key named twice deleted by its first naming.
    TIniOffsetIndex keyIndex;
    keyIndex.Reset(keys.size());
    auto sameKey = [&](std::string_view key) {
        return [&keys, key](std::uint32_t j) { return SameIniName(keys[j], key); };
    };
    for (std::size_t j = 0; j < keys.size(); ++j)
        keyIndex.Add(TIniNameHash()(keys[j]), static_cast<std::uint32_t>(j), sameKey(keys[j]));
    std::size_t bytes = 0;
    for (std::size_t i : toRead) {
        const TBlock block = BlockAt(*ids[i]);
        bytes += block.BodyEnd - block.BodyStart;
    }
    const std::size_t threads
        = std::clamp<std::size_t>(bytes / ReadPerThread, 1, std::min(toRead.size(), UsableCores()));
    std::vector<unsigned char> hits(toRead.size() * keys.size(), 0);
    std::vector<std::vector<std::uint32_t>> found(threads);
    std::atomic<std::size_t> next = 0;
    std::atomic<std::size_t> worker = 0;
    std::atomic<bool> failed = false;
    RunOnThreads(threads, [&] {
        std::vector<std::uint32_t>& lines = found[worker++];
        try {
            for (std::size_t n; !failed && (n = next++) < toRead.size();)
                ForEachEntryLine(BlockAt(*ids[toRead[n]]), [&](std::size_t start, std::string_view key) {
                    if (const std::optional<std::uint32_t> j
                        = keyIndex.Find(TIniNameHash()(key), sameKey(key))) {
                        hits[n * keys.size() + *j] = 1;
                        lines.push_back(static_cast<std::uint32_t>(start));
                    }
                });
        } catch (...) {
            failed = true;
            throw;
        }
    });
    for (std::size_t n = 0; n < toRead.size(); ++n)
        for (std::size_t j = 0; j < keys.size(); ++j)
            removed[toRead[n] * keys.size() + j] = hits[n * keys.size() + j] != 0;
    const std::size_t before = FDeletedLines.size();
    for (const std::vector<std::uint32_t>& lines : found)
        FDeletedLines.insert(FDeletedLines.end(), lines.begin(), lines.end());
    const auto added = FDeletedLines.begin() + static_cast<std::ptrdiff_t>(before);
    std::sort(added, FDeletedLines.end());
    // Sections handed over in file order need no merge, which takes a buffer.
    if (before != 0 && added != FDeletedLines.end() && *added < *(added - 1))
        std::inplace_merge(FDeletedLines.begin(), added, FDeletedLines.end());
}

} // namespace vcl
