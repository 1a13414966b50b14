// The lines of one section of an INI file, split and indexed when the
// section is first looked at, and the edits made to them.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "Classes.h"
#include "IniText.h"

namespace vcl {

// One line of a section, or a run of lines that are not entries. The texts
// stay valid as long as the document that holds the section.
struct TIniLine {
    std::string_view Text; // without its (last) line break
    std::size_t KeyStart = 0; // entries: the trimmed key within Text
    std::size_t KeyLength = 0;
    std::size_t ValueStart = 0; // entries: just past the "="
    std::size_t Next = NoIniPos; // the following line in file order
    std::size_t PrevEntry = NoIniPos; // the live entries in file order
    std::size_t NextEntry = NoIniPos;
    std::size_t NextSameKey = NoIniPos;
    TLineBreak Break = TLineBreak::None;
    bool IsEntry = false;
    bool Deleted = false;

    std::string_view Key() const { return Text.substr(KeyStart, KeyLength); }
    std::string_view Value() const { return ReadIniValue(Text.substr(ValueStart)); }
};

// The lines between a header and the next one.
class TSectionBody {
public:
    explicit TSectionBody(std::string_view text);

    // The first entry of the key, or NoIniPos.
    std::size_t Find(std::string_view key) const;
    // Adds key=value for every entry, each value as the key's first entry gives it.
    void ListValues(TStrings& out) const;
    // A new entry goes after the last live entry, or first in the section.
    void AddEntry(std::string_view text, std::size_t keyLength, TLineBreak lineBreak);
    // Sets the text of an entry, keeping its key where it was.
    void SetEntryText(std::size_t entry, std::string_view text) { FLines[entry].Text = text; }
    void DeleteEntries(std::string_view key);
    // Returns whether there was anything to delete.
    bool DeleteAll();

    const TIniLine& Line(std::size_t index) const { return FLines[index]; }
    // The first line in file order, or NoIniPos.
    std::size_t Head() const { return FHead; }
    bool Changed() const { return FChanged; }
    void MarkChanged() { FChanged = true; }

private:
    struct TKeyChain {
        std::size_t First;
        std::size_t Last;
    };

    static void Classify(TIniLine& line);
    void LinkEntry(std::size_t index, bool keepDuplicates);
    void Unlink(std::size_t index);

    std::vector<TIniLine> FLines;
    std::size_t FHead = NoIniPos;
    std::size_t FFirstEntry = NoIniPos;
    std::size_t FLastEntry = NoIniPos;
    TIniNameMap<TKeyChain> FKeys; // every live key: its entries in file order
    bool FChanged = false;
};

} // namespace vcl
