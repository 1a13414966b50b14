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

// The forms the caller asked for, in file order, as the source spells them,
// each with its sections.
void ChooseForms(const std::vector<TSourceSection>& sections, const std::vector<std::string>& wanted,
    const std::string& source, std::vector<std::string>& forms,
    std::vector<std::vector<std::size_t>>& sectionsOfForm)
{
    std::unordered_map<std::string, std::size_t> chosen; // IniNameKey(form) -> index in forms
    std::unordered_set<std::string> wantedKeys;
    for (const std::string& form : wanted)
        wantedKeys.insert(vcl::IniNameKey(form));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const std::string key = vcl::IniNameKey(sections[i].Form);
        if (!wanted.empty() && !wantedKeys.count(key))
            continue;
        auto [it, added] = chosen.emplace(key, forms.size());
        if (added) {
            forms.push_back(sections[i].Form);
            sectionsOfForm.emplace_back();
        }
        sectionsOfForm[it->second].push_back(i);
    }
    for (const std::string& form : wanted)
        if (!chosen.count(vcl::IniNameKey(form)))
            throw EExchangeError("the language file has no form " + form + " in the language " + source);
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
    // No translation is read where `language` is null.
    TCatalogReader(const vcl::TIniFile& ini, const std::string& sourceLanguage, const std::string* language,
        const TSourceRecord& record, const TUnitVisitor& visit)
        : FIni(ini)
        , FSourceLanguage(sourceLanguage)
        , FLanguage(language)
        , FRecord(record)
        , FVisit(visit)
    {
    }

    // `form` as the catalog spells it, which another section of the form
    // may spell in another case.
    void AddSection(const TSourceSection& section, const std::string& form)
    {
        const std::string& language = FLanguage ? *FLanguage : FSourceLanguage;
        const std::string target = section.ResStrings ? langfile::ResStringSectionName(language, form)
                                                      : langfile::FormSectionName(language, form);
        const TValues translations = FLanguage ? ReadValues(FIni, target) : TValues();
        // The accessor is asked nothing while it lists the section.
        const TValues rivals = section.ResStrings
            ? EntriesNamedAsResStrings(FIni, langfile::FormSectionName(FSourceLanguage, form))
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
        const std::optional<TSourceMark> mark = FRecord.Find(*FLanguage, unit.Context);
        return mark && vcl::SameIniName(mark->SourceLanguage, FSourceLanguage)
            && mark->Fingerprint != SourceFingerprint(unit.Source);
    }

    const vcl::TIniFile& FIni;
    const std::string& FSourceLanguage;
    const std::string* FLanguage;
    const TSourceRecord& FRecord;
    const TUnitVisitor& FVisit;
};

} // namespace

TCatalogSource::TCatalogSource(const vcl::TIniFile& ini, const std::string& sourceLanguage,
    const std::vector<std::string>& forms, const std::string& language)
    : FIni(ini)
    , FSourceLanguage(sourceLanguage)
    , FSections(SourceSections(ini, sourceLanguage, language, FLanguageExists))
    , FRecord(ini)
{
    if (FSections.empty())
        throw EExchangeError("the language file has no section of the source language " + sourceLanguage);
    ChooseForms(FSections, forms, sourceLanguage, FForms, FSectionsOfForm);
}

void TCatalogSource::VisitForm(const std::string& language, std::size_t form, const TUnitVisitor& visit) const
{
    TCatalogReader reader(FIni, FSourceLanguage, &language, FRecord, visit);
    for (const std::size_t section : FSectionsOfForm.at(form))
        reader.AddSection(FSections[section], FForms[form]);
}

void TCatalogSource::CheckForms() const
{
    const TUnitVisitor ignore = [](TUnit&&) {};
    TCatalogReader reader(FIni, FSourceLanguage, nullptr, FRecord, ignore);
    for (std::size_t form = 0; form < FForms.size(); ++form)
        for (const std::size_t section : FSectionsOfForm[form])
            reader.AddSection(FSections[section], FForms[form]);
}

TCatalog VisitCatalog(const vcl::TIniFile& ini, const std::string& sourceLanguage,
    const std::string& language, const std::vector<std::string>& forms, const TUnitVisitor& visit)
{
    const TCatalogSource source(ini, sourceLanguage, forms, language);
    for (std::size_t form = 0; form < source.Forms().size(); ++form)
        source.VisitForm(language, form, visit);
    TCatalog catalog;
    catalog.SourceLanguage = sourceLanguage;
    catalog.Language = language;
    catalog.LanguageExists = source.LanguageExists();
    catalog.Forms = source.Forms();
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
