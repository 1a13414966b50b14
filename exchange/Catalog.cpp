#include "Catalog.h"

#include <unordered_map>
#include <unordered_set>

#include "ExchangeErrors.h"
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

// The source language's sections in file order, and whether the file has
// any section of `language`.
std::vector<TSourceSection> SourceSections(
    const vcl::TIniFile& ini, const std::string& source, const std::string& language, bool& languageExists)
{
    vcl::TStringList names;
    ini.ReadSections(names);
    std::vector<TSourceSection> sections;
    languageExists = false;
    for (const std::string& name : names) {
        const std::size_t dot = name.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string_view prefix = std::string_view(name).substr(0, dot);
        languageExists = languageExists || vcl::SameIniName(prefix, language);
        if (!vcl::SameIniName(prefix, source))
            continue;
        TSourceSection section { name, name.substr(dot + 1), false };
        section.ResStrings = EndsWithIniName(section.Form, ResStringsPart);
        if (section.ResStrings)
            section.Form.resize(section.Form.size() - ResStringsPart.size());
        sections.push_back(std::move(section));
    }
    return sections;
}

std::vector<std::pair<std::string, std::string>> ReadEntries(
    const vcl::TIniFile& ini, const std::string& section)
{
    vcl::TStringList lines;
    ini.ReadSectionValues(section, lines);
    std::vector<std::pair<std::string, std::string>> entries;
    std::unordered_set<std::string> seen;
    for (int i = 0; i < lines.Count(); ++i)
        if (seen.insert(vcl::IniNameKey(lines.Names(i))).second)
            entries.emplace_back(lines.Names(i), lines.ValueFromIndex(i));
    return entries;
}

TValues ReadValues(const vcl::TIniFile& ini, const std::string& section)
{
    TValues values;
    for (auto& [key, value] : ReadEntries(ini, section))
        values.emplace(vcl::IniNameKey(key), std::move(value));
    return values;
}

TUnitKind KindOf(const TSourceSection& section, const std::string& key)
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

class TCatalogReader {
public:
    TCatalogReader(const vcl::TIniFile& ini, TCatalog& catalog)
        : FIni(ini)
        , FCatalog(catalog)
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
        for (const auto& [key, value] : ReadEntries(FIni, section.Name)) {
            TUnit unit;
            unit.Form = form;
            unit.Key = key;
            unit.Kind = KindOf(section, key);
            unit.Source = DecodeStoredText(value, unit.Kind).Text;
            if (unit.Source.empty())
                continue;
            unit.Context = form + (section.ResStrings ? std::string(ResStringsPart) : "") + "." + key;
            unit.Section = target;
            if (auto it = translations.find(vcl::IniNameKey(key)); it != translations.end()) {
                TStoredText stored = DecodeStoredText(it->second, unit.Kind);
                unit.Translation = std::move(stored.Text);
                unit.CharsetTail = std::move(stored.CharsetTail);
            }
            unit.Stale = IsStale(unit);
            Add(std::move(unit));
        }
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

    void Add(TUnit unit)
    {
        auto [it, added] = FContexts.emplace(vcl::IniNameKey(unit.Context), unit.Key);
        if (!added)
            throw EExchangeError("form " + unit.Form + ": the entry " + it->second
                + " and the resource string " + unit.Key + " would both be named " + unit.Context
                + "; rename the component");
        FCatalog.Units.push_back(std::move(unit));
    }

    const vcl::TIniFile& FIni;
    TCatalog& FCatalog;
    TSourceRecord FRecord;
    std::unordered_map<std::string, std::string> FContexts; // IniNameKey(context) -> key
};

} // namespace

TCatalog ReadCatalog(const vcl::TIniFile& ini, const std::string& sourceLanguage, const std::string& language,
    const std::vector<std::string>& forms)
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
    TCatalogReader reader(ini, catalog);
    for (const std::string& form : catalog.Forms)
        for (const TSourceSection* section : sectionsOfForm[vcl::IniNameKey(form)])
            reader.AddSection(*section, form);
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
