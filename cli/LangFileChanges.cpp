#include "LangFileChanges.h"

#include <chrono>
#include <fstream>

#include "Errors.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace fs = std::filesystem;

namespace {

// File systems keep write times in steps (a clock tick, up to two seconds):
// a file read within this time of its last write may be written again
// without its time changing, so its text is compared instead.
constexpr auto RacyInterval = std::chrono::seconds(2);

// A section as the accessor reads it: every entry, and the first of each key.
struct TSectionValues {
    std::vector<std::pair<std::string, std::string>> Entries;
    TNameIndex Index;

    const std::string* Value(const std::string& key) const
    {
        const std::optional<std::size_t> i = Index.Find(key, [&](std::size_t p) { return Entries[p].first; });
        return i ? &Entries[*i].second : nullptr;
    }
};

TSectionValues ReadValues(const vcl::TIniFile& ini, const std::string& section)
{
    vcl::TStringList lines;
    ini.ReadSectionValues(section, lines);
    TSectionValues values;
    for (int i = 0; i < lines.Count(); ++i) {
        values.Entries.emplace_back(lines.Names(i), lines.ValueFromIndex(i));
        values.Index.Add(values.Entries.back().first, values.Entries.size() - 1,
            [&](std::size_t p) { return std::string_view(values.Entries[p].first); });
    }
    return values;
}

void AddAddedKeys(const std::string& section, const TSectionValues& now, const TSectionValues* earlier,
    std::vector<TKeyChange>& changes)
{
    for (const auto& [key, value] : now.Entries)
        if (!earlier || !earlier->Value(key))
            changes.push_back({ section, key, std::nullopt, value, {} });
}

// True when the file's bytes are `text` as they stand, without a mark that
// would make its text differ from them; read through a buffer, so that an
// unchanged file costs no memory of its size.
bool FileHoldsText(const std::string& path, std::string_view text)
{
    constexpr std::size_t BufferSize = std::size_t(1) << 20;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> buffer(BufferSize);
    std::size_t done = 0;
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const std::string_view chunk(buffer.data(), static_cast<std::size_t>(in.gcount()));
        if (done == 0 && vcl::IniFileText(chunk.substr(0, 4)) != chunk.substr(0, 4))
            return false;
        if (text.substr(done, chunk.size()) != chunk)
            return false;
        done += chunk.size();
    }
    return !in.bad() && done == text.size();
}

// Where the first entry of each key stands in a section's lines.
class TEntryPlaces {
    std::vector<std::string_view> FNames;
    std::vector<TTextPlace> FPlaces;
    TNameIndex FIndex;

    auto NameAt() const
    {
        return [this](std::size_t i) { return FNames[i]; };
    }

public:
    // `body` starts at line `firstLine` of the file.
    TEntryPlaces(std::string_view body, int firstLine, const std::string& fileName)
    {
        for (TTextLines lines(body, fileName); lines.Next();) {
            if (lines.Kind() != TTextLines::TKind::Entry
                || FIndex.Add(lines.Name(), FNames.size(), NameAt()) != FNames.size())
                continue;
            FNames.push_back(lines.Name());
            FPlaces.push_back({ firstLine + lines.Place().Line - 1, lines.Place().Column });
        }
    }
    // Line 0 when the section has no such key.
    TTextPlace Of(std::string_view key) const
    {
        const std::optional<std::size_t> i = FIndex.Find(key, NameAt());
        return i ? FPlaces[*i] : TTextPlace {};
    }
};

} // namespace

TLangFileState::TStamp TLangFileState::StampOf(const std::string& path)
{
    std::error_code ec;
    TStamp stamp;
    stamp.Size = fs::file_size(path, ec);
    if (ec)
        return {};
    stamp.WriteTime = fs::last_write_time(path, ec);
    stamp.Exists = !ec;
    return stamp;
}

TLangFileState TLangFileState::Read(const std::string& path, const std::string& fileName)
{
    TLangFileState state;
    state.FPath = path;
    state.FFileName = fileName;
    if (!vcl::FileExists(path))
        return state;
    state.FStamp = StampOf(path);
    state.FText = ReadLangFileTextBytes(path, fileName);
    state.FRacy
        = !state.FStamp.Exists || fs::file_time_type::clock::now() - state.FStamp.WriteTime < RacyInterval;
    TSpan* open = nullptr;
    TSpan skipped;
    for (TTextLines lines(state.FText, fileName); lines.Next();) {
        if (lines.Kind() != TTextLines::TKind::Header)
            continue;
        if (open)
            open->End = lines.Begin();
        const std::size_t first = state.FSpanIndex.Add(lines.Name(), state.FSpans.size(),
            [&](std::size_t i) { return std::string_view(state.FSpans[i].Name); });
        TSpan span { std::string(lines.Name()), lines.End(), state.FText.size(), lines.Place().Line + 1 };
        if (first == state.FSpans.size()) {
            state.FSpans.push_back(std::move(span));
            open = &state.FSpans.back();
        } else {
            skipped = std::move(span);
            open = &skipped;
        }
    }
    return state;
}

std::optional<TLangFileState> TLangFileState::ReadIfChanged() const
{
    const TStamp now = StampOf(FPath);
    if (now == FStamp && (!FRacy || FileHoldsText(FPath, FText)))
        return std::nullopt;
    TLangFileState later = Read(FPath, FFileName);
    if (later.FText == FText && later.FStamp.Exists == FStamp.Exists)
        return std::nullopt;
    return later;
}

std::vector<std::string> TLangFileState::SectionNames() const
{
    std::vector<std::string> names;
    for (const TSpan& span : FSpans)
        names.push_back(span.Name);
    return names;
}

std::string_view TLangFileState::Body(const TSpan& span) const
{
    return std::string_view(FText).substr(span.Begin, span.End - span.Begin);
}

const TLangFileState::TSpan* TLangFileState::Find(std::string_view name) const
{
    const std::optional<std::size_t> i
        = FSpanIndex.Find(name, [&](std::size_t p) { return std::string_view(FSpans[p].Name); });
    return i ? &FSpans[*i] : nullptr;
}

void TLangFileState::AddChangesOf(const TSpan& span, const TLangFileState& later, const vcl::TIniFile& ini,
    const vcl::TIniFile& laterIni, std::vector<TKeyChange>& changes) const
{
    const TSpan* now = later.Find(span.Name);
    if (now && Body(span) == later.Body(*now))
        return;
    const TSectionValues before = ReadValues(ini, span.Name);
    const std::optional<TSectionValues> after
        = now ? std::optional<TSectionValues>(ReadValues(laterIni, now->Name)) : std::nullopt;
    const TEntryPlaces places(Body(span), span.Line, FFileName);
    for (const auto& [key, value] : before.Entries) {
        TKeyChange change { span.Name, key, value, std::nullopt, places.Of(key) };
        const std::string* afterValue = after ? after->Value(key) : nullptr;
        if (afterValue && *afterValue == value)
            continue;
        if (afterValue)
            change.After = *afterValue;
        changes.push_back(std::move(change));
    }
    if (after)
        AddAddedKeys(span.Name, *after, &before, changes);
}

std::vector<TKeyChange> TLangFileState::ChangesTo(
    const TLangFileState& later, const vcl::TIniFile& ini, const vcl::TIniFile& laterIni) const
{
    std::vector<TKeyChange> changes;
    for (const TSpan& span : FSpans)
        AddChangesOf(span, later, ini, laterIni, changes);
    for (const TSpan& span : later.FSpans)
        if (!Find(span.Name))
            AddAddedKeys(span.Name, ReadValues(laterIni, span.Name), nullptr, changes);
    return changes;
}

std::vector<std::string> TLangFileState::MovedSections(const TLangFileState& later) const
{
    std::vector<std::string> moved;
    std::ptrdiff_t last = -1;
    for (const TSpan& span : later.FSpans) {
        const TSpan* earlier = Find(span.Name);
        if (!earlier)
            continue;
        const std::ptrdiff_t index = earlier - FSpans.data();
        if (index > last)
            last = index;
        else
            moved.push_back(span.Name);
    }
    return moved;
}

bool IsResStringSectionOf(const std::string& section, const std::string& form)
{
    const std::string language = section.substr(0, section.find('.'));
    return SameIniName(section, langfile::ResStringSectionName(language, form));
}

std::string DescribeChange(const TKeyChange& change, const std::string& fileName, const vcl::TComponent* form,
    const TChangeWording& wording)
{
    std::string text = PlacePrefix(fileName, change.Place.Line, change.Place.Column);
    const std::string section = "[" + change.Section + "]";
    if (!change.Before)
        return text + (wording.Made ? "added " : "would add ") + change.Key + "=" + *change.After + " to "
            + section;
    if (change.After)
        return text + (wording.Made ? "changed " : "would change ") + change.Key + " in " + section
            + " from '" + *change.Before + "' to '" + *change.After + "'";
    text += (wording.Made ? "removed " : "would delete ") + change.Key + " from " + section;
    if (form && !IsResStringSectionOf(change.Section, form->Name())) {
        const std::string component = langfile::ParseEntry(change.Key + "=").ComponentName;
        if (component.empty())
            text += ": the key names no component";
        else if (component != form->Name() && !form->FindComponent(component))
            text += ": the form has no component " + component;
        else
            text += ": " + component + " shows no text for it (empty, or a caption '-')";
    }
    return wording.Made ? text : text + wording.DeletionNote;
}

} // namespace xktcli
