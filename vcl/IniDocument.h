// The lines of an INI file as the accessor sees them: the sections and
// where they stand (an index of their names' offsets, no record of each),
// each section indexed when first looked at, the edits applied to them, and the file written back keeping
// every byte that no edit touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "IniFiles.h"
#include "IniIndex.h"
#include "IniSection.h"
#include "IniText.h"
#include "SysFiles.h"

namespace vcl {

struct TIniWriteBacks;

// A document that reads its sections from the file when they are looked at
// found that the file was written in place since it was opened.
struct TFileChanged { };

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
    // must be converted, is read whole, and so is a file whose headers take
    // more than about a quarter of it (it stays open all the same).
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
    // Passes the key and value of every entry of the first section of that
    // name to `visit`, each value as the key's first entry gives it
    // (TSectionBody::VisitValues). A section without edits nor looked at
    // before (or one that only lost lines to DeleteKeys) is not kept: its
    // lines are read twice through a buffer, for its keys' hashes, then for
    // its entries, the removed lines left out, so that neither its text nor
    // an index of its keys is held. TFileChanged may come after some entries
    // were passed.
    void VisitSectionValues(std::string_view name, const TIniEntryVisitor& visit);
    // Returns whether the change changed anything.
    bool Apply(const TIniChange& change);
    bool Apply(
        TIniChange::TKind kind, std::string_view section, std::string_view key, std::string_view value);
    // Every key deleted from each section, as Apply does one by one; the
    // sections not looked at before are read and indexed at once, each on a
    // thread of its own where they are large. Returns for each section, for
    // each key, whether that deletion changed anything.
    std::vector<bool> DeleteKeys(
        const std::vector<std::string_view>& sections, const std::vector<std::string_view>& keys);
    // Whether FILE is still the file this document was read from, not
    // renamed over nor written in place since it was opened (by identity,
    // size and modification time). False for a document of no file, and
    // for one read whole by ReadWhole.
    bool IsFileUnchanged(const std::string& fileName) const;
    // Replaces the file with the document, in the encoding it was read in.
    void Save(const std::string& fileName);

private:
    // A section's header line and the lines up to the next header, named by
    // where it stands: 0 is the lines before the first header (the section
    // ""), a section of the file is 1 + its header's offset in FText, or
    // in FHeaders where only the headers are kept, and an added section is
    // AddedBlock + its place in FAdded.
    using TBlockId = std::uint32_t;
    struct TBlock {
        TBlockId Id = 0;
        std::string_view Header; // with its break; empty for block 0
        std::string_view Name; // trimmed
        std::size_t LineStart = 0; // offsets in the text
        std::size_t BodyStart = 0;
        std::size_t BodyEnd = 0;
    };
    struct TAddedBlock {
        std::string Header;
        std::string_view Name;
    };
    // A name erased at least once: every block of it after the one it
    // finds stays erased, and that one comes back when written again.
    struct TNameState {
        TBlockId First;
        bool Erased;
    };

    TIniDocument();
    void Stamp(const TReadFile& file);
    void LoadBytes(TFileBytes bytes, const std::string& fileName);
    bool ScanFile();
    void IndexNames(std::size_t headers);
    template <class F> void ForEachBlock(F&& visit) const;
    TBlock HeaderAt(TBlockId id) const;
    TBlock BlockAt(TBlockId id) const;
    std::size_t TextSize() const { return FHeadersOnly ? FScannedSize : FText.size(); }
    std::optional<TBlockId> FindBlock(std::string_view name) const;
    bool IsErased(const TBlock& block) const;
    bool IsListed(const TBlock& block) const;
    TSectionBody& Body(TBlockId id);
    // The block's lines with the deletions recorded for it applied.
    std::unique_ptr<TSectionBody> MakeBody(const TBlock& block) const;
    bool HasDeletedLines(const TBlock& block) const;
    std::vector<std::string> DeletedKeys(const TBlock& block, std::string_view body) const;
    std::string ReadBlock(const TBlock& block) const;
    // Calls visit(lines, offset) with the block's body in pieces of whole
    // lines, each with where it begins in the text.
    void ReadBody(const TBlock& block, const std::function<void(std::string_view, std::size_t)>& visit) const;
    bool ApplyWriteString(std::string_view section, std::string_view key, std::string_view value);
    bool ApplyDeleteKey(std::string_view section, std::string_view key);
    std::vector<std::size_t> SectionsToRead(const std::vector<std::optional<TBlockId>>& ids) const;
    void DeleteLinesAtOnce(const std::vector<std::optional<TBlockId>>& ids,
        const std::vector<std::size_t>& toRead, const std::vector<std::string_view>& keys,
        std::vector<bool>& removed);
    template <class F> void ForEachEntryLine(const TBlock& block, F&& entry) const;
    bool ApplyEraseSection(std::string_view section);
    TBlockId AddSection(std::string_view section);
    void Render(TByteSink& out);
    void RecordWriteBack(const std::string& fileName);
    void CopyText(TIniWriter& out, const TBlock& first, std::size_t to, std::string& buffer) const;
    void CopyLines(TIniWriter& out, std::size_t from, std::size_t to, std::string_view header,
        std::string& buffer) const;

    TFileBytes FBytes; // the whole file, when it was read at once
    std::string FDecoded; // the text of a UTF-16 file, as UTF-8
    std::string_view FText; // the file without its BOM, when it was read at once
    std::unique_ptr<TReadFile> FFile; // the file, where it is kept open
    TReadFile::TStamp FStamp {};
    bool FStamped = false; // read from a file, whose stamp FStamp is
    bool FHeadersOnly = false; // sections are read from FFile as they are looked at
    std::string FHeaders; // then the header lines, as IniScan.h keeps them
    std::size_t FScannedSize = 0; // and the text's size when it was scanned
    std::string_view FPrefix; // the BOM, written back as it was
    std::string FSuffix; // a UTF-16 file's odd last byte
    bool FUnmarkedUtf16 = false;
    TLineBreak FLineBreak = TLineBreak::CrLf; // the file's own; CR LF for a file without any
    TIniOffsetIndex FNames; // the first block of each name in the file
    // Of headers another reader offered: what the write-backs wrote anew.
    std::shared_ptr<TIniWriteBacks> FWriteBacks;
    std::vector<std::string_view> FWrittenAnew; // by the write-back under way
    std::deque<TAddedBlock> FAdded;
    TIniNameMap<TBlockId> FAddedNames;
    TIniNameMap<TNameState> FNameStates;
    std::unordered_map<TBlockId, std::unique_ptr<TSectionBody>> FBodies; // changed or large sections
    std::unique_ptr<TSectionBody> FPassing; // the small section looked at last
    // Deletions from sections not in FBodies (DeleteKeys): where each entry
    // line removed starts in the text, sorted. A capture deletes an emptied
    // text from hundreds of thousands of tiny sections, and a body with its
    // edits for each would take many times the file; such a section is
    // written back as its text without those lines.
    std::vector<std::uint32_t> FDeletedLines;
};

} // namespace vcl
