#include "LangFileText.h"

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Errors.h"
#include "LangFileScan.h"
#include "LangFileSource.h"
#include "TextOut.h"

namespace xktcli {

namespace {

// Whether the eight bytes at `p` are all ASCII.
bool AsciiWordAt(std::string_view text, std::size_t p)
{
    std::uint64_t word = 0;
    if (p + sizeof word > text.size())
        return false;
    std::memcpy(&word, text.data() + p, sizeof word);
    return (word & 0x8080808080808080u) == 0;
}

} // namespace

int FirstInvalidUtf8(std::string_view line)
{
    for (std::size_t p = 0; p < line.size();) {
        // Eight bytes a step where they are ASCII, as most text is.
        if (AsciiWordAt(line, p)) {
            p += 8;
            continue;
        }
        if (static_cast<unsigned char>(line[p]) < 0x80) {
            ++p;
            continue;
        }
        const std::size_t n = Utf8SequenceLength(line, p);
        if (n == 0)
            return static_cast<int>(p) + 1;
        p += n;
    }
    return 0;
}

namespace {

constexpr std::size_t ReadChunkSize = std::size_t(1) << 20;

// A byte-order mark is all that vcl::IniFileText looks for before it
// converts; a file without one is its own text and needs no second copy.
std::string TextOfBytes(std::string bytes)
{
    constexpr std::size_t MarkLength = 4;
    const std::string_view start = std::string_view(bytes).substr(0, MarkLength);
    const std::string textStart = vcl::IniFileText(start);
    if (textStart == start)
        return bytes;
    if (start.ends_with(textStart)) {
        bytes.erase(0, start.size() - textStart.size());
        return bytes;
    }
    return vcl::IniFileText(bytes);
}

} // namespace

const TTextSection* TLangFileText::FindSection(std::string_view name) const
{
    const std::optional<std::size_t> index
        = SectionIndex.Find(name, [&](std::size_t i) { return Sections[i].Name; });
    return index ? &Sections[*index] : nullptr;
}

const TTextEntry* TTextSection::FindEntry(std::string_view key) const
{
    auto keyAt = [&](std::size_t i) { return Key(Entries[i]); };
    if (!EntryIndex) {
        EntryIndex.emplace();
        for (std::size_t i = 0; i < Entries.size(); ++i)
            EntryIndex->Add(keyAt(i), i, keyAt);
    }
    const std::optional<std::size_t> index = EntryIndex->Find(key, keyAt);
    return index ? &Entries[*index] : nullptr;
}

const TTextEntry* TLangFileText::FindEntry(std::string_view section, std::string_view key) const
{
    const TTextSection* s = FindSection(section);
    return s ? s->FindEntry(key) : nullptr;
}

TTextLines::TTextLines(std::string_view text, const std::string& fileName, int linesBefore)
    : FText(text)
    , FFileName(fileName)
    , FBreaks(text)
    , FLineNo(linesBefore)
{
}

bool TTextLines::Next()
{
    const bool moved = NextOrProblem();
    if (FProblem)
        throw EInputError(FFileName, FLineNo, FProblem->Column, FProblem->Text);
    return moved;
}

bool TTextLines::NextOrProblem()
{
    if (FEnd >= FText.size())
        return false;
    FBegin = FEnd;
    ++FLineNo;
    std::size_t first = FBegin;
    while (first < FText.size() && vcl::IsIniBlank(FText[first]))
        ++first;
    if (TakeEntry(first))
        return true;
    const std::size_t end = FBreaks.ContentEnd(first);
    FLine = FText.substr(FBegin, end - FBegin);
    FEnd = FBreaks.NextLineStart(end);
    Classify();
    return true;
}

namespace {

constexpr std::uint64_t ByteOnes = 0x0101010101010101u;
constexpr std::uint64_t ByteHighs = ByteOnes << 7;

// The bytes of `word` equal to `c`, each by its high bit: a borrow may mark
// bytes above one that is, so only the lowest mark is sure.
std::uint64_t BytesEqual(std::uint64_t word, char c)
{
    const std::uint64_t x = word ^ (ByteOnes * static_cast<unsigned char>(c));
    return (x - ByteOnes) & ~x & ByteHighs;
}

// The bytes below 14, of which LF (10) and CR (13) are the line breaks, and
// most of the others are rare in text: one test in place of two.
std::uint64_t LowBytes(std::uint64_t word)
{
    return (word - ByteOnes * 14) & ~word & ByteHighs;
}

bool IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Most lines are shorter than this: past it a line is left to TLineBreaks,
// whose memchr costs less on a long one.
constexpr std::size_t EntryNearBytes = 256;

// Where the first line break (with `Equals`, or "=") stands among the
// EntryNearBytes bytes of `text` from `from` on, eight bytes a step; the
// text's size where it ends first, NoIniPos where none of them is one.
template <bool Equals> std::size_t FindLineBytesNear(std::string_view text, std::size_t from)
{
    auto hit = [](char c) { return IsLineBreak(c) || (Equals && c == '='); };
    const std::size_t last = std::min(text.size(), from + EntryNearBytes);
    if constexpr (std::endian::native == std::endian::little) {
        for (; from + sizeof(std::uint64_t) <= last; from += sizeof(std::uint64_t)) {
            std::uint64_t word = 0;
            std::memcpy(&word, text.data() + from, sizeof word);
            std::uint64_t marks = LowBytes(word);
            if constexpr (Equals)
                marks |= BytesEqual(word, '=');
            if (marks == 0)
                continue;
            // A tab or another low byte that ends nothing: the rest of the word one by one.
            for (std::size_t at = from + static_cast<std::size_t>(std::countr_zero(marks)) / 8;
                 at < from + sizeof word; ++at)
                if (hit(text[at]))
                    return at;
        }
    }
    for (; from < last; ++from)
        if (hit(text[from]))
            return from;
    return last == text.size() ? last : vcl::NoIniPos;
}

} // namespace

// The common line, "key=value", read in one pass where its first byte that
// is not blank starts no other kind of line; false, taking nothing, for any
// other line, which Classify() reads by the accessor's rules.
bool TTextLines::TakeEntry(std::size_t first)
{
    if (first == FText.size() || FText[first] == '[' || FText[first] == ';' || IsLineBreak(FText[first]))
        return false;
    const std::size_t equals = FindLineBytesNear<true>(FText, first);
    if (equals == vcl::NoIniPos || equals == FText.size() || FText[equals] != '=')
        return false;
    std::size_t end = FindLineBytesNear<false>(FText, equals + 1);
    if (end == vcl::NoIniPos)
        end = FBreaks.ContentEnd(equals + 1);
    FLine = FText.substr(FBegin, end - FBegin);
    FEnd = FBreaks.NextLineStart(end);
    FKind = TKind::Entry;
    std::size_t keyEnd = equals;
    while (keyEnd > first && vcl::IsIniBlank(FText[keyEnd - 1]))
        --keyEnd;
    FName = FText.substr(first, keyEnd - first);
    FPlace = { FLineNo, static_cast<int>(first - FBegin) + 1 };
    FProblem.reset();
    return true;
}

void TTextLines::SetProblem(int column, std::string text)
{
    FProblem = TProblem { column, std::move(text) };
    FKind = TKind::Blank;
    FName = {};
}

// The accessor's rules for what a line is; where it would drop a line
// silently, the tool says why.
void TTextLines::Classify()
{
    const vcl::TIniLineParts parts = vcl::ClassifyIniLine(FLine);
    FKind = TKind::Blank;
    FName = {};
    FProblem.reset();
    FPlace = { FLineNo, parts.Kind == vcl::TIniLineKind::Blank ? 1 : static_cast<int>(parts.First) + 1 };
    if (parts.Kind == vcl::TIniLineKind::Blank || parts.Kind == vcl::TIniLineKind::Comment)
        return;
    if (FLine[parts.First] == '[') {
        if (parts.Kind != vcl::TIniLineKind::Header)
            return SetProblem(FPlace.Column, "section header without its closing ']'");
        if (!vcl::TrimIniBlanks(FLine.substr(parts.Close + 1)).empty())
            return SetProblem(static_cast<int>(parts.Close) + 2,
                "text after the section header's ']' (the platform ignores it)");
        if (parts.Name.empty())
            return SetProblem(FPlace.Column, "section header without a name");
        FName = parts.Name;
        FKind = TKind::Header;
        return;
    }
    if (parts.Kind != vcl::TIniLineKind::Entry)
        return SetProblem(FPlace.Column,
            "neither an entry (key=value), a section header nor a comment (the platform ignores it)");
    FName = parts.Name;
    FKind = TKind::Entry;
}

std::string LineTooLongText()
{
    return "a line longer than " + std::to_string(vcl::IniMaxLineLength)
        + " bytes, the longest the platform reads";
}

std::string ReadLangFileTextBytes(const std::string& path, const std::string& fileName)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EInputError(fileName, "cannot open the language file");
    // One read of the size the file has; more only if it grew meanwhile.
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::string bytes(ec ? ReadChunkSize : static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (in.read(bytes.data() + done, static_cast<std::streamsize>(bytes.size() - done))
        && in.peek() != std::ifstream::traits_type::eof()) {
        done = bytes.size();
        bytes.resize(done + ReadChunkSize);
    }
    bytes.resize(in ? bytes.size() : done + static_cast<std::size_t>(in.gcount()));
    if (in.bad())
        throw EInputError(fileName, "cannot read the language file");
    return TextOfBytes(std::move(bytes));
}

namespace {

// A language file's lines, taken in pieces of whole lines in file order.
class TLangFileTextReader {
    auto SectionName()
    {
        return [this](std::size_t i) { return std::string_view(FFile.Sections[i].Name); };
    }

public:
    explicit TLangFileTextReader(const std::string& fileName)
    {
        FFile.FileName = fileName;
        FFile.Sections.emplace_back();
        FFile.SectionIndex.Add("", 0, SectionName());
    }

    void Add(std::string_view piece)
    {
        TTextLines lines(piece, FFile.FileName, FLines);
        while (lines.Next()) {
            FLines = lines.Place().Line;
            if (int column = FirstInvalidUtf8(lines.Line()))
                FFile.InvalidUtf8.push_back({ FLines, column });
            if (lines.Kind() == TTextLines::TKind::Header)
                AddSection(lines);
            else if (lines.Kind() == TTextLines::TKind::Entry)
                AddEntry(lines);
        }
    }

    TLangFileText Finish()
    {
        EndSection();
        return std::move(FFile);
    }

private:
    void AddSection(const TTextLines& lines)
    {
        TTextSection section { std::string(lines.Name()), lines.Place(), {}, 0, {}, {} };
        const std::size_t first = FFile.SectionIndex.Add(section.Name, FFile.Sections.size(), SectionName());
        if (first != FFile.Sections.size())
            section.FirstLine = FFile.Sections[first].Place.Line;
        EndSection();
        FFile.Sections.push_back(std::move(section));
    }

    void AddEntry(const TTextLines& lines)
    {
        TTextSection& section = FFile.Sections.back();
        TTextEntry entry { static_cast<std::uint32_t>(section.Keys.size()),
            static_cast<std::uint32_t>(lines.Name().size()), lines.Place(), 0 };
        section.Keys += lines.Name();
        const std::size_t first = FKeysOfSection.Add(lines.Name(), section.Entries.size(),
            [&](std::size_t i) { return section.Key(section.Entries[i]); });
        if (first != section.Entries.size())
            entry.FirstLine = section.Entries[first].Place.Line;
        section.Entries.push_back(entry);
    }

    void EndSection()
    {
        FFile.Sections.back().Keys.shrink_to_fit();
        FFile.Sections.back().Entries.shrink_to_fit();
        FKeysOfSection = {};
    }

    TLangFileText FFile;
    int FLines = 0; // read so far
    TNameIndex FKeysOfSection; // of the section being read only: the first entry of each key
};

} // namespace

// Where the entries of the sections a filter keeps stand, taken in pieces
// of whole lines in file order.
class TEntryLinesReader {
public:
    TEntryLinesReader(const std::string& fileName, const TSectionFilter& keep)
        : FFileName(fileName)
        , FKeep(keep)
    {
    }

    void Add(std::string_view piece)
    {
        TTextLines lines(piece, FFileName, FLineCount);
        while (lines.Next()) {
            FLineCount = lines.Place().Line;
            if (lines.Kind() == TTextLines::TKind::Header)
                StartSection(lines.Name());
            else if (lines.Kind() == TTextLines::TKind::Entry)
                AddEntry();
        }
    }

    TEntryLines Finish()
    {
        FEntries.FNames.shrink_to_fit();
        FEntries.FNameStarts.shrink_to_fit();
        FEntries.FFirstEntries.shrink_to_fit();
        FEntries.FLines.shrink_to_fit();
        return std::move(FEntries);
    }

private:
    auto NameAt()
    {
        return [this](std::size_t i) { return FEntries.NameAt(i); };
    }

    // A section is recorded at its first entry, unless one of its name was.
    void StartSection(std::string_view name)
    {
        FRecording = false;
        FPending.reset();
        if (FKeep(name) && !FEntries.FIndex.Find(name, NameAt()))
            FPending.emplace(name);
    }

    void AddEntry()
    {
        if (FPending) {
            RecordSection(*FPending);
            FPending.reset();
            FRecording = true;
        }
        if (!FRecording)
            return;
        RequireRoom(FEntries.FLines.size() + 1);
        FEntries.FLines.push_back(static_cast<std::uint32_t>(FLineCount));
    }

    void RecordSection(std::string_view name)
    {
        const std::size_t start = FEntries.FNames.size();
        RequireRoom(start + sizeof(std::uint32_t) + name.size());
        const auto size = static_cast<std::uint32_t>(name.size());
        FEntries.FNames.append(reinterpret_cast<const char*>(&size), sizeof size);
        FEntries.FNames.append(name);
        FEntries.FNameStarts.push_back(static_cast<std::uint32_t>(start));
        FEntries.FFirstEntries.push_back(static_cast<std::uint32_t>(FEntries.FLines.size()));
        FEntries.FIndex.Add(name, FEntries.FNameStarts.size() - 1, NameAt());
    }

    // A file of at most IniMaxFileSize bytes never comes near it.
    void RequireRoom(std::size_t size) const
    {
        if (size > UINT32_MAX)
            throw EInputError(FFileName, "more section names or entries than the tool can count");
    }

    const std::string& FFileName;
    const TSectionFilter& FKeep;
    TEntryLines FEntries;
    int FLineCount = 0; // read so far
    std::optional<std::string> FPending; // the name of a section to record at its first entry
    bool FRecording = false; // the entries of the current section
};

namespace {

template <class TReader>
void ReadLangFilePieces(const std::string& path, const std::string& fileName, TReader& reader)
{
    const TLangFileSource source(path, fileName);
    if (!source.Exists())
        throw EInputError(fileName, "cannot open the language file");
    ReadLinePieces(
        [&](std::size_t offset, char* into, std::size_t size) { return source.Read(offset, into, size); },
        source.Size(), [&](std::string_view piece) { reader.Add(piece); });
}

} // namespace

std::string_view TEntryLines::NameAt(std::size_t section) const
{
    std::uint32_t size = 0;
    const std::size_t start = FNameStarts[section];
    std::memcpy(&size, FNames.data() + start, sizeof size);
    return std::string_view(FNames).substr(start + sizeof size, size);
}

int TEntryLines::Line(std::string_view section, std::size_t index) const
{
    const std::optional<std::size_t> found = FIndex.Find(section, [&](std::size_t i) { return NameAt(i); });
    if (!found)
        return 0;
    const std::size_t first = FFirstEntries[*found];
    const std::size_t end = *found + 1 < FFirstEntries.size() ? FFirstEntries[*found + 1] : FLines.size();
    return index < end - first ? static_cast<int>(FLines[first + index]) : 0;
}

TLangFileText ReadLangFileText(const std::string& path, const std::string& fileName)
{
    TLangFileTextReader reader(fileName);
    ReadLangFilePieces(path, fileName, reader);
    return reader.Finish();
}

TLangFileText ParseLangFileText(std::string_view text, const std::string& fileName)
{
    TLangFileTextReader reader(fileName);
    reader.Add(text);
    return reader.Finish();
}

std::string LangFileOperandPath(const std::string& fileName)
{
    std::string path = std::filesystem::absolute(fileName).string();
    RefuseFolder(path, fileName);
    if (!vcl::FileExists(path))
        throw EInputError(fileName, "no such language file");
    return path;
}

TExistingLangFile ReadExistingLangFile(const std::string& fileName, const TSectionFilter& keep)
{
    std::string path = LangFileOperandPath(fileName);
    TEntryLinesReader reader(fileName, keep);
    ReadLangFilePieces(path, fileName, reader);
    return { std::move(path), reader.Finish() };
}

} // namespace xktcli
