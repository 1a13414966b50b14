// Where the first item of each name stands in a list kept in file order,
// names matched as the INI accessor matches them: the first of equal names
// is the one a reader of the file gets. The index keeps no names, only a
// hash and a position for each (8 bytes, filled to three quarters at most,
// so at most 8/3 slots a name), so that one for every key of a large file
// stays small; the caller tells it the name at a position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "vcl/IniFiles.h"

namespace xktcli {

class TNameIndex {
public:
    // Records that the item at `position` has `name`, unless an earlier item
    // has that name; `nameAt(p)` gives the name of the item at position p.
    // Returns the position of the first item of the name, which is
    // `position` for a name not seen before.
    template <class FNameAt> std::size_t Add(std::string_view name, std::size_t position, FNameAt&& nameAt);
    // The position of the first item of that name; none if no item has it.
    template <class FNameAt> std::optional<std::size_t> Find(std::string_view name, FNameAt&& nameAt) const;

private:
    struct TSlot {
        std::uint32_t Hash = 0;
        std::uint32_t Position = Free;
    };
    static constexpr std::uint32_t Free = UINT32_MAX;
    static std::uint32_t HashOf(std::string_view name);
    void Grow();

    std::vector<TSlot> FSlots; // a power of two of them, or none
    std::size_t FCount = 0;
};

template <class FNameAt>
std::size_t TNameIndex::Add(std::string_view name, std::size_t position, FNameAt&& nameAt)
{
    if (4 * (FCount + 1) > 3 * FSlots.size())
        Grow();
    const std::uint32_t hash = HashOf(name);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        TSlot& slot = FSlots[i];
        if (slot.Position == Free) {
            slot = { hash, static_cast<std::uint32_t>(position) };
            ++FCount;
            return position;
        }
        if (slot.Hash == hash && vcl::SameIniName(nameAt(std::size_t(slot.Position)), name))
            return slot.Position;
    }
}

template <class FNameAt>
std::optional<std::size_t> TNameIndex::Find(std::string_view name, FNameAt&& nameAt) const
{
    if (FSlots.empty())
        return std::nullopt;
    const std::uint32_t hash = HashOf(name);
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        const TSlot& slot = FSlots[i];
        if (slot.Position == Free)
            return std::nullopt;
        if (slot.Hash == hash && vcl::SameIniName(nameAt(std::size_t(slot.Position)), name))
            return slot.Position;
    }
}

} // namespace xktcli
