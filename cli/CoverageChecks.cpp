#include <algorithm>
#include <ostream>

#include "Checks.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace {

std::string SectionNameOf(const TFormOfFile& form, const TLanguageOfForm& language, bool resStrings)
{
    return resStrings ? langfile::ResStringSectionName(language.Language, form.Form)
                      : langfile::FormSectionName(language.Language, form.Form);
}

// A key the language lacks for a typo, or a typo'd key of another
// language: CheckTypos reports both as one.
bool IsTypoMatter(
    const TFormOfFile& form, const TLanguageOfForm& language, bool resStrings, const std::string& key)
{
    return !resStrings
        && (form.TypoFor(language.Language, key) || form.TypoOf(form.EntryKeys.Owner(key), key));
}

void CheckLanguageCoverage(
    const TFormOfFile& form, const TLanguageOfForm& language, bool resStrings, const TLangFileReport& report)
{
    const TKeyUniverse& universe = form.Universe(resStrings);
    const std::optional<std::string>& section = language.SectionOf(resStrings);
    if (!section) {
        report.Problem({},
            "no section [" + SectionNameOf(form, language, resStrings) + "]; other languages have "
                + std::to_string(universe.Keys().size()) + (resStrings ? " resource string(s)" : " entries"));
        return;
    }
    const TSectionEntries& entries = language.Of(resStrings);
    for (const std::string& key : universe.Keys())
        if (!entries.Find(key) && !IsTypoMatter(form, language, resStrings, key))
            report.Problem(report.SectionPlace(section),
                "[" + *section + "] lacks " + Shown(key) + ", which " + LanguageLabel(universe.Owner(key))
                    + " has");
}

std::size_t KeysHad(const TSectionEntries& entries, const TKeyUniverse& universe)
{
    return static_cast<std::size_t>(std::count_if(universe.Keys().begin(), universe.Keys().end(),
        [&](const std::string& key) { return entries.Find(key) != nullptr; }));
}

} // namespace

void CheckCoverage(const TFormOfFile& form, const TLangFileReport& report)
{
    for (bool resStrings : { false, true }) {
        if (form.Universe(resStrings).Keys().empty())
            continue;
        for (const TLanguageOfForm& language : form.Languages)
            CheckLanguageCoverage(form, language, resStrings, report);
    }
}

void PrintCoverage(const TFormOfFile& form, std::ostream& out)
{
    const std::size_t entryKeys = form.EntryKeys.Keys().size();
    const std::size_t resStringKeys = form.ResStringKeys.Keys().size();
    const std::size_t total = entryKeys + resStringKeys;
    out << "form " << form.Form << ": " << form.Languages.size() << " language(s), " << entryKeys
        << " entry key(s), " << resStringKeys << " resource string(s)\n";
    std::size_t width = 0;
    for (const TLanguageOfForm& language : form.Languages)
        width = std::max(width, LanguageLabel(language.Language).size());
    for (const TLanguageOfForm& language : form.Languages) {
        const std::size_t have
            = KeysHad(language.Entries, form.EntryKeys) + KeysHad(language.ResStrings, form.ResStringKeys);
        const std::string label = LanguageLabel(language.Language);
        out << "  " << label << std::string(width - label.size(), ' ') << "  " << language.Entries.size()
            << " entries, " << language.ResStrings.size() << " resource string(s), "
            << (total == 0 ? 100 : have * 100 / total) << "% coverage";
        if (have < total)
            out << " (lacks " << total - have << ")";
        out << '\n';
    }
}

} // namespace xktcli
