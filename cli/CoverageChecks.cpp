/*
 * Compares the keys each language has with the form's key universe, separately for form entries
 * and resource strings. CheckCoverage reports the gaps as problems, leaving out those that come
 * from a mistyped key. PrintCoverage only counts and writes a line per language with a percentage;
 * a mistyped key still counts as lacking there, so its number can exceed the gaps reported.
 */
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
bool IsTypoMatter(const TFormOfFile& form, const TLanguageOfForm& language, bool resStrings, std::size_t k)
{
    // Typos are looked up among form entries only, so a missing resource string is reported
    // whatever its name.
    if (resStrings)
        return false;
    const std::string_view key = form.EntryKeys.Key(k);
    return form.TypoFor(language.Language, key) || form.TypoOf(form.EntryKeys.Owner(k), key);
}

void CheckLanguageCoverage(
    const TFormOfFile& form, std::size_t l, bool resStrings, const TLangFileReport& report)
{
    const TLanguageOfForm language = form.Language(l);
    const TKeyUniverse& universe = form.Universe(resStrings);
    const std::optional<std::string_view>& section = language.SectionOf(resStrings);
    // One problem stands for the whole missing section; going on would repeat it for each key,
    // with no section name to show or point at.
    if (!section) {
        report.Problem({},
            "no section [" + SectionNameOf(form, language, resStrings) + "]; other languages have "
                + std::to_string(universe.Count()) + (resStrings ? " resource string(s)" : " entries"));
        return;
    }
    for (std::size_t k = 0; k < universe.Count(); ++k)
        if (!universe.Has(k, l) && !IsTypoMatter(form, language, resStrings, k))
            report.Problem(report.SectionPlace(section),
                "[" + std::string(*section) + "] lacks " + Shown(universe.Key(k)) + ", which "
                    + LanguageLabel(universe.Owner(k)) + " has");
}

std::size_t KeysHad(const TKeyUniverse& universe, std::size_t l)
{
    std::size_t have = 0;
    for (std::size_t k = 0; k < universe.Count(); ++k)
        have += universe.Has(k, l) ? 1 : 0;
    return have;
}

} // namespace

void CheckCoverage(const TFormOfFile& form, const TLangFileReport& report)
{
    for (bool resStrings : { false, true }) {
        // Without a key in the universe there is nothing to lack, so a missing section is no
        // problem either.
        if (form.Universe(resStrings).Count() == 0)
            continue;
        for (std::size_t l = 0; l < form.LanguageCount(); ++l)
            CheckLanguageCoverage(form, l, resStrings, report);
    }
}

void PrintCoverage(const TFormOfFile& form, std::ostream& out)
{
    const std::size_t entryKeys = form.EntryKeys.Count();
    const std::size_t resStringKeys = form.ResStringKeys.Count();
    const std::size_t total = entryKeys + resStringKeys;
    out << "form " << form.Form << ": " << form.LanguageCount() << " language(s), " << entryKeys
        << " entry key(s), " << resStringKeys << " resource string(s)\n";
    // The widest label is found first so that the columns line up: with labels of 6 and 10 bytes,
    // the shorter gets 4 more spaces.
    std::size_t width = 0;
    for (std::size_t l = 0; l < form.LanguageCount(); ++l)
        width = std::max(width, LanguageLabel(form.LanguageName(l)).size());
    for (std::size_t l = 0; l < form.LanguageCount(); ++l) {
        const TLanguageOfForm language = form.Language(l);
        const std::size_t have = KeysHad(form.EntryKeys, l) + KeysHad(form.ResStringKeys, l);
        const std::string label = LanguageLabel(language.Language);
        // A form without keys counts as 100%, which also avoids dividing by zero. The division
        // rounds down, so 199 of 200 keys shows 99%, and 100% is left for a language that lacks
        // nothing.
        out << "  " << label << std::string(width - label.size(), ' ') << "  " << language.Entries.size()
            << " entries, " << language.ResStrings.size() << " resource string(s), "
            << (total == 0 ? 100 : have * 100 / total) << "% coverage";
        // KeysHad adds at most one per key, so `have` cannot exceed `total` and the unsigned
        // difference does not wrap.
        if (have < total)
            out << " (lacks " << total - have << ")";
        out << '\n';
    }
}

} // namespace xktcli
