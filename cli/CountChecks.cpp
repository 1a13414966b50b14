#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <optional>
#include <tuple>

#include "Checks.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace {

struct TTextCounts {
    int Accelerators = 0;
    int Placeholders = 0;
};

using TCountOf = int TTextCounts::*;

// An entry's text as ParseEntry gives it: the value up to its last "|",
// decoded only where it holds what decoding changes.
std::string_view EntryText(std::string_view value, std::string& decoded)
{
    const std::string_view text = value.substr(0, value.rfind('|'));
    if (text.find('~') == std::string_view::npos && text.find('`') == std::string_view::npos)
        return text;
    decoded = langfile::ParseEntry("=" + std::string(value)).Text;
    return decoded;
}

// Both counts of an entry's text or of a resource string as it stands; a
// value without "&" and "%" has neither, however it decodes.
TTextCounts CountsOf(std::string_view value, bool resString, std::string& decoded)
{
    if (std::none_of(value.begin(), value.end(), [](char c) { return c == '&' || c == '%'; }))
        return {};
    const std::string_view text = resString ? value : EntryText(value, decoded);
    return { AcceleratorCount(text), PlaceholderCount(text) };
}

// The counts of a language's text of a key, where it has any.
struct TCountsOfText {
    std::uint32_t Key;
    std::uint32_t Language;
    TTextCounts Counts;
};

// The counts of every text of the form that has any, by key and then
// language; each language's texts taken in the order its section has them.
std::vector<TCountsOfText> CountsOfTexts(const TFormOfFile& form, bool resStrings)
{
    const TKeyUniverse& universe = form.Universe(resStrings);
    std::vector<TCountsOfText> counts;
    std::string decoded;
    for (std::size_t l = 0; l < form.LanguageCount(); ++l) {
        const TSectionEntries& section = form.Language(l).Of(resStrings);
        for (std::size_t i = 0; i < section.size(); ++i)
            if (const TTextCounts c = CountsOf(section.Value(i), resStrings, decoded);
                c.Accelerators || c.Placeholders)
                counts.push_back({ static_cast<std::uint32_t>(universe.KeyOfEntry(section.Position(i))),
                    static_cast<std::uint32_t>(l), c });
    }
    std::sort(counts.begin(), counts.end(), [](const TCountsOfText& a, const TCountsOfText& b) {
        return std::tie(a.Key, a.Language) < std::tie(b.Key, b.Language);
    });
    return counts;
}

// The texts of one key: `each(language, counts)` for every language that
// has the key, in the form's order. `next` is the first of the counts not
// yet taken (of this key or a later one), `end` the end of them; a text
// without counts has none. Walked once for each step, so that a key that
// hundreds of thousands of languages have takes no list of them.
class TTextsOfKey {
public:
    TTextsOfKey(const TFormOfFile& form, std::size_t key, bool resStrings, const TCountsOfText* next,
        const TCountsOfText* end)
        : FForm(form)
        , FKey(key)
        , FResStrings(resStrings)
        , FNext(next)
        , FEnd(end)
    {
    }

    // Where the counts of the next key begin.
    template <class F> const TCountsOfText* ForEach(F&& each) const
    {
        const TKeyUniverse& universe = FForm.Universe(FResStrings);
        const TCountsOfText* next = FNext;
        for (std::size_t l = 0; l < FForm.LanguageCount(); ++l) {
            if (!universe.Has(FKey, l))
                continue;
            TTextCounts counts;
            if (next != FEnd && next->Key == FKey && next->Language == l)
                counts = (next++)->Counts;
            each(l, counts);
        }
        return next;
    }

private:
    const TFormOfFile& FForm;
    std::size_t FKey;
    bool FResStrings;
    const TCountsOfText* FNext;
    const TCountsOfText* FEnd;
};

struct TReferenceCount {
    std::size_t Language = 0;
    int Count = 0;
};

// The count most languages agree on; on a tie, the first language's. None
// where every language has the same count, and so nothing differs.
std::optional<TReferenceCount> ReferenceCount(const TTextsOfKey& texts, TCountOf count)
{
    std::optional<TReferenceCount> first;
    bool differ = false;
    texts.ForEach([&](std::size_t l, const TTextCounts& c) {
        if (!first)
            first = TReferenceCount { l, c.*count };
        differ = differ || c.*count != first->Count;
    });
    if (!differ)
        return std::nullopt;
    std::map<int, std::size_t> agreeing; // count -> languages that have it
    texts.ForEach([&](std::size_t, const TTextCounts& c) { ++agreeing[c.*count]; });
    TReferenceCount reference = *first;
    texts.ForEach([&](std::size_t l, const TTextCounts& c) {
        if (agreeing[c.*count] > agreeing[reference.Count])
            reference = { l, c.*count };
    });
    return reference;
}

void CheckCountOfKey(const TFormOfFile& form, const TTextsOfKey& texts, TCountOf count, std::string_view key,
    bool resStrings, const char* what, const TLangFileReport& report)
{
    const std::optional<TReferenceCount> reference = ReferenceCount(texts, count);
    if (!reference)
        return;
    texts.ForEach([&](std::size_t l, const TTextCounts& c) {
        if (c.*count == reference->Count)
            return;
        const std::optional<std::string_view> section = form.Language(l).SectionOf(resStrings);
        report.Problem(report.PlaceOf(section, key),
            "[" + std::string(*section) + "] " + Shown(key) + " has " + std::to_string(c.*count) + " " + what
                + ", " + LanguageLabel(form.LanguageName(reference->Language)) + " has "
                + std::to_string(reference->Count));
    });
}

// Returns where the counts of the next key begin.
const TCountsOfText* CheckCountsOfKey(const TFormOfFile& form, std::size_t k, bool resStrings,
    const TCountsOfText* next, const TCountsOfText* end, const TLangFileReport& report)
{
    const TTextsOfKey texts(form, k, resStrings, next, end);
    const std::string_view key = form.Universe(resStrings).Key(k);
    CheckCountOfKey(form, texts, &TTextCounts::Accelerators, key, resStrings, "'&' accelerator(s)", report);
    CheckCountOfKey(form, texts, &TTextCounts::Placeholders, key, resStrings, "%-placeholder(s)", report);
    return texts.ForEach([](std::size_t, const TTextCounts&) {});
}

std::size_t SkipNumber(std::string_view text, std::size_t k)
{
    while (k < text.size() && (std::isdigit(static_cast<unsigned char>(text[k])) || text[k] == '*'))
        ++k;
    return k;
}

// The position of the directive's type letter after the "%" at `percent`,
// or npos when no directive starts there.
std::size_t DirectiveEnd(std::string_view text, std::size_t percent)
{
    std::size_t k = SkipNumber(text, percent + 1);
    k = k < text.size() && text[k] == ':' ? k + 1 : percent + 1;
    if (k < text.size() && text[k] == '-')
        ++k;
    k = SkipNumber(text, k);
    if (k < text.size() && text[k] == '.')
        k = SkipNumber(text, k + 1);
    if (k < text.size() && std::strchr("dDuUeEfFgGnNmMpPsSxX", text[k]))
        return k;
    return std::string_view::npos;
}

} // namespace

int AcceleratorCount(std::string_view text)
{
    int count = 0;
    for (std::size_t i = text.find('&'); i != std::string_view::npos && i + 1 < text.size();
         i = text.find('&', i + 2))
        if (text[i + 1] != '&')
            ++count;
    return count;
}

int PlaceholderCount(std::string_view text)
{
    int count = 0;
    for (std::size_t i = text.find('%'); i != std::string_view::npos; i = text.find('%', i + 1)) {
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        if (const std::size_t end = DirectiveEnd(text, i); end != std::string_view::npos) {
            ++count;
            i = end;
        }
    }
    return count;
}

void CheckCounts(const TFormOfFile& form, const TLangFileReport& report)
{
    for (bool resStrings : { false, true }) {
        const std::vector<TCountsOfText> counts = CountsOfTexts(form, resStrings);
        const TCountsOfText* next = counts.data();
        for (std::size_t k = 0; k < form.Universe(resStrings).Count(); ++k)
            next = CheckCountsOfKey(form, k, resStrings, next, counts.data() + counts.size(), report);
    }
}

} // namespace xktcli
