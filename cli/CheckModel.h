// A language file as the check reads it, by the INI accessor's rules: per
// form, each language's two sections, and the keys the languages have
// between them. Keys and values are parts of the file's text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "CheckedFile.h"
#include "NameIndex.h"
#include "vcl/Classes.h"

namespace xktcli {

// A section's entries in file order, each key once (the first, as the
// accessor reads it): where their lines stand, their keys and values read
// from the file's text when asked, so that a section of millions of
// entries costs four bytes an entry.
class TSectionEntries {
public:
    TSectionEntries() = default;
    TSectionEntries(const TCheckedFile& file, std::string_view section);

    std::size_t size() const { return FLines.size(); }
    std::uint32_t Line(std::size_t i) const { return FLines[i]; }
    std::string_view Key(std::size_t i) const { return FFile->KeyAt(FLines[i]); }
    std::string_view Value(std::size_t i) const { return FFile->EntryAt(FLines[i]).second; }
    // Whether the section has the key; found through an index made when first asked.
    bool Has(std::string_view key) const;

private:
    const TCheckedFile* FFile = nullptr;
    std::vector<std::uint32_t> FLines;
    mutable vcl::TIniOffsetIndex FIndex; // into FLines
    mutable bool FIndexed = false;
};

// One language's two sections for one form.
struct TLanguageOfForm {
    std::string Language;
    std::optional<std::string> FormSection; // name as the file spells it
    std::optional<std::string> ResSection;
    TSectionEntries Entries;
    TSectionEntries ResStrings;

    const TSectionEntries& Of(bool resStrings) const { return resStrings ? ResStrings : Entries; }
    const std::optional<std::string>& SectionOf(bool resStrings) const
    {
        return resStrings ? ResSection : FormSection;
    }
};

// The most key and language pairs of one form that check compares: a bit
// each, and a report that can name every pair, so that a file of many
// languages with keys of their own cannot take memory and time of the
// square of its size. Real files stay far below (200 languages x 100,000
// keys are 2e7).
constexpr std::size_t CheckMaxKeyLanguagePairs = std::size_t(1) << 28;

// The keys every language of a form has between them, each once, in the
// order they are first met, and which languages have each: a bit per key
// and language, looked up once for every check. More pairs than
// CheckMaxKeyLanguagePairs are refused with EInputError.
class TKeyUniverse {
public:
    TKeyUniverse() = default;
    TKeyUniverse(const TCheckedFile& file, const std::string& form,
        const std::vector<TLanguageOfForm>& languages, bool resStrings);

    std::size_t Count() const { return FKeyLines.size(); }
    std::string_view Key(std::size_t key) const { return FFile->KeyAt(FKeyLines[key]); }
    // The index of the key; none if no language has it.
    std::optional<std::size_t> Find(std::string_view key) const;
    // The first language that has Key(key).
    const std::string& Owner(std::size_t key) const;
    // The first language that has `key`, which must be one of the keys.
    const std::string& Owner(std::string_view key) const { return Owner(Find(key).value()); }
    bool Has(std::size_t key, std::size_t language) const
    {
        const std::size_t bit = key * FLanguages->size() + language;
        return (FHas[bit / 64] >> (bit % 64)) & 1;
    }
    // How many languages have Key(key).
    std::size_t Having(std::size_t key) const;

private:
    const TCheckedFile* FFile = nullptr;
    const std::vector<TLanguageOfForm>* FLanguages = nullptr;
    std::vector<std::uint32_t> FKeyLines; // the first entry line of each key
    std::vector<std::uint64_t> FHas; // keys x languages bits
    vcl::TIniOffsetIndex FIndex; // into FKeyLines
};

// A key only one language of the form has, spelt nearly as a key that this
// language lacks and others have: a typo, reported once as such.
struct TKeyTypo {
    std::string Language;
    std::string Key; // as the language's section has it
    std::string Meant; // the key the other languages have
};

struct TFormOfFile {
    std::string Form; // as the first section spells it
    std::vector<TLanguageOfForm> Languages;
    TNameIndex LanguageIndex; // into Languages
    const vcl::TComponent* Root = nullptr; // from a FORM operand, when given
    TKeyUniverse EntryKeys; // of Languages, once they are all read
    TKeyUniverse ResStringKeys;

    std::vector<TKeyTypo> Typos; // found by FindTypos, once the form's root is known
    TNameIndex TypoKeys; // "LANGUAGE\nKEY" into Typos
    TNameIndex TypoMeant; // "LANGUAGE\nMEANT" into Typos

    const TKeyUniverse& Universe(bool resStrings) const { return resStrings ? ResStringKeys : EntryKeys; }
    // The typo that `key` of the language is, or that makes the language lack `key`; null if none.
    const TKeyTypo* TypoOf(const std::string& language, std::string_view key) const;
    const TKeyTypo* TypoFor(const std::string& language, std::string_view meant) const;
};

// The forms of the file in the order their first section stands, with the
// names of their sections but no entries yet.
std::vector<TFormOfFile> ReadFormsOfFile(const TCheckedFile& file);
// Reads the entries of the form's sections, each section once, and the
// keys its languages have between them; DropEntries frees them again, so
// that a check holds the entries of one form at a time.
void ReadEntries(TFormOfFile& form, const TCheckedFile& file);
void DropEntries(TFormOfFile& form);

// A language as reports name it, the empty name included.
std::string LanguageLabel(const std::string& language);

} // namespace xktcli
