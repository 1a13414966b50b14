#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <tuple>

#include "Checks.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace {

struct TCounted {
    std::uint32_t Language; // of the form
    int Count;
};

// The count most languages agree on; on a tie, the first language's.
const TCounted& ReferenceCount(const std::vector<TCounted>& counted)
{
    // Almost always every language has the same count.
    if (std::all_of(counted.begin(), counted.end(),
            [&](const TCounted& c) { return c.Count == counted.front().Count; }))
        return counted.front();
    std::map<int, std::size_t> agreeing; // count -> languages that have it
    for (const TCounted& c : counted)
        ++agreeing[c.Count];
    const TCounted* reference = &counted.front();
    for (const TCounted& c : counted)
        if (agreeing[c.Count] > agreeing[reference->Count])
            reference = &c;
    return *reference;
}

void CheckCountOfKey(const TFormOfFile& form, const std::vector<TCounted>& counted, std::string_view key,
    bool resStrings, const char* what, const TLangFileReport& report)
{
    if (counted.size() < 2)
        return;
    const TCounted& reference = ReferenceCount(counted);
    for (const TCounted& c : counted)
        if (c.Count != reference.Count) {
            const std::optional<std::string_view> section = form.Language(c.Language).SectionOf(resStrings);
            report.Problem(report.PlaceOf(section, key),
                "[" + std::string(*section) + "] " + Shown(key) + " has " + std::to_string(c.Count) + " "
                    + what + ", " + LanguageLabel(form.LanguageName(reference.Language)) + " has "
                    + std::to_string(reference.Count));
        }
}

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

struct TTextCounts {
    int Accelerators = 0;
    int Placeholders = 0;
};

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
                counts.push_back({ static_cast<std::uint32_t>(*universe.Find(section.Key(i))),
                    static_cast<std::uint32_t>(l), c });
    }
    std::sort(counts.begin(), counts.end(), [](const TCountsOfText& a, const TCountsOfText& b) {
        return std::tie(a.Key, a.Language) < std::tie(b.Key, b.Language);
    });
    return counts;
}

// The lists of one key's counts, kept from one key to the next.
struct TCountedOfKey {
    std::vector<TCounted> Accelerators;
    std::vector<TCounted> Placeholders;
};

// `next` is the first of the counts not yet taken (of this key or a later
// one), `end` the end of them; a text without counts has none.
void CheckCountsOfKey(const TFormOfFile& form, std::size_t k, bool resStrings, const TCountsOfText*& next,
    const TCountsOfText* end, TCountedOfKey& counted, const TLangFileReport& report)
{
    const TKeyUniverse& universe = form.Universe(resStrings);
    counted.Accelerators.clear();
    counted.Placeholders.clear();
    for (std::size_t l = 0; l < form.LanguageCount(); ++l) {
        if (!universe.Has(k, l))
            continue;
        TTextCounts counts;
        if (next != end && next->Key == k && next->Language == l)
            counts = (next++)->Counts;
        counted.Accelerators.push_back({ static_cast<std::uint32_t>(l), counts.Accelerators });
        counted.Placeholders.push_back({ static_cast<std::uint32_t>(l), counts.Placeholders });
    }
    const std::string_view key = universe.Key(k);
    CheckCountOfKey(form, counted.Accelerators, key, resStrings, "'&' accelerator(s)", report);
    CheckCountOfKey(form, counted.Placeholders, key, resStrings, "%-placeholder(s)", report);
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
    TCountedOfKey counted;
    for (bool resStrings : { false, true }) {
        const std::vector<TCountsOfText> counts = CountsOfTexts(form, resStrings);
        const TCountsOfText* next = counts.data();
        for (std::size_t k = 0; k < form.Universe(resStrings).Count(); ++k)
            CheckCountsOfKey(form, k, resStrings, next, counts.data() + counts.size(), counted, report);
    }
}

} // namespace xktcli
