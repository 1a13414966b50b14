#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Checks.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace {

// A name as the sort sees it: the high half of the hash of the key saving
// makes of it, then its number, so that names of one key come together in
// their order, in eight bytes.
std::uint64_t HashedName(std::string_view name, std::size_t number)
{
    return (vcl::AnsiTextHash(name.substr(0, langfile::MaxResStringNameLength)) & 0xFFFFFFFF00000000u)
        | number;
}

std::uint32_t NumberOf(std::uint64_t hashed)
{
    return static_cast<std::uint32_t>(hashed & 0xFFFFFFFFu);
}

bool HashBefore(std::uint64_t a, std::uint64_t b)
{
    return a >> 32 < b >> 32;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An order in which names that SameIniName matches stand together.
bool IniNameBefore(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

// The names saving folds into one key, found by the hash of their keys:
// each key's names, each spelling once, in the order given, kept one after
// another, four bytes a name.
class TCollisions {
public:
    // `hashed` as FoldingCandidates gives them.
    TCollisions(const TResStringNames& names, const std::vector<std::uint64_t>& hashed)
        : FNames(names)
    {
        std::vector<std::uint32_t> numbers;
        for (auto begin = hashed.begin(); begin != hashed.end();) {
            const auto end = std::upper_bound(begin, hashed.end(), *begin, HashBefore);
            if (end - begin > 1) {
                numbers.clear();
                std::transform(begin, end, std::back_inserter(numbers), NumberOf);
                AddSameHash(numbers);
            }
            begin = end;
        }
    }

    // Calls collision(key, names) for each key of names of more than one
    // spelling, in the order of the keys.
    template <class F> void ForEach(F&& collision) const
    {
        std::vector<std::uint32_t> order(FStarts.size());
        for (std::uint32_t c = 0; c < order.size(); ++c)
            order[c] = c;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            return Key(FNumbers[FStarts[a]]) < Key(FNumbers[FStarts[b]]);
        });
        const std::span<const std::uint32_t> numbers(FNumbers);
        for (const std::uint32_t c : order) {
            const std::size_t end = c + 1 == FStarts.size() ? FNumbers.size() : FStarts[c + 1];
            collision(Key(FNumbers[FStarts[c]]), numbers.subspan(FStarts[c], end - FStarts[c]));
        }
    }

private:
    std::string Key(std::uint32_t number) const { return langfile::ResStringKey(FNames.Name(number)); }

    // Takes the numbers of names whose keys share a hash, in their order;
    // mostly they are of one key, which then need not be sorted.
    void AddSameHash(std::vector<std::uint32_t>& numbers)
    {
        const std::string first = Key(numbers.front());
        if (!std::all_of(
                numbers.begin() + 1, numbers.end(), [&](std::uint32_t n) { return Key(n) == first; }))
            std::stable_sort(numbers.begin(), numbers.end(),
                [&](std::uint32_t a, std::uint32_t b) { return Key(a) < Key(b); });
        for (auto begin = numbers.begin(); begin != numbers.end();) {
            const std::string key = Key(*begin);
            const auto end
                = std::find_if(begin, numbers.end(), [&](std::uint32_t n) { return Key(n) != key; });
            AddSameKey(begin, end);
            begin = end;
        }
    }

    // Numbers of one key, in their order: kept when they are of more than
    // one spelling.
    void AddSameKey(std::vector<std::uint32_t>::iterator begin, std::vector<std::uint32_t>::iterator end)
    {
        if (end - begin < 2)
            return;
        std::vector<std::uint32_t> spellings(begin, end);
        std::stable_sort(spellings.begin(), spellings.end(),
            [&](std::uint32_t a, std::uint32_t b) { return IniNameBefore(FNames.Name(a), FNames.Name(b)); });
        spellings.erase(std::unique(spellings.begin(), spellings.end(),
                            [&](std::uint32_t a, std::uint32_t b) {
                                return SameIniName(FNames.Name(a), FNames.Name(b));
                            }),
            spellings.end());
        if (spellings.size() < 2)
            return;
        std::sort(spellings.begin(), spellings.end());
        FStarts.push_back(static_cast<std::uint32_t>(FNumbers.size()));
        FNumbers.insert(FNumbers.end(), spellings.begin(), spellings.end());
    }

    const TResStringNames& FNames;
    std::vector<std::uint32_t> FNumbers; // of the names of each key
    std::vector<std::uint32_t> FStarts; // of each key's in FNumbers
};

// Saving folds two names of different spellings into one key only where
// one of them is cut or has a letter beyond ASCII, which the key lowers and
// SameIniName does not: of ASCII and within the length, names that
// SameIniName tells apart keep apart.
bool MayFold(std::string_view name)
{
    return name.size() > langfile::MaxResStringNameLength
        || std::any_of(
            name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The names that may share a key with another, sorted by HashedName: those
// that MayFold, and those whose key's hash one of them has.
std::vector<std::uint64_t> FoldingCandidates(const TResStringNames& names)
{
    std::vector<std::uint64_t> hashed;
    for (std::size_t i = 0; i < names.Count; ++i)
        if (const std::string_view name = names.Name(i); MayFold(name))
            hashed.push_back(HashedName(name, i));
    if (hashed.empty())
        return hashed;
    std::sort(hashed.begin(), hashed.end());
    std::vector<std::uint64_t> others;
    for (std::size_t i = 0; i < names.Count; ++i)
        if (const std::string_view name = names.Name(i); !MayFold(name))
            if (const std::uint64_t h = HashedName(name, i);
                std::binary_search(hashed.begin(), hashed.end(), h, HashBefore))
                others.push_back(h);
    hashed.insert(hashed.end(), others.begin(), others.end());
    std::sort(hashed.begin(), hashed.end());
    return hashed;
}

} // namespace

void CheckResStringNames(
    const TResStringNames& names, int file, const std::string& fileName, TTextPlace where, TReport& report)
{
    for (std::size_t i = 0; i < names.Count; ++i)
        if (const std::string_view name = names.Name(i); name.size() > langfile::MaxResStringNameLength)
            report.Add(file, fileName, names.Place(i),
                "resource string name " + Shown(name) + " is longer than "
                    + std::to_string(langfile::MaxResStringNameLength) + " characters: saving keeps "
                    + langfile::ResStringKey(name) + ", and the full name is then not found");
    const TCollisions collisions(names, FoldingCandidates(names));
    collisions.ForEach([&](const std::string& key, std::span<const std::uint32_t> same) {
        std::string list;
        for (const std::uint32_t n : same)
            list += (list.empty() ? "" : ", ") + Shown(names.Name(n));
        const TTextPlace place = names.Place(same[1]);
        report.Add(file, fileName, place.Line ? place : where,
            "resource string names " + list + " are all saved as " + key + ": only the last value is kept");
    });
}

void CheckResStringSections(const TFormOfFile& form, const TLangFileReport& report)
{
    for (std::size_t l = 0; l < form.LanguageCount(); ++l) {
        const TLanguageOfForm language = form.Language(l);
        if (!language.ResSection)
            continue;
        const TSectionEntries& entries = language.ResStrings;
        const TResStringNames names { entries.size(), [&](std::size_t i) { return entries.Key(i); },
            [&](std::size_t i) { return report.File().PlaceAt(entries.Line(i)); } };
        CheckResStringNames(
            names, 0, report.File().FileName(), report.SectionPlace(language.ResSection), report.Report());
    }
}

} // namespace xktcli
