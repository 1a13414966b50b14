// A language file as a check reads it: its text read once and held, and
// only what finds a place in it kept beside it. A section is where its
// header line stands, found by name as the accessor finds it; its entries
// are read from its lines by the accessor's rules when a check asks for
// them, and a line's number comes from a table of where every few hundred
// bytes' first line starts. So the record of a file of millions of lines,
// sections or entries costs a small part of the text.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LangFileText.h"
#include "vcl/IniIndex.h"

namespace xktcli {

// What the pass over the text finds that the accessor passes over without a
// word, in file order.
class TTextFindings {
public:
    virtual ~TTextFindings() = default;
    virtual void InvalidUtf8(TTextPlace place) = 0;
    virtual void DuplicateSection(TTextPlace place, std::string_view name, int firstLine) = 0;
    virtual void DuplicateKey(TTextPlace place, std::string_view section, std::string_view key, int firstLine)
        = 0;
    virtual void EntryBeforeFirstSection(TTextPlace place, std::string_view key) = 0;
};

class TCheckedFile {
public:
    // Reads the file at `path` (shown as `fileName`) once and goes through
    // its lines, telling `findings` what it finds. EInputError as
    // TTextLines raises it, for a line or a file larger than the accessor
    // reads, and when the file cannot be read.
    TCheckedFile(const std::string& path, const std::string& fileName, TTextFindings& findings);

    const std::string& FileName() const { return FFileName; }
    // Where the header of the first section of each name that holds a "."
    // stands, in file order, handed over once: the file keeps no copy.
    std::vector<std::uint32_t> TakeDottedHeaders() { return std::move(FDotted); }
    // The name of the section whose header line starts at `header`.
    std::string_view SectionNameAt(std::uint32_t header) const { return NameAt(header); }
    bool HasSection(std::string_view name) const { return FindSection(name).has_value(); }
    // Where the header of the first section of that name starts; none if none.
    std::optional<std::uint32_t> SectionHeader(std::string_view name) const { return FindSection(name); }
    // The place of the first section of that name's "["; no place if none.
    TTextPlace SectionPlace(std::string_view name) const;
    // The place of the key's first entry in the first section of that name;
    // the section's place when it lacks the key.
    TTextPlace PlaceOf(std::string_view section, std::string_view key) const;
    // Calls entry(line) with where each entry of the section whose header
    // line starts at `header` starts, in file order, each key once: its
    // first entry, as the accessor reads it. `header` is one of DottedHeaders().
    void ForEachFirstEntry(std::uint32_t header, const std::function<void(std::uint32_t line)>& entry) const;
    // The key and the value (as the accessor reads it) of the entry line at `line`.
    std::pair<std::string_view, std::string_view> EntryAt(std::uint32_t line) const;
    // The same key alone, which is found without looking for the line's end.
    std::string_view KeyAt(std::uint32_t line) const;
    // The place of the line that starts at `lineStart`.
    TTextPlace PlaceAt(std::size_t lineStart) const;
    // Frees the indexes PlaceOf made of sections' keys.
    void DropKeyIndexes() const { FKeyIndexes.clear(); }

private:
    void Scan(TTextFindings& findings);
    std::optional<std::uint32_t> FindSection(std::string_view name) const;
    // Where the line that starts at `lineStart` ends, its break not counted.
    std::size_t ContentEnd(std::size_t lineStart) const;
    std::size_t NextLineStart(std::size_t contentEnd) const;
    std::string_view LineAt(std::size_t offset) const;
    std::string_view NameAt(std::size_t offset) const;
    // Where the lines after the header at `header` start.
    std::size_t BodyStart(std::uint32_t header) const;
    template <class F> void ForEachEntryLine(std::size_t from, std::size_t to, F&& line) const;
    std::optional<std::uint32_t> AddName(
        vcl::TIniOffsetIndex& index, std::string_view name, std::uint32_t offset) const;
    // How many entry lines there are from `lineStart` up to the next header.
    std::size_t EntryLinesFrom(std::size_t lineStart) const;

    std::string FFileName;
    std::string FText;
    bool FHasCr = false; // else only LF ends a line
    vcl::TIniOffsetIndex FSections; // the first header line of each name
    std::vector<std::uint32_t> FDotted; // header lines, in file order
    std::vector<std::uint32_t> FLaterKeys; // entry lines of keys an earlier line of their section has
    // For every LineBlock bytes of the text, the first line that starts in
    // or after it: where it starts and its number.
    std::vector<std::uint32_t> FBlockLineStart;
    std::vector<std::uint32_t> FBlockLine;
    std::size_t FScanned = 0; // where the pass over the text is, once through it the end
    mutable std::map<std::uint32_t, vcl::TIniOffsetIndex> FKeyIndexes; // by header line
};

} // namespace xktcli
