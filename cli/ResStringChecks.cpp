#include <algorithm>
#include <map>

#include "Checks.h"
#include "langfile/LangFile.h"

namespace xktcli {

void CheckResStringNames(const std::vector<std::string>& names, int file, const std::string& fileName,
    TTextPlace where, const std::function<TTextPlace(const std::string&)>& placeOf, TReport& report)
{
    std::map<std::string, std::vector<std::string>> byKey; // saved key -> names, each once
    for (const std::string& name : names) {
        const std::string key = langfile::ResStringKey(name);
        std::vector<std::string>& same = byKey[key];
        if (std::none_of(
                same.begin(), same.end(), [&](const std::string& n) { return SameIniName(n, name); }))
            same.push_back(name);
        if (name.size() > langfile::MaxResStringNameLength)
            report.Add(file, fileName, placeOf(name),
                "resource string name " + Shown(name) + " is longer than "
                    + std::to_string(langfile::MaxResStringNameLength) + " characters: saving keeps " + key
                    + ", and the full name is then not found");
    }
    for (const auto& [key, same] : byKey) {
        if (same.size() < 2)
            continue;
        std::string list;
        for (const std::string& name : same)
            list += (list.empty() ? "" : ", ") + Shown(name);
        const TTextPlace place = placeOf(same[1]);
        report.Add(file, fileName, place.Line ? place : where,
            "resource string names " + list + " are all saved as " + key + ": only the last value is kept");
    }
}

void CheckResStringSections(const TFormOfFile& form, const TLangFileReport& report)
{
    for (std::size_t l = 0; l < form.LanguageCount(); ++l) {
        const TLanguageOfForm language = form.Language(l);
        if (!language.ResSection)
            continue;
        std::vector<std::string> names;
        for (std::size_t i = 0; i < language.ResStrings.size(); ++i)
            names.emplace_back(language.ResStrings.Key(i));
        CheckResStringNames(
            names, 0, report.File().FileName(), report.SectionPlace(language.ResSection),
            [&](const std::string& name) { return report.PlaceOf(language.ResSection, name); },
            report.Report());
    }
}

} // namespace xktcli
