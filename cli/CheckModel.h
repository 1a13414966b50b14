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
// entries costs four bytes an entry. A view of lines its form holds.
class TSectionEntries {
public:
    TSectionEntries() = default;
    TSectionEntries(
        const TCheckedFile& file, const std::uint32_t* lines, std::size_t first, std::size_t count)
        : FFile(&file)
        , FLines(lines + first)
        , FFirst(first)
        , FCount(count)
    {
    }

    std::size_t size() const { return FCount; }
    std::uint32_t Line(std::size_t i) const { return FLines[i]; }
    // The entry's position among its form's entry lines (TKeyUniverse::KeyOfEntry).
    std::size_t Position(std::size_t i) const { return FFirst + i; }
    std::string_view Key(std::size_t i) const { return FFile->KeyAt(FLines[i]); }
    std::string_view Value(std::size_t i) const { return FFile->EntryAt(FLines[i]).second; }

private:
    const TCheckedFile* FFile = nullptr;
    const std::uint32_t* FLines = nullptr;
    std::size_t FFirst = 0;
    std::size_t FCount = 0;
};

// One language's two sections for one form, as the checks see them: names
// are parts of the file's text.
struct TLanguageOfForm {
    std::string_view Language;
    std::optional<std::string_view> FormSection; // name as the file spells it
    std::optional<std::string_view> ResSection;
    TSectionEntries Entries;
    TSectionEntries ResStrings;

    TSectionEntries Of(bool resStrings) const { return resStrings ? ResStrings : Entries; }
    std::optional<std::string_view> SectionOf(bool resStrings) const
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

class TFormOfFile;
class TRepeatedHashes;

// The keys every language of a form has between them, each once, in the
// order they are first met, and which languages have each: a bit per key
// and language, looked up once for every check. A key is the entry line of
// the form where it is first met, marked by a bit. Only keys whose hash
// another entry of the form shares are indexed: a key of one language alone,
// however many there are, costs its bit or two. More pairs than
// CheckMaxKeyLanguagePairs are refused with EInputError.
class TKeyUniverse {
public:
    TKeyUniverse() = default;
    TKeyUniverse(const TCheckedFile& file, const TFormOfFile& form, bool resStrings);

    std::size_t Count() const { return FCount; }
    std::string_view Key(std::size_t key) const;
    // The index of the key of the entry at `position` of the form's (TSectionEntries::Position).
    std::size_t KeyOfEntry(std::size_t position) const;
    // The first language that has Key(key).
    std::string_view Owner(std::size_t key) const;
    bool Has(std::size_t key, std::size_t language) const
    {
        const std::size_t bit = key * FLanguageCount + language;
        return (FHas[bit / 64] >> (bit % 64)) & 1;
    }
    // How many languages have Key(key).
    std::size_t Having(std::size_t key) const;

private:
    // False, with the index full, where it had no room for every key.
    bool AddKeys(const TFormOfFile& form, bool resStrings, const TRepeatedHashes& repeated);
    // Marks the entry line at `position` of the form's as the next key's.
    void AddFirst(std::size_t position);
    // The key first met at `position`, which is marked.
    std::size_t KeyAt(std::size_t position) const;

    const TCheckedFile* FFile = nullptr;
    const TFormOfFile* FForm = nullptr;
    std::size_t FLanguageCount = 0;
    std::size_t FCount = 0;
    std::vector<std::uint64_t> FFirst; // a bit per entry line of the form: where a key is first met
    std::vector<std::uint32_t> FFirstBefore; // keys first met before each word of FFirst
    std::vector<std::uint64_t> FHas; // keys x languages bits
    vcl::TIniOffsetIndex FIndex; // of the first entry lines' positions in the form's, whose hash repeats
};

// A key only one language of the form has, spelt nearly as a key that this
// language lacks and others have: a typo, reported once as such.
struct TKeyTypo {
    std::size_t Position; // of the language in the form
    std::string Language;
    std::string Key; // as the language's section has it
    std::string Meant; // the key the other languages have
    std::size_t MeantKey; // in the form's EntryKeys
};

// One form of the file with its languages, read for the checks one form
// at a time: a language is where its first section stands in the forms'
// list of headers, its other section found from that when asked, and, once
// ReadEntries read them, the entry lines of those that
// have any (twelve bytes and four an entry).
class TFormOfFile {
public:
    std::string Form; // as the first section spells it
    const vcl::TComponent* Root = nullptr; // from a FORM operand, when given
    TKeyUniverse EntryKeys; // of the languages, once their entries are read
    TKeyUniverse ResStringKeys;

    std::vector<TKeyTypo> Typos; // found by FindTypos, once the form's root is known
    TNameIndex TypoKeys; // "LANGUAGE\nKEY" into Typos
    TNameIndex TypoMeant; // "LANGUAGE\nMEANT" into Typos

    std::size_t LanguageCount() const { return FLanguageCount; }
    TLanguageOfForm Language(std::size_t l) const;
    std::string_view LanguageName(std::size_t l) const;

    const TKeyUniverse& Universe(bool resStrings) const { return resStrings ? ResStringKeys : EntryKeys; }
    // The typo that `key` of the language is, or that makes the language lack `key`; null if none.
    const TKeyTypo* TypoOf(std::string_view language, std::string_view key) const;
    const TKeyTypo* TypoFor(std::string_view language, std::string_view meant) const;

private:
    friend class TFormsOfFile;
    friend class TKeyUniverse;
    friend void ReadEntries(TFormOfFile& form, const TCheckedFile& file);

    static constexpr std::uint32_t NoSection = UINT32_MAX;
    struct TLanguageSections {
        std::uint32_t FormHeader = NoSection;
        std::uint32_t ResHeader = NoSection;
    };
    // Where the entry lines of a language that has any stand in FLines:
    // its entries, then its resource strings up to the next one's entries.
    struct TReadLanguage {
        std::uint32_t Language;
        std::uint32_t Entries;
        std::uint32_t ResStrings;
    };
    // The language's two sections, found from the first.
    TLanguageSections SectionsOf(std::size_t l) const;
    // Where the entries or resource strings of FRead[read] stand in FLines.
    std::pair<std::uint32_t, std::uint32_t> LinesOf(std::size_t read, bool resStrings) const;

    const TCheckedFile* FFile = nullptr;
    // Where the first section of each language stands, in file order: a part
    // of the file's list of headers.
    const std::uint32_t* FLanguageHeaders = nullptr;
    std::size_t FLanguageCount = 0;
    const std::vector<bool>* FHasOther = nullptr; // of the forms' languages
    std::size_t FFirstLanguage = 0; // of this form's in FHasOther
    std::vector<TReadLanguage> FRead; // by language
    std::vector<std::uint32_t> FLines; // of the entries, language by language
};

// The forms of the file in the order their first section stands: per form
// where its sections' headers stand, so that a file of millions of forms
// costs a few bytes a section.
class TFormsOfFile {
public:
    // Takes the file's dotted headers.
    explicit TFormsOfFile(TCheckedFile& file);

    std::size_t Count() const { return FStarts.size() - 1; }
    // The form's name as its first section spells it.
    std::string_view Name(std::size_t form) const;
    // The form with the names of its sections but no entries yet, which
    // refers to this list of headers.
    TFormOfFile Read(std::size_t form) const;

private:
    // Orders FHeaders by form where the forms' headers stand apart, by the
    // form of the header at each position; FStarts from where each form's
    // first header stands to where each form starts.
    template <class FFormOf> void GroupByForm(FFormOf&& formOf);
    // Leaves a language's first section in FHeaders, which the other is found from.
    void KeepFirstOfEachLanguage();

    const TCheckedFile* FFile;
    std::vector<std::uint32_t> FHeaders; // of each form's languages' first sections, by form, in file order
    std::vector<bool> FHasOther; // whether the file has the other section of each language of FHeaders
    std::vector<std::uint32_t> FStarts; // of each form's in FHeaders, and their end
};

// Reads the entries of the form's sections, each section once, and the
// keys its languages have between them.
void ReadEntries(TFormOfFile& form, const TCheckedFile& file);

// A language as reports name it, the empty name included.
std::string LanguageLabel(std::string_view language);

} // namespace xktcli
