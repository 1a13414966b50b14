// A language file's text read once, line by line, without holding it: in
// stretches, as many as the INI accessor scans it in, each on a thread of
// its own through a buffer of its own. Every line is checked as TTextLines
// checks it, and each section is kept as where it stands and a hash of its
// lines, so that two states of a file compare section by section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/IniScan.h"

namespace langfile {
class TLanguagesOfSections;
}

namespace xktcli {

// Lines taken as a sequence: a hash of each line (its break included),
// combined in order, and how many there are. Two runs of lines compare
// equal when their hashes are equal.
struct TLineRun {
    std::uint64_t Hash = 0;
    std::size_t Lines = 0;

    void Add(std::string_view line);
    // This run followed by `next`.
    void Append(const TLineRun& next);
    bool operator==(const TLineRun&) const = default;
};

// A header line and the lines up to the next header, where the next block
// starts (TScannedText::End). Its line and name are in the text's Headers,
// so that a record of millions of sections stays small.
// A run stands for sections one after another that the scan was not asked
// to keep, or that repeat the name of one kept before: its header is the
// first one's, its Body every line after it, and after that header the run
// keeps in Headers those of its headers that name a language first
// (LanguageHeaders bytes), as every header would, unless the text keeps
// none of them (TScannedText::RunHeadersKept).
struct TScannedBlock {
    std::size_t HeaderStart = 0; // offset in the text
    std::size_t HeaderAt = 0; // in Headers
    int Line = 0; // of the header, from 1
    std::uint32_t HeaderSize = 0; // with its break: no longer than the longest line the accessor reads
    std::uint32_t NameFrom = 0; // in the header
    std::uint32_t NameSize = 0;
    std::uint32_t LanguageHeaders = 0;
    bool Run = false;
    // A run with a section of a name that the scan keeps, or of one that an
    // operation may change (TWatchSection).
    bool HoldsKept = false;
    // A run of sections that each repeat the name of one kept before it,
    // which the accessor does not read: none of them is kept or compared.
    bool OnlyRepeated = false;
    bool First = false; // not a run, and the first section of its name: set by the state that keeps it
    TLineRun Body;

    std::size_t BodyStart() const { return HeaderStart + HeaderSize; }
};

struct TScannedText {
    std::size_t Size = 0;
    TLineRun Lead; // the lines before the first header
    // Every header, in file order; not a vector, which would be held two or
    // three times over while it grows to millions of blocks.
    std::deque<TScannedBlock> Blocks;
    std::string Headers; // the blocks' header lines with their breaks, one after another
    // False where the runs' headers that name a language first would have
    // taken more than an eighth of the text: they are read again from it
    // where they are asked for (AnyHeaderIn), and no run has LanguageHeaders.
    bool RunHeadersKept = true;
    // False where the scan only counted the lines of the runs
    // (TRunLines::Counted): their hashes then stand for nothing.
    bool RunsHashed = true;
    // Of the sections in runs, those that the scan's `watch` names.
    std::size_t WatchedInRuns = 0;
    // Where the scan was asked for them (TAccessorHeaders::Kept), every
    // header line as the INI accessor's own scan keeps it, so that the
    // accessor need not read the file again (vcl::TOfferedIniHeaders);
    // Dense, keeping none, where they would take too much of the text.
    std::optional<vcl::TScannedHeaders> AccessorHeaders;

    // A header line of `header.size()` bytes at `headerStart` of the text;
    // `name` (trimmed) is part of `header`.
    void AddBlock(std::string_view header, std::string_view name, std::size_t headerStart, int line);
    // Where the block at `index` ends: where the next one starts, or the text ends.
    std::size_t End(std::size_t index) const
    {
        return index + 1 < Blocks.size() ? Blocks[index + 1].HeaderStart : Size;
    }
    // The line with its break.
    std::string_view Header(const TScannedBlock& block) const
    {
        return std::string_view(Headers).substr(block.HeaderAt, block.HeaderSize);
    }
    std::string_view Name(const TScannedBlock& block) const
    {
        return Header(block).substr(block.NameFrom, block.NameSize);
    }
    // A run's headers after its first that name a language first, with their breaks.
    std::string_view LanguageHeaders(const TScannedBlock& block) const
    {
        return HeaderWithLanguageHeaders(block).substr(block.HeaderSize);
    }
    // Its header followed by those: they are kept one after the other.
    std::string_view HeaderWithLanguageHeaders(const TScannedBlock& block) const
    {
        return std::string_view(Headers).substr(
            block.HeaderAt, std::size_t(block.HeaderSize) + block.LanguageHeaders);
    }
};

// Which sections a scan keeps one by one; the others it keeps as runs. None: every one.
using TKeepSection = std::function<bool(std::string_view name)>;
// Of the sections a scan keeps in runs, those an operation may still
// change: a run that holds one is told by HoldsKept. None: no such section.
using TWatchSection = std::function<bool(std::string_view name)>;

// Whether a scan hashes the lines of its runs, or only counts them for a
// record that never compares its runs with another's (one handed over to a
// working copy, which writes each run anew).
enum class TRunLines { Hashed, Counted };

// Whether a scan also keeps every header as the INI accessor keeps them.
enum class TAccessorHeaders { Skipped, Kept };

// Reads up to `size` bytes of the text at `offset` into `into`; fewer only
// where the text ends.
using TReadText = std::function<std::size_t(std::size_t offset, char* into, std::size_t size)>;

// Hands the text of `size` bytes to `lines` in pieces of whole lines, in
// order, read through one buffer on this thread.
void ReadLinePieces(
    const TReadText& read, std::size_t size, const std::function<void(std::string_view)>& lines);

// The block whose header line starts at `offset` of a text of `size` bytes,
// about `expected` bytes long, up to the next header line, which is `Next`
// (empty at the end of the text), where the found Text's Size ends. Its Line counts from 1. None when no line
// starts at `offset` or it is not a header, and at a line that ScanLangText
// refuses.
struct TScannedBlockAt {
    TScannedText Text; // the one block
    std::string Next;
};
std::optional<TScannedBlockAt> ScanLangBlockAt(const TReadText& read, std::size_t size, std::size_t offset,
    std::size_t expected, const std::string& fileName);

// The header lines among the `length` bytes of lines of a text of `size`
// bytes from `offset` on, in order, each with its break and its name, until
// `found` returns true; true when it did. Lines that ScanLangText refuses
// are passed over.
bool AnyHeaderIn(const TReadText& read, std::size_t size, std::size_t offset, std::size_t length,
    const std::string& fileName,
    const std::function<bool(std::string_view header, std::string_view name)>& found);

// The lines of a text of `size` bytes from `offset` on, `length` bytes of
// them; none where a line does not start at `offset` or end there, or one
// is one that ScanLangText refuses.
std::optional<TLineRun> ScanLineRunAt(const TReadText& read, std::size_t size, std::size_t offset,
    std::size_t length, const std::string& fileName);

// Scans a text of `size` bytes, keeping the sections `keep` names one by
// one, the first of each name, and the others as runs, those `watch` names
// marked in theirs, their lines hashed or counted as `runLines` says.
// EInputError at the first line, in file order, that TTextLines refuses,
// and for a line longer than the accessor reads (vcl::IniMaxLineLength).
TScannedText ScanLangText(const TReadText& read, std::size_t size, const std::string& fileName,
    const TKeepSection& keep = {}, const TWatchSection& watch = {}, TRunLines runLines = TRunLines::Hashed,
    TAccessorHeaders accessorHeaders = TAccessorHeaders::Skipped);
// The same checks of every line, keeping nothing of the text but the
// languages of its sections, added to `languages`.
void CheckLangTextLines(const TReadText& read, std::size_t size, const std::string& fileName,
    langfile::TLanguagesOfSections& languages);

} // namespace xktcli
