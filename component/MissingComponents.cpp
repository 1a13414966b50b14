/*
 * Packs the names into one string of records, each a byte of key bits, the name and a closing ".",
 * and refers to a record by its offset. Adding an entry appends a record, asks the index whether a
 * matching name is already there, and either keeps the record or cuts it off again. Noting an
 * entry only sets bits, and the final listing walks the records from front to back.
 */
#include "MissingComponents.h"

#include <iterator>

#include "vcl/IniIndex.h"
#include "vcl/IniText.h"

namespace XKTLang {

namespace {

constexpr char NameEnd = '.';
constexpr const char* PlainKeys[] = { ".C", ".H", ".T" };

} // namespace

TMissingComponents::TMissingComponents(std::string formName)
    : FFormName(std::move(formName))
    , FIndex(std::make_unique<vcl::TIniOffsetIndex>())
{
}

TMissingComponents::~TMissingComponents() = default;

// The key is NAME, ".", and one letter, the name being all before its first ".".
TMissingComponents::TKeys TMissingComponents::PlainKeyOf(std::string_view key)
{
    const std::size_t dot = key.find('.');
    // "Edit1.C" has its dot at 5 and size 7, so it passes; "StatusBar1.2.T" has its first dot at
    // 10 but size 14, so it gives 0.
    if (dot == std::string_view::npos || key.size() != dot + 2)
        return 0;
    for (std::size_t i = 0; i < std::size(PlainKeys); ++i)
        if (vcl::SameIniName(key.substr(dot), PlainKeys[i]))
            return static_cast<TKeys>(1u << i);
    return 0;
}

void TMissingComponents::AddEntry(std::string_view name, std::string_view key)
{
    const auto at = static_cast<std::uint32_t>(FNames.size());
    // The record must be in FNames before Place runs, because the index compares and hashes names
    // by reading them there.
    FNames += char(0);
    FNames += name;
    FNames += NameEnd;
    const std::uint32_t placed = Place(at);
    // Met before: its first spelling stays.
    if (placed != at)
        FNames.resize(at);
    FNames[placed] = static_cast<char>(FNames[placed] | PlainKeyOf(key));
}

void TMissingComponents::NoteEntry(std::string_view name, std::string_view key)
{
    const TKeys plain = PlainKeyOf(key);
    if (plain == 0)
        return;
    // Kept apart because the form's name may have no record yet; HeldKeys merges these bits into a
    // record that matches it.
    if (vcl::SameIniName(name, FFormName)) {
        FFormKeys |= plain;
        return;
    }
    if (const std::optional<std::uint32_t> at = FIndex->Find(vcl::TIniNameHash()(name),
            [&](std::uint32_t other) { return vcl::SameIniName(NameAt(other), name); }))
        FNames[*at] = static_cast<char>(FNames[*at] | plain);
}

std::vector<std::string> TMissingComponents::HeldKeys() const
{
    std::vector<std::string> keys;
    for (std::uint32_t at = 0; at < FNames.size(); at = NextName(at)) {
        const std::string_view name = NameAt(at);
        TKeys held = static_cast<TKeys>(FNames[at]);
        if (vcl::SameIniName(name, FFormName))
            held |= FFormKeys;
        for (std::size_t i = 0; i < std::size(PlainKeys); ++i)
            if (held & (1u << i))
                keys.push_back(std::string(name) + PlainKeys[i]);
    }
    return keys;
}

std::string_view TMissingComponents::NameAt(std::uint32_t at) const
{
    const std::string_view rest = std::string_view(FNames).substr(at + 1);
    return rest.substr(0, rest.find(NameEnd));
}

std::uint32_t TMissingComponents::NextName(std::uint32_t at) const
{
    // Key byte, name and "." are stepped over: "Edit1" at 0 leads to 0 + 1 + 5 + 1 = 7.
    return static_cast<std::uint32_t>(at + 1 + NameAt(at).size() + 1);
}

// A full index is made anew with room for twice as many names, all placed
// again from their text.
std::uint32_t TMissingComponents::Place(std::uint32_t at)
{
    std::uint32_t placed = at;
    if (TryPlace(at, placed))
        return placed;
    FIndex->Reset(2 * FIndex->Room() + 16);
    // The record at `at` is the last one, so `placed` ends up holding its result.
    for (std::uint32_t name = 0; name < FNames.size(); name = NextName(name))
        TryPlace(name, placed);
    return placed;
}

bool TMissingComponents::TryPlace(std::uint32_t at, std::uint32_t& placed)
{
    const std::string_view name = NameAt(at);
    const vcl::TIniOffsetIndex::TPlaced place = FIndex->Place(vcl::TIniNameHash()(name), at,
        [&](std::uint32_t other) { return vcl::SameIniName(NameAt(other), name); });
    placed = place.Offset;
    return place.Result != vcl::TIniOffsetIndex::TAdded::Full;
}

} // namespace XKTLang
