#include "IniSection.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace vcl {

namespace {

// A section of at most this many bytes is searched line by line: that
// costs no more than indexing it, and keeps millions of tiny sections
// from each having an index.
constexpr std::size_t SmallSectionSize = 1024;

// Entries this long on average get an index with room for all of them.
constexpr std::size_t LongEntrySize = 32;

// How many bytes of `text` are `c`, eight at a time: a byte of the word
// xor-ed with c in every byte is zero where c stands, and a zero byte is
// one whose top bit stays clear after adding 0x7F to its low seven bits.
std::size_t CountByte(std::string_view text, char c)
{
    constexpr std::uint64_t Ones = 0x0101010101010101ull;
    constexpr std::uint64_t Low7 = 0x7F * Ones;
    const std::uint64_t pattern = static_cast<unsigned char>(c) * Ones;
    std::size_t count = 0;
    std::size_t i = 0;
    while (i + 8 <= text.size()) {
        std::uint64_t lanes = 0; // a count in each byte, flushed before it reaches 256
        for (int words = 0; words < 255 && i + 8 <= text.size(); ++words, i += 8) {
            std::uint64_t bytes;
            std::memcpy(&bytes, text.data() + i, 8);
            bytes ^= pattern;
            lanes += ~(((bytes & Low7) + Low7) | bytes) >> 7 & Ones;
        }
        for (int lane = 0; lane < 8; ++lane)
            count += lanes >> 8 * lane & 0xFF;
    }
    for (; i < text.size(); ++i)
        count += text[i] == c;
    return count;
}

TIniEntry EntryOf(std::string_view line, const TIniLineParts& parts)
{
    TIniEntry entry;
    entry.Text = line;
    entry.KeyStart
        = parts.Name.empty() ? parts.Equals : static_cast<std::size_t>(parts.Name.data() - line.data());
    entry.KeyLength = parts.Name.size();
    entry.ValueStart = parts.Equals + 1;
    return entry;
}

TIniEntry WithText(TIniEntry parts, std::string_view text)
{
    parts.Text = text;
    return parts;
}

// Calls visit(start, content, break, next) for each line of `text` while it returns true.
template <class F> void ForEachLineWhile(std::string_view text, F&& visit)
{
    TLineBreaks breaks(text);
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = breaks.ContentEnd(pos);
        std::size_t next = breaks.NextLineStart(end);
        if (!visit(pos, text.substr(pos, end - pos), breaks.BreakAt(end), next))
            return;
        pos = next;
    }
}

template <class F> void ForEachLine(std::string_view text, F&& visit)
{
    ForEachLineWhile(
        text, [&](std::size_t start, std::string_view line, TLineBreak lineBreak, std::size_t next) {
            visit(start, line, lineBreak, next);
            return true;
        });
}

// Calls visit(start, entry) for each entry line of `text` while it returns true.
template <class F> void ForEachEntryWhile(std::string_view text, F&& visit)
{
    ForEachLineWhile(text, [&](std::size_t start, std::string_view line, TLineBreak, std::size_t) {
        TIniLineParts parts = ClassifyIniLine(line);
        return parts.Kind != TIniLineKind::Entry || visit(start, EntryOf(line, parts));
    });
}

// The start of the line that ends just before `pos`, a line start after
// the first line or the end of the text.
std::size_t LineStartBefore(std::string_view text, std::size_t pos)
{
    std::size_t contentEnd = pos;
    if (pos < text.size() || EndsWithLineBreak(text))
        contentEnd -= text[pos - 1] == '\n' && pos >= 2 && text[pos - 2] == '\r' ? 2 : 1;
    if (contentEnd == 0)
        return 0;
    std::size_t lineBreak = text.find_last_of("\r\n", contentEnd - 1);
    return lineBreak == std::string_view::npos ? 0 : lineBreak + 1;
}

} // namespace

TSectionBody::TSectionBody(std::string_view text)
    : FText(text)
{
    BuildIndex();
}

TSectionBody::TSectionBody(std::string&& text, std::size_t from)
    : FOwned(std::move(text))
    , FText(std::string_view(FOwned).substr(from))
{
    BuildIndex();
}

void TSectionBody::BuildIndex()
{
    if (FText.size() <= SmallSectionSize)
        return;
    FIndexed = true;
    // Every entry has an "=": far quicker to count than entries. Where they
    // are lines of a few bytes, they may mostly repeat a key and the table
    // grows only if they do not; longer lines cost the table at most a
    // fifth of their text, so it gets room for all of them at once and the
    // text is walked once.
    const std::size_t entries = CountByte(FText, '=');
    if (FText.size() < entries * LongEntrySize) {
        FKeys.Fill(entries, [&] { return IndexKeys(); });
        return;
    }
    FKeys.Reset(entries);
    IndexKeys();
}

bool TSectionBody::IndexKeys()
{
    // A table found full is filled again with room for all: the rest of
    // the text is not walked for nothing.
    bool fits = true;
    FRepeatedKeys = false;
    ForEachEntryWhile(FText, [&](std::size_t start, const TIniEntry& entry) {
        auto same = [&](std::uint32_t at) { return SameIniName(EntryAt(at)->Key(), entry.Key()); };
        const TIniOffsetIndex::TAdded added
            = FKeys.Add(TIniNameHash()(entry.Key()), static_cast<std::uint32_t>(start), same);
        FRepeatedKeys = FRepeatedKeys || added == TIniOffsetIndex::TAdded::Present;
        fits = added != TIniOffsetIndex::TAdded::Full;
        return fits;
    });
    return fits;
}

TSectionBody::TKeyName TSectionBody::NameOf(std::string_view key)
{
    return { key, TIniNameHash()(key) };
}

std::optional<std::size_t> TSectionBody::FirstInText(const TKeyName& key) const
{
    if (FIndexed) {
        auto same = [&](std::uint32_t at) { return SameIniName(EntryAt(at)->Key(), key.Text); };
        return FKeys.Find(key.Hash, same);
    }
    std::optional<std::size_t> first;
    ForEachEntryWhile(FText, [&](std::size_t start, const TIniEntry& entry) {
        if (SameIniName(entry.Key(), key.Text))
            first = start;
        return !first;
    });
    return first;
}

std::optional<TIniEntry> TSectionBody::EntryAt(std::size_t lineStart) const
{
    std::size_t end = IniLineEnd(FText, lineStart);
    std::string_view line = FText.substr(lineStart, end - lineStart);
    TIniLineParts parts = ClassifyIniLine(line);
    if (parts.Kind != TIniLineKind::Entry)
        return std::nullopt;
    return EntryOf(line, parts);
}

// Most keys have one entry: a file line found as its key's first entry is
// not read again, neither to compare its key nor for its value.
TIniEntry TSectionBody::FirstEntryOf(const TLiveLine& line) const
{
    const TKeyName key = NameOf(line.Entry->Key());
    const TKeyEdit* edit = EditOf(key);
    if (line.Start == NoIniPos || edit)
        return *LiveEntry(key, edit);
    auto same
        = [&](std::uint32_t at) { return at == line.Start || SameIniName(EntryAt(at)->Key(), key.Text); };
    const std::size_t first = *FKeys.Find(key.Hash, same);
    return first == line.Start ? *line.Entry : *EntryAt(first);
}

std::size_t TSectionBody::EditedBit(std::size_t hash) const
{
    return (hash ^ hash >> 29) & (FChanges->EditedBits.size() * 64 - 1);
}

bool TSectionBody::MaybeEdited(std::size_t hash) const
{
    const std::size_t bit = EditedBit(hash);
    return FChanges->EditedBits[bit / 64] >> bit % 64 & 1;
}

// About sixteen bits a key keep most keys without an edit out of the map;
// the bits are laid anew for all keys when there are more than an eighth
// as many keys as bits, which costs each key about one more time.
void TSectionBody::MarkEdited(std::size_t hash)
{
    TChanges& changes = *FChanges;
    auto mark = [&](std::size_t keyHash) {
        const std::size_t bit = EditedBit(keyHash);
        changes.EditedBits[bit / 64] |= std::uint64_t(1) << bit % 64;
    };
    if (changes.EditedBits.size() * 64 >= changes.Edits.size() * 8) {
        mark(hash);
        return;
    }
    changes.EditedBits.assign(std::bit_ceil(std::max<std::size_t>(changes.Edits.size() * 16, 1024)) / 64, 0);
    for (const TKeyEdit& edit : changes.Edits)
        mark(edit.Hash);
}

const TSectionBody::TKeyEdit* TSectionBody::EditOf(const TKeyName& key) const
{
    if (!FChanges || FChanges->Edits.empty() || !MaybeEdited(key.Hash))
        return nullptr;
    const std::deque<TKeyEdit>& edits = FChanges->Edits;
    std::optional<std::uint32_t> at = FChanges->EditIndex.Find(key.Hash,
        [&](std::uint32_t i) { return edits[i].Hash == key.Hash && SameIniName(edits[i].Key, key.Text); });
    return at ? &edits[*at] : nullptr;
}

TSectionBody::TKeyEdit* TSectionBody::EditOf(const TKeyName& key)
{
    return const_cast<TKeyEdit*>(std::as_const(*this).EditOf(key));
}

// The key's edit, found or added with one walk of the table.
TSectionBody::TKeyEdit& TSectionBody::EditFor(const TKeyName& key)
{
    TChanges& changes = Changes();
    std::deque<TKeyEdit>& edits = changes.Edits;
    auto same
        = [&](std::uint32_t i) { return edits[i].Hash == key.Hash && SameIniName(edits[i].Key, key.Text); };
    const auto next = static_cast<std::uint32_t>(edits.size());
    TIniOffsetIndex::TPlaced placed = changes.EditIndex.Place(key.Hash, next, same);
    if (placed.Result == TIniOffsetIndex::TAdded::Full) {
        GrowEditIndex();
        placed = changes.EditIndex.Place(key.Hash, next, same);
    }
    if (placed.Result == TIniOffsetIndex::TAdded::Present)
        return edits[placed.Offset];
    TKeyEdit& edit = edits.emplace_back();
    edit.Key = key.Text;
    edit.Hash = key.Hash;
    edit.FileGone = changes.AllGone;
    MarkEdited(key.Hash);
    return edit;
}

// Twice the room, each key placed again by its hash: each key costs about
// two placings in all.
void TSectionBody::GrowEditIndex()
{
    TChanges& changes = *FChanges;
    changes.EditIndex.Reset(std::max<std::size_t>(changes.EditIndex.Room() * 2, 64));
    for (std::size_t i = 0; i < changes.Edits.size(); ++i)
        changes.EditIndex.Add(
            changes.Edits[i].Hash, static_cast<std::uint32_t>(i), [](std::uint32_t) { return false; });
}

TSectionBody::TChanges& TSectionBody::Changes()
{
    if (!FChanges)
        FChanges = std::make_unique<TChanges>();
    return *FChanges;
}

std::optional<TIniEntry> TSectionBody::Find(std::string_view key) const
{
    const TKeyName name = NameOf(key);
    return LiveEntry(name, EditOf(name));
}

// The key's first live entry, where `edit` is the key's edit or null.
std::optional<TIniEntry> TSectionBody::LiveEntry(const TKeyName& key, const TKeyEdit* edit) const
{
    if (edit) {
        if (edit->Live)
            return WithText(edit->Live->Parts, edit->Live->Text);
        if (edit->FileGone)
            return std::nullopt;
        if (edit->ReplacedAt != NoIniPos)
            return WithText(edit->Parts, edit->Text);
    }
    if (FChanges && FChanges->AllGone)
        return std::nullopt;
    std::optional<std::size_t> first = FirstInText(key);
    return first ? EntryAt(*first) : std::nullopt;
}

// LiveEntry without taking the entry's line apart again; `fileEntry`, if
// given, gets the key's first entry in the text where that was looked up.
bool TSectionBody::HasLiveEntry(const TKeyName& key, const TKeyEdit* edit, std::size_t* fileEntry) const
{
    if (edit && (edit->Live || edit->FileGone || edit->ReplacedAt != NoIniPos))
        return edit->Live || !edit->FileGone;
    if (FChanges && FChanges->AllGone)
        return false;
    std::optional<std::size_t> first = FirstInText(key);
    if (first && fileEntry)
        *fileEntry = *first;
    return first.has_value();
}

// A small section's first values are gathered in one pass; a large one's
// index finds them.
void TSectionBody::VisitValues(const TIniEntryVisitor& visit) const
{
    if (FIndexed) {
        ForEachLiveLine([&](const TLiveLine& line) {
            if (line.Entry)
                visit(line.Entry->Key(), FirstEntryOf(line).Value());
        });
        return;
    }
    TIniNameMap<std::string_view> first;
    ForEachLiveLine([&](const TLiveLine& line) {
        if (line.Entry)
            first.try_emplace(line.Entry->Key(), line.Entry->Value());
    });
    ForEachLiveLine([&](const TLiveLine& line) {
        if (line.Entry)
            visit(line.Entry->Key(), first.find(line.Entry->Key())->second);
    });
}

bool TSectionBody::WriteValue(std::string_view key, std::string_view value, TLineBreak lineBreak)
{
    const TKeyName name = NameOf(key);
    TKeyEdit* found = EditOf(name);
    std::optional<TIniEntry> entry = LiveEntry(name, found);
    if (!entry) {
        Add(name, found, value, lineBreak);
        return true;
    }
    if (entry->Value() == value)
        return false;
    std::size_t valueStart = entry->ValueStart;
    while (valueStart < entry->Text.size() && IsIniBlank(entry->Text[valueStart]))
        ++valueStart;
    std::string text = std::string(entry->Text.substr(0, valueStart)) + EncodeIniValue(value);
    TKeyEdit& edit = found ? *found : EditFor(name);
    if (edit.Live) {
        edit.Live->Text = std::move(text);
    } else {
        if (edit.ReplacedAt == NoIniPos)
            edit.ReplacedAt = *FirstInText(name);
        edit.Parts = *entry;
        edit.Text = std::move(text);
    }
    return true;
}

void TSectionBody::Add(const TKeyName& key, TKeyEdit* found, std::string_view value, TLineBreak lineBreak)
{
    FindLastEntry();
    TChanges& changes = Changes();
    TAdded& added = changes.Added.emplace_back();
    added.Text = std::string(key.Text) + "=" + EncodeIniValue(value);
    added.Parts.KeyLength = key.Text.size();
    added.Parts.ValueStart = key.Text.size() + 1;
    added.Break = lineBreak;
    added.Anchor = changes.LastAdded ? changes.LastAdded->Anchor : changes.LastLine;
    std::vector<TAdded*>& there = changes.AddedAt[added.Anchor];
    added.Index = there.size();
    there.push_back(&added);
    TKeyEdit& edit = found ? *found : EditFor(key);
    edit.FileGone = true;
    edit.ReplacedAt = NoIniPos;
    edit.Text.clear();
    edit.Live = &added;
    changes.LastAdded = &added;
    changes.LastLine = NoIniPos;
}

bool TSectionBody::DeleteKey(std::string_view key)
{
    const TKeyName name = NameOf(key);
    TKeyEdit* found = EditOf(name);
    std::size_t fileEntry = NoIniPos;
    if (!HasLiveEntry(name, found, &fileEntry))
        return false;
    if (IsLastEntry(key)) {
        TChanges& changes = Changes();
        changes.LastKnown = false;
        changes.SearchFrom = changes.LastAdded
            ? TPlace { changes.LastAdded->Anchor, changes.LastAdded->Index }
            : TPlace { changes.LastLine, 0 };
    }
    TKeyEdit& edit = found ? *found : EditFor(name);
    edit.FileGone = true;
    edit.ReplacedAt = NoIniPos;
    edit.Text.clear();
    if (fileEntry != NoIniPos)
        edit.FileEntry = fileEntry;
    if (edit.Live)
        Remove(*edit.Live);
    edit.Live = nullptr;
    return true;
}

bool TSectionBody::DeleteAll()
{
    bool any = HasLiveLine();
    FChanges = std::make_unique<TChanges>();
    FChanges->AllGone = true;
    FChanges->LastKnown = true;
    return any;
}

bool TSectionBody::IsLiveFileEntry(std::size_t lineStart) const
{
    if (FChanges && FChanges->AllGone)
        return false;
    std::optional<TIniEntry> entry = EntryAt(lineStart);
    if (!entry)
        return false;
    const TKeyEdit* edit = EditOf(NameOf(entry->Key()));
    return !edit || !edit->FileGone;
}

bool TSectionBody::HasLiveLine() const
{
    bool any = false;
    ForEachLiveLine([&](const TLiveLine&) { any = true; });
    return any;
}

bool TSectionBody::IsLastEntry(std::string_view key) const
{
    if (!FChanges || !FChanges->LastKnown)
        return false;
    if (const TAdded* added = FChanges->LastAdded)
        return SameIniName(WithText(added->Parts, added->Text).Key(), key);
    return FChanges->LastLine != NoIniPos && SameIniName(EntryAt(FChanges->LastLine)->Key(), key);
}

// Walks backwards from where the search stands, dropping the removed
// entries added last on the way. Each search begins where the last one
// ended or after an entry added there, so all searches together read each
// line about once.
void TSectionBody::FindLastEntry()
{
    TChanges& changes = Changes();
    if (changes.LastKnown)
        return;
    TPlace at = changes.SearchFrom.value_or(
        TPlace { FText.empty() ? NoIniPos : LineStartBefore(FText, FText.size()), NoIniPos });
    changes.LastKnown = true;
    changes.LastLine = NoIniPos;
    changes.LastAdded = nullptr;
    changes.SearchFrom.reset();
    for (;;) {
        if (std::vector<TAdded*>* there = AddedAt(at.Line)) {
            for (std::size_t k = std::min(at.Added, there->size()); k-- > 0;) {
                if (!(*there)[k]->Gone) {
                    changes.LastAdded = (*there)[k];
                    return;
                }
                if (k + 1 == there->size())
                    there->pop_back();
            }
        }
        if (at.Line == NoIniPos)
            return;
        if (IsLiveFileEntry(at.Line)) {
            changes.LastLine = at.Line;
            return;
        }
        at = { at.Line == 0 ? NoIniPos : LineStartBefore(FText, at.Line), NoIniPos };
    }
}

void TSectionBody::Remove(TAdded& added)
{
    added.Gone = true;
    std::vector<TAdded*>& there = Changes().AddedAt[added.Anchor];
    if (!there.empty() && there.back() == &added)
        there.pop_back();
}

std::vector<TSectionBody::TAdded*>* TSectionBody::AddedAt(std::size_t line)
{
    auto it = Changes().AddedAt.find(line);
    return it == FChanges->AddedAt.end() ? nullptr : &it->second;
}

const std::vector<TSectionBody::TAdded*>* TSectionBody::AddedAt(std::size_t line) const
{
    if (!FChanges || FChanges->AddedAt.empty())
        return nullptr;
    auto it = FChanges->AddedAt.find(line);
    return it == FChanges->AddedAt.end() ? nullptr : &it->second;
}

template <class F> void TSectionBody::ForEachLiveLine(F&& visit) const
{
    auto visitAdded = [&](std::size_t line) {
        if (const std::vector<TAdded*>* there = AddedAt(line))
            for (const TAdded* added : *there)
                if (!added->Gone)
                    visit(TLiveLine { added->Text, added->Break, WithText(added->Parts, added->Text) });
    };
    visitAdded(NoIniPos);
    if (FChanges && FChanges->AllGone)
        return;
    ForEachLine(FText, [&](std::size_t start, std::string_view line, TLineBreak lineBreak, std::size_t next) {
        TIniLineParts parts = ClassifyIniLine(line);
        if (parts.Kind != TIniLineKind::Entry) {
            visit(TLiveLine { line, lineBreak, std::nullopt, start, next });
            return;
        }
        TIniEntry entry = EntryOf(line, parts);
        const TKeyEdit* edit = EditOf(NameOf(entry.Key()));
        if (edit && edit->ReplacedAt == start)
            visit(TLiveLine { edit->Text, lineBreak, WithText(edit->Parts, edit->Text) });
        else if (!edit || !edit->FileGone)
            visit(TLiveLine { line, lineBreak, entry, start, next });
        // Entries added after a line stay there when the line is removed.
        visitAdded(start);
    });
}

void TSectionBody::Write(TIniWriter& out) const
{
    if (!FChanges) {
        out.Raw(FText);
        return;
    }
    if (EditsFoundByPlace()) {
        WriteEditsByPlace(out);
        return;
    }
    // Unchanged file lines that follow each other are written in one piece.
    std::size_t spanStart = NoIniPos;
    std::size_t spanEnd = NoIniPos;
    auto flush = [&] {
        if (spanStart != NoIniPos)
            out.Raw(FText.substr(spanStart, spanEnd - spanStart));
        spanStart = NoIniPos;
    };
    ForEachLiveLine([&](const TLiveLine& line) {
        if (line.Start != NoIniPos && spanStart != NoIniPos && line.Start == spanEnd) {
            spanEnd = line.Next;
            return;
        }
        flush();
        if (line.Start != NoIniPos) {
            spanStart = line.Start;
            spanEnd = line.Next;
        } else {
            out.Line(line.Text, LineBreakText(line.Break));
        }
    });
    flush();
}

} // namespace vcl
