#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>

#include "Checks.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace {

struct TCounted {
    const TLanguageOfForm* Language;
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

void CheckCountOfKey(const std::vector<TCounted>& counted, std::string_view key, bool resStrings,
    const char* what, const TLangFileReport& report)
{
    if (counted.size() < 2)
        return;
    const TCounted& reference = ReferenceCount(counted);
    for (const TCounted& c : counted)
        if (c.Count != reference.Count) {
            const std::optional<std::string>& section = c.Language->SectionOf(resStrings);
            report.Problem(report.PlaceOf(section, key),
                "[" + *section + "] " + Shown(key) + " has " + std::to_string(c.Count) + " " + what + ", "
                    + LanguageLabel(reference.Language->Language) + " has "
                    + std::to_string(reference.Count));
        }
}

// An entry's text as ParseEntry gives it: the value up to its last "|",
// decoded only where it holds what decoding changes.
std::string_view EntryText(std::string_view value, std::string& decoded)
{
    const std::string_view text = value.substr(0, value.rfind('|'));
    if (text.find_first_of("~`") == std::string_view::npos)
        return text;
    decoded = langfile::ParseEntry("=" + std::string(value)).Text;
    return decoded;
}

// Each language's text of the key is taken apart once for both counts.
void CheckCountsOfKey(const TFormOfFile& form, std::size_t k, bool resStrings, const TLangFileReport& report)
{
    const TKeyUniverse& universe = form.Universe(resStrings);
    const std::string_view key = universe.Keys()[k];
    std::vector<TCounted> accelerators;
    std::vector<TCounted> placeholders;
    std::string decoded;
    for (std::size_t l = 0; l < form.Languages.size(); ++l) {
        const std::string_view* value = universe.Value(k, l);
        if (!value)
            continue;
        const std::string_view text = resStrings ? *value : EntryText(*value, decoded);
        accelerators.push_back({ &form.Languages[l], AcceleratorCount(text) });
        placeholders.push_back({ &form.Languages[l], PlaceholderCount(text) });
    }
    CheckCountOfKey(accelerators, key, resStrings, "'&' accelerator(s)", report);
    CheckCountOfKey(placeholders, key, resStrings, "%-placeholder(s)", report);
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
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&')
            continue;
        if (text[i + 1] != '&')
            ++count;
        ++i;
    }
    return count;
}

int PlaceholderCount(std::string_view text)
{
    int count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%')
            continue;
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
    for (bool resStrings : { false, true })
        for (std::size_t k = 0; k < form.Universe(resStrings).Keys().size(); ++k)
            CheckCountsOfKey(form, k, resStrings, report);
}

} // namespace xktcli
