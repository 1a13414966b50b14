// Names found by where they stand in a text: an open-addressing table of
// 32-bit offsets (a file holds at most IniMaxFileSize bytes), each with a
// byte of its name's hash. A name is compared by reading it again from the
// text, so a table of n names costs about 6 bytes per name, not a string
// and a map node.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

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
        if (FSlots == 0)
            return TAdded::Full;
        const std::uint8_t tag = Tag(hash);
        std::size_t i = Home(hash);
        for (; FTags[i] != 0; i = Next(i))
            if (FTags[i] == tag && same(FOffsets[i]))
                return TAdded::Present;
        if (FCount == FRoom)
            return TAdded::Full;
        FTags[i] = tag;
        FOffsets[i] = offset;
        ++FCount;
        return TAdded::Added;
    }

private:
    // 0 marks a free slot.
    static std::uint8_t Tag(std::size_t hash) { return static_cast<std::uint8_t>((hash >> 56) | 0x80); }
    std::size_t Home(std::size_t hash) const
    {
        return static_cast<std::size_t>(
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(hash)) * FSlots) >> 32);
    }
    std::size_t Next(std::size_t i) const { return i + 1 == FSlots ? 0 : i + 1; }

    std::unique_ptr<std::uint8_t[]> FTags;
    std::unique_ptr<std::uint32_t[]> FOffsets;
    std::size_t FSlots = 0;
    std::size_t FRoom = 0;
    std::size_t FCount = 0;
};

} // namespace vcl
