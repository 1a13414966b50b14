/*
 * Reports two kinds of problem with the translations listed in the source record section: a
 * recorded source language the file lacks, placed at that section, and a unit the catalog marks
 * stale, placed at the unit's own entry. A file without the section passes with no report.
 */
#include <unordered_set>

#include "Checks.h"
#include "exchange/Catalog.h"
#include "exchange/SourceRecord.h"
#include "langfile/LangFile.h"

namespace xktcli {

void CheckStale(const std::string& path, const TLangFileReport& report)
{
    if (!report.File().HasSection(exchange::SourceRecordSection))
        return;
    const vcl::TIniFile ini(path);
    vcl::TStringList names;
    langfile::ReadLanguages(ini, names);
    // Both the insertion and the lookup below go through IniNameKey; a name put in raw could be
    // missed.
    std::unordered_set<std::string> languages; // IniNameKey(language)
    for (const std::string& name : names)
        languages.insert(IniNameKey(name));
    const TTextPlace record = report.SectionPlace(std::string(exchange::SourceRecordSection));
    const exchange::TSourceRecord sources(ini);
    for (const auto& [language, source] : sources.LanguagePairs()) {
        if (!languages.count(IniNameKey(source))) {
            report.Problem(record,
                "[" + std::string(exchange::SourceRecordSection) + "] records translations into "
                    + LanguageLabel(language) + " made from " + LanguageLabel(source)
                    + ", a language the file does not have");
            // Without its source language the pair has no texts to compare, so one problem stands
            // for the whole pair and no catalog is read.
            continue;
        }
        for (const exchange::TUnit& unit : exchange::ReadCatalog(ini, source, language, {}).Units)
            if (unit.Stale)
                report.Problem(report.PlaceOf(unit.Section, unit.Key),
                    "[" + unit.Section + "] " + unit.Key + " is stale: its " + LanguageLabel(source)
                        + " source text has changed since it was translated (export marks it for review)");
    }
}

} // namespace xktcli
