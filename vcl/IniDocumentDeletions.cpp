// Many keys deleted from many sections at once, as a capture deletes an
// emptied text from every language: deletions commute, so the sections that
// must be read first are read and indexed side by side, each getting its
// deletions on the thread that read it.
#include "IniDocument.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <unordered_set>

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
    ReadBodiesAtOnce(ids, toRead, keys, removed);
    // The others in turn: sections looked at before, and one named again.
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

// Where each section not looked at before is first named.
std::vector<std::size_t> TIniDocument::SectionsToRead(const std::vector<std::optional<TBlockId>>& ids) const
{
    std::vector<std::size_t> toRead;
    std::unordered_set<TBlockId> named;
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] && !FBodies.contains(*ids[i]) && named.insert(*ids[i]).second)
            toRead.push_back(i);
    return toRead;
}

// Each body is made and gets its deletions on one thread; what they share
// is only read, and the bodies are kept once all are made.
void TIniDocument::ReadBodiesAtOnce(const std::vector<std::optional<TBlockId>>& ids,
    const std::vector<std::size_t>& toRead, const std::vector<std::string_view>& keys,
    std::vector<bool>& removed)
{
    if (toRead.empty())
        return;
    std::vector<TBlock> blocks;
    blocks.reserve(toRead.size());
    std::size_t bytes = 0;
    for (std::size_t i : toRead) {
        blocks.push_back(BlockAt(*ids[i]));
        bytes += blocks.back().BodyEnd - blocks.back().BodyStart;
    }
    std::vector<std::unique_ptr<TSectionBody>> bodies(toRead.size());
    std::vector<std::vector<bool>> hits(toRead.size());
    std::atomic<std::size_t> next = 0;
    std::atomic<bool> failed = false;
    RunOnThreads(
        std::clamp<std::size_t>(bytes / ReadPerThread, 1, std::min(toRead.size(), UsableCores())), [&] {
            try {
                for (std::size_t n; !failed && (n = next++) < toRead.size();) {
                    bodies[n] = MakeBody(blocks[n]);
                    hits[n].reserve(keys.size());
                    for (std::string_view key : keys)
                        hits[n].push_back(bodies[n]->DeleteKey(key));
                }
            } catch (...) {
                failed = true;
                throw;
            }
        });
    for (std::size_t n = 0; n < toRead.size(); ++n) {
        std::copy(hits[n].begin(), hits[n].end(), removed.begin() + toRead[n] * keys.size());
        FBodies[*ids[toRead[n]]] = std::move(bodies[n]);
    }
}

} // namespace vcl
