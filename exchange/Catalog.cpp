/*
 * Joins a source language's texts with another language's translations of them, key by key, and
 * hands the result to a visitor one unit at a time. TCatalogSource lists the section names once,
 * groups the sections of each form into a chain, and then walks that chain for each request with a
 * short-lived TCatalogReader. Units come by one of two routes: VisitForm reads the source's
 * entries and looks up the translations, while FormUnits reads the source once and
 * VisitTranslatedUnits then reads the language's sections alone. The second route needs the
 * TFormUnits of the same form, with Held set. The accessor is kept by reference, so it must
 * outlive the TCatalogSource.
 */
#include "Catalog.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <unordered_map>
#include <unordered_set>

#include "ExchangeErrors.h"
#include "SectionEntries.h"
#include "SourceRecord.h"
#include "langfile/LangFile.h"
#include "vcl/IniIndex.h"

namespace exchange {

namespace {

// The leading dot is part of the match: "MainForm.ResStrings" is the resource strings of MainForm,
// while a plain "ResStrings" after the language's name is an ordinary form of that name.
constexpr std::string_view ResStringsPart = ".ResStrings";

bool EndsWithIniName(std::string_view text, std::string_view suffix)
{
    // The size is tested first because the subtraction would wrap round for a text shorter than
    // the suffix, and substr would throw.
    return text.size() >= suffix.size() && vcl::SameIniName(text.substr(text.size() - suffix.size()), suffix);
}

using TLanguageSectionVisitor = std::function<void(std::string& name, std::size_t dot)>;

// Passes each section name the accessor lists that has a "." to a
// function, with the place of the first ".", keeping none.
class TLanguageSectionNames : public vcl::TStrings {
public:
    // Holds the visitor by reference, so the visitor must outlive this object.
    explicit TLanguageSectionNames(const TLanguageSectionVisitor& visit)
        : FVisit(visit)
    {
    }
    int Add(std::string name) override
    {
        // A section without a dot belongs to no language and is skipped. The first dot ends the
        // language's name, so any later dots stay in the form's part.
        if (const std::size_t dot = name.find('.'); dot != std::string::npos)
            FVisit(name, dot);
        // No string is stored, so there is no position to give back.
        return 0;
    }

private:
    const TLanguageSectionVisitor& FVisit;
};

void ForEachLanguageSection(const vcl::TIniFile& ini, const TLanguageSectionVisitor& visit)
{
    TLanguageSectionNames names(visit);
    ini.ReadSections(names);
}

// The source language's sections in file order, and whether the file has
// any section of `language`. They are counted first, so that the list is
// held once at its size, never while it is copied to a larger one.
TSourceSections SourceSections(
    const vcl::TIniFile& ini, const std::string& source, const std::string& language, bool& languageExists)
{
    // The form's name and whether it is the form's resource strings.
    auto formOf = [](std::string_view name, std::size_t dot) {
        // For "English.MainForm.ResStrings" the dot is at 7, the rest is "MainForm.ResStrings" (19
        // characters), and without the 11 of the suffix it is "MainForm". The views point into the
        // name passed in, so they last no longer than the visitor's call.
        const std::string_view rest = name.substr(dot + 1);
        const bool resStrings = EndsWithIniName(rest, ResStringsPart);
        return std::pair(resStrings ? rest.substr(0, rest.size() - ResStringsPart.size()) : rest, resStrings);
    };
    std::size_t count = 0;
    std::size_t nameBytes = 0;
    languageExists = false;
    // The first pass counts the sections and the bytes of their names. The second must select by
    // the same test, or the room reserved would not match what is added.
    ForEachLanguageSection(ini, [&](std::string& name, std::size_t dot) {
        const std::string_view prefix = std::string_view(name).substr(0, dot);
        languageExists = languageExists || vcl::SameIniName(prefix, language);
        if (vcl::SameIniName(prefix, source)) {
            ++count;
            nameBytes += formOf(name, dot).first.size();
        }
    });
    TSourceSections sections;
    sections.Reserve(count, nameBytes);
    ForEachLanguageSection(ini, [&](std::string& name, std::size_t dot) {
        if (vcl::SameIniName(std::string_view(name).substr(0, dot), source)) {
            const auto [form, resStrings] = formOf(name, dot);
            sections.Add(form, resStrings);
        }
    });
    return sections;
}

// In a section of MainForm the key "MainForm.C", in any case, is the form's caption. Resource
// strings are decided first, so one that happens to have such a key stays a resource string.
TUnitKind KindOf(bool resStrings, std::string_view form, std::string_view key)
{
    if (resStrings)
        return TUnitKind::ResString;
    return vcl::SameIniName(key, std::string(form) + ".C") ? TUnitKind::FormCaption : TUnitKind::Entry;
}

// Ends a chain of sections. ChooseForms refuses a file with so many sections that an index could
// equal it.
constexpr std::uint32_t NoSection = UINT32_MAX;

// Folds ASCII letters alone and ignores the locale; other bytes stay as they are.
char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// An order of names in which those SameIniName matches stand together.
bool IniNameBefore(std::string_view a, std::string_view b)
{
    // The folding has to agree with SameIniName, or sections of one form could be sorted apart and
    // counted as two forms. The bytes are compared as unsigned so that the order does not depend
    // on the sign of char.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(AsciiLower(x)) < static_cast<unsigned char>(AsciiLower(y));
    });
}

// The forms the caller asked for, in file order, each by the first of its
// sections, and each later section of a form with the next one of the form
// (see TCatalogSource). The sections are put in order by their forms'
// names once, 4 bytes a section, and that order is dropped before the list
// of the forms is made, so that the two are never held at once.
void ChooseForms(const TSourceSections& sections, const std::vector<std::string>& wanted,
    const std::string& source, std::vector<std::uint32_t>& firstSection,
    std::vector<std::pair<std::uint32_t, std::uint32_t>>& nextSection)
{
    if (sections.Size() >= NoSection)
        throw EExchangeError("the language file has more sections of " + source + " than can be counted");
    std::unordered_set<std::string> wantedKeys;
    for (const std::string& form : wanted)
        wantedKeys.insert(vcl::IniNameKey(form));
    // An empty `wanted` selects every section. Otherwise the form's key is looked up, so the
    // caller's spelling may differ in case.
    auto isWanted = [&](std::size_t section) {
        return wanted.empty() || wantedKeys.count(vcl::IniNameKey(sections.Form(section)));
    };
    std::size_t count = 0;
    for (std::size_t i = 0; i < sections.Size(); ++i)
        count += isWanted(i) ? 1 : 0;
    std::vector<std::uint32_t> byForm; // the chosen sections, by form, each form's in file order
    byForm.reserve(count);
    for (std::size_t i = 0; i < sections.Size(); ++i)
        if (isWanted(i))
            byForm.push_back(static_cast<std::uint32_t>(i));
    // std::sort does not keep equal elements in order, so the section's index breaks ties.
    // Sections 0 "MainForm", 1 "About" and 2 "mainform" become 1, 0, 2.
    std::sort(byForm.begin(), byForm.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::string_view formA = sections.Form(a);
        const std::string_view formB = sections.Form(b);
        return IniNameBefore(formA, formB) || (!IniNameBefore(formB, formA) && a < b);
    });
    for (const std::string& form : wanted) {
        // Finds the first section whose form's name is not before the wanted one. That may be a
        // different form or the end of the list, so the name is compared again below.
        auto it = std::lower_bound(byForm.begin(), byForm.end(), form,
            [&](std::uint32_t s, const std::string& name) { return IniNameBefore(sections.Form(s), name); });
        if (it == byForm.end() || !vcl::SameIniName(sections.Form(*it), form))
            throw EExchangeError("the language file has no form " + form + " in the language " + source);
    }
    // Indexed by section, not by place in byForm. With the order 1, 0, 2 above, sections 0 and 1
    // are marked and forms becomes 2.
    std::vector<bool> isFirst(sections.Size());
    std::size_t forms = 0;
    for (std::size_t i = 0; i < byForm.size(); ++i)
        if (i == 0 || !vcl::SameIniName(sections.Form(byForm[i - 1]), sections.Form(byForm[i]))) {
            isFirst[byForm[i]] = true;
            ++forms;
        }
    // Each chosen section that is not its form's first follows exactly one other, which gives the
    // number of links. In the example this is 3 - 2 = 1, the pair (0, 2).
    nextSection.reserve(byForm.size() - forms);
    for (std::size_t i = 1; i < byForm.size(); ++i)
        if (!isFirst[byForm[i]])
            nextSection.emplace_back(byForm[i - 1], byForm[i]);
    byForm = {};
    // NextSection searches by the section's index, while the links were made in the order of the
    // forms' names.
    std::sort(nextSection.begin(), nextSection.end());
    firstSection.reserve(forms);
    // Going through the sections by index brings the forms back into file order, here 0 and then
    // 1.
    for (std::size_t i = 0; i < sections.Size(); ++i)
        if (isFirst[i])
            firstSection.push_back(static_cast<std::uint32_t>(i));
}

// The form's entries "ResStrings.X" with a text, by IniNameKey(X): a
// resource string X would share their context. Only keys of that kind are
// kept to tell a first entry from one met again.
std::unordered_map<std::string, std::string> EntriesNamedAsResStrings(
    const vcl::TIniFile& ini, const std::string& formSection)
{
    // "ResStrings.", the suffix without its leading dot and with one at the end. The entry
    // "ResStrings.C" of MainForm and its resource string "C" would both have the context
    // "MainForm.ResStrings.C".
    const std::string prefix = std::string(ResStringsPart.substr(1)) + ".";
    std::unordered_map<std::string, std::string> entries;
    TKeySet seen;
    ForEachEntry(ini, formSection, [&](std::string_view key, std::string_view value) {
        // The key must be longer than the prefix, so a bare "ResStrings." names no X and is passed
        // over.
        if (key.size() > prefix.size() && vcl::SameIniName(key.substr(0, prefix.size()), prefix)
            && seen.Add(key) && !DecodeStoredText(value, TUnitKind::Entry).Text.empty())
            entries.emplace(vcl::IniNameKey(key.substr(prefix.size())), std::string(key));
    });
    return entries;
}

// Makes the units of one language, or of none, for a single visitor. AddSection starts from the
// source's entries, AddTranslations from the language's entries and units already held. It keeps
// references to its arguments, so it is to be used within the call that creates it.
class TCatalogReader {
public:
    // No translation is read where `language` is null.
    TCatalogReader(const vcl::TIniFile& ini, const std::string& sourceLanguage, const std::string* language,
        const TSourceRecord& record, std::size_t longestText, const TUnitVisitor& visit)
        : FIni(ini)
        , FSourceLanguage(sourceLanguage)
        , FLanguage(language)
        , FRecord(record)
        , FLongestText(longestText)
        , FVisit(visit)
    {
    }

    // `form` as the catalog spells it, which another section of the form
    // may spell in another case.
    void AddSection(const TSourceSections& sections, std::size_t section, const std::string& sourceName,
        std::string_view formName)
    {
        const std::string form(formName);
        const bool resStrings = sections.ResStrings(section);
        // Without a language the source's own name stands in, so the unit's Section is then the
        // source's section. AddTranslations replaces it for each language.
        const std::string& language = FLanguage ? *FLanguage : FSourceLanguage;
        const std::string target = resStrings ? langfile::ResStringSectionName(language, form)
                                              : langfile::FormSectionName(language, form);
        // Both lists are searched with binary_search below, which relies on them being in
        // ascending order.
        const std::deque<std::uint32_t> valueKeys = ValueKeyHashes(FIni, sourceName);
        const std::vector<std::uint32_t> repeated = vcl::RepeatedHashes(valueKeys.begin(), valueKeys.end());
        // Only the language's keys that the source may give a unit are
        // kept: a section of millions of others costs nothing. A text too
        // long is not held but known by its key (IniNameKey), in case it
        // is a unit's.
        std::unordered_set<std::string> tooLong;
        const TFirstValues translations = FLanguage
            ? TFirstValues(FIni, target,
                [&](std::string_view key, std::string_view value) {
                    // Another key with the same hash also gets through here. That costs only the
                    // room for its value, as the hash is a filter and not the match.
                    if (!std::binary_search(valueKeys.begin(), valueKeys.end(), vcl::IniNameHash32(key)))
                        return false;
                    if (value.size() <= FLongestText)
                        return true;
                    // Nothing is raised yet, since the key may merely share a hash with one of the
                    // source's. The error comes when a source unit turns out to have this key.
                    tooLong.insert(vcl::IniNameKey(key));
                    return false;
                })
            : TFirstValues();
        // The accessor is asked nothing while it lists the section.
        const auto rivals = resStrings
            ? EntriesNamedAsResStrings(FIni, langfile::FormSectionName(FSourceLanguage, form))
            : std::unordered_map<std::string, std::string>();
        // A key met again has its first entry's value: only keys with a text
        // whose hash repeats need to be told apart from those met before.
        TKeySet seen;
        // A key whose hash occurs once cannot have been met before, so it is accepted without
        // being stored in `seen`.
        auto first = [&](std::string_view key) {
            return !std::binary_search(repeated.begin(), repeated.end(), vcl::IniNameHash32(key))
                || seen.Add(key);
        };
        std::size_t entry = 0;
        ForEachEntry(FIni, sourceName, [&](std::string_view key, std::string_view value) {
            TUnit unit;
            // Counted before anything is skipped, so that the number stays the place in the
            // section's full list. After an entry with an empty text, the next one has number 1
            // although it gives the first unit.
            unit.SourceEntry = entry++;
            unit.Kind = KindOf(resStrings, sections.Form(section), key);
            RequireLength(value, sourceName, key);
            unit.Source = DecodeStoredText(value, unit.Kind).Text;
            if (unit.Source.empty() || !first(key))
                return;
            unit.Form = form;
            unit.Key = key;
            unit.Context = form + (resStrings ? std::string(ResStringsPart) : "") + "." + unit.Key;
            unit.Section = target;
            if (tooLong.count(vcl::IniNameKey(key)))
                RaiseTooLong(target, key);
            // A key the language lacks leaves Translation unset, while an entry with an empty text
            // sets it to an empty string. Translated() is false for both, but only the second has
            // a TranslationEntry.
            if (const std::optional<TFirstValues::TValue> translation = translations.Find(key)) {
                TStoredText stored = DecodeStoredText(translation->Text, unit.Kind);
                unit.TranslationEntry = translation->Entry;
                unit.Translation = std::move(stored.Text);
                unit.CharsetTail = std::move(stored.CharsetTail);
            }
            // Reads the unit's Context, Source and Translation, so it has to come after they are
            // set.
            unit.Stale = IsStale(unit);
            // `rivals` is filled only for a resource string section, so a clash is raised from
            // that side, whichever of the form's sections comes first in the file.
            if (auto rival = rivals.find(vcl::IniNameKey(unit.Key)); rival != rivals.end())
                throw EExchangeError("form " + unit.Form + ": the entry " + rival->second
                    + " and the resource string " + unit.Key + " would both be named " + unit.Context
                    + "; rename the component");
            FVisit(std::move(unit));
        });
    }

    // Passes each of the held units of the form's resource strings (or its
    // other units) that the language's section `target` has an entry for,
    // with that entry's text.
    void AddTranslations(const TFormUnits& units, bool resStrings, const std::string& target)
    {
        // Starting from (hash, 0) finds the first unit with this hash, and the loop tries each
        // unit that shares it. The kind is compared too, because a resource string and another
        // entry of the form may have the same key.
        auto unitOf = [&](std::string_view key) -> const TUnit* {
            const std::uint32_t hash = vcl::IniNameHash32(key);
            for (auto it
                 = std::lower_bound(units.UnitsByKey.begin(), units.UnitsByKey.end(), std::pair(hash, 0u));
                 it != units.UnitsByKey.end() && it->first == hash; ++it) {
                const TUnit& unit = units.Units[it->second];
                if ((unit.Kind == TUnitKind::ResString) == resStrings && vcl::SameIniName(unit.Key, key))
                    return &unit;
            }
            return nullptr;
        };
        TKeySet seen;
        std::size_t entry = 0;
        ForEachEntry(FIni, target, [&](std::string_view key, std::string_view value) {
            // Counts entries that match no unit as well, so TranslationEntry is the place in the
            // whole section.
            const std::size_t at = entry++;
            const TUnit* held = unitOf(key);
            // Keys without a unit are dropped before they reach `seen`, which thus grows no larger
            // than the form's units. Of a key met twice the first entry is used.
            if (!held || !seen.Add(key))
                return;
            // Checked only after a unit is found, as in AddSection: an overlong text under a key
            // the source does not offer raises nothing.
            if (value.size() > FLongestText)
                RaiseTooLong(target, key);
            // A copy, because the held unit serves the other languages too.
            TUnit unit = *held;
            unit.Section = target;
            TStoredText stored = DecodeStoredText(value, unit.Kind);
            unit.TranslationEntry = at;
            unit.Translation = std::move(stored.Text);
            unit.CharsetTail = std::move(stored.CharsetTail);
            unit.Stale = IsStale(unit);
            FVisit(std::move(unit));
        });
    }

private:
    void RequireLength(std::string_view value, const std::string& section, std::string_view key) const
    {
        if (value.size() > FLongestText)
            RaiseTooLong(section, key);
    }
    [[noreturn]] void RaiseTooLong(const std::string& section, std::string_view key) const
    {
        throw EExchangeError(FIni.FileName() + ": [" + section + "] " + std::string(key)
            + ": a text longer than " + std::to_string(FLongestText)
            + " bytes, more than a translator's file carries");
    }

    // The early return also guards FLanguage: it may be null, but then no unit has a translation.
    // A missing mark, or one made from another source language, tells nothing about this text, so
    // the unit is not stale.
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
    std::size_t FLongestText;
    const TUnitVisitor& FVisit;
};

} // namespace

// The top bit of each stored end is the resource string flag, which leaves 31 bits for the
// position. The total is checked before any room is taken.
void TSourceSections::Reserve(std::size_t sections, std::size_t nameBytes)
{
    if (nameBytes >= ResStringsBit)
        throw EExchangeError(
            "the language file's sections of one language have longer names than can be held");
    FForms.reserve(nameBytes);
    FFormEnds.reserve(sections);
}

void TSourceSections::Add(std::string_view form, bool resStrings)
{
    // Checked here as well, so that an end cannot run into the flag bit whatever was reserved.
    if (FForms.size() + form.size() >= ResStringsBit)
        throw EExchangeError(
            "the language file's sections of one language have longer names than can be held");
    FForms.append(form);
    FFormEnds.push_back(static_cast<std::uint32_t>(FForms.size()) | (resStrings ? ResStringsBit : 0));
}

// A name starts where the one before it ends. After "MainForm" and "About" the ends are 8 and 13,
// so section 1 is the 5 characters from 8. The view points into FForms and is invalid once another
// name is added.
std::string_view TSourceSections::Form(std::size_t section) const
{
    const std::size_t start = section == 0 ? 0 : FormEnd(section - 1);
    return std::string_view(FForms).substr(start, FormEnd(section) - start);
}

// SourceSections writes FLanguageExists while FSections is being initialized. This works because
// FLanguageExists is declared first: in the other order its default value would overwrite the
// answer.
TCatalogSource::TCatalogSource(const vcl::TIniFile& ini, const std::string& sourceLanguage,
    const std::vector<std::string>& forms, const std::string& language, std::size_t longestText)
    : FIni(ini)
    , FSourceLanguage(sourceLanguage)
    , FLongestText(longestText)
    , FSections(SourceSections(ini, sourceLanguage, language, FLanguageExists))
    , FRecord(ini)
{
    // Tested before the forms are chosen, so that an absent source language is reported as such
    // and not as a missing form.
    if (FSections.Size() == 0)
        throw EExchangeError("the language file has no section of the source language " + sourceLanguage);
    ChooseForms(FSections, forms, sourceLanguage, FFirstSection, FNextSection);
}

std::uint32_t TCatalogSource::NextSection(std::uint32_t section) const
{
    auto next
        = std::lower_bound(FNextSection.begin(), FNextSection.end(), std::pair(section, std::uint32_t(0)));
    return next != FNextSection.end() && next->first == section ? next->second : NoSection;
}

std::string TCatalogSource::SectionName(const std::string& language, std::size_t section) const
{
    return FSections.ResStrings(section) ? langfile::ResStringSectionName(language, FSections.Form(section))
                                         : langfile::FormSectionName(language, FSections.Form(section));
}

// Each section of the chain is read under its own name, but all its units take the form's name
// from the first, so their contexts agree in spelling. An index outside FormCount() throws
// std::out_of_range.
void TCatalogSource::VisitForm(const std::string& language, std::size_t form, const TUnitVisitor& visit) const
{
    TCatalogReader reader(FIni, FSourceLanguage, &language, FRecord, FLongestText, visit);
    for (std::uint32_t section = FFirstSection.at(form); section != NoSection; section = NextSection(section))
        reader.AddSection(FSections, section, SectionName(FSourceLanguage, section), FormName(form));
}

void TCatalogSource::Visit(const std::string& language, const TUnitVisitor& visit) const
{
    for (std::size_t form = 0; form < FormCount(); ++form)
        VisitForm(language, form, visit);
}

// With a null language the reader looks up no translations, so the units arrive untranslated and
// not stale.
void TCatalogSource::VisitSourceUnits(std::size_t form, const TUnitVisitor& visit) const
{
    TCatalogReader reader(FIni, FSourceLanguage, nullptr, FRecord, FLongestText, visit);
    for (std::uint32_t section = FFirstSection.at(form); section != NoSection; section = NextSection(section))
        reader.AddSection(FSections, section, SectionName(FSourceLanguage, section), FormName(form));
}

// The units are dropped; what matters is the errors AddSection raises on the way, for clashing
// contexts and for source texts over the limit.
void TCatalogSource::CheckForms() const
{
    for (std::size_t form = 0; form < FormCount(); ++form)
        VisitSourceUnits(form, [](TUnit&&) {});
}

// Count and KeyHashes cover every unit even when the form is too large to hold, so MayTranslate
// works for both. Units and UnitsByKey are filled only while the form stays within the limits.
TFormUnits TCatalogSource::FormUnits(std::size_t form, const TUnitVisitor& visit) const
{
    TFormUnits units;
    units.Held = true;
    std::size_t heldText = 0;
    VisitSourceUnits(form, [&](TUnit&& unit) {
        ++units.Count;
        units.KeyHashes.push_back(vcl::IniNameHash32(unit.Key));
        heldText += unit.Source.size() + unit.Key.size() + unit.Context.size();
        // Once false, Held stays false. The 4096th unit can still be held; the 4097th clears the
        // list, so Units has either the whole form or nothing.
        units.Held = units.Held && units.Count <= MaxHeldFormUnits && heldText <= MaxHeldFormText;
        if (units.Held)
            units.Units.push_back(unit);
        else
            units.Units = {};
        // The visitor may take the unit's strings, so this comes after the unit has been measured
        // and copied.
        visit(std::move(unit));
    });
    // MayTranslate looks these up with a binary search.
    std::sort(units.KeyHashes.begin(), units.KeyHashes.end());
    for (std::size_t i = 0; i < units.Units.size(); ++i)
        units.UnitsByKey.emplace_back(vcl::IniNameHash32(units.Units[i].Key), static_cast<std::uint32_t>(i));
    std::sort(units.UnitsByKey.begin(), units.UnitsByKey.end());
    return units;
}

// The form has to be Held: otherwise `units` has no units to match and nothing would be visited,
// even where translations exist. VisitForm handles such a form.
void TCatalogSource::VisitTranslatedUnits(
    const std::string& language, std::size_t form, const TFormUnits& units, const TUnitVisitor& visit) const
{
    TCatalogReader reader(FIni, FSourceLanguage, &language, FRecord, FLongestText, visit);
    for (std::uint32_t section = FFirstSection.at(form); section != NoSection; section = NextSection(section))
        reader.AddTranslations(units, FSections.ResStrings(section), SectionName(language, section));
}

// True means only that a unit may have an entry: hashes can coincide, those of resource strings
// and other keys are pooled, and an entry with an empty text counts too. False is certain.
bool TCatalogSource::MayTranslate(
    const std::string& language, std::size_t form, const TFormUnits& units) const
{
    bool found = false;
    for (std::uint32_t section = FFirstSection.at(form); section != NoSection && !found;
         section = NextSection(section)) {
        ForEachEntry(FIni, SectionName(language, section), [&](std::string_view key, std::string_view) {
            // After a match the rest of the section's entries pass without a search, and the loop
            // reads no further section.
            found = found
                || std::binary_search(
                    units.KeyHashes.begin(), units.KeyHashes.end(), vcl::IniNameHash32(key));
        });
    }
    return found;
}

TCatalog ReadCatalog(const vcl::TIniFile& ini, const std::string& sourceLanguage, const std::string& language,
    const std::vector<std::string>& forms)
{
    const TCatalogSource source(ini, sourceLanguage, forms, language);
    TCatalog catalog;
    catalog.SourceLanguage = sourceLanguage;
    catalog.Language = language;
    catalog.LanguageExists = source.LanguageExists();
    // The names are copied into strings, as the views belong to `source`, which ends with this
    // function. A form without any units is listed too.
    for (std::size_t form = 0; form < source.FormCount(); ++form)
        catalog.Forms.emplace_back(source.FormName(form));
    source.Visit(language, [&](TUnit&& unit) { catalog.Units.push_back(std::move(unit)); });
    return catalog;
}

std::string UnitNote(const TUnit& unit)
{
    if (unit.Kind == TUnitKind::ResString)
        return unit.Form + ": resource string " + unit.Key;
    if (unit.Kind == TUnitKind::FormCaption)
        return unit.Form + ": the form's caption";
    // A unit's key has no "=", so one is added to make it an entry with an empty value for
    // ParseEntry to split.
    const langfile::TEntry entry = langfile::ParseEntry(unit.Key + "=");
    std::string component = entry.ComponentName;
    if (!unit.ComponentClass.empty())
        component += " (" + unit.ComponentClass + ")";
    const std::string_view property = langfile::PropertyName(entry.Property);
    // An unrecognized or absent property still gets a note, so the translator can see that the
    // text has no effect.
    if (property.empty())
        return unit.Form + ": " + component + ", a key without a property letter (it applies nothing)";
    const std::string item = entry.ItemPart.empty() ? std::string() : " of item " + entry.ItemPart;
    return unit.Form + ": component " + component + ", " + std::string(property) + item;
}

} // namespace exchange
