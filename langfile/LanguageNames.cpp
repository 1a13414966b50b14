#include "LanguageNames.h"

#include <algorithm>
#include <cassert>

#include "vcl/System.h"

namespace langfile {

namespace {

// Ends each name in the text: a language is the part of a section's name
// before its first ".", so no name holds one.
constexpr char NameEnd = '.';

constexpr std::size_t FirstSlots = 16;

} // namespace

std::string_view TLanguageNames::NameAt(std::uint32_t place) const
{
    const std::string_view text(FText);
    return text.substr(place, text.find(NameEnd, place) - place);
}

std::string_view TLanguageNames::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw vcl::EListError::IndexOutOfBounds(index);
    SortNewNames();
    return NameAt(FOrder[static_cast<std::size_t>(index)]);
}

std::uint32_t& TLanguageNames::SlotOf(std::string_view name)
{
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t s = vcl::AnsiTextHash(name) & mask;; s = (s + 1) & mask)
        if (FSlots[s] == 0 || vcl::AnsiSameText(NameAt(FSlots[s] - 1), name))
            return FSlots[s];
}

void TLanguageNames::GrowSlots()
{
    std::vector<std::uint32_t> old(std::max(FirstSlots, 2 * FSlots.size()));
    old.swap(FSlots);
    for (const std::uint32_t slot : old)
        if (slot != 0)
            SlotOf(NameAt(slot - 1)) = slot;
}

bool TLanguageNames::Add(std::string_view name)
{
    assert(name.find(NameEnd) == std::string_view::npos);
    if (2 * (FCount + 1) > FSlots.size())
        GrowSlots();
    std::uint32_t& slot = SlotOf(name);
    if (slot != 0)
        return false;
    if (FText.size() + name.size() + 1 > MaxLanguageNamesText)
        throw vcl::EListError("More language names than " + std::to_string(MaxLanguageNamesText)
            + " bytes between them, which is more than a list of languages holds");
    slot = static_cast<std::uint32_t>(FText.size()) + 1;
    FText += name;
    FText += NameEnd;
    ++FCount;
    return true;
}

void TLanguageNames::AddAll(const TLanguageNames& other)
{
    for (std::size_t place = 0; place < other.FText.size(); place = other.FText.find(NameEnd, place) + 1)
        Add(other.NameAt(static_cast<std::uint32_t>(place)));
}

void TLanguageNames::SortNewNames() const
{
    if (FOrderedText == FText.size())
        return;
    const auto sorted = static_cast<std::ptrdiff_t>(FOrder.size());
    FOrder.reserve(FCount);
    for (std::size_t place = FOrderedText; place < FText.size(); place = FText.find(NameEnd, place) + 1)
        FOrder.push_back(static_cast<std::uint32_t>(place));
    FOrderedText = FText.size();
    // No two names are the same ignoring case, so the order is total.
    const auto less = [&](std::uint32_t a, std::uint32_t b) { return vcl::AnsiCompareText(NameAt(a), NameAt(b)) < 0; };
    std::sort(FOrder.begin() + sorted, FOrder.end(), less);
    if (sorted > 0)
        std::inplace_merge(FOrder.begin(), FOrder.begin() + sorted, FOrder.end(), less);
}

} // namespace langfile
