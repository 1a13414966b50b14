#include "IniDocument.h"

#include <algorithm>
#include <cassert>
#include <system_error>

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

    void Write(std::string_view text) override
    {
        FUnits.clear();
        bool encoded = AppendUtf16(FUnits, text, FBigEndian);
        assert(encoded && "refused at WriteString, or decoded from the file");
        if (!encoded)
            throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence));
        FOut.Write(FUnits);
    }

private:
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

} // namespace

// The lines before the first header: the section "".
TIniDocument::TIniDocument()
{
    FBlocks.emplace_back();
    FNames.emplace(std::string_view(), TNameChain { 0, 0 });
}

TIniDocument::~TIniDocument() = default;

std::unique_ptr<TIniDocument> TIniDocument::ReadWhole(const std::string& fileName)
{
    std::unique_ptr<TIniDocument> document(new TIniDocument());
    if (std::unique_ptr<TReadFile> file = OpenIniFile(fileName))
        document->LoadBytes(file->ReadWhole(), fileName);
    return document;
}

std::unique_ptr<TIniDocument> TIniDocument::Open(const std::string& fileName)
{
    if (!CanReplaceOpenFiles())
        return ReadWhole(fileName);
    std::unique_ptr<TIniDocument> document(new TIniDocument());
    std::unique_ptr<TReadFile> file = OpenIniFile(fileName);
    if (!file)
        return document;
    char mark[Utf8Bom.size()];
    std::string_view start(mark, file->ReadAt(0, mark, sizeof mark));
    if (!Utf16Mark(start).empty()) {
        document->LoadBytes(file->ReadWhole(), fileName);
        return document;
    }
    if (start.starts_with(Utf8Bom))
        document->FPrefix = Utf8Bom;
    char first[4096];
    document->FUnmarkedUtf16
        = LooksLikeUnmarkedUtf16(std::string_view(first, file->ReadAt(0, first, sizeof first)));
    document->FStamp = file->Stamp();
    document->FFile = std::move(file);
    document->ScanFile();
    return document;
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
    for (const THeaderLine& header : ScanHeaders(FText, 0))
        AddHeader(header.LineStart, header.Next, header.Name, header.Line);
    FBlocks.back().BodyEnd = FText.size();
}

void TIniDocument::ScanFile()
{
    // The file may have shrunk below its BOM since that was read.
    std::size_t fileSize = static_cast<std::size_t>(FStamp.Size);
    std::size_t textSize = fileSize > FPrefix.size() ? fileSize - FPrefix.size() : 0;
    std::vector<TScannedHeaders> ranges = ScanFileHeaders(*FFile, FPrefix.size(), textSize);
    if (ranges.front().FirstBreak != TLineBreak::None)
        FLineBreak = ranges.front().FirstBreak;
    for (TScannedHeaders& range : ranges)
        AddHeaders(range);
    FBlocks.back().BodyEnd = ranges.back().End;
}

void TIniDocument::AddHeaders(TScannedHeaders& scanned)
{
    std::string_view lines = Keep(std::move(scanned.Lines));
    for (const TScannedHeaders::THeader& header : scanned.Headers) {
        std::string_view line = lines.substr(0, header.Next - header.LineStart);
        lines.remove_prefix(line.size());
        AddHeader(header.LineStart, header.Next, line.substr(header.NameStart, header.NameSize), line);
    }
}

void TIniDocument::AddHeader(
    std::size_t lineStart, std::size_t next, std::string_view name, std::string_view line)
{
    FBlocks.back().BodyEnd = lineStart;
    std::size_t index = AddBlock(name, line);
    FBlocks[index].BodyStart = next;
}

std::size_t TIniDocument::AddBlock(std::string_view name, std::string_view header)
{
    std::size_t index = FBlocks.size();
    TSectionBlock& block = FBlocks.emplace_back();
    block.Name = name;
    block.Header = header;
    // "[]" opens a section that no name reaches.
    if (!name.empty()) {
        auto [it, inserted] = FNames.try_emplace(name, TNameChain { index, index });
        block.FirstOfName = inserted;
        if (!inserted) {
            FBlocks[it->second.Last].NextSameName = index;
            it->second.Last = index;
        }
    }
    return index;
}

void TIniDocument::ListSections(TStrings& out) const
{
    for (std::size_t i = 1; i < FBlocks.size(); ++i) {
        const TSectionBlock& block = FBlocks[i];
        if (!block.Erased && block.FirstOfName)
            out.Add(std::string(block.Name));
    }
}

// A section small enough to search line by line is not kept: millions of
// tiny sections read one after another then cost no more than one.
const TSectionBody* TIniDocument::FindSection(std::string_view name)
{
    std::size_t index = FindBlock(name);
    if (index == NoIniPos)
        return nullptr;
    TSectionBlock& block = FBlocks[index];
    if (block.Parsed)
        return block.Parsed.get();
    std::unique_ptr<TSectionBody> body = MakeBody(block);
    if (!body->Indexed()) {
        FPassing = std::move(body);
        return FPassing.get();
    }
    block.Parsed = std::move(body);
    return block.Parsed.get();
}

std::size_t TIniDocument::FindBlock(std::string_view name) const
{
    auto it = FNames.find(name);
    return it == FNames.end() ? NoIniPos : it->second.First;
}

TSectionBody& TIniDocument::Body(std::size_t index)
{
    TSectionBlock& block = FBlocks[index];
    if (!block.Parsed)
        block.Parsed = MakeBody(block);
    return *block.Parsed;
}

std::unique_ptr<TSectionBody> TIniDocument::MakeBody(const TSectionBlock& block)
{
    if (FFile)
        return std::make_unique<TSectionBody>(ReadBody(block));
    return std::make_unique<TSectionBody>(BodyText(block));
}

std::string_view TIniDocument::BodyText(const TSectionBlock& block) const
{
    return FText.substr(block.BodyStart, block.BodyEnd - block.BodyStart);
}

std::string TIniDocument::ReadBody(const TSectionBlock& block) const
{
    if (block.BodyStart == block.BodyEnd)
        return {};
    // The header is read again with the lines: if the file was written in
    // place since it was indexed, the places found may no longer hold.
    std::size_t headerStart = block.BodyStart - block.Header.size();
    std::string text(block.BodyEnd - headerStart, '\0');
    if (FFile->Stamp() != FStamp
        || FFile->ReadAt(FPrefix.size() + headerStart, text.data(), text.size()) != text.size()
        || !text.starts_with(block.Header))
        throw TFileChanged {};
    text.erase(0, block.Header.size());
    return text;
}

bool TIniDocument::Apply(const TIniChange& change)
{
    switch (change.Kind) {
    case TIniChange::TKind::WriteString:
        return ApplyWriteString(change.Section, change.Key, change.Value);
    case TIniChange::TKind::DeleteKey:
        return ApplyDeleteKey(change.Section, change.Key);
    case TIniChange::TKind::EraseSection:
        return ApplyEraseSection(change.Section);
    }
    return false;
}

bool TIniDocument::ApplyWriteString(std::string_view section, std::string_view key, std::string_view value)
{
    std::size_t index = FindBlock(section);
    if (index == NoIniPos && FErased.contains(section))
        index = ReviveErased(section);
    if (index == NoIniPos) {
        std::string header = "[" + std::string(section) + "]" + std::string(LineBreakText(FLineBreak));
        std::string_view kept = Keep(std::move(header));
        index = AddBlock(kept.substr(1, section.size()), kept);
    }
    return Body(index).WriteValue(key, value, FLineBreak);
}

bool TIniDocument::ApplyDeleteKey(std::string_view section, std::string_view key)
{
    std::size_t index = FindBlock(section);
    if (index == NoIniPos)
        return false;
    return Body(index).DeleteKey(key);
}

bool TIniDocument::ApplyEraseSection(std::string_view section)
{
    if (section.empty()) {
        // The lines before the first header have no header to remove.
        return Body(0).DeleteAll();
    }
    auto it = FNames.find(section);
    if (it == FNames.end())
        return false;
    for (std::size_t i = it->second.First; i != NoIniPos; i = FBlocks[i].NextSameName)
        FBlocks[i].Erased = true;
    FErased.try_emplace(FBlocks[it->second.First].Name, it->second.First);
    FNames.erase(it);
    return true;
}

// A section erased and written again, as when resource strings are saved,
// goes back where its first occurrence stood, keeping its header line:
// saving the same entries again then changes no byte.
std::size_t TIniDocument::ReviveErased(std::string_view section)
{
    auto it = FErased.find(section);
    std::size_t index = it->second;
    FErased.erase(it);
    TSectionBlock& block = FBlocks[index];
    Body(index).DeleteAll();
    block.Erased = false;
    block.NextSameName = NoIniPos;
    FNames.try_emplace(block.Name, TNameChain { index, index });
    return index;
}

bool TIniDocument::IsFileUnchanged(const std::string& fileName) const
{
    if (!FFile)
        return false;
    // The same identity means the same file, so its own stamp is the one read.
    std::unique_ptr<TReadFile> named = TReadFile::Open(fileName);
    return named && named->Stamp() == FStamp;
}

void TIniDocument::Save(const std::string& fileName)
{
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
}

void TIniDocument::Render(TByteSink& out)
{
    TIniWriter writer(out, LineBreakText(FLineBreak));
    for (const TSectionBlock& block : FBlocks) {
        if (block.Erased)
            continue;
        writer.Raw(block.Header);
        if (block.Parsed)
            block.Parsed->Write(writer);
        else if (FFile)
            writer.Raw(ReadBody(block));
        else
            writer.Raw(BodyText(block));
    }
}

} // namespace vcl
