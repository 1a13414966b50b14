// What a language file holds for translators: one unit per key of the
// source language's sections, with the other language's text for it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "ExchangeText.h"
#include "SourceRecord.h"
#include "vcl/FormFiles.h"
#include "vcl/IniFiles.h"

namespace exchange {

struct TUnit {
    std::string Form; // as the source language's section spells it
    std::string Key; // in its section, as the source language spells it
    TUnitKind Kind = TUnitKind::Entry;
    // "MainForm.OpenButton.C", "MainForm.ResStrings.confirmexit": the unit's
    // name in PO (msgctxt) and XLIFF (id), unique in the file.
    std::string Context;
    std::string Source; // the source language's text (LF line breaks)
    std::optional<std::string> Translation; // none where the language lacks the key
    std::string CharsetTail; // of the translation's stored value
    // Translated from a source text that has changed since (see SourceRecord.h).
    bool Stale = false;
    std::string Section; // the language's section that holds (or would hold) the key
    std::string ComponentClass; // from a form file, when one was given
    int Line = 0; // of the entry in the language file, where the caller found it
    // Where the unit's entries stand in the accessor's lists of their
    // sections' entries (ReadSectionValues, a key met again included):
    // the source language's, and the language's first one of the key
    // where it has the key.
    std::size_t SourceEntry = 0;
    std::optional<std::size_t> TranslationEntry;
    // A text of a form file that the source language lacks: untranslated in
    // every language.
    bool NotInSource = false;

    bool Translated() const { return Translation && !Translation->empty(); }
};

struct TCatalog {
    std::string SourceLanguage;
    std::string Language;
    bool LanguageExists = false; // the file has a section of the language
    std::vector<std::string> Forms; // in file order, as the source spells them
    std::vector<TUnit> Units; // form by form, each in file order
};

// Reads the units of `forms` (every form of the source language when empty)
// from the file. Units with an empty source text are left out: there is
// nothing to translate. EExchangeError when the file has no section of the
// source language, lacks one of `forms` in it, or two keys of a form share a
// context (a component named ResStrings).
TCatalog ReadCatalog(const vcl::TIniFile& ini, const std::string& sourceLanguage, const std::string& language,
    const std::vector<std::string>& forms);

// Passed each unit as it is read; the unit is the visitor's to keep or drop.
using TUnitVisitor = std::function<void(TUnit&& unit)>;

// The source language's sections ("English.MainForm.ResStrings") in file
// order, each by its form's name, the names one after another in one
// string: a file of many small sections costs no string for each. The
// language's name, which the accessor matches in any case, is not held.
class TSourceSections {
public:
    // Room for `sections` forms' names of `nameBytes` in all.
    void Reserve(std::size_t sections, std::size_t nameBytes);
    void Add(std::string_view form, bool resStrings);
    std::size_t Size() const { return FFormEnds.size(); }
    bool ResStrings(std::size_t section) const { return (FFormEnds[section] & ResStringsBit) != 0; }
    // "MainForm", as the section spells it.
    std::string_view Form(std::size_t section) const;

private:
    static constexpr std::uint32_t ResStringsBit = std::uint32_t(1) << 31;
    std::size_t FormEnd(std::size_t section) const { return FFormEnds[section] & ~ResStringsBit; }

    std::string FForms;
    std::vector<std::uint32_t> FFormEnds; // where each form's name ends in FForms, with ResStringsBit
};

// What a form of the source language offers any language, read once: its
// units, and the hashes (vcl::IniNameHash32) of their keys, sorted, 4 bytes
// a unit held in blocks. A form of few units keeps the units as well, so
// that each language's texts of them are read from its own sections alone.
struct TFormUnits {
    std::size_t Count = 0;
    std::deque<std::uint32_t> KeyHashes;
    bool Held = false; // Units has every unit of the form, in the catalog's order
    std::vector<TUnit> Units;
    // (vcl::IniNameHash32 of its key, its place in Units), sorted.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> UnitsByKey;
};

// The most units a form keeps in TFormUnits (about 300 bytes each), and
// the most bytes of their texts and names.
inline constexpr std::size_t MaxHeldFormUnits = 4096;
inline constexpr std::size_t MaxHeldFormText = std::size_t(1) << 20;

// The source language's sections of a file, listed once: each language's
// units of a form are then read without listing the file's sections again,
// so that a file of many languages costs each language its own sections.
class TCatalogSource {
public:
    // `forms` and EExchangeError as for ReadCatalog; `language` the one whose
    // sections LanguageExists looks for. Reading a unit whose text is
    // stored in more than `longestText` bytes raises EExchangeError naming
    // its section and key, before the text is decoded.
    TCatalogSource(const vcl::TIniFile& ini, const std::string& sourceLanguage,
        const std::vector<std::string>& forms, const std::string& language,
        std::size_t longestText = std::numeric_limits<std::size_t>::max());

    const std::string& SourceLanguage() const { return FSourceLanguage; }
    // The forms asked for, in file order, as the source spells them.
    std::size_t FormCount() const { return FFirstSection.size(); }
    std::string_view FormName(std::size_t form) const { return FSections.Form(FFirstSection.at(form)); }
    bool LanguageExists() const { return FLanguageExists; }
    // Passes each unit of form `form` in `language` to `visit`, in the
    // catalog's order.
    void VisitForm(const std::string& language, std::size_t form, const TUnitVisitor& visit) const;
    // The same for every form in turn: the catalog's units, none kept.
    void Visit(const std::string& language, const TUnitVisitor& visit) const;
    // Raises what reading any language's units raises (two keys of a form
    // that share a context), reading no language's.
    void CheckForms() const;
    // Passes each unit of form `form`, with no language's text, to `visit`.
    TFormUnits FormUnits(std::size_t form, const TUnitVisitor& visit) const;
    // False where none of the language's entries in the form's sections has
    // a key of `units`' hashes: then each unit of the form is untranslated
    // in it, known from the language's own sections, not the source's.
    bool MayTranslate(const std::string& language, std::size_t form, const TFormUnits& units) const;
    // Passes each unit of `units` (Held, of form `form`) for which `language`
    // has an entry, with its text, as VisitForm passes it; in the order of
    // the language's entries.
    void VisitTranslatedUnits(const std::string& language, std::size_t form, const TFormUnits& units,
        const TUnitVisitor& visit) const;

private:
    const vcl::TIniFile& FIni;
    std::string FSourceLanguage;
    std::size_t FLongestText;
    bool FLanguageExists = false;
    // The section of `language` that answers the source's `section`.
    std::string SectionName(const std::string& language, std::size_t section) const;
    std::uint32_t NextSection(std::uint32_t section) const;
    // The units of form `form` with no language's text.
    void VisitSourceUnits(std::size_t form, const TUnitVisitor& visit) const;

    TSourceSections FSections;
    // A form's sections, a chain of indexes into FSections in file order:
    // the first of form i, then each one's next, held for the sections
    // that have one (sorted: the section, the next), so that a file of many
    // forms of one section each holds no chains.
    std::vector<std::uint32_t> FFirstSection;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> FNextSection;
    TSourceRecord FRecord;
};

// The longest text a translator's file carries, as stored in the language
// file: the longest string a form file holds. The libraries that print PO
// and XLIFF hold a text several times over while they print it.
inline constexpr std::size_t MaxExchangeTextLength = vcl::MaxFormStringLength;

// "MainForm: the caption of OpenButton (TButton)": what a unit is, for
// translators' notes.
std::string UnitNote(const TUnit& unit);

} // namespace exchange
