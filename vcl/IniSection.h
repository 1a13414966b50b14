// The lines of one section of an INI file, and the edits made to them. The
// text is read where it stands; what is kept beside it is an index of the
// first entry of each key (a large section only) and the edits, so that a
// section costs about its text whatever its lines are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "IniIndex.h"
#include "IniText.h"
#include "IniWriter.h"
#include "SysFiles.h"

namespace vcl {

// An entry line without its break, and where its key and value stand.
struct TIniEntry {
    std::string_view Text;
    std::size_t KeyStart = 0; // the trimmed key; an empty key sits at the "="
    std::size_t KeyLength = 0;
    std::size_t ValueStart = 0; // just past the "="

    std::string_view Key() const { return Text.substr(KeyStart, KeyLength); }
    std::string_view Value() const { return ReadIniValue(Text.substr(ValueStart)); }
};

// The lines between a header and the next one; a body's lines are never headers.
class TSectionBody {
public:
    // The text stays where it is and must outlive the body.
    explicit TSectionBody(std::string_view text);
    // The body keeps the text, and is its bytes from `from` on.
    TSectionBody(std::string&& text, std::size_t from);
    TSectionBody(const TSectionBody&) = delete;
    TSectionBody& operator=(const TSectionBody&) = delete;

    // The first live entry of the key.
    std::optional<TIniEntry> Find(std::string_view key) const;
    // Passes key and value of every entry to `visit`, each value as the
    // key's first entry gives it.
    void VisitValues(const TIniEntryVisitor& visit) const;
    // Sets the value of the key's first entry, keeping its key, spacing and
    // "=" as they were, or adds key=value after the last live entry, or
    // first in the section. Returns whether that changed anything.
    bool WriteValue(std::string_view key, std::string_view value, TLineBreak lineBreak);
    // Removes every entry of the key; returns whether there was one.
    bool DeleteKey(std::string_view key);
    // Removes every line; returns whether there was anything to remove.
    bool DeleteAll();
    bool Changed() const { return FChanges != nullptr; }
    // A large section is indexed, and is worth keeping once looked at.
    bool Indexed() const { return FIndexed; }
    // Unchanged, the text is written as it was read.
    void Write(TIniWriter& out) const;

private:
    // An entry written since the text was read.
    struct TAdded {
        std::string Text;
        TIniEntry Parts; // its Text is set when asked for
        TLineBreak Break;
        std::size_t Anchor; // the file line it follows, or NoIniPos for the start
        std::size_t Index; // among the entries added there
        bool Gone = false;
    };
    // What the edits did to one key.
    struct TKeyEdit {
        std::string Key;
        std::size_t Hash = 0; // of Key, by TIniNameHash
        bool FileGone = false; // every entry of the key in the text is removed
        std::size_t ReplacedAt = NoIniPos; // the key's first entry in the text, whose text is now Text
        std::size_t FileEntry = NoIniPos; // that entry, where a deletion found it in the text
        std::string Text;
        TIniEntry Parts;
        TAdded* Live = nullptr; // the entry added since, where there is one
    };
    // A place in the order in which lines are written, where the entries
    // added after a file line come right after it: the first `Added` of
    // those added at `Line` (NoIniPos: before the first line), then the line.
    struct TPlace {
        std::size_t Line;
        std::size_t Added;
    };
    // One line as it is written; Start and Next give a file line unchanged.
    struct TLiveLine {
        std::string_view Text;
        TLineBreak Break;
        std::optional<TIniEntry> Entry;
        std::size_t Start = NoIniPos;
        std::size_t Next = NoIniPos;
    };

    // A key looked for, hashed once per operation.
    struct TKeyName {
        std::string_view Text;
        std::size_t Hash;
    };
    static TKeyName NameOf(std::string_view key);

    void BuildIndex();
    bool IndexKeys();
    std::optional<std::size_t> FirstInText(const TKeyName& key) const;
    std::optional<TIniEntry> EntryAt(std::size_t lineStart) const;
    TIniEntry FirstEntryOf(const TLiveLine& line) const;
    std::optional<TIniEntry> LiveEntry(const TKeyName& key, const TKeyEdit* edit) const;
    bool HasLiveEntry(const TKeyName& key, const TKeyEdit* edit, std::size_t* fileEntry = nullptr) const;
    std::size_t EditedBit(std::size_t hash) const;
    bool MaybeEdited(std::size_t hash) const;
    void MarkEdited(std::size_t hash);
    const TKeyEdit* EditOf(const TKeyName& key) const;
    TKeyEdit* EditOf(const TKeyName& key);
    TKeyEdit& EditFor(const TKeyName& key);
    void GrowEditIndex();
    bool IsLiveFileEntry(std::size_t lineStart) const;
    bool HasLiveLine() const;
    bool IsLastEntry(std::string_view key) const;
    void FindLastEntry();
    void Add(const TKeyName& key, TKeyEdit* edit, std::string_view value, TLineBreak lineBreak);
    void Remove(TAdded& added);
    std::vector<TAdded*>* AddedAt(std::size_t line);
    const std::vector<TAdded*>* AddedAt(std::size_t line) const;
    template <class F> void ForEachLiveLine(F&& visit) const;
    bool EditsFoundByPlace() const;
    void WriteEditsByPlace(TIniWriter& out) const;

    // The edits, made when the first one is.
    struct TChanges {
        bool AllGone = false; // every line of the text is removed
        std::deque<TKeyEdit> Edits; // one per key, in the order first edited
        TIniOffsetIndex EditIndex; // each key's place in Edits
        // A bit per name hash, set for each of Edits: most lines a changed
        // section is written with have no edit, and are known so at once.
        std::vector<std::uint64_t> EditedBits;
        std::deque<TAdded> Added;
        std::unordered_map<std::size_t, std::vector<TAdded*>> AddedAt;
        // The last live entry: known, or searched for backwards from SearchFrom.
        bool LastKnown = false;
        std::size_t LastLine = NoIniPos; // a file entry's start
        TAdded* LastAdded = nullptr;
        std::optional<TPlace> SearchFrom; // none: from the end
    };

    TChanges& Changes();

    std::string FOwned;
    std::string_view FText;
    bool FIndexed = false;
    TIniOffsetIndex FKeys; // the first entry of each key, in a large text
    bool FRepeatedKeys = false; // and whether a key has more than one entry there
    std::unique_ptr<TChanges> FChanges;
};

} // namespace vcl
