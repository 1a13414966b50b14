// A language file as lines: where each section and key stands, what the
// INI accessor would skip without a word, and which bytes are not UTF-8.
// The accessor gives the meaning of the file; this gives the places, so
// that the tool can point at a line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "NameIndex.h"
#include "vcl/IniText.h"

namespace xktcli {

struct TTextPlace {
    int Line = 0; // from 1
    int Column = 0; // from 1, in bytes
};

// The lines of a language file's text one after the other (split at LF, CR
// and CR LF), each classified as the accessor reads it. Next() raises
// EInputError at the place of a line that the accessor would drop although
// it was meant to say something: a line that is neither blank, a comment, a
// section header nor an entry (it has no "="), a header without its closing
// "]", text after a header's "]", a header without a name.
class TTextLines {
public:
    enum class TKind { Blank, Header, Entry }; // a comment is Blank
    // What Next() raises for a line, at that column of the line.
    struct TProblem {
        int Column = 0;
        std::string Text;
    };
    // `text` must outlive the object; `fileName` is the file as messages
    // name it; `linesBefore` lines of the file come before `text`.
    TTextLines(std::string_view text, const std::string& fileName, int linesBefore = 0);

    // Moves to the next line; false after the last.
    bool Next();
    // The same without raising: a line Next() refuses is then Blank and
    // Problem() says why, for a caller that learns its line number later.
    bool NextOrProblem();
    const std::optional<TProblem>& Problem() const { return FProblem; }
    std::string_view Line() const { return FLine; }
    // Where the line starts in the text, and where the line after it starts.
    std::size_t Begin() const { return FBegin; }
    std::size_t End() const { return FEnd; }
    TKind Kind() const { return FKind; }
    // The section's name or the entry's key, trimmed as the accessor trims it.
    std::string_view Name() const { return FName; }
    // Of the line's first character that is not blank.
    TTextPlace Place() const { return FPlace; }

private:
    bool TakeEntry(std::size_t first);
    void Classify();
    void SetProblem(int column, std::string text);

    std::string_view FText;
    const std::string& FFileName;
    vcl::TLineBreaks FBreaks;
    std::size_t FBegin = 0;
    std::size_t FEnd = 0;
    int FLineNo = 0;
    std::string_view FLine;
    TKind FKind = TKind::Blank;
    std::string_view FName;
    TTextPlace FPlace;
    std::optional<TProblem> FProblem;
};

// Why a line longer than the accessor reads is refused, at its column 1.
std::string LineTooLongText();

// An entry of a section: its key is in the section's Keys, so that a record
// of every entry of a large file stays small.
struct TTextEntry {
    std::uint32_t KeyStart = 0;
    std::uint32_t KeySize = 0;
    TTextPlace Place;
    int FirstLine = 0; // of the same key earlier in its section, 0 if none
};

struct TTextSection {
    std::string Name; // "" for the lines before the first header
    TTextPlace Place; // of its "[", or line 0 for the part before the first header
    std::vector<TTextEntry> Entries;
    int FirstLine = 0; // of an earlier section of the same name, 0 if none
    std::string Keys; // the entries' keys one after another, trimmed as the accessor takes them

    std::string_view Key(const TTextEntry& entry) const
    {
        return std::string_view(Keys).substr(entry.KeyStart, entry.KeySize);
    }
    // The key's first entry; null if none. The index of the keys is made
    // when the section is first asked, so only sections asked about have one.
    const TTextEntry* FindEntry(std::string_view key) const;

    mutable std::optional<TNameIndex> EntryIndex; // into Entries
};

struct TLangFileText {
    std::string FileName;
    // Sections[0] holds the entries before the first header.
    std::vector<TTextSection> Sections;
    // The first byte of each line that is not valid UTF-8.
    std::vector<TTextPlace> InvalidUtf8;
    TNameIndex SectionIndex; // into Sections

    // The first section of that name, as the accessor finds it; null if none.
    const TTextSection* FindSection(std::string_view name) const;
    // The key's first entry in that section; null if none.
    const TTextEntry* FindEntry(std::string_view section, std::string_view key) const;
};

// The column of the line's first byte that is not valid UTF-8, or 0.
int FirstInvalidUtf8(std::string_view line);

using vcl::IniNameKey;
using vcl::SameIniName;

// Every line of the text at `path`, shown as `fileName` in messages, read
// through a buffer: EInputError when it cannot be read and, as TTextLines
// raises it, at a line that the accessor would drop.
TLangFileText ReadLangFileText(const std::string& path, const std::string& fileName);
// The same for the text (as vcl::IniFileText gives it) already read.
TLangFileText ParseLangFileText(std::string_view text, const std::string& fileName);
// The file's text as the accessor reads it (vcl::IniFileText), in one read;
// EInputError when it cannot be read.
std::string ReadLangFileTextBytes(const std::string& path, const std::string& fileName);

// Whether a section's entries are recorded, by its name.
using TSectionFilter = std::function<bool(std::string_view name)>;

// The line of each entry of the first section of each name a filter keeps,
// in the order the accessor lists them (ReadSectionValues lists every entry
// line of that section, a key met again included): 4 bytes an entry, and
// for a section with entries its name once. A section without entries is
// not recorded, since the accessor lists none of it.
class TEntryLines {
public:
    // The line of the `index`-th entry the accessor lists of `section`; 0
    // where the section has no such entry.
    int Line(std::string_view section, std::size_t index) const;

private:
    friend class TEntryLinesReader;
    std::string_view NameAt(std::size_t section) const;

    std::string FNames; // each section's name after its size, 4 bytes in the machine's order
    std::vector<std::uint32_t> FNameStarts; // of each section in FNames
    std::vector<std::uint32_t> FFirstEntries; // of each section in FLines
    std::vector<std::uint32_t> FLines;
    TNameIndex FIndex; // into FNameStarts
};

// The absolute path of the language file named `fileName`: EInputError for
// a folder and a file that does not exist.
std::string LangFileOperandPath(const std::string& fileName);
// The entry lines of the sections `keep` names in the language file named
// `fileName` (see LangFileOperandPath), every line checked as
// ReadLangFileText checks it.
struct TExistingLangFile {
    std::string Path;
    TEntryLines Entries;
};
TExistingLangFile ReadExistingLangFile(const std::string& fileName, const TSectionFilter& keep);

} // namespace xktcli
