#include "IniFiles.h"

#include <algorithm>

#include "IniDocument.h"
#include "SysFiles.h"

namespace vcl {

namespace {

// The system-file layer's errors, with their messages, as this unit's own.
template <class F> decltype(auto) AsIniFileError(F&& work)
{
    try {
        return work();
    } catch (const EInOutError& e) {
        throw EIniFileException(e.what());
    }
}

} // namespace

TIniFile::TIniFile(std::string fileName)
    : FFileName(std::move(fileName))
    , FDocument(AsIniFileError([this] { return TIniDocument::Open(FFileName); }))
{
}

TIniFile::~TIniFile() = default;

// A document that reads a section when it is first looked at learns only
// then that another program has written the file in place: the file is read
// anew and the pending changes are applied to it again, as a write-back does.
template <class F> decltype(auto) TIniFile::OnDocument(F&& use) const
{
    return AsIniFileError([&]() -> decltype(auto) {
        try {
            return use(*FDocument);
        } catch (const TFileChanged&) {
            std::unique_ptr<TIniDocument> fresh = TIniDocument::ReadWhole(FFileName);
            ForEachChange([&](TIniChange::TKind kind, std::string_view section, std::string_view key,
                              std::string_view value) { fresh->Apply(kind, section, key, value); });
            FDocument = std::move(fresh);
            return use(*FDocument);
        }
    });
}

// Reads parse a section on its first use; that cache is why the const
// methods below may change the document.
void TIniFile::ReadSections(TStrings& out) const
{
    out.Clear();
    FDocument->ListSections(out);
}

void TIniFile::ReadSectionValues(const std::string& section, TStrings& out) const
{
    OnDocument([&](TIniDocument& document) {
        out.Clear();
        document.VisitSectionValues(
            TrimIniBlanks(section), [&](std::string_view key, std::string_view value) {
                std::string line;
                line.reserve(key.size() + 1 + value.size());
                line.append(key).append(1, '=').append(value);
                out.Add(std::move(line));
            });
    });
}

// Entries passed on cannot be taken back: a file written in place while
// they were is an error, not a second listing.
void TIniFile::VisitSectionValues(const std::string& section, const TIniEntryVisitor& visit) const
{
    bool passed = false;
    OnDocument([&](TIniDocument& document) {
        if (passed)
            throw EIniFileException("Unable to read " + FFileName + ": the file was written in place while ["
                + PrintableIniText(TrimIniBlanks(section)) + "] was read");
        document.VisitSectionValues(
            TrimIniBlanks(section), [&](std::string_view key, std::string_view value) {
                passed = true;
                visit(key, value);
            });
    });
}

std::string TIniFile::ReadString(
    const std::string& section, const std::string& key, const std::string& def) const
{
    return OnDocument([&](TIniDocument& document) {
        const TSectionBody* body = document.FindSection(TrimIniBlanks(section));
        std::optional<TIniEntry> entry = body ? body->Find(TrimIniBlanks(key)) : std::nullopt;
        return entry ? std::string(entry->Value()) : def;
    });
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return OnDocument([&](TIniDocument& document) {
        const TSectionBody* body = document.FindSection(TrimIniBlanks(section));
        return body && body->Find(TrimIniBlanks(key));
    });
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::string_view s = TrimIniBlanks(section);
    std::string_view k = TrimIniBlanks(key);
    if (std::optional<std::string> reason = IniWriteRefusal(s, k, value, FDocument->IsUtf16()))
        throw EIniFileException("Cannot write section [" + PrintableIniText(s) + "], key \""
            + PrintableIniText(k) + "\" to " + FFileName + ": " + *reason);
    Record(TIniChange::TKind::WriteString, s, k, value);
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    Record(TIniChange::TKind::DeleteKey, TrimIniBlanks(section), TrimIniBlanks(key), {});
}

void TIniFile::DeleteKeys(const std::vector<std::string>& sections, const std::vector<std::string>& keys)
{
    std::vector<std::string_view> trimmedSections;
    for (const std::string& section : sections)
        trimmedSections.push_back(TrimIniBlanks(section));
    std::vector<std::string_view> trimmedKeys;
    for (const std::string& key : keys)
        trimmedKeys.push_back(TrimIniBlanks(key));
    const std::vector<bool> removed = OnDocument(
        [&](TIniDocument& document) { return document.DeleteKeys(trimmedSections, trimmedKeys); });
    TDeletions deletions;
    deletions.Before = FChanges.size();
    for (std::size_t i = 0; i < sections.size(); ++i) {
        bool named = false;
        for (std::size_t j = 0; j < keys.size(); ++j) {
            if (!removed[i * keys.size() + j])
                continue;
            const bool first = !std::exchange(named, true);
            if (first) {
                deletions.Sections += trimmedSections[i];
                deletions.SectionEnds.push_back(static_cast<std::uint32_t>(deletions.Sections.size()));
            }
            deletions.Removed.push_back(
                static_cast<std::uint32_t>(j) | (first ? TDeletions::NextSection : 0));
        }
    }
    if (deletions.Removed.empty())
        return;
    std::size_t keyBytes = 0;
    for (std::string_view key : trimmedKeys)
        keyBytes += key.size();
    deletions.Keys.reserve(keyBytes);
    deletions.KeyEnds.reserve(trimmedKeys.size());
    for (std::string_view key : trimmedKeys) {
        deletions.Keys += key;
        deletions.KeyEnds.push_back(static_cast<std::uint32_t>(deletions.Keys.size()));
    }
    // Kept until the write-back, batch after batch: without room to grow.
    deletions.Sections.shrink_to_fit();
    deletions.SectionEnds.shrink_to_fit();
    deletions.Removed.shrink_to_fit();
    FDeletions.push_back(std::move(deletions));
}

template <class F> void TIniFile::ForEachChange(F&& visit) const
{
    auto changesUpTo = [&, next = std::size_t(0)](std::size_t end) mutable {
        for (; next < end; ++next)
            visit(FChanges[next].Kind, FChanges[next].Section, FChanges[next].Key, FChanges[next].Value);
    };
    for (const TDeletions& deletions : FDeletions) {
        changesUpTo(deletions.Before);
        const std::string_view sections(deletions.Sections);
        const std::string_view keys(deletions.Keys);
        std::size_t begun = 0; // sections met so far
        for (const std::uint32_t removal : deletions.Removed) {
            begun += (removal & TDeletions::NextSection) != 0;
            const std::size_t start = begun == 1 ? 0 : deletions.SectionEnds[begun - 2];
            const std::size_t key = removal & ~TDeletions::NextSection;
            const std::size_t keyStart = key == 0 ? 0 : deletions.KeyEnds[key - 1];
            visit(TIniChange::TKind::DeleteKey,
                sections.substr(start, deletions.SectionEnds[begun - 1] - start),
                keys.substr(keyStart, deletions.KeyEnds[key] - keyStart), std::string_view());
        }
    }
    changesUpTo(FChanges.size());
}

const std::vector<TIniChange>& TIniFile::PendingChanges() const
{
    if (FDeletions.empty())
        return FChanges;
    FListed.clear();
    ForEachChange(
        [&](TIniChange::TKind kind, std::string_view section, std::string_view key, std::string_view value) {
            FListed.push_back({ kind, std::string(section), std::string(key), std::string(value) });
        });
    return FListed;
}

void TIniFile::EraseSection(const std::string& section)
{
    Record(TIniChange::TKind::EraseSection, TrimIniBlanks(section), {}, {});
}

// Only a change that changed anything is copied: most writes of a capture
// set the value the key has.
void TIniFile::Record(
    TIniChange::TKind kind, std::string_view section, std::string_view key, std::string_view value)
{
    if (OnDocument([&](TIniDocument& document) { return document.Apply(kind, section, key, value); }))
        FChanges.push_back({ kind, std::string(section), std::string(key), std::string(value) });
}

namespace {

bool IsUtf8Change(std::string_view section, std::string_view key, std::string_view value)
{
    return IsUtf8Text(section) && IsUtf8Text(key) && IsUtf8Text(value);
}

} // namespace

void TIniFile::UpdateFile(TDeletionFailure onlyDeletions)
{
    if (!Modified())
        return;
    try {
        AsIniFileError([&] {
            // Nobody writes in between, and another process may have written
            // the file since it was read: then the changes go onto its newest state.
            TWriteLock lock(FFileName);
            if (!SaveOpenDocument())
                SaveNewestWithChanges();
        });
    } catch (const EIniFileException&) {
        bool deletionsOnly = std::all_of(FChanges.begin(), FChanges.end(),
            [](const TIniChange& c) { return c.Kind == TIniChange::TKind::DeleteKey; });
        if (!deletionsOnly || onlyDeletions == TDeletionFailure::Raise)
            throw;
    }
    FChanges.clear();
    FDeletions.clear();
    FListed.clear();
}

// The file is still the one the document was read from, so the document
// already holds every change: it is written as it is.
bool TIniFile::SaveOpenDocument()
{
    if (!FDocument->IsFileUnchanged(FFileName))
        return false;
    try {
        SaveDocument(*FDocument);
    } catch (const TFileChanged&) {
        // Written in place while its untouched sections were being copied.
        return false;
    }
    return true;
}

void TIniFile::SaveNewestWithChanges()
{
    std::unique_ptr<TIniDocument> newest = TIniDocument::ReadWhole(FFileName);
    bool changed = false;
    ForEachChange([&](TIniChange::TKind kind, std::string_view section, std::string_view key,
                      std::string_view value) {
        // Text checked against a UTF-8 file may meet one that became
        // UTF-16 since, here or when a read found the file rewritten.
        if (newest->IsUtf16() && kind == TIniChange::TKind::WriteString && !IsUtf8Change(section, key, value))
            RaiseWriteError(FFileName, "the file is now UTF-16 and the text is not UTF-8");
        changed = newest->Apply(kind, section, key, value) || changed;
    });
    if (changed)
        SaveDocument(*newest);
    FDocument = std::move(newest);
}

void TIniFile::SaveDocument(TIniDocument& document) const
{
    if (document.IsUnmarkedUtf16())
        RaiseWriteError(FFileName,
            "the file looks like UTF-16 without a byte-order mark, which the platform reads as ANSI "
            "text; a write would mix two encodings");
    document.Save(FFileName);
}

} // namespace vcl
