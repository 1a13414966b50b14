#include "NameIndex.h"

namespace xktcli {

std::uint32_t TNameIndex::HashOf(std::string_view name)
{
    // The accessor's hash of names as SameIniName compares them, eight bytes a step.
    return static_cast<std::uint32_t>(vcl::TIniNameHash {}(name));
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
