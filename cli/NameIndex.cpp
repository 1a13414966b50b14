#include "NameIndex.h"

namespace xktcli {

std::uint32_t TNameIndex::HashOf(std::string_view name)
{
    // FNV-1a over the name with its ASCII letters lower-cased, as
    // SameIniName compares them.
    std::uint32_t hash = 2166136261u;
    for (char c : name) {
        const unsigned char byte = static_cast<unsigned char>(c);
        hash = (hash ^ (byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte)) * 16777619u;
    }
    return hash;
}

void TNameIndex::Grow()
{
    std::vector<TSlot> slots(FSlots.empty() ? 16 : 2 * FSlots.size());
    const std::size_t mask = slots.size() - 1;
    for (const TSlot& slot : FSlots) {
        if (slot.Position == Free)
            continue;
        std::size_t i = slot.Hash & mask;
        while (slots[i].Position != Free)
            i = (i + 1) & mask;
        slots[i] = slot;
    }
    FSlots = std::move(slots);
}

} // namespace xktcli
