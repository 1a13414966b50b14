/*
 * Holds a language file's text and finds sections, entries and line numbers in it by byte offset.
 * The constructor reads the text and makes one pass, Scan, which reports findings and fills the
 * section index, the block table of line numbers and the list of later duplicate keys. Lookups
 * then go from a name's hash to an offset and read the name again from the text there. ContentEnd,
 * on which nearly all of them rest, uses the block table while Scan is still filling it, so the
 * order of steps in Scan matters.
 */
#include "CheckedFile.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "Errors.h"
#include "vcl/IniText.h"

namespace xktcli {

namespace {

// A line's number is counted from the first line of its block of this many bytes.
constexpr std::size_t LineBlock = 256;

std::size_t NameHash(std::string_view name)
{
    return vcl::TIniNameHash {}(name);
}

void RefuseLargerThanTheAccessorReads(const std::string& path, const std::string& fileName)
{
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    // A size that cannot be determined refuses nothing here; the file then goes on to
    // ReadLangFileTextBytes. The check comes first so that a file known to be too large is not
    // read into memory.
    if (!ec && size > vcl::IniMaxFileSize)
        throw EInputError(fileName,
            "the file is larger than " + std::to_string(vcl::IniMaxFileSize)
                + " bytes, the most the platform reads");
}

struct THeaderCount {
    std::size_t Headers = 0;
    std::size_t Dotted = 0; // whose name holds a "."
};

// Counts ahead of the pass so that Scan can make room in FSections and FDotted once. Repeated
// headers are counted too, so both numbers are upper limits for the distinct names.
THeaderCount CountHeaderLines(std::string_view text)
{
    THeaderCount count;
    vcl::ScanHeaders(text, 0, [&](const vcl::THeaderLine& header) {
        ++count.Headers;
        count.Dotted += header.Name.find('.') != std::string_view::npos;
        return true;
    });
    return count;
}

} // namespace

TCheckedFile::TCheckedFile(const std::string& path, const std::string& fileName, TTextFindings& findings)
    : FFileName(fileName)
{
    RefuseLargerThanTheAccessorReads(path, fileName);
    FText = ReadLangFileTextBytes(path, fileName);
    FHasCr = FText.find('\r') != std::string::npos;
    Scan(findings);
}

// The next line starts at the latest where the next block's first line
// does, or, while the pass has not reached that block, where the pass is:
// the search for a break never runs past it.
std::size_t TCheckedFile::ContentEnd(std::size_t lineStart) const
{
    // For a line at 300 the block is 2, and the limit is the first line start at or after byte
    // 512. That is never before the start of the line after this one, so the line's own break lies
    // within the limit.
    const std::size_t block = lineStart / LineBlock + 1;
    const std::size_t limit = block < FBlockLineStart.size() ? FBlockLineStart[block]
        : lineStart < FScanned                               ? FScanned
                                                             : FText.size();
    const char* text = FText.data();
    const void* lf = std::memchr(text + lineStart, '\n', limit - lineStart);
    const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text) : limit;
    // A CR ends the line whether it stands alone or before an LF. Where lines end in CR alone, the
    // search for LF may find nothing or a later line's break, and this second search corrects the
    // end.
    const void* cr = FHasCr ? std::memchr(text + lineStart, '\r', end - lineStart) : nullptr;
    return cr ? static_cast<std::size_t>(static_cast<const char*>(cr) - text) : end;
}

std::size_t TCheckedFile::NextLineStart(std::size_t contentEnd) const
{
    // A last line without a break leads to the end of the text, which is what stops the loops that
    // step from line to line.
    if (contentEnd >= FText.size())
        return FText.size();
    const bool crLf
        = FText[contentEnd] == '\r' && contentEnd + 1 < FText.size() && FText[contentEnd + 1] == '\n';
    return contentEnd + (crLf ? 2 : 1);
}

std::string_view TCheckedFile::LineAt(std::size_t offset) const
{
    return std::string_view(FText).substr(offset, ContentEnd(offset) - offset);
}

std::string_view TCheckedFile::NameAt(std::size_t offset) const
{
    // The name is read from the text on each call, which lets the indexes hold offsets alone. The
    // offset must be the start of a line.
    return vcl::ClassifyIniLine(LineAt(offset)).Name;
}

// The entry lines from `from`, a line start, up to the next header or `to`:
// line(offset, parts, line). The pass over the text has checked every line.
template <class F> void TCheckedFile::ForEachEntryLine(std::size_t from, std::size_t to, F&& line) const
{
    for (std::size_t at = from; at < to;) {
        const std::size_t end = ContentEnd(at);
        const std::string_view text = std::string_view(FText).substr(at, end - at);
        const vcl::TIniLineParts parts = vcl::ClassifyIniLine(text);
        if (parts.Kind == vcl::TIniLineKind::Header)
            return;
        if (parts.Kind == vcl::TIniLineKind::Entry)
            line(at, parts, text);
        at = NextLineStart(end);
    }
}

// Adds the line at `offset` under `name` unless an earlier line has the
// name, in a table made with room for every name it takes. The earlier
// line, if any.
std::optional<std::uint32_t> TCheckedFile::AddName(
    vcl::TIniOffsetIndex& index, std::string_view name, std::uint32_t offset) const
{
    // Different names can share a hash, so SameIniName compares the names themselves.
    const vcl::TIniOffsetIndex::TPlaced placed = index.Place(
        NameHash(name), offset, [&](std::uint32_t at) { return vcl::SameIniName(NameAt(at), name); });
    if (placed.Result == vcl::TIniOffsetIndex::TAdded::Present)
        return placed.Offset;
    return std::nullopt;
}

std::size_t TCheckedFile::EntryLinesFrom(std::size_t lineStart) const
{
    std::size_t count = 0;
    ForEachEntryLine(
        lineStart, FText.size(), [&](std::size_t, const vcl::TIniLineParts&, std::string_view) { ++count; });
    return count;
}

void TCheckedFile::Scan(TTextFindings& findings)
{
    const THeaderCount headers = CountHeaderLines(FText);
    FSections.Reset(headers.Headers);
    FDotted.reserve(headers.Dotted);
    vcl::TIniOffsetIndex keys; // of the section being read, when it is the first of its name
    bool beforeFirstHeader = true;
    bool firstOfName = false;
    std::string_view section;
    TTextLines lines(FText, FFileName);
    while (lines.Next()) {
        // Set before anything looks up an earlier line: ContentEnd takes this as its limit for a
        // line whose next block is not in the table yet. Without it, such a search could run on
        // through the rest of the text.
        FScanned = lines.Begin();
        const TTextPlace place = lines.Place();
        // A long line can cover whole blocks in which no line starts. With lines at 0 and 700,
        // blocks 1 and 2 both get 700, so the table has no gaps.
        while (FBlockLineStart.size() * LineBlock <= lines.Begin()) {
            FBlockLineStart.push_back(static_cast<std::uint32_t>(lines.Begin()));
            FBlockLine.push_back(static_cast<std::uint32_t>(place.Line));
        }
        if (lines.Line().size() > vcl::IniMaxLineLength)
            throw EInputError(FFileName, place.Line, 1, LineTooLongText());
        // Zero means that the line is valid. Only the first bad column is asked for, so a line
        // gives at most one such finding.
        if (const int column = FirstInvalidUtf8(lines.Line()))
            findings.InvalidUtf8({ place.Line, column });
        const auto offset = static_cast<std::uint32_t>(lines.Begin());
        const std::string_view name = lines.Name();
        if (lines.Kind() == TTextLines::TKind::Header) {
            beforeFirstHeader = false;
            const std::optional<std::uint32_t> first = AddName(FSections, name, offset);
            // Under a repeated header this stays false, so the entries there are neither checked
            // for duplicate keys nor put in FLaterKeys.
            firstOfName = !first;
            if (first)
                findings.DuplicateSection(place, name, PlaceAt(*first).Line);
            else if (name.find('.') != std::string_view::npos)
                FDotted.push_back(offset);
            section = name;
            // No room marks a section whose entries have not begun. The table is sized at its
            // first entry, so a section without entries needs none.
            keys.Reset(0);
        } else if (lines.Kind() == TTextLines::TKind::Entry && beforeFirstHeader) {
            findings.EntryBeforeFirstSection(place, name);
        } else if (lines.Kind() == TTextLines::TKind::Entry && firstOfName) {
            // The section's first entry: the table gets room for the
            // entry lines up to the next header, which it never outgrows.
            if (keys.Room() == 0)
                keys.Reset(EntryLinesFrom(offset));
            const std::optional<std::uint32_t> first = AddName(keys, name, offset);
            if (first) {
                findings.DuplicateKey(place, section, name, PlaceAt(*first).Line);
                // Offsets are added in rising order, which the binary search in ForEachFirstEntry
                // depends on.
                FLaterKeys.push_back(offset);
            }
        }
    }
    // From here on, a line in the last block has the end of the text as its limit.
    FScanned = FText.size();
    FDotted.shrink_to_fit();
}

std::optional<std::uint32_t> TCheckedFile::FindSection(std::string_view name) const
{
    return FSections.Find(
        NameHash(name), [&](std::uint32_t at) { return vcl::SameIniName(NameAt(at), name); });
}

std::size_t TCheckedFile::BodyStart(std::uint32_t header) const
{
    return NextLineStart(ContentEnd(header));
}

TTextPlace TCheckedFile::PlaceAt(std::size_t lineStart) const
{
    const std::size_t block = lineStart / LineBlock;
    int line = static_cast<int>(FBlockLine[block]);
    for (std::size_t i = FBlockLineStart[block]; i < lineStart; ++i)
        if (FText[i] == '\n' || (FText[i] == '\r' && (i + 1 == FText.size() || FText[i + 1] != '\n')))
            ++line;
    const vcl::TIniLineParts parts = vcl::ClassifyIniLine(LineAt(lineStart));
    return { line, parts.Kind == vcl::TIniLineKind::Blank ? 1 : static_cast<int>(parts.First) + 1 };
}

TTextPlace TCheckedFile::SectionPlace(std::string_view name) const
{
    const std::optional<std::uint32_t> header = FindSection(name);
    return header ? PlaceAt(*header) : TTextPlace {};
}

TTextPlace TCheckedFile::PlaceOf(std::string_view section, std::string_view key) const
{
    const std::optional<std::uint32_t> header = FindSection(section);
    if (!header)
        return {};
    const std::size_t body = BodyStart(*header);
    // The key index is made at the first question about a section and kept under its header's
    // offset until DropKeyIndexes, so further questions about that section need no new walk over
    // its lines.
    auto [index, made] = FKeyIndexes.try_emplace(*header);
    vcl::TIniOffsetIndex& keys = index->second;
    if (made) {
        std::size_t count = 0;
        ForEachEntryLine(
            body, FText.size(), [&](std::size_t, const vcl::TIniLineParts&, std::string_view) { ++count; });
        // The entries are counted in a walk of their own because the table needs its room before
        // the first key goes in.
        keys.Reset(count);
        ForEachEntryLine(
            body, FText.size(), [&](std::size_t at, const vcl::TIniLineParts& parts, std::string_view) {
                keys.Add(NameHash(parts.Name), static_cast<std::uint32_t>(at),
                    [&](std::uint32_t other) { return vcl::SameIniName(NameAt(other), parts.Name); });
            });
    }
    const std::optional<std::uint32_t> entry
        = keys.Find(NameHash(key), [&](std::uint32_t at) { return vcl::SameIniName(NameAt(at), key); });
    return PlaceAt(entry ? *entry : *header);
}

void TCheckedFile::ForEachFirstEntry(
    std::uint32_t header, const std::function<void(std::uint32_t line)>& entry) const
{
    // The section's later keys, in file order as the section's lines are.
    auto later = std::lower_bound(FLaterKeys.begin(), FLaterKeys.end(), header);
    ForEachEntryLine(
        BodyStart(header), FText.size(), [&](std::size_t at, const vcl::TIniLineParts&, std::string_view) {
            if (later != FLaterKeys.end() && *later == at)
                ++later;
            else
                entry(static_cast<std::uint32_t>(at));
        });
}

std::string_view TCheckedFile::KeyAt(std::uint32_t line) const
{
    const char* text = FText.data();
    // The line must be an entry line: its "=" is taken to exist, and the search is bounded only by
    // the end of the text.
    const auto* equals = static_cast<const char*>(std::memchr(text + line, '=', FText.size() - line));
    return vcl::TrimIniBlanks(std::string_view(text + line, static_cast<std::size_t>(equals - text) - line));
}

std::pair<std::string_view, std::string_view> TCheckedFile::EntryAt(std::uint32_t line) const
{
    const std::string_view text = LineAt(line);
    const vcl::TIniLineParts parts = vcl::ClassifyIniLine(text);
    return { parts.Name, vcl::ReadIniValue(text.substr(parts.Equals + 1)) };
}

} // namespace xktcli
