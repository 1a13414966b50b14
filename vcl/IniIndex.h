// Names found by where they stand in a text: an open-addressing table of
// 32-bit offsets (a file holds at most IniMaxFileSize bytes), each with a
// byte of its name's hash. A name is compared by reading it again from the
// text, so a table of n names costs about 6 bytes per name, not a string
// and a map node.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "IniText.h"

namespace vcl {

class TIniOffsetIndex {
public:
    // Empty, with room for `names` names; what was in it is dropped.
    void Reset(std::size_t names)
    {
        // The old table goes first, so that two are never held at once.
        FTags.reset();
        FOffsets.reset();
        FRoom = names;
        FCount = 0;
        FSlots = names == 0 ? 0 : names + names / 4 + 1; // at most 80 % full
        if (FSlots == 0)
            return;
        FTags = std::make_unique<std::uint8_t[]>(FSlots);
        FOffsets = std::make_unique_for_overwrite<std::uint32_t[]>(FSlots);
    }
    std::size_t Room() const { return FRoom; }

    // Fills the table with `addAll()`, which returns false when an Add
    // found it full: first with room for an eighth of at most `most` names,
    // then, if that was too little, for all of them. Names that mostly
    // repeat then take no room of their own, names that do not are added
    // about once and an eighth, and the table is never held twice.
    template <class TAddAll> void Fill(std::size_t most, TAddAll&& addAll)
    {
        Reset(std::min(most, std::max<std::size_t>(most / 8, 1024)));
        if (addAll())
            return;
        Reset(most);
        addAll();
    }

    // `same(offset)` tells whether the name at `offset` is the one hashed.
    template <class TSame> std::optional<std::uint32_t> Find(std::size_t hash, TSame&& same) const
    {
        if (FSlots == 0)
            return std::nullopt;
        const std::uint8_t tag = Tag(hash);
        for (std::size_t i = Home(hash);; i = Next(i)) {
            if (FTags[i] == 0)
                return std::nullopt;
            if (FTags[i] == tag && same(FOffsets[i]))
                return FOffsets[i];
        }
    }

    enum class TAdded { Added, Present, Full };
    // Adds `offset` for its name unless the name is there already, or the
    // table has no room left.
    template <class TSame> TAdded Add(std::size_t hash, std::uint32_t offset, TSame&& same)
    {
        return Place(hash, offset, same).Result;
    }

    // Add, telling also the offset the name has in the table: `offset` when
    // it was added, the one found when it was there already.
    struct TPlaced {
        TAdded Result;
        std::uint32_t Offset;
    };
    template <class TSame> TPlaced Place(std::size_t hash, std::uint32_t offset, TSame&& same)
    {
        if (FSlots == 0)
            return { TAdded::Full, offset };
        const std::uint8_t tag = Tag(hash);
        std::size_t i = Home(hash);
        for (; FTags[i] != 0; i = Next(i))
            if (FTags[i] == tag && same(FOffsets[i]))
                return { TAdded::Present, FOffsets[i] };
        if (FCount == FRoom)
            return { TAdded::Full, offset };
        FTags[i] = tag;
        FOffsets[i] = offset;
        ++FCount;
        return { TAdded::Added, offset };
    }

private:
    // The name hash's bits mixed, so that names that differ only in their
    // last letters do not crowd one place: the tag from its top byte (0
    // marks a free slot), the slot from its low half.
    static std::uint64_t Mixed(std::uint64_t hash)
    {
        hash ^= hash >> 33;
        hash *= 0xff51afd7ed558ccdull;
        hash ^= hash >> 33;
        hash *= 0xc4ceb9fe1a85ec53ull;
        return hash ^ (hash >> 33);
    }
    static std::uint8_t Tag(std::size_t hash)
    {
        return static_cast<std::uint8_t>((Mixed(hash) >> 56) | 0x80);
    }
    std::size_t Home(std::size_t hash) const
    {
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Mixed(hash))) * FSlots) >> 32);
    }
    std::size_t Next(std::size_t i) const { return i + 1 == FSlots ? 0 : i + 1; }

    std::unique_ptr<std::uint8_t[]> FTags;
    std::unique_ptr<std::uint32_t[]> FOffsets;
    std::size_t FSlots = 0;
    std::size_t FRoom = 0;
    std::size_t FCount = 0;
};

// A name's 32-bit hash, names matched as SameIniName matches them: the top
// half of the hash times an odd constant mixes in all its bits.
inline std::uint32_t IniNameHash32(std::string_view name)
{
    return static_cast<std::uint32_t>((TIniNameHash()(name) * 0x9e3779b97f4a7c15ull) >> 32);
}

// The hashes that the sorted range holds more than once, each once, sorted:
// the names that may be met again, where only those need keeping.
template <class TIterator> std::vector<std::uint32_t> RepeatedHashes(TIterator first, TIterator last)
{
    std::vector<std::uint32_t> repeated;
    for (TIterator next = first; first != last && ++next != last; first = next)
        if (*next == *first && (repeated.empty() || repeated.back() != *next))
            repeated.push_back(*next);
    return repeated;
}

} // namespace vcl
