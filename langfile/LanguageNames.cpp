#include "LanguageNames.h"

#include <algorithm>
#include <cassert>
#include <optional>

#include "vcl/IniIndex.h"
#include "vcl/System.h"

namespace langfile {

namespace {

// Ends each name in the text: a language is the part of a section's name
// before its first ".", so no name holds one.
constexpr char NameEnd = '.';

constexpr std::size_t FirstRoom = 1024;

// Calls each(place) with where each name of `text` starts, in order.
template <class F> void ForEachPlace(std::string_view text, F&& each)
{
    for (std::size_t place = 0; place < text.size(); place = text.find(NameEnd, place) + 1)
        each(static_cast<std::uint32_t>(place));
}

} // namespace

TLanguageNames::TLanguageNames() = default;
TLanguageNames::~TLanguageNames() = default;

std::string_view TLanguageNames::NameAt(std::uint32_t place) const
{
    const std::string_view text(FText);
    return text.substr(place, text.find(NameEnd, place) - place);
}

std::string_view TLanguageNames::Strings(int index) const
{
    if (index < 0 || index >= Count())
        throw vcl::EListError::IndexOutOfBounds(index);
    if (!FTextInOrder) {
        SortNewNames();
        return NameAt(FOrder[static_cast<std::size_t>(index)]);
    }
    const std::size_t stride = static_cast<std::size_t>(index) % OrderStride;
    std::size_t place = FOrder[static_cast<std::size_t>(index) / OrderStride];
    std::size_t at = 0;
    if (FLastIndex >= 0 && FLastIndex < index && static_cast<std::size_t>(index - FLastIndex) <= stride) {
        place = FLastPlace;
        at = stride - static_cast<std::size_t>(index - FLastIndex);
    }
    for (; at < stride; ++at)
        place = FText.find(NameEnd, place) + 1;
    FLastIndex = index;
    FLastPlace = place;
    return NameAt(static_cast<std::uint32_t>(place));
}

void TLanguageNames::IndexNames(std::size_t names) const
{
    if (FIndex && FIndex->Room() >= names)
        return;
    if (!FIndex)
        FIndex = std::make_unique<vcl::TIniOffsetIndex>();
    FIndex->Reset(std::max(names + names / 2, FirstRoom));
    // The names are distinct: none is compared with another.
    ForEachPlace(FText, [&](std::uint32_t place) {
        FIndex->Add(vcl::AnsiTextHash(NameAt(place)), place, [](std::uint32_t) { return false; });
    });
}

void TLanguageNames::Append(std::string_view name)
{
    if (FText.size() + name.size() + 1 > MaxLanguageNamesText)
        throw vcl::EListError("More language names than " + std::to_string(MaxLanguageNamesText)
            + " bytes between them, which is more than a list of languages holds");
    FText += name;
    FText += NameEnd;
    ++FCount;
}

bool TLanguageNames::Add(std::string_view name)
{
    assert(name.find(NameEnd) == std::string_view::npos);
    ExpandOrder();
    IndexNames(FCount + 1);
    const auto place = static_cast<std::uint32_t>(FText.size());
    const auto same = [&](std::uint32_t other) { return vcl::AnsiSameText(NameAt(other), name); };
    if (FIndex->Add(vcl::AnsiTextHash(name), place, same) != vcl::TIniOffsetIndex::TAdded::Added)
        return false;
    Append(name);
    return true;
}

void TLanguageNames::AddAll(const TLanguageNames& other)
{
    if (other.FCount == 0)
        return;
    ExpandOrder();
    if (FCount == 0) {
        FText = other.FText;
        FCount = other.FCount;
        FIndex.reset();
        return;
    }
    // This one's names are looked up in the other's index, never in its own.
    FIndex.reset();
    other.IndexNames(other.FCount);
    std::vector<bool> known(other.FText.size()); // at the places of the names this one has
    ForEachPlace(FText, [&](std::uint32_t place) {
        const std::string_view name = NameAt(place);
        const auto same = [&](std::uint32_t at) { return vcl::AnsiSameText(other.NameAt(at), name); };
        if (const std::optional<std::uint32_t> at = other.FIndex->Find(vcl::AnsiTextHash(name), same))
            known[*at] = true;
    });
    // A string made at its size: reserve on the string itself would double it.
    std::string joined;
    joined.reserve(FText.size() + other.FText.size());
    joined += FText;
    FText.swap(joined);
    joined = std::string();
    ForEachPlace(other.FText, [&](std::uint32_t place) {
        if (!known[place])
            Append(other.NameAt(place));
    });
    FIndex.reset();
}

// The names written out in their order, the order itself dropped but for
// every OrderStride-th: the text is held twice while it is, before the
// set is listed.
void TLanguageNames::Compact()
{
    FIndex.reset();
    if (FTextInOrder)
        return;
    SortNewNames();
    std::string ordered;
    ordered.reserve(FText.size());
    std::vector<std::uint32_t> strides;
    strides.reserve((FOrder.size() + OrderStride - 1) / OrderStride);
    for (std::size_t i = 0; i < FOrder.size(); ++i) {
        if (i % OrderStride == 0)
            strides.push_back(static_cast<std::uint32_t>(ordered.size()));
        ordered += NameAt(FOrder[i]);
        ordered += NameEnd;
    }
    FText.swap(ordered);
    ordered = std::string();
    FOrder.swap(strides);
    FOrderedText = FText.size();
    FTextInOrder = true;
    FLastIndex = -1;
}

void TLanguageNames::ExpandOrder()
{
    if (!FTextInOrder)
        return;
    FOrder.clear();
    FOrder.reserve(FCount);
    ForEachPlace(FText, [&](std::uint32_t place) { FOrder.push_back(place); });
    FTextInOrder = false;
    FLastIndex = -1;
}

void TLanguageNames::SortNewNames() const
{
    if (FOrderedText == FText.size())
        return;
    const auto sorted = static_cast<std::ptrdiff_t>(FOrder.size());
    FOrder.reserve(FCount);
    ForEachPlace(std::string_view(FText).substr(FOrderedText),
        [&](std::uint32_t place) { FOrder.push_back(static_cast<std::uint32_t>(FOrderedText + place)); });
    FOrderedText = FText.size();
    // No two names are the same ignoring case, so the order is total.
    const auto less
        = [&](std::uint32_t a, std::uint32_t b) { return vcl::AnsiCompareText(NameAt(a), NameAt(b)) < 0; };
    std::sort(FOrder.begin() + sorted, FOrder.end(), less);
    if (sorted > 0)
        std::inplace_merge(FOrder.begin(), FOrder.begin() + sorted, FOrder.end(), less);
}

} // namespace langfile
