// A section's values listed without keeping the section: its lines are
// read through a buffer, once for the hashes of its keys and once for its
// entries, so that only the list being filled grows with the section.
#include "IniDocument.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>

namespace vcl {

namespace {

// The lines DeleteKeys removed from one section, met in text order.
class TRemovedLines {
public:
    TRemovedLines(const std::vector<std::uint32_t>& starts, std::size_t from)
        : FAt(std::lower_bound(starts.begin(), starts.end(), from))
        , FEnd(starts.end())
    {
    }
    // Whether the line that starts there is one of them; asked in text order.
    bool Has(std::size_t lineStart)
    {
        while (FAt != FEnd && *FAt < lineStart)
            ++FAt;
        return FAt != FEnd && *FAt == lineStart;
    }

private:
    std::vector<std::uint32_t>::const_iterator FAt;
    std::vector<std::uint32_t>::const_iterator FEnd;
};

// Calls visit(key, value) for each entry line of `lines`, whole lines that
// begin at `offset` in the text, but those removed.
template <class F>
void ForEachEntryOf(std::string_view lines, std::size_t offset, TRemovedLines& removed, F&& visit)
{
    TLineBreaks breaks(lines);
    for (std::size_t pos = 0; pos < lines.size();) {
        const std::size_t end = breaks.ContentEnd(pos);
        const std::string_view line = lines.substr(pos, end - pos);
        if (const TIniLineParts parts = ClassifyIniLine(line);
            parts.Kind == TIniLineKind::Entry && !removed.Has(offset + pos))
            visit(parts.Name, ReadIniValue(line.substr(parts.Equals + 1)));
        pos = breaks.NextLineStart(end);
    }
}

// The value of each key's first entry, for the keys whose hashes repeat in
// a section: each key and value once in one string, found through an index
// of where they stand.
class TFirstValues {
    // Whether the key at a place is `key`.
    auto Same(std::string_view key) const
    {
        return [this, key](std::uint32_t at) { return SameIniName(PartAt(at), key); };
    }

public:
    explicit TFirstValues(std::size_t keys) { FIndex.Reset(keys); }

    // The value of the key's first entry: `value` when this entry is it.
    std::string_view FirstValue(std::string_view key, std::string_view value)
    {
        if (const std::optional<std::uint32_t> at = FIndex.Find(TIniNameHash()(key), Same(key)))
            return ValueAt(*at);
        const auto at = static_cast<std::uint32_t>(FParts.size());
        AddPart(key);
        AddPart(value);
        if (!Index(at))
            Grow();
        return value;
    }

private:
    bool Index(std::uint32_t at)
    {
        const std::string_view key = PartAt(at);
        return FIndex.Add(TIniNameHash()(key), at, Same(key)) != TIniOffsetIndex::TAdded::Full;
    }
    // Room for twice as many keys, all added again from their text.
    void Grow()
    {
        FIndex.Reset(2 * FIndex.Room() + 1);
        for (std::size_t at = 0; at < FParts.size();) {
            Index(static_cast<std::uint32_t>(at));
            at = NextKey(static_cast<std::uint32_t>(at));
        }
    }
    void AddPart(std::string_view part)
    {
        const auto size = static_cast<std::uint32_t>(part.size());
        FParts.append(reinterpret_cast<const char*>(&size), sizeof size);
        FParts.append(part);
    }
    std::string_view PartAt(std::uint32_t at) const
    {
        std::uint32_t size = 0;
        std::memcpy(&size, FParts.data() + at, sizeof size);
        return std::string_view(FParts).substr(at + sizeof size, size);
    }
    std::uint32_t PartEnd(std::uint32_t at) const
    {
        return static_cast<std::uint32_t>(at + sizeof(std::uint32_t) + PartAt(at).size());
    }
    std::string_view ValueAt(std::uint32_t key) const { return PartAt(PartEnd(key)); }
    std::uint32_t NextKey(std::uint32_t key) const { return PartEnd(PartEnd(key)); }

    std::string FParts; // for each key its 32-bit length and the key, then the same of its value
    TIniOffsetIndex FIndex;
};

// Where the whole lines at the start of `text`, which more text follows,
// end: after its last LF, or after its last CR but one that ends the text
// (which may be the first half of a CR LF); 0 where it has no line break.
std::size_t WholeLinesIn(std::string_view text)
{
    if (const std::size_t lf = text.rfind('\n'); lf != std::string_view::npos)
        return lf + 1;
    const std::size_t cr = text.size() < 2 ? std::string_view::npos : text.rfind('\r', text.size() - 2);
    return cr == std::string_view::npos ? 0 : cr + 1;
}

// The bytes from `at` up to the next line break, the break included, or
// up to `end`, looked through without being kept.
std::size_t LineRestAt(const TReadFile& file, std::uint64_t at, std::uint64_t end)
{
    constexpr std::size_t ScratchSize = std::size_t(64) << 10;
    const std::unique_ptr<char[]> scratch = std::make_unique_for_overwrite<char[]>(ScratchSize);
    for (std::uint64_t pos = at; pos < end;) {
        const auto bytes = static_cast<std::size_t>(std::min<std::uint64_t>(end - pos, ScratchSize));
        if (file.ReadAt(pos, scratch.get(), bytes) != bytes)
            throw TFileChanged {};
        if (const std::size_t hit = std::string_view(scratch.get(), bytes).find_first_of("\r\n");
            hit != std::string_view::npos)
            return static_cast<std::size_t>(pos + hit + 1 - at);
        pos += bytes;
    }
    return static_cast<std::size_t>(end - at);
}

} // namespace

void TIniDocument::VisitSectionValues(std::string_view name, const TIniEntryVisitor& visit)
{
    const std::optional<TBlockId> id = FindBlock(name);
    if (!id)
        return;
    const TBlock block = BlockAt(*id);
    if (FBodies.contains(*id)) {
        FindSection(name)->VisitValues(visit);
        return;
    }
    // A deque, so that growing never holds the hashes twice.
    std::deque<std::uint32_t> hashes;
    TRemovedLines removedFromHashes(FDeletedLines, block.BodyStart);
    ReadBody(block, [&](std::string_view lines, std::size_t offset) {
        ForEachEntryOf(lines, offset, removedFromHashes,
            [&](std::string_view key, std::string_view) { hashes.push_back(IniNameHash32(key)); });
    });
    std::sort(hashes.begin(), hashes.end());
    const std::vector<std::uint32_t> repeated = RepeatedHashes(hashes.begin(), hashes.end());
    hashes = {};
    TFirstValues firsts(repeated.size());
    TRemovedLines removed(FDeletedLines, block.BodyStart);
    ReadBody(block, [&](std::string_view lines, std::size_t offset) {
        ForEachEntryOf(lines, offset, removed, [&](std::string_view key, std::string_view value) {
            if (std::binary_search(repeated.begin(), repeated.end(), IniNameHash32(key)))
                value = firsts.FirstValue(key, value);
            visit(key, value);
        });
    });
}

// A body larger than the buffer is handed on in pieces that each end where
// a line does. A line longer than the buffer is looked through first, so
// that it is read into a buffer of its own size.
void TIniDocument::ReadBody(
    const TBlock& block, const std::function<void(std::string_view, std::size_t)>& visit) const
{
    if (!FHeadersOnly) {
        visit(FText.substr(block.BodyStart, block.BodyEnd - block.BodyStart), block.BodyStart);
        return;
    }
    if (block.BodyStart == block.BodyEnd)
        return;
    // The header is read again with the lines: if the file was written in
    // place since it was indexed, the places found may no longer hold.
    if (FFile->Stamp() != FStamp)
        throw TFileChanged {};
    std::uint64_t at = FPrefix.size() + block.LineStart;
    const std::uint64_t end = FPrefix.size() + block.BodyEnd;
    std::string buffer;
    auto readMore = [&](std::size_t bytes) {
        const std::size_t kept = buffer.size();
        if (kept + bytes > buffer.capacity()) {
            // Exactly as large, not twice: a long line is held once.
            std::string larger;
            larger.reserve(std::max(kept + bytes, 2 * IniReadBufferSize));
            larger = buffer;
            buffer.swap(larger);
        }
        buffer.resize(kept + bytes);
        if (FFile->ReadAt(at, buffer.data() + kept, bytes) != bytes)
            throw TFileChanged {};
        at += bytes;
    };
    readMore(static_cast<std::size_t>(
        std::min<std::uint64_t>(end - at, std::max(IniReadBufferSize, block.Header.size()))));
    if (!std::string_view(buffer).starts_with(block.Header))
        throw TFileChanged {};
    std::size_t from = block.Header.size();
    std::size_t bufferStart = block.LineStart; // where the buffer's text stands in the text
    for (;;) {
        const std::size_t cut = at < end ? WholeLinesIn(buffer) : buffer.size();
        const bool whole = cut > from;
        if (whole) {
            visit(std::string_view(buffer).substr(from, cut - from), bufferStart + from);
            buffer.erase(0, cut);
            bufferStart += cut;
            from = 0;
        }
        if (at == end)
            return;
        readMore(whole ? static_cast<std::size_t>(std::min<std::uint64_t>(end - at, IniReadBufferSize))
                       : LineRestAt(*FFile, at, end));
    }
}

} // namespace vcl
