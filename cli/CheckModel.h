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
// accessor reads it), found by name as the accessor finds them.
class TSectionEntries {
public:
    using TEntry = std::pair<std::string_view, std::string_view>;

    void Add(std::string_view key, std::string_view value);
    // The key's value; null if the section lacks it.
    const std::string_view* Find(std::string_view key) const;
    std::size_t size() const { return FList.size(); }
    std::vector<TEntry>::const_iterator begin() const { return FList.begin(); }
    std::vector<TEntry>::const_iterator end() const { return FList.end(); }

private:
    auto NameAt() const
    {
        return [this](std::size_t i) { return FList[i].first; };
    }

    std::vector<TEntry> FList;
    TNameIndex FIndex;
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

// The keys every language of a form has between them, each once, in the
// order they are first met, with the first language that has each, and
// each language's value of each key, looked up once for every check.
class TKeyUniverse {
public:
    TKeyUniverse() = default;
    TKeyUniverse(const std::vector<TLanguageOfForm>& languages, bool resStrings);

    const std::vector<std::string_view>& Keys() const { return FKeys; }
    // The first language that has Keys()[key].
    const std::string& Owner(std::size_t key) const { return *FOwners[key]; }
    // The first language that has `key`, which must be one of Keys().
    const std::string& Owner(std::string_view key) const;
    // The value of Keys()[key] in languages[language]; null if it lacks it.
    const std::string_view* Value(std::size_t key, std::size_t language) const
    {
        return FValues[key * FLanguages + language];
    }
    // The index in Keys() of the language's entry (in its section's order).
    std::size_t KeyOf(std::size_t language, std::size_t entry) const { return FKeysOf[language][entry]; }

private:
    auto NameAt() const
    {
        return [this](std::size_t i) { return FKeys[i]; };
    }

    std::vector<std::string_view> FKeys;
    std::vector<const std::string*> FOwners; // parallel to FKeys, into the languages
    std::vector<const std::string_view*> FValues; // FKeys x FLanguages
    std::vector<std::vector<std::uint32_t>> FKeysOf; // per language, per entry
    std::size_t FLanguages = 0;
    TNameIndex FIndex;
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
