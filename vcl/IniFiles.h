// Platform stand-in: the IniFiles unit. TIniFile reads an INI file the way
// the Windows private-profile API reads it, and writes it back keeping every
// byte it did not change, atomically and once per batch of changes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Classes.h"
#include "IniText.h"
#include "System.h"

namespace vcl {

// Reading a file failed, a change was refused, or writing back failed. The
// message names the file, and for a refused change the section and key.
class EIniFileException : public Exception {
public:
    using Exception::Exception;
};

// One pending change, as the caller asked for it (names trimmed). Kept in
// order so that a write-back can re-apply them to a newer copy of the file.
struct TIniChange {
    enum class TKind { WriteString, DeleteKey, EraseSection };
    TKind Kind;
    std::string Section;
    std::string Key; // empty for EraseSection
    std::string Value; // WriteString only
};

class TIniDocument;

// What UpdateFile does when a write-back of nothing but deletions fails.
enum class TDeletionFailure {
    Ignore, // as the platform: a running program deletes orphan entries of a file it may not write
    Raise, // for callers that must know the file changed, such as a command-line tool
};

// Reading: names match ignoring ASCII case only; blanks and tabs around
// section names, keys and values are trimmed; ";" starts a comment line; a
// value loses one pair of outer quotes and ends at a NUL byte; the first of
// duplicate sections and keys wins; lines before the first header form the
// section "" (not listed). UTF-8 BOM and UTF-16 files with a mark
// (FF FE, FE FF) are read as UTF-8 and written back in their encoding.
//
// Changes stay in memory until UpdateFile; reads see them at once. Names
// passed to any method are trimmed of outer blanks and tabs first.
class TIniFile {
public:
    // Reads the file once. A missing file, a folder and an empty path give
    // an empty file; any other read failure raises EIniFileException
    // "Unable to read FILE: reason". Another program's rename over the file
    // leaves what this TIniFile reads as it was; on POSIX, if the file is
    // written in place instead, a section first asked for after that comes
    // from the file as it is then, with the pending changes applied again.
    explicit TIniFile(std::string fileName);
    // Never writes and never throws: pending changes not written are lost.
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    const std::string& FileName() const { return FFileName; }

    // Clears `out`, then adds the section names in file order, each once in
    // its first spelling.
    void ReadSections(TStrings& out) const;
    // Clears `out`, then adds key=value for every entry of the first section
    // of that name, in file order, each value as ReadString gives it.
    void ReadSectionValues(const std::string& section, TStrings& out) const;
    // The same entries passed to `visit` as key and value, with no line
    // made for each: a section's long value is not copied. `visit` must not
    // use this TIniFile. On POSIX, EIniFileException if the file is written
    // in place while the section's entries are being passed.
    void VisitSectionValues(const std::string& section, const TIniEntryVisitor& visit) const;
    // The value of the first entry of the key in the first such section, or `def`.
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    bool ValueExists(const std::string& section, const std::string& key) const;

    // Updates the first entry of the key in place, or adds the key after the
    // last entry of the section, or adds the section at the end of the file;
    // a section erased before goes back where its first occurrence stood.
    // A value that reading would change is written inside double quotes.
    // Raises EIniFileException, changing nothing, for a section, key or
    // value with CR, LF or NUL, a key that begins with "[" or ";" or holds
    // "=", and in a UTF-16 file for text that is not UTF-8.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    // Removes every entry of the key from the first such section. Never raises.
    void DeleteKey(const std::string& section, const std::string& key);
    // DeleteKey for every key in each of the sections, and recorded as that
    // would record them (by section, then by key), but the sections are read
    // at once, on threads of their own where they are large.
    void DeleteKeys(const std::vector<std::string>& sections, const std::vector<std::string>& keys);
    // Removes every occurrence of the section: header and lines up to the next header.
    void EraseSection(const std::string& section);

    // True while there are changes not yet written. Changes that change
    // nothing (the same value, a missing key or section) are not recorded.
    bool Modified() const { return !FChanges.empty() || !FDeletions.empty(); }
    // Made on each call where DeleteKeys recorded deletions.
    const std::vector<TIniChange>& PendingChanges() const;

    // Writes the file back if anything changed: a new file beside it, flushed
    // to disk and renamed over it, with the old file's permission bits.
    // Writers of one file take turns: under an exclusive lock on FILE.lock
    // (flock on POSIX, LockFileEx on Windows; the lock file is removed again)
    // the file is written from what this TIniFile holds if it is still the
    // file that was read (the same file, size and modification time); if
    // another process changed it since, it is read anew and the pending
    // changes are applied again, in order, to its newest state, so that no
    // process's update is lost. The lock is held from that check to the
    // rename; readers never take it, and the rename means they see the old
    // file or the new one whole. A temporary file left by a
    // writer that died is removed by the next write-back (POSIX).
    // Raises EIniFileException "Unable to write to FILE: reason" and leaves
    // the old file as it was; the changes stay pending. When every pending
    // change is a DeleteKey, a failed write-back is by default dropped
    // without error, as the platform's DeleteKey never fails. Afterwards
    // reads see the file as written.
    void UpdateFile(TDeletionFailure onlyDeletions = TDeletionFailure::Ignore);

private:
    // What one DeleteKeys removed, in the order DeleteKey records it, kept
    // without a TIniChange each: the sections that lost a key, their names
    // one after another, and for each removal its section and key.
    struct TDeletions {
        std::size_t Before = 0; // the changes of FChanges recorded before these
        std::string Sections;
        std::vector<std::uint32_t> SectionEnds; // in Sections: a file holds at most IniMaxFileSize bytes
        std::string Keys; // the keys one after another
        std::vector<std::uint32_t> KeyEnds; // in Keys
        // For each removal the key's number in KeyEnds, with NextSection set
        // where the removal is the first of the next section.
        std::vector<std::uint32_t> Removed;
        static constexpr std::uint32_t NextSection = std::uint32_t(1) << 31;
    };
    // Calls visit(kind, section, key, value) for each pending change, in order.
    template <class F> void ForEachChange(F&& visit) const;
    void Record(
        TIniChange::TKind kind, std::string_view section, std::string_view key, std::string_view value);
    bool SaveOpenDocument();
    void SaveNewestWithChanges();
    void SaveDocument(TIniDocument& document) const;
    template <class F> decltype(auto) OnDocument(F&& use) const;

    std::string FFileName;
    mutable std::unique_ptr<TIniDocument> FDocument; // read again when the file changes under it
    std::vector<TIniChange> FChanges;
    std::vector<TDeletions> FDeletions;
    mutable std::vector<TIniChange> FListed; // PendingChanges, where there are FDeletions
};

// Runs one operation on the open file and ends it with UpdateFile, also
// when `work` raises: the changes made before the error are written back and
// the error from `work` propagates, not one from the write-back. Returns (by
// value) what `work(TIniFile&)` returns.
template <class F> auto WithIniFile(TIniFile& ini, F&& work)
{
    using TResult = std::decay_t<std::invoke_result_t<F&, TIniFile&>>;
    auto writeBackAfterError = [&ini]() noexcept {
        // A failed write-back after a failed `work` must not replace the
        // first error, which is the one the caller can act on.
        try {
            ini.UpdateFile();
        } catch (...) {
        }
    };
    if constexpr (std::is_void_v<TResult>) {
        try {
            work(ini);
        } catch (...) {
            writeBackAfterError();
            throw;
        }
        ini.UpdateFile();
    } else {
        TResult result = [&]() -> TResult {
            try {
                return work(ini);
            } catch (...) {
                writeBackAfterError();
                throw;
            }
        }();
        ini.UpdateFile();
        return result;
    }
}

// The same on the file opened for the operation.
template <class F> auto WithIniFile(const std::string& fileName, F&& work)
{
    TIniFile ini(fileName);
    return WithIniFile(ini, std::forward<F>(work));
}

} // namespace vcl
