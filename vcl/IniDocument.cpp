#include "IniDocument.h"

#include <algorithm>
#include <cassert>
#include <system_error>
#include <utility>

#include "IniScan.h"

namespace vcl {

namespace {

// Text that begins like a byte-order mark would read back as one, in a file
// without a mark (a key of the section "" written or left first): a blank
// line before it, which readers skip, keeps it text. A mark cannot be split
// over two pieces: each piece is a whole line, or a line ends between them.
class TMarkGuardSink final : public TByteSink {
public:
    TMarkGuardSink(TByteSink& out, std::string_view lineBreak)
        : FOut(out)
        , FLineBreak(lineBreak)
    {
    }

    void Write(std::string_view bytes) override
    {
        if (FFirst && !bytes.empty()) {
            FFirst = false;
            if (bytes.starts_with(Utf8Bom) || !Utf16Mark(bytes).empty())
                FOut.Write(FLineBreak);
        }
        FOut.Write(bytes);
    }

private:
    TByteSink& FOut;
    std::string_view FLineBreak;
    bool FFirst = true;
};

// Turns the UTF-8 text of a UTF-16 file back into UTF-16. Every piece it
// gets ends on a code point boundary: pieces are split at line breaks only.
class TUtf16Sink final : public TByteSink {
public:
    TUtf16Sink(TByteSink& out, bool bigEndian)
        : FOut(out)
        , FBigEndian(bigEndian)
    {
    }

    // A long piece is turned in parts, each ending before a UTF-8 lead byte.
    void Write(std::string_view text) override
    {
        while (!text.empty()) {
            std::size_t part = std::min(text.size(), PartSize);
            while (part < text.size() && (static_cast<unsigned char>(text[part]) & 0xC0) == 0x80)
                ++part;
            FUnits.clear();
            bool encoded = AppendUtf16(FUnits, text.substr(0, part), FBigEndian);
            assert(encoded && "refused at WriteString, or decoded from the file");
            if (!encoded)
                throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence));
            FOut.Write(FUnits);
            text.remove_prefix(part);
        }
    }

private:
    static constexpr std::size_t PartSize = std::size_t(1) << 20;

    TByteSink& FOut;
    bool FBigEndian;
    std::string FUnits;
};

// Null for what reads as an empty file; the file checked against the size limit.
std::unique_ptr<TReadFile> OpenIniFile(const std::string& fileName)
{
    std::unique_ptr<TReadFile> file = TReadFile::Open(fileName);
    if (file && file->Stamp().Size > IniMaxFileSize)
        RaiseReadError(fileName,
            "the file is larger than " + std::to_string(IniMaxFileSize)
                + " bytes, the most an INI file may hold");
    return file;
}

// The name of a header line.
std::string_view HeaderName(std::string_view line)
{
    line = line.substr(0, IniLineEnd(line, 0));
    return *IniHeaderName(line.substr(line.find_first_not_of(" \t")));
}

// The header line that begins at `lineStart`, with its break.
std::string_view HeaderLineAt(std::string_view text, std::size_t lineStart)
{
    std::size_t end = IniLineEnd(text, lineStart);
    std::size_t next = end;
    if (next < text.size())
        next += text[next] == '\r' && next + 1 < text.size() && text[next + 1] == '\n' ? 2 : 1;
    return text.substr(lineStart, next - lineStart);
}

// Untouched text of a file held open is copied through a buffer of this size.
constexpr std::size_t CopyBufferSize = std::size_t(1) << 20;

constexpr std::uint32_t AddedBlock = std::uint32_t(1) << 31;

} // namespace

TIniDocument::TIniDocument() = default;

TIniDocument::~TIniDocument() = default;

std::unique_ptr<TIniDocument> TIniDocument::ReadWhole(const std::string& fileName)
{
    std::unique_ptr<TIniDocument> document(new TIniDocument());
    if (std::unique_ptr<TReadFile> file = OpenIniFile(fileName))
        document->LoadBytes(file->ReadWhole(), fileName);
    return document;
}

// Taken before the file is read: a write in place after it leaves the
// stamp behind, so that the document is not taken for the file's newest state.
void TIniDocument::Stamp(const TReadFile& file)
{
    FStamp = file.Stamp();
    FStamped = true;
}

// Read whole or not, an opened document knows the file's stamp.
std::unique_ptr<TIniDocument> TIniDocument::Open(const std::string& fileName)
{
    std::unique_ptr<TIniDocument> document(new TIniDocument());
    std::unique_ptr<TReadFile> file = OpenIniFile(fileName);
    if (!file)
        return document;
    document->Stamp(*file);
    char mark[Utf8Bom.size()];
    std::string_view start(mark, file->ReadAt(0, mark, sizeof mark));
    if (!CanReplaceOpenFiles() || !Utf16Mark(start).empty()) {
        document->LoadBytes(file->ReadWhole(), fileName);
        return document;
    }
    if (start.starts_with(Utf8Bom))
        document->FPrefix = Utf8Bom;
    char first[4096];
    document->FUnmarkedUtf16
        = LooksLikeUnmarkedUtf16(std::string_view(first, file->ReadAt(0, first, sizeof first)));
    document->FFile = std::move(file);
    if (document->ScanFile())
        return document;
    // Mostly headers: the file itself is the smallest record of them.
    std::unique_ptr<TIniDocument> whole(new TIniDocument());
    whole->FFile = std::move(document->FFile);
    whole->Stamp(*whole->FFile);
    whole->LoadBytes(whole->FFile->ReadWhole(), fileName);
    return whole;
}

void TIniDocument::LoadBytes(TFileBytes bytes, const std::string& fileName)
{
    FBytes = std::move(bytes);
    std::string_view raw = FBytes.View();
    if (std::string_view mark = Utf16Mark(raw); !mark.empty()) {
        FPrefix = mark;
        raw.remove_prefix(mark.size());
        if (raw.size() % 2 != 0)
            FSuffix = raw.substr(raw.size() - 1);
        FDecoded = DecodeUtf16(raw, mark == Utf16BeBom);
        FText = FDecoded;
        FBytes = {}; // the decoded text is all that is read from now on
    } else {
        FUnmarkedUtf16 = LooksLikeUnmarkedUtf16(raw);
        if (raw.starts_with(Utf8Bom)) {
            FPrefix = Utf8Bom;
            raw.remove_prefix(Utf8Bom.size());
        }
        FText = raw;
    }
    if (FText.size() > IniMaxLineLength && LongestIniLine(FText) > IniMaxLineLength)
        RaiseIniLineTooLong(fileName);
    if (TLineBreak first = FirstLineBreak(FText); first != TLineBreak::None)
        FLineBreak = first;
    std::size_t headers = 0;
    ScanHeaders(FText, 0, [&](const THeaderLine&) {
        ++headers;
        return true;
    });
    IndexNames(headers);
}

// False when the headers are so large a part of the file that it is better read whole.
bool TIniDocument::ScanFile()
{
    // The file may have shrunk below its BOM since that was read.
    std::size_t fileSize = static_cast<std::size_t>(FStamp.Size);
    std::size_t textSize = fileSize > FPrefix.size() ? fileSize - FPrefix.size() : 0;
    std::vector<TScannedHeaders> ranges = ScanFileHeaders(*FFile, FPrefix.size(), textSize);
    std::size_t stored = 0;
    std::size_t headers = 0;
    for (const TScannedHeaders& range : ranges) {
        if (range.Dense)
            return false;
        stored += range.Store.size();
        headers += range.Count;
    }
    if (ranges.front().FirstBreak != TLineBreak::None)
        FLineBreak = ranges.front().FirstBreak;
    FHeaders.reserve(stored);
    for (TScannedHeaders& range : ranges)
        FHeaders += std::exchange(range.Store, {});
    FScannedSize = ranges.back().End;
    FHeadersOnly = true;
    FWriteBacks = std::move(ranges.front().WriteBacks);
    IndexNames(headers);
    return true;
}

// "[]" opens a section that no name reaches.
void TIniDocument::IndexNames(std::size_t headers)
{
    FNames.Fill(headers, [&] {
        bool fits = true;
        ForEachBlock([&](const TBlock& block) {
            if (!fits || block.Id == 0 || block.Name.empty())
                return;
            fits = FNames.Add(TIniNameHash()(block.Name), block.Id, [&](TBlockId other) {
                return SameIniName(HeaderAt(other).Name, block.Name);
            }) != TIniOffsetIndex::TAdded::Full;
        });
        return fits;
    });
}

// Calls visit(const TBlock&) for every block in file order, the added ones last.
template <class F> void TIniDocument::ForEachBlock(F&& visit) const
{
    TBlock current; // the lines before the first header
    auto next = [&](TBlockId id, std::size_t lineStart, std::string_view line) {
        current.BodyEnd = lineStart;
        visit(static_cast<const TBlock&>(current));
        current = TBlock { id, line, HeaderName(line), lineStart, lineStart + line.size(), 0 };
    };
    if (FHeadersOnly) {
        for (std::size_t at = 0; at < FHeaders.size();) {
            TStoredHeader header = StoredHeaderAt(FHeaders, at);
            next(static_cast<TBlockId>(at + 1), header.LineStart, header.Line);
            at = header.Next;
        }
    } else {
        ScanHeaders(FText, 0, [&](const THeaderLine& header) {
            next(static_cast<TBlockId>(header.LineStart + 1), header.LineStart, header.Line);
            return true;
        });
    }
    current.BodyEnd = TextSize();
    visit(static_cast<const TBlock&>(current));
    for (std::size_t i = 0; i < FAdded.size(); ++i)
        visit(HeaderAt(static_cast<TBlockId>(AddedBlock + i)));
}

// The block without where its body ends.
TIniDocument::TBlock TIniDocument::HeaderAt(TBlockId id) const
{
    TBlock block;
    block.Id = id;
    if (id == 0)
        return block;
    if (id >= AddedBlock) {
        const TAddedBlock& added = FAdded[id - AddedBlock];
        block.Header = added.Header;
        block.Name = added.Name;
        return block;
    }
    if (FHeadersOnly) {
        TStoredHeader header = StoredHeaderAt(FHeaders, id - 1);
        block.LineStart = header.LineStart;
        block.Header = header.Line;
    } else {
        block.LineStart = id - 1;
        block.Header = HeaderLineAt(FText, block.LineStart);
    }
    block.Name = HeaderName(block.Header);
    block.BodyStart = block.LineStart + block.Header.size();
    return block;
}

TIniDocument::TBlock TIniDocument::BlockAt(TBlockId id) const
{
    TBlock block = HeaderAt(id);
    if (id >= AddedBlock)
        return block;
    block.BodyEnd = TextSize();
    if (FHeadersOnly) {
        std::size_t next = id == 0 ? 0 : StoredHeaderAt(FHeaders, id - 1).Next;
        if (next < FHeaders.size())
            block.BodyEnd = StoredHeaderAt(FHeaders, next).LineStart;
    } else {
        if (std::size_t next = FindHeaderLine(FText, block.BodyStart); next != NoIniPos)
            block.BodyEnd = next;
    }
    return block;
}

std::optional<TIniDocument::TBlockId> TIniDocument::FindBlock(std::string_view name) const
{
    if (name.empty())
        return 0;
    if (auto it = FNameStates.find(name); it != FNameStates.end())
        return it->second.Erased ? std::nullopt : std::optional(it->second.First);
    if (std::optional<TBlockId> id = FNames.Find(
            TIniNameHash()(name), [&](TBlockId other) { return SameIniName(HeaderAt(other).Name, name); }))
        return id;
    if (auto it = FAddedNames.find(name); it != FAddedNames.end())
        return it->second;
    return std::nullopt;
}

bool TIniDocument::IsErased(const TBlock& block) const
{
    if (block.Name.empty() || FNameStates.empty())
        return false;
    auto it = FNameStates.find(block.Name);
    return it != FNameStates.end() && (block.Id != it->second.First || it->second.Erased);
}

bool TIniDocument::IsListed(const TBlock& block) const
{
    return block.Id != 0 && !block.Name.empty() && !IsErased(block) && FindBlock(block.Name) == block.Id;
}

void TIniDocument::ListSections(TStrings& out) const
{
    ForEachBlock([&](const TBlock& block) {
        if (IsListed(block))
            out.Add(std::string(block.Name));
    });
}

// A section small enough to search line by line is not kept: millions of
// tiny sections read one after another then cost no more than one.
const TSectionBody* TIniDocument::FindSection(std::string_view name)
{
    std::optional<TBlockId> id = FindBlock(name);
    if (!id)
        return nullptr;
    if (auto it = FBodies.find(*id); it != FBodies.end())
        return it->second.get();
    std::unique_ptr<TSectionBody> body = MakeBody(BlockAt(*id));
    if (!body->Indexed()) {
        FPassing = std::move(body);
        return FPassing.get();
    }
    return (FBodies[*id] = std::move(body)).get();
}

TSectionBody& TIniDocument::Body(TBlockId id)
{
    std::unique_ptr<TSectionBody>& body = FBodies[id];
    if (!body)
        body = MakeBody(BlockAt(id));
    return *body;
}

std::unique_ptr<TSectionBody> TIniDocument::MakeBody(const TBlock& block) const
{
    std::unique_ptr<TSectionBody> body;
    std::vector<std::string> deleted;
    if (FHeadersOnly) {
        std::string text = ReadBlock(block);
        deleted = DeletedKeys(block, std::string_view(text).substr(block.Header.size()));
        body = std::make_unique<TSectionBody>(std::move(text), block.Header.size());
    } else {
        const std::string_view text = FText.substr(block.BodyStart, block.BodyEnd - block.BodyStart);
        deleted = DeletedKeys(block, text);
        body = std::make_unique<TSectionBody>(text);
    }
    for (const std::string& key : deleted)
        body->DeleteKey(key);
    return body;
}

// The header line and the body of a block of the file held open; only the
// header when the body is empty.
std::string TIniDocument::ReadBlock(const TBlock& block) const
{
    if (block.BodyStart == block.BodyEnd)
        return std::string(block.Header);
    // The header is read again with the lines: if the file was written in
    // place since it was indexed, the places found may no longer hold.
    std::string text(block.BodyEnd - block.LineStart, '\0');
    if (FFile->Stamp() != FStamp
        || FFile->ReadAt(FPrefix.size() + block.LineStart, text.data(), text.size()) != text.size()
        || !text.starts_with(block.Header))
        throw TFileChanged {};
    return text;
}

bool TIniDocument::Apply(const TIniChange& change)
{
    return Apply(change.Kind, change.Section, change.Key, change.Value);
}

bool TIniDocument::Apply(
    TIniChange::TKind kind, std::string_view section, std::string_view key, std::string_view value)
{
    switch (kind) {
    case TIniChange::TKind::WriteString:
        return ApplyWriteString(section, key, value);
    case TIniChange::TKind::DeleteKey:
        return ApplyDeleteKey(section, key);
    case TIniChange::TKind::EraseSection:
        return ApplyEraseSection(section);
    }
    return false;
}

// A section erased and written again, as when resource strings are saved,
// goes back where its first occurrence stood, keeping its header line:
// saving the same entries again then changes no byte.
bool TIniDocument::ApplyWriteString(std::string_view section, std::string_view key, std::string_view value)
{
    std::optional<TBlockId> id = FindBlock(section);
    if (!id) {
        if (auto it = FNameStates.find(section); it != FNameStates.end()) {
            it->second.Erased = false;
            id = it->second.First;
            Body(*id).DeleteAll();
        } else {
            id = AddSection(section);
        }
    }
    return Body(*id).WriteValue(key, value, FLineBreak);
}

TIniDocument::TBlockId TIniDocument::AddSection(std::string_view section)
{
    TAddedBlock& added = FAdded.emplace_back();
    added.Header = "[" + std::string(section) + "]" + std::string(LineBreakText(FLineBreak));
    added.Name = std::string_view(added.Header).substr(1, section.size());
    const TBlockId id = static_cast<TBlockId>(AddedBlock + FAdded.size() - 1);
    FAddedNames.emplace(added.Name, id);
    FBodies[id] = std::make_unique<TSectionBody>(std::string_view());
    return id;
}

bool TIniDocument::ApplyDeleteKey(std::string_view section, std::string_view key)
{
    std::optional<TBlockId> id = FindBlock(section);
    return id && Body(*id).DeleteKey(key);
}

// The lines before the first header have no header to remove. An erased
// name keeps the block it found, for when it is written again.
bool TIniDocument::ApplyEraseSection(std::string_view section)
{
    if (section.empty())
        return Body(0).DeleteAll();
    std::optional<TBlockId> id = FindBlock(section);
    if (!id)
        return false;
    FNameStates.try_emplace(HeaderAt(*id).Name, TNameState { *id, true }).first->second.Erased = true;
    return true;
}

bool TIniDocument::IsFileUnchanged(const std::string& fileName) const
{
    if (!FStamped)
        return false;
    // The same identity means the same file, so its own stamp is the one read.
    std::unique_ptr<TReadFile> named = TReadFile::Open(fileName);
    return named && named->Stamp() == FStamp;
}

void TIniDocument::Save(const std::string& fileName)
{
    FWrittenAnew.clear();
    ReplaceFile(fileName, [this](TByteSink& file) {
        file.Write(FPrefix);
        if (IsUtf16()) {
            TUtf16Sink text(file, FPrefix == Utf16BeBom);
            Render(text);
        } else if (FPrefix.empty()) {
            TMarkGuardSink text(file, LineBreakText(FLineBreak));
            Render(text);
        } else {
            Render(file);
        }
        file.Write(FSuffix);
    });
    RecordWriteBack(fileName);
}

// Under the writers' lock, which the caller holds until this returns.
void TIniDocument::RecordWriteBack(const std::string& fileName)
{
    if (!FWriteBacks)
        return;
    const std::unique_ptr<TReadFile> written = TReadFile::Open(fileName);
    FWriteBacks->Written = written ? std::optional<TReadFile::TStamp>(written->Stamp()) : std::nullopt;
    for (std::string_view name : FWrittenAnew)
        FWriteBacks->SectionsWrittenAnew.emplace_back(name);
}

// Blocks that follow each other untouched are copied as one stretch of text.
void TIniDocument::Render(TByteSink& out)
{
    TIniWriter writer(out, LineBreakText(FLineBreak));
    std::optional<TBlock> untouched; // from its start to `to`
    std::size_t to = 0;
    std::string buffer; // one for every stretch copied
    auto flush = [&] {
        if (untouched)
            CopyText(writer, *untouched, to, buffer);
        untouched.reset();
    };
    // A block of the file without a body of its own at most lost lines
    // (DeleteKeys): it is copied with the others, but not byte for byte.
    ForEachBlock([&](const TBlock& block) {
        const bool erased = IsErased(block);
        auto body = FBodies.find(block.Id);
        if (!erased && (body == FBodies.end() || !body->second->Changed()) && block.Id < AddedBlock) {
            if (!untouched)
                untouched = block;
            to = block.BodyEnd;
            if (FWriteBacks && body == FBodies.end() && HasDeletedLines(block))
                FWrittenAnew.push_back(block.Name);
            return;
        }
        flush();
        if (FWriteBacks)
            FWrittenAnew.push_back(block.Name);
        if (erased)
            return;
        writer.Raw(block.Header);
        body->second->Write(writer);
    });
    flush();
}

// The text from where `first` begins to `to`, as it was read, without the
// lines DeleteKeys removed from it; a file held open is read through
// `buffer`, a piece at a time.
void TIniDocument::CopyText(TIniWriter& out, const TBlock& first, std::size_t to, std::string& buffer) const
{
    bool begun = false;
    auto write = [&](std::string_view piece) {
        if (piece.empty())
            return;
        if (begun)
            out.RawContinued(piece);
        else
            out.Raw(piece);
        begun = true;
    };
    auto removed = std::lower_bound(FDeletedLines.begin(), FDeletedLines.end(), first.LineStart);
    // A removed line, which may begin in one piece and end in another, is
    // skipped up to its break; a CR that ends a piece may be the first
    // half of a CR LF.
    enum class TSkip { None, Line, LfAfterCr } skip = TSkip::None;
    auto writeKept = [&](std::string_view piece, std::size_t offset) {
        for (std::size_t at = 0; at < piece.size();) {
            if (skip == TSkip::LfAfterCr) {
                at += piece[at] == '\n';
                skip = TSkip::None;
            } else if (skip == TSkip::Line) {
                const std::size_t end = IniLineEnd(piece, at);
                if (end < piece.size())
                    skip = piece[end] == '\r' ? TSkip::LfAfterCr : TSkip::None;
                at = std::min(end + 1, piece.size());
            } else {
                const bool here = removed != FDeletedLines.end() && *removed < offset + piece.size();
                const std::size_t stop = here ? *removed - offset : piece.size();
                write(piece.substr(at, stop - at));
                at = stop;
                if (here) {
                    skip = TSkip::Line;
                    ++removed;
                }
            }
        }
    };
    if (!FHeadersOnly) {
        writeKept(FText.substr(first.LineStart, to - first.LineStart), first.LineStart);
        return;
    }
    if (buffer.size() < std::min(to - first.LineStart, CopyBufferSize))
        buffer.resize(std::min(to - first.LineStart, CopyBufferSize));
    for (std::size_t at = first.LineStart; at < to;) {
        std::size_t n = std::min(buffer.size(), to - at);
        std::string_view piece(buffer.data(), n);
        if (FFile->Stamp() != FStamp || FFile->ReadAt(FPrefix.size() + at, buffer.data(), n) != n
            || (at == first.LineStart && !piece.starts_with(first.Header.substr(0, n))))
            throw TFileChanged {};
        writeKept(piece, at);
        at += n;
    }
}

} // namespace vcl
