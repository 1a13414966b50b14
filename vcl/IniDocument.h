// The lines of an INI file as the accessor sees them: the sections and
// where they stand, each section's lines split when first looked at, the
// edits applied to them, and the file written back keeping every byte that
// no edit touched.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IniFiles.h"
#include "IniSection.h"
#include "IniText.h"
#include "SysFiles.h"

namespace vcl {

struct TScannedHeaders;

// A document that reads its sections from the file when they are looked at
// found that the file was written in place since it was opened.
struct TFileChanged { };

// A header line and the lines up to the next header; the first block holds
// the lines before the first header (the section "").
struct TSectionBlock {
    std::string_view Name; // trimmed
    std::string_view Header; // the header line with its break
    std::size_t BodyStart = 0; // the lines up to the next header, as offsets in the text
    std::size_t BodyEnd = 0;
    std::size_t NextSameName = NoIniPos;
    bool FirstOfName = false; // the one a name finds; "[]" has none
    bool Erased = false;
    std::unique_ptr<TSectionBody> Parsed;
};

class TIniDocument {
public:
    // The file read whole. A missing file, a folder and an empty path give
    // an empty document. EInOutError when it cannot be read, is larger than
    // IniMaxFileSize or has a line longer than IniMaxLineLength.
    static std::unique_ptr<TIniDocument> ReadWhole(const std::string& fileName);
    // The same, but where the system lets a file held open be replaced, the
    // file stays open and only where each section lies is kept: a section's
    // lines are read when it is first looked at, and TFileChanged is raised
    // then if the file was written in place since. A UTF-16 file, which
    // must be converted, is read whole.
    static std::unique_ptr<TIniDocument> Open(const std::string& fileName);
    ~TIniDocument();

    bool IsUtf16() const { return FPrefix == Utf16LeBom || FPrefix == Utf16BeBom; }
    // Read as ANSI bytes, as the platform reads them, but written back they
    // would mix two encodings.
    bool IsUnmarkedUtf16() const { return FUnmarkedUtf16; }
    // Adds the section names in file order, each once in its first spelling.
    void ListSections(TStrings& out) const;
    // The first section of that name, or null; valid until the next call.
    const TSectionBody* FindSection(std::string_view name);
    // Returns whether the change changed anything.
    bool Apply(const TIniChange& change);
    // Whether FILE is still the file this document reads its sections from,
    // not renamed over nor written in place since it was opened (by size and
    // modification time). False for a document read whole.
    bool IsFileUnchanged(const std::string& fileName) const;
    // Replaces the file with the document, in the encoding it was read in.
    void Save(const std::string& fileName);

private:
    struct TNameChain {
        std::size_t First;
        std::size_t Last;
    };

    TIniDocument();
    void LoadBytes(TFileBytes bytes, const std::string& fileName);
    void ScanFile();
    void AddHeaders(TScannedHeaders& scanned);
    void AddHeader(std::size_t lineStart, std::size_t next, std::string_view name, std::string_view line);
    std::size_t AddBlock(std::string_view name, std::string_view header);
    std::size_t FindBlock(std::string_view name) const;
    TSectionBody& Body(std::size_t index);
    std::unique_ptr<TSectionBody> MakeBody(const TSectionBlock& block);
    std::string_view BodyText(const TSectionBlock& block) const;
    std::string ReadBody(const TSectionBlock& block) const;
    std::string_view Keep(std::string text) { return FStore.emplace_back(std::move(text)); }
    bool ApplyWriteString(std::string_view section, std::string_view key, std::string_view value);
    bool ApplyDeleteKey(std::string_view section, std::string_view key);
    bool ApplyEraseSection(std::string_view section);
    std::size_t ReviveErased(std::string_view section);
    void Render(TByteSink& out);

    TFileBytes FBytes; // the whole file, when it was read at once
    std::string FDecoded; // the text of a UTF-16 file, as UTF-8
    std::string_view FText; // the file without its BOM, when it was read at once
    std::unique_ptr<TReadFile> FFile; // else the file, where sections are read from
    TReadFile::TStamp FStamp {};
    std::string_view FPrefix; // the BOM, written back as it was
    std::string_view FSuffix; // a UTF-16 file's odd last byte
    bool FUnmarkedUtf16 = false;
    TLineBreak FLineBreak = TLineBreak::CrLf; // the file's own; CR LF for a file without any
    std::vector<TSectionBlock> FBlocks;
    TIniNameMap<TNameChain> FNames; // every live section: its blocks in file order
    TIniNameMap<std::size_t> FErased; // erased sections: the first block each had
    std::deque<std::string> FStore; // header lines scanned or added
    std::unique_ptr<TSectionBody> FPassing; // the small section looked at last
};

} // namespace vcl
