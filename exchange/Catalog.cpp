#include "Catalog.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "ExchangeErrors.h"
#include "SectionEntries.h"
#include "SourceRecord.h"
#include "langfile/LangFile.h"

namespace exchange {

namespace {

constexpr std::string_view ResStringsPart = ".ResStrings";

struct TSourceSection {
    std::string Name;
    std::string Form;
    bool ResStrings = false;
};

using TValues = std::unordered_map<std::string, std::string>; // IniNameKey(key) -> value

bool EndsWithIniName(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && vcl::SameIniName(text.substr(text.size() - suffix.size()), suffix);
}

// Passes each section name the accessor lists to a function, keeping none.
class TVisitedNames : public vcl::TStrings {
public:
    explicit TVisitedNames(std::function<void(std::string)> visit)
        : FVisit(std::move(visit))
    {
    }
    int Add(std::string name) override
    {
        FVisit(std::move(name));
        return 0;
    }

private:
    std::function<void(std::string)> FVisit;
};

// The source language's sections in file order, and whether the file has
// any section of `language`.
std::vector<TSourceSection> SourceSections(
    const vcl::TIniFile& ini, const std::string& source, const std::string& language, bool& languageExists)
{
    std::vector<TSourceSection> sections;
    languageExists = false;
    TVisitedNames names([&](std::string name) {
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos)
            return;
        const std::string_view prefix = std::string_view(name).substr(0, dot);
        languageExists = languageExists || vcl::SameIniName(prefix, language);
        if (!vcl::SameIniName(prefix, source))
            return;
        TSourceSection section { name, name.substr(dot + 1), false };
        section.ResStrings = EndsWithIniName(section.Form, ResStringsPart);
        if (section.ResStrings)
            section.Form.resize(section.Form.size() - ResStringsPart.size());
        sections.push_back(std::move(section));
    });
    ini.ReadSections(names);
    return sections;
}

TValues ReadValues(const vcl::TIniFile& ini, const std::string& section)
{
    TValues values;
    ForEachFirstEntry(ini, section, [&](std::string_view key, std::string_view value) {
        values.emplace(vcl::IniNameKey(key), std::string(value));
    });
    return values;
}

TUnitKind KindOf(const TSourceSection& section, std::string_view key)
{
    if (section.ResStrings)
        return TUnitKind::ResString;
    return vcl::SameIniName(key, section.Form + ".C") ? TUnitKind::FormCaption : TUnitKind::Entry;
}

// The forms the caller asked for, in file order, as the source spells them.
std::vector<std::string> ChosenForms(const std::vector<TSourceSection>& sections,
    const std::vector<std::string>& wanted, const std::string& source)
{
    std::vector<std::string> forms;
    std::unordered_set<std::string> seen;
    std::unordered_set<std::string> wantedKeys;
    for (const std::string& form : wanted)
        wantedKeys.insert(vcl::IniNameKey(form));
    for (const TSourceSection& section : sections) {
        const std::string key = vcl::IniNameKey(section.Form);
        if ((wanted.empty() || wantedKeys.count(key)) && seen.insert(key).second)
            forms.push_back(section.Form);
    }
    for (const std::string& form : wanted)
        if (!seen.count(vcl::IniNameKey(form)))
            throw EExchangeError("the language file has no form " + form + " in the language " + source);
    return forms;
}

// The form's entries "ResStrings.X" with a text, by IniNameKey(X): a
// resource string X would share their context.
TValues EntriesNamedAsResStrings(const vcl::TIniFile& ini, const std::string& formSection)
{
    const std::string prefix = std::string(ResStringsPart.substr(1)) + ".";
    TValues entries;
    ForEachFirstEntry(ini, formSection, [&](std::string_view key, std::string_view value) {
        if (key.size() > prefix.size() && vcl::SameIniName(key.substr(0, prefix.size()), prefix)
            && !DecodeStoredText(value, TUnitKind::Entry).Text.empty())
            entries.emplace(vcl::IniNameKey(key.substr(prefix.size())), std::string(key));
    });
    return entries;
}

class TCatalogReader {
public:
    TCatalogReader(const vcl::TIniFile& ini, const TCatalog& catalog, const TUnitVisitor& visit)
        : FIni(ini)
        , FCatalog(catalog)
        , FVisit(visit)
        , FRecord(ini)
    {
    }

    // `form` as the catalog spells it, which another section of the form
    // may spell in another case.
    void AddSection(const TSourceSection& section, const std::string& form)
    {
        const std::string target = section.ResStrings
            ? langfile::ResStringSectionName(FCatalog.Language, form)
            : langfile::FormSectionName(FCatalog.Language, form);
        const TValues translations = ReadValues(FIni, target);
        // The accessor is asked nothing while it lists the section.
        const TValues rivals = section.ResStrings
            ? EntriesNamedAsResStrings(FIni, langfile::FormSectionName(FCatalog.SourceLanguage, form))
            : TValues();
        // A key met again has its first entry's value: only keys with a text
        // need to be told apart from those met before.
        TKeySet seen;
        ForEachEntry(FIni, section.Name, [&](std::string_view key, std::string_view value) {
            TUnit unit;
            unit.Kind = KindOf(section, key);
            unit.Source = DecodeStoredText(value, unit.Kind).Text;
            if (unit.Source.empty() || !seen.Add(key))
                return;
            unit.Form = form;
            unit.Key = key;
            unit.Context = form + (section.ResStrings ? std::string(ResStringsPart) : "") + "." + unit.Key;
            unit.Section = target;
            if (auto it = translations.find(vcl::IniNameKey(key)); it != translations.end()) {
                TStoredText stored = DecodeStoredText(it->second, unit.Kind);
                unit.Translation = std::move(stored.Text);
                unit.CharsetTail = std::move(stored.CharsetTail);
            }
            unit.Stale = IsStale(unit);
            if (auto rival = rivals.find(vcl::IniNameKey(unit.Key)); rival != rivals.end())
                throw EExchangeError("form " + unit.Form + ": the entry " + rival->second
                    + " and the resource string " + unit.Key + " would both be named " + unit.Context
                    + "; rename the component");
            FVisit(std::move(unit));
        });
    }

private:
    bool IsStale(const TUnit& unit) const
    {
        if (!unit.Translated())
            return false;
        const std::optional<TSourceMark> mark = FRecord.Find(FCatalog.Language, unit.Context);
        return mark && vcl::SameIniName(mark->SourceLanguage, FCatalog.SourceLanguage)
            && mark->Fingerprint != SourceFingerprint(unit.Source);
    }

    const vcl::TIniFile& FIni;
    const TCatalog& FCatalog;
    const TUnitVisitor& FVisit;
    TSourceRecord FRecord;
};

} // namespace

TCatalog VisitCatalog(const vcl::TIniFile& ini, const std::string& sourceLanguage,
    const std::string& language, const std::vector<std::string>& forms, const TUnitVisitor& visit)
{
    TCatalog catalog;
    catalog.SourceLanguage = sourceLanguage;
    catalog.Language = language;
    const std::vector<TSourceSection> sections
        = SourceSections(ini, sourceLanguage, language, catalog.LanguageExists);
    if (sections.empty())
        throw EExchangeError("the language file has no section of the source language " + sourceLanguage);
    catalog.Forms = ChosenForms(sections, forms, sourceLanguage);
    std::unordered_map<std::string, std::vector<const TSourceSection*>> sectionsOfForm;
    for (const TSourceSection& section : sections)
        sectionsOfForm[vcl::IniNameKey(section.Form)].push_back(&section);
    TCatalogReader reader(ini, catalog, visit);
    for (const std::string& form : catalog.Forms)
        for (const TSourceSection* section : sectionsOfForm[vcl::IniNameKey(form)])
            reader.AddSection(*section, form);
    return catalog;
}

TCatalog ReadCatalog(const vcl::TIniFile& ini, const std::string& sourceLanguage, const std::string& language,
    const std::vector<std::string>& forms)
{
    std::vector<TUnit> units;
    TCatalog catalog = VisitCatalog(
        ini, sourceLanguage, language, forms, [&](TUnit&& unit) { units.push_back(std::move(unit)); });
    catalog.Units = std::move(units);
    return catalog;
}

std::string UnitNote(const TUnit& unit)
{
    if (unit.Kind == TUnitKind::ResString)
        return unit.Form + ": resource string " + unit.Key;
    if (unit.Kind == TUnitKind::FormCaption)
        return unit.Form + ": the form's caption";
    const langfile::TEntry entry = langfile::ParseEntry(unit.Key + "=");
    std::string component = entry.ComponentName;
    if (!unit.ComponentClass.empty())
        component += " (" + unit.ComponentClass + ")";
    const std::string_view property = langfile::PropertyName(entry.Property);
    if (property.empty())
        return unit.Form + ": " + component + ", a key without a property letter (it applies nothing)";
    const std::string item = entry.ItemPart.empty() ? std::string() : " of item " + entry.ItemPart;
    return unit.Form + ": component " + component + ", " + std::string(property) + item;
}

} // namespace exchange
