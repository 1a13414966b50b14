// What an operation of the component changed in a language file, so that no
// change the tool causes goes unreported. The file is read once before the
// operation; after it, only a file that may have changed is read again, and
// only the sections whose lines differ are compared key by key, through the
// INI accessor, as the component reads them.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "LangFileScan.h"
#include "LangFileSource.h"
#include "LangFileText.h"
#include "NameIndex.h"
#include "langfile/LangFile.h"
#include "vcl/Classes.h"
#include "vcl/IniFiles.h"
#include "vcl/SysFiles.h"

namespace xktcli {

// A change as it is found: its texts are views into the lines of the
// states compared, valid only while it is reported.
struct TKeyChange {
    std::string_view Section;
    std::string_view Key;
    std::optional<std::string_view> Before; // absent: the key was added
    std::optional<std::string_view> After; // absent: the key was removed
    TTextPlace Place; // of the key in the file before; line 0 when it had none
};
using TKeyChangeReport = std::function<void(const TKeyChange&)>;

// A language file as one reading left it: where each section's lines
// stand with a hash of them, and what tells whether the file was written
// since. It holds the file open (or, where a file held open cannot be
// replaced and for a UTF-16 file, its text), so that the lines of a section
// that changed can still be read after a new file has replaced it.
class TLangFileState {
public:
    // Reads the file once; a missing file is empty. EInputError when it
    // cannot be read and where TTextLines raises it. Sections that `keep`
    // does not name are kept as runs: an operation must not change them,
    // but for those `watch` names, whose runs are read again after it. A
    // state whose runs' lines are only counted (TRunLines::Counted) is good
    // for WriteOutline alone: compared with another, it raises logic_error.
    static TLangFileState Read(const std::string& path, const std::string& fileName,
        const TKeepSection& keep = {}, const TWatchSection& watch = {},
        TRunLines runLines = TRunLines::Hashed);

    // Where this state was read from the file held open, with its runs'
    // lines hashed, the headers of that file's text as the INI accessor
    // keeps them, offered to the next accessor opened on the file while the
    // returned object lives (vcl::TOfferedIniHeaders): an operation then
    // reads the file once. Null where there are none; they are offered once.
    std::unique_ptr<vcl::TOfferedIniHeaders> OfferAccessorHeaders();

    // The file as it is now, read again, when it may differ from this
    // state; none when it cannot have changed or its text is the same.
    // Where the INI accessor wrote it back, every section that `edited`
    // does not name is a copy of this state's and is not read again: only
    // the edited sections are, and the header that follows each, which must
    // be the one expected. A file that does not fit that, or with so many
    // edited sections that reading each costs more, is read whole.
    std::optional<TLangFileState> ReadIfChanged(const std::function<bool(std::string_view)>& edited) const;

    // The section names in file order, each once in its first spelling, as
    // the accessor lists them: of those in runs, at least each that names a
    // language first (all of them where they are read again from the file).
    std::vector<std::string> SectionNames() const;
    // True when `test` holds for one of those names, without listing them:
    // asked first of the names this state keeps, then of those in runs; a
    // name may be asked more than once.
    bool AnySectionName(const std::function<bool(std::string_view)>& test) const;
    // Each of those names in file order, a name possibly more than once.
    void ForEachSectionName(const std::function<void(std::string_view)>& visit) const;
    // The text's size, without a byte-order mark.
    std::size_t Size() const { return FText.Size; }
    // The sections that `watch` names and `keep` does not, kept one by one or in runs.
    std::size_t WatchedSections() const;

    // Reports each change from this state to `later` as it is found, with
    // the values as the accessor reads them from the lines of each state's
    // file: per section in file order, removed and changed keys in this
    // state's order, then added ones. None is held: a section of millions
    // of changed keys is compared in memory of about its size.
    void ChangesTo(const TLangFileState& later, const TKeyChangeReport& report) const;
    // Where the runs of `later` and of this state do not stand for the same
    // sections, both states read again with a block of every section, as
    // ChangesTo and MovedSections would each read them; but where both files
    // hold the same headers in the same order and no name twice (a capture
    // that deletes a text in every language's section), the two are marked
    // to be compared section by section, each run's sections read from its
    // file as the comparison comes to it, so that neither holds a block of
    // every section.
    void SplitRunsUnlike(TLangFileState& later);
    // Sections of both states that stand elsewhere in `later`, relative to
    // the others (erasing a section and writing it again puts it last).
    std::vector<std::string> MovedSections(const TLangFileState& later) const;

    // Writes to `path` (a scratch file) the lines before the first header,
    // every header and the sections that `keep` names, as they are here:
    // those sections read from it as from this file. Returns the state of
    // that file, which names each line by its place in this file and which
    // only a rename of a new file over it changes, and which takes over this
    // state's record (this state is then empty); none, writing nothing and
    // leaving this state as it is, for a UTF-16 file.
    std::optional<TLangFileState> WriteOutline(
        const std::string& path, const std::function<bool(std::string_view)>& keep) &&;
    // Writes to `path` (a scratch file) this state's file byte for byte, as
    // it was read here. Returns the state of that copy, which takes over
    // this state's record (this state is then empty); none, writing nothing
    // and leaving this state as it is, for a UTF-16 file.
    std::optional<TLangFileState> WriteCopy(const std::string& path) &&;

private:
    friend class TSectionCursor;
    struct TStamp {
        bool Exists = false;
        vcl::TReadFile::TStamp File; // which file, its size and time of last writing
        bool operator==(const TStamp&) const = default;
    };
    void IndexNames();
    TReadText Reader() const;
    bool AnyHeaderOfRun(std::size_t run,
        const std::function<bool(std::string_view header, std::string_view name)>& found) const;
    static TStamp StampOf(const std::string& path);
    TLangFileState TakeSource();
    // This state's file, stamp and source: those of the working copy at `path`.
    void ReadFrom(const std::string& path);
    static TLangFileState Opened(const std::string& path, const std::string& fileName,
        const TKeepSection& keep, const TWatchSection& watch);
    TLangFileState WithEverySection() const;
    void RequireRunHashes(const TLangFileState& other) const;
    bool SameRunLines(std::size_t index, const TLangFileState& other, std::size_t theirs) const;
    std::optional<TLineRun> HashedBody(std::size_t index) const;
    bool SameRuns(const TLangFileState& later) const;
    bool RunStandsAt(std::size_t run, const TReadText& read, std::size_t size, std::size_t at) const;
    bool ManyEdited(const std::function<bool(std::string_view)>& edited) const;
    std::optional<TLangFileState> ReadEdited(const std::function<bool(std::string_view)>& edited) const;
    void AddBlock(const TScannedBlock& block, const TScannedText& of, std::size_t at, int line);
    bool SameText(const TLangFileState& other) const;
    bool ReplacedBySameText(const TStamp& now) const;
    std::string Text(std::size_t offset, std::size_t size) const;
    // The body of `of`'s block at `index`, read from this state's file.
    std::string BodyText(const TScannedText& of, std::size_t index) const;
    // The body of the block at `index` read through a buffer, handed to
    // `lines` in pieces of whole lines, each with the number of the lines of
    // the file before it.
    void WalkBody(
        std::size_t index, const std::function<void(std::string_view lines, int linesBefore)>& lines) const;
    // The block of the first section of that name.
    std::optional<std::size_t> Find(std::string_view name) const;
    void ReportChangesOf(
        std::size_t index, const TLangFileState& later, const TKeyChangeReport& report) const;
    // The same against the block at `found` of `later`, none where it has no such section.
    void ReportChangesAgainst(std::size_t index, const TLangFileState& later,
        std::optional<std::size_t> found, const TKeyChangeReport& report) const;
    // The sections of the lines from `from` (a header's start, on line
    // `line`) to `to`, each a block of its own, with their places and line
    // numbers in this state's file.
    TLangFileState SectionsIn(std::size_t from, std::size_t to, int line) const;
    // Where the line that holds `at` ends, its break included; `end` at the latest.
    std::size_t LineEndAfter(std::size_t at, std::size_t end) const;
    bool SameSectionsAs(const TLangFileState& later) const;
    void StreamedChangesTo(const TLangFileState& later, const TKeyChangeReport& report) const;

    std::string FPath;
    std::string FFileName;
    TKeepSection FKeep;
    TWatchSection FWatch;
    TStamp FStamp;
    bool FRacy = false; // written so recently that a later write may keep the stamp
    std::shared_ptr<const TLangFileSource> FSource; // null for a missing file
    TScannedText FText;
    TNameIndex FNameIndex; // of the blocks that are First
    bool FComparedBySection = false; // set by SplitRunsUnlike on both states
    TRunLines FRunLines = TRunLines::Hashed; // Hashed: the runs are hashed from the file when compared
    std::uint64_t FRecord = 0; // of the reading whose record of runs this state holds
    mutable std::unordered_map<std::size_t, TLineRun> FRunHashes; // by block, where taken from the file
};

// A language file named on the command line, by absolute path, so that the
// component resolves nothing against the application's folder, its lines
// checked. EInputError "no such language file" when missing, and as
// TTextLines raises it.
std::string ExistingLangFilePath(const std::string& fileName);
// The same, adding to `languages` those of its sections, as the component's
// ScanLngFile collects them: the file is read once for both.
std::string ExistingLangFilePath(const std::string& fileName, langfile::TLanguagesOfSections& languages);

// How a change line reads: made ("removed KEY from [SECTION]"), or not made
// because the user's file was left as it is ("would delete KEY from
// [SECTION]"), then the note for a deletion not made.
struct TChangeWording {
    bool Made = true;
    std::string DeletionNote = {};
};

// One line for the change: "FILE:LINE:COL: removed KEY from [SECTION]"; for
// a key removed from a form section of `form`, also why: the form has no
// component of the key's name, or the component shows no text for it.
std::string DescribeChange(const TKeyChange& change, const std::string& fileName, const vcl::TComponent* form,
    const TChangeWording& wording = {});

// True for the resource-string section of the form named `form`, in any language.
bool IsResStringSectionOf(std::string_view section, const std::string& form);
// True for the sections of the form named `form`, its texts and resource
// strings, in any language: the only ones the component reads and writes.
bool IsFormSectionOf(std::string_view section, const std::string& form);

} // namespace xktcli
