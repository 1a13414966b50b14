#include "LangFileChanges.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

#include "Errors.h"
#include "langfile/LangFile.h"
#include "vcl/SysFiles.h"

namespace xktcli {

namespace fs = std::filesystem;

namespace {

// File systems keep write times in steps (a clock tick, up to two seconds):
// a file read within this time of its last write may be written again
// without its time changing, so its text is compared instead.
constexpr auto RacyInterval = std::chrono::seconds(2);

// Tells the records of two readings apart.
std::uint64_t NewRecord()
{
    static std::atomic<std::uint64_t> last = 0;
    return ++last;
}

} // namespace

TLangFileState::TStamp TLangFileState::StampOf(const std::string& path)
{
    try {
        const std::unique_ptr<vcl::TReadFile> file = vcl::TReadFile::Open(path);
        return file ? TStamp { true, file->Stamp() } : TStamp {};
    } catch (const vcl::EInOutError&) {
        return {};
    }
}

// The file's stamp and source, taken before its text is read.
TLangFileState TLangFileState::Opened(const std::string& path, const std::string& fileName,
    const TKeepSection& keep, const TWatchSection& watch)
{
    TLangFileState state;
    state.FPath = path;
    state.FFileName = fileName;
    state.FKeep = keep;
    state.FWatch = watch;
    if (!vcl::FileExists(path))
        return state;
    state.FStamp = StampOf(path);
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(path, ec);
    state.FRacy = !state.FStamp.Exists || ec || fs::file_time_type::clock::now() - written < RacyInterval;
    state.FSource = std::make_shared<const TLangFileSource>(path, fileName);
    return state;
}

TLangFileState TLangFileState::Read(const std::string& path, const std::string& fileName,
    const TKeepSection& keep, const TWatchSection& watch, TRunLines runLines)
{
    TLangFileState state = Opened(path, fileName, keep, watch);
    if (!state.FSource)
        return state;
    const TLangFileSource& source = *state.FSource;
    const bool offers = runLines == TRunLines::Hashed && source.HeldStamp();
    // The runs' lines are only counted: most are never compared with
    // another state's but their own copies, and the others are hashed from
    // the file when they are (SameRunLines).
    state.FText = ScanLangText(
        [&](std::size_t offset, char* into, std::size_t size) { return source.Read(offset, into, size); },
        source.Size(), fileName, keep, watch, TRunLines::Counted,
        offers ? TAccessorHeaders::Kept : TAccessorHeaders::Skipped);
    state.FRunLines = runLines;
    state.FRecord = NewRecord();
    state.IndexNames();
    return state;
}

std::unique_ptr<vcl::TOfferedIniHeaders> TLangFileState::OfferAccessorHeaders()
{
    std::optional<vcl::TScannedHeaders> headers = std::exchange(FText.AccessorHeaders, std::nullopt);
    if (!headers || !FSource || !FSource->HeldStamp())
        return nullptr;
    return std::make_unique<vcl::TOfferedIniHeaders>(
        FPath, *FSource->HeldStamp(), FSource->Mark().size(), std::move(*headers));
}

// This state with a block of every section, its runs read again from its file.
TLangFileState TLangFileState::WithEverySection() const
{
    TLangFileState state;
    state.FPath = FPath;
    state.FFileName = FFileName;
    state.FStamp = FStamp;
    state.FRacy = FRacy;
    state.FSource = FSource;
    if (!FSource)
        return state;
    const TLangFileSource& source = *FSource;
    state.FText = ScanLangText(
        [&](std::size_t offset, char* into, std::size_t size) { return source.Read(offset, into, size); },
        source.Size(), FFileName);
    state.IndexNames();
    return state;
}

namespace {

// A run of sections that another of their name before them hides from the
// accessor: whether it is there or gone changes nothing it reads.
bool IsComparedRun(const TScannedBlock& block)
{
    return block.Run && !block.OnlyRepeated;
}

} // namespace

void TLangFileState::RequireRunHashes(const TLangFileState& other) const
{
    auto countedOnly = [](const TLangFileState& state) {
        return !state.FText.RunsHashed && state.FRunLines == TRunLines::Counted;
    };
    if (countedOnly(*this) || countedOnly(other))
        throw std::logic_error("runs compared whose lines were only counted");
}

// Whether the lines of the run at `index` of this state and of the one at
// `theirs` of `other` are the same: where both states hold one record (a
// state read again where the operation edited copies the others' runs)
// they are by the record, else by their hashes.
bool TLangFileState::SameRunLines(std::size_t index, const TLangFileState& other, std::size_t theirs) const
{
    const TScannedBlock& mine = FText.Blocks[index];
    const TScannedBlock& block = other.FText.Blocks[theirs];
    if (mine.Body.Lines != block.Body.Lines)
        return false;
    if (!mine.Run || (FRecord != 0 && FRecord == other.FRecord))
        return mine.Body == block.Body;
    const std::optional<TLineRun> a = HashedBody(index);
    const std::optional<TLineRun> b = other.HashedBody(theirs);
    return a && b && *a == *b;
}

// The block's lines after its header, a run's hashed from this state's
// file once; none where that file was written in place since it was read,
// which leaves them unknown.
std::optional<TLineRun> TLangFileState::HashedBody(std::size_t index) const
{
    const TScannedBlock& block = FText.Blocks[index];
    if (!block.Run || FText.RunsHashed)
        return block.Body;
    if (const auto known = FRunHashes.find(index); known != FRunHashes.end())
        return known->second;
    if (!FSource || !FSource->IsAsRead())
        return std::nullopt;
    const std::size_t start = block.BodyStart();
    const std::optional<TLineRun> lines
        = ScanLineRunAt(Reader(), FText.Size, start, FText.End(index) - start, FFileName);
    if (!lines || lines->Lines != block.Body.Lines || !FSource->IsAsRead())
        return std::nullopt;
    return FRunHashes.emplace(index, *lines).first->second;
}

// True when `later` has the same runs, in the same order, with the same
// lines: then they stand for the same sections, unchanged.
bool TLangFileState::SameRuns(const TLangFileState& later) const
{
    RequireRunHashes(later);
    auto runs = [](const TScannedText& text) {
        std::vector<std::size_t> found;
        for (std::size_t i = 0; i < text.Blocks.size(); ++i)
            if (IsComparedRun(text.Blocks[i]))
                found.push_back(i);
        return found;
    };
    const std::vector<std::size_t> mine = runs(FText);
    const std::vector<std::size_t> theirs = runs(later.FText);
    return std::equal(
        mine.begin(), mine.end(), theirs.begin(), theirs.end(), [&](std::size_t a, std::size_t b) {
            return FText.Header(FText.Blocks[a]) == later.FText.Header(later.FText.Blocks[b])
                && SameRunLines(a, later, b);
        });
}

void TLangFileState::SplitRunsUnlike(TLangFileState& later)
{
    FComparedBySection = later.FComparedBySection = false;
    if (SameRuns(later))
        return;
    if (SameSectionsAs(later)) {
        FComparedBySection = later.FComparedBySection = true;
        return;
    }
    *this = WithEverySection();
    later = later.WithEverySection();
}

void TLangFileState::IndexNames()
{
    std::deque<TScannedBlock>& blocks = FText.Blocks;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        blocks[i].First = !blocks[i].Run && FNameIndex.Add(FText.Name(blocks[i]), i, [&](std::size_t p) {
            return FText.Name(blocks[p]);
        }) == i;
}

std::optional<TLangFileState> TLangFileState::ReadIfChanged(
    const std::function<bool(std::string_view)>& edited) const
{
    const TStamp now = StampOf(FPath);
    if (now == FStamp && !FRacy)
        return std::nullopt;
    std::optional<TLangFileState> later = ReadEdited(edited);
    // Only where the file would be read whole: comparing its bytes costs
    // less than that, but more than reading again the few sections edited.
    if (!later && ReplacedBySameText(now))
        return std::nullopt;
    if (!later)
        later = Read(FPath, FFileName, FKeep, FWatch);
    if (later->SameText(*this))
        return std::nullopt;
    return later;
}

void TLangFileState::AddBlock(const TScannedBlock& block, const TScannedText& of, std::size_t at, int line)
{
    TScannedBlock& added = FText.Blocks.emplace_back(block);
    added.HeaderStart = at;
    added.HeaderAt = FText.Headers.size();
    added.Line = line;
    FText.Headers += of.Header(block);
    FText.Headers += of.LanguageHeaders(block);
}

// A run that holds a section the operation may edit (a repeated name,
// which the accessor writes back as it was or erases, or one watched) is
// read again where it must stand now.
bool TLangFileState::RunStandsAt(
    std::size_t run, const TReadText& read, std::size_t size, std::size_t at) const
{
    RequireRunHashes(*this);
    const TScannedBlock& block = FText.Blocks[run];
    TLineRun lines;
    lines.Add(FText.Header(block));
    const std::optional<TLineRun> body = HashedBody(run);
    if (!body)
        return false;
    lines.Append(*body);
    return ScanLineRunAt(read, size, at, FText.End(run) - block.HeaderStart, FFileName) == lines;
}

// Each edited section is read with a call or two of its own: where there
// are many more of them than the calls of a read of the whole file, that
// read costs less.
bool TLangFileState::ManyEdited(const std::function<bool(std::string_view)>& edited) const
{
    constexpr std::size_t FewSections = 256;
    constexpr std::size_t BytesPerSection = std::size_t(64) << 10;
    const std::size_t most = std::max(FewSections, FText.Size / BytesPerSection);
    std::size_t count = 0;
    for (const TScannedBlock& block : FText.Blocks)
        if (!block.Run && edited(FText.Name(block)) && ++count > most)
            return true;
    return false;
}

// The accessor writes a file back as it read it but for the sections it
// edited, which stand where they stood or are gone, and the sections it
// added, which follow the others: so every other section stands where the
// edited ones before it, read again, put it.
std::optional<TLangFileState> TLangFileState::ReadEdited(
    const std::function<bool(std::string_view)>& edited) const
{
    if (!FSource || ManyEdited(edited))
        return std::nullopt;
    TLangFileState later = Opened(FPath, FFileName, FKeep, FWatch);
    if (!later.FSource || later.FSource->IsUtf16() != FSource->IsUtf16()
        || later.FSource->Mark() != FSource->Mark())
        return std::nullopt;
    const TLangFileSource& source = *later.FSource;
    const std::size_t size = source.Size();
    const TReadText read
        = [&](std::size_t offset, char* into, std::size_t n) { return source.Read(offset, into, n); };
    later.FText.Size = size;
    later.FText.Lead = FText.Lead;
    later.FText.RunHeadersKept = FText.RunHeadersKept;
    later.FText.RunsHashed = FText.RunsHashed;
    later.FRunLines = FRunLines;
    later.FRecord = FRecord; // its runs are this state's
    // Mostly the same headers: a record grown a step at a time would be
    // held two or three times over while it moves.
    later.FText.Headers.reserve(FText.Headers.size());
    std::size_t at = FText.Blocks.empty() ? FText.Size : FText.Blocks.front().HeaderStart;
    int line = static_cast<int>(FText.Lead.Lines) + 1;
    std::optional<std::string> known; // the header line at `at`, where one was read; empty at the end
    for (std::size_t i = 0; i < FText.Blocks.size(); ++i) {
        const TScannedBlock& block = FText.Blocks[i];
        const std::size_t length = FText.End(i) - block.HeaderStart;
        const std::string_view header = FText.Header(block);
        if (block.Run || !edited(FText.Name(block))) {
            if ((known && *known != header) || (block.HoldsKept && !RunStandsAt(i, read, size, at)))
                return std::nullopt;
            known.reset();
            later.AddBlock(block, FText, at, line);
            at += length;
            line += static_cast<int>(block.Body.Lines) + 1;
            continue;
        }
        if (known && *known != header)
            continue; // erased
        std::optional<TScannedBlockAt> found = ScanLangBlockAt(read, size, at, length, FFileName);
        if (!found)
            return std::nullopt;
        TScannedBlock& now = found->Text.Blocks.front();
        if (found->Text.Header(now) != header) {
            known = std::string(found->Text.Header(now));
            continue; // erased
        }
        later.AddBlock(now, found->Text, at, line);
        at = found->Text.Size;
        line += static_cast<int>(now.Body.Lines) + 1;
        known = std::move(found->Next);
    }
    // Sections added, each up to the next; one that a run may hold already
    // is compared with that only when the file is read whole.
    while (at < size) {
        std::optional<TScannedBlockAt> found = ScanLangBlockAt(read, size, at, 0, FFileName);
        if (!found)
            return std::nullopt;
        const TScannedBlock& now = found->Text.Blocks.front();
        if (FKeep && !FKeep(found->Text.Name(now)))
            return std::nullopt;
        later.AddBlock(now, found->Text, at, line);
        at = found->Text.Size;
        line += static_cast<int>(now.Body.Lines) + 1;
        known = std::move(found->Next);
    }
    if (at != size)
        return std::nullopt;
    later.IndexNames();
    return later;
}

// A file the accessor wrote back as it read it, replacing it (this state's
// source still reads the file it replaced), is told by its bytes, without a
// record of its sections. One of another size, or written in place, is not.
bool TLangFileState::ReplacedBySameText(const TStamp& now) const
{
    if (!FSource || !now.Exists || now.File.Size != FStamp.File.Size
        || (now.File.Device == FStamp.File.Device && now.File.Index == FStamp.File.Index))
        return false;
    const TLangFileSource later(FPath, FFileName);
    if (later.Size() != FSource->Size() || later.IsUtf16() != FSource->IsUtf16()
        || later.Mark() != FSource->Mark())
        return false;
    std::vector<char> mine(vcl::IniReadBufferSize);
    std::vector<char> theirs(vcl::IniReadBufferSize);
    for (std::size_t at = 0; at < later.Size(); at += mine.size()) {
        const std::size_t n = FSource->Read(at, mine.data(), mine.size());
        if (n == 0 || later.Read(at, theirs.data(), theirs.size()) != n
            || std::memcmp(mine.data(), theirs.data(), n) != 0)
            return false;
    }
    return true;
}

bool TLangFileState::SameText(const TLangFileState& other) const
{
    RequireRunHashes(other);
    if (FStamp.Exists != other.FStamp.Exists || FText.Size != other.FText.Size
        || FText.Lead != other.FText.Lead || FText.Blocks.size() != other.FText.Blocks.size())
        return false;
    for (std::size_t i = 0; i < FText.Blocks.size(); ++i) {
        const TScannedBlock& a = FText.Blocks[i];
        const TScannedBlock& b = other.FText.Blocks[i];
        if (a.Run != b.Run || FText.Header(a) != other.FText.Header(b) || !SameRunLines(i, other, i))
            return false;
    }
    return true;
}

std::vector<std::string> TLangFileState::SectionNames() const
{
    std::vector<std::string> names;
    TNameIndex index;
    ForEachSectionName([&](std::string_view name) {
        if (index.Add(name, names.size(), [&](std::size_t p) { return std::string_view(names[p]); })
            == names.size())
            names.emplace_back(name);
    });
    return names;
}

std::size_t TLangFileState::WatchedSections() const
{
    std::size_t watched = FText.WatchedInRuns;
    for (const TScannedBlock& block : FText.Blocks)
        if (!block.Run && FWatch && FWatch(FText.Name(block)) && !(FKeep && FKeep(FText.Name(block))))
            ++watched;
    return watched;
}

// The blocks' names first, which need no read of the file.
bool TLangFileState::AnySectionName(const std::function<bool(std::string_view)>& test) const
{
    for (const TScannedBlock& block : FText.Blocks)
        if (!block.Run && test(FText.Name(block)))
            return true;
    for (std::size_t i = 0; i < FText.Blocks.size(); ++i)
        if (FText.Blocks[i].Run
            && AnyHeaderOfRun(i, [&](std::string_view, std::string_view name) { return test(name); }))
            return true;
    return false;
}

void TLangFileState::ForEachSectionName(const std::function<void(std::string_view)>& visit) const
{
    for (std::size_t i = 0; i < FText.Blocks.size(); ++i) {
        if (!FText.Blocks[i].Run) {
            visit(FText.Name(FText.Blocks[i]));
            continue;
        }
        AnyHeaderOfRun(i, [&](std::string_view, std::string_view name) {
            visit(name);
            return false;
        });
    }
}

// Those the run keeps, or every one, read again from the file.
bool TLangFileState::AnyHeaderOfRun(
    std::size_t run, const std::function<bool(std::string_view header, std::string_view name)>& found) const
{
    const TScannedBlock& block = FText.Blocks[run];
    if (!FText.RunHeadersKept)
        return AnyHeaderIn(
            Reader(), FText.Size, block.HeaderStart, FText.End(run) - block.HeaderStart, FFileName, found);
    const std::string_view headers = FText.HeaderWithLanguageHeaders(block);
    for (TTextLines lines(headers, FFileName); lines.Next();)
        if (found(headers.substr(lines.Begin(), lines.End() - lines.Begin()), lines.Name()))
            return true;
    return false;
}

TReadText TLangFileState::Reader() const
{
    return [source = FSource.get()](
               std::size_t offset, char* into, std::size_t size) { return source->Read(offset, into, size); };
}

std::string TLangFileState::Text(std::size_t offset, std::size_t size) const
{
    std::string text(size, '\0');
    text.resize(FSource ? FSource->Read(offset, text.data(), size) : 0);
    return text;
}

std::string TLangFileState::BodyText(const TScannedText& of, std::size_t index) const
{
    const std::size_t start = of.Blocks[index].BodyStart();
    return Text(start, of.End(index) - start);
}

std::optional<std::size_t> TLangFileState::Find(std::string_view name) const
{
    return FNameIndex.Find(name, [&](std::size_t p) { return FText.Name(FText.Blocks[p]); });
}

// Runs that match (SameRuns) stand for the same sections: each is taken
// as the section it stood for here; where one of them would have moved, the
// sections it stands for are compared one by one.
std::vector<std::string> TLangFileState::MovedSections(const TLangFileState& later) const
{
    if (FComparedBySection && later.FComparedBySection)
        return {};
    if (!SameRuns(later))
        return WithEverySection().MovedSections(later.WithEverySection());
    std::vector<std::size_t> runs;
    for (std::size_t i = 0; i < FText.Blocks.size(); ++i)
        if (IsComparedRun(FText.Blocks[i]))
            runs.push_back(i);
    std::vector<std::string> moved;
    std::optional<std::size_t> last;
    std::size_t run = 0;
    for (const TScannedBlock& block : later.FText.Blocks) {
        if (!IsComparedRun(block) && !block.First)
            continue;
        const std::string_view name = later.FText.Name(block);
        const std::optional<std::size_t> earlier = block.Run ? runs[run++] : Find(name);
        if (!earlier)
            continue;
        if (!last || *earlier > *last)
            last = earlier;
        else if (block.Run)
            return WithEverySection().MovedSections(later.WithEverySection());
        else
            moved.emplace_back(name);
    }
    return moved;
}

std::string ExistingLangFilePath(const std::string& fileName, langfile::TLanguagesOfSections& languages)
{
    std::string path = fs::absolute(fileName).string();
    RefuseFolder(path, fileName);
    if (!vcl::FileExists(path))
        throw EInputError(fileName, "no such language file");
    const TLangFileSource source(path, fileName);
    CheckLangTextLines(
        [&](std::size_t offset, char* into, std::size_t size) { return source.Read(offset, into, size); },
        source.Size(), fileName, languages);
    return path;
}

std::string ExistingLangFilePath(const std::string& fileName)
{
    langfile::TLanguagesOfSections languages;
    return ExistingLangFilePath(fileName, languages);
}

bool IsFormSectionOf(std::string_view section, const std::string& form)
{
    const std::size_t dot = section.find('.');
    if (dot == std::string_view::npos)
        return false;
    const std::string_view rest = section.substr(dot + 1);
    return SameIniName(rest, form) || SameIniName(rest, form + ".ResStrings");
}

bool IsResStringSectionOf(std::string_view section, const std::string& form)
{
    const std::string language(section.substr(0, section.find('.')));
    return SameIniName(section, langfile::ResStringSectionName(language, form));
}

std::string DescribeChange(const TKeyChange& change, const std::string& fileName, const vcl::TComponent* form,
    const TChangeWording& wording)
{
    std::string text = PlacePrefix(fileName, change.Place.Line, change.Place.Column);
    const std::string section = "[" + std::string(change.Section) + "]";
    const std::string key(change.Key);
    if (!change.Before)
        return text + (wording.Made ? "added " : "would add ") + key + "=" + std::string(*change.After)
            + " to " + section;
    if (change.After)
        return text + (wording.Made ? "changed " : "would change ") + key + " in " + section + " from '"
            + std::string(*change.Before) + "' to '" + std::string(*change.After) + "'";
    text += (wording.Made ? "removed " : "would delete ") + key + " from " + section;
    if (form && !IsResStringSectionOf(change.Section, form->Name())) {
        const std::string component = langfile::ParseEntry(key + "=").ComponentName;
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
