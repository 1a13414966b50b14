#include "LangFileScan.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <future>
#include <limits>
#include <memory>
#include <optional>

#include "Errors.h"
#include "LangFileText.h"
#include "NameIndex.h"
#include "langfile/LangFile.h"
#include "vcl/IniScan.h"

namespace xktcli {

namespace {

constexpr std::uint64_t LineFactor = 0x9E3779B97F4A7C15u; // odd, so no line's hash is lost

std::uint64_t LineFactorPower(std::size_t n)
{
    std::uint64_t power = 1;
    for (std::uint64_t base = LineFactor; n != 0; n >>= 1, base *= base)
        if (n & 1)
            power *= base;
    return power;
}

// A hash of the line's bytes, eight at a time: lines are short, and a call
// to a general hash per line would cost more than reading it. The last
// bytes of a line of eight or more are taken from its last eight, which
// costs less than a copy of a length that varies.
std::uint64_t LineHash(std::string_view line)
{
    constexpr std::uint64_t Mix = 0xFF51AFD7ED558CCDu;
    std::uint64_t hash = line.size() * LineFactor;
    std::uint64_t word = 0;
    std::size_t i = 0;
    for (; i + sizeof word <= line.size(); i += sizeof word) {
        std::memcpy(&word, line.data() + i, sizeof word);
        hash = (hash ^ word) * Mix;
        hash ^= hash >> 32;
    }
    const std::size_t rest = line.size() - i;
    word = 0;
    if (i == 0) {
        for (std::size_t k = 0; k < rest; ++k)
            word |= std::uint64_t(static_cast<unsigned char>(line[k])) << (8 * k);
    } else if (rest != 0) {
        std::memcpy(&word, line.data() + line.size() - sizeof word, sizeof word);
        word >>= 8 * (sizeof word - rest);
    }
    hash = (hash ^ word) * Mix;
    return hash ^ (hash >> 29);
}

// The record of a header line of `header.size()` bytes at `headerStart` of
// the text, the line kept at `headerAt` of the headers.
TScannedBlock BlockOf(
    std::string_view header, std::string_view name, std::size_t headerStart, std::size_t headerAt, int line)
{
    TScannedBlock block;
    block.HeaderStart = headerStart;
    block.HeaderSize = static_cast<std::uint32_t>(header.size());
    block.HeaderAt = headerAt;
    block.Line = line;
    block.NameFrom = static_cast<std::uint32_t>(name.data() - header.data());
    block.NameSize = static_cast<std::uint32_t>(name.size());
    return block;
}

// A stretch keeps this many of the sections that an operation may change
// (TWatchSection) one by one, the others in runs: few enough that reading
// each again after the operation costs less than reading the file whole
// (TLangFileState::ReadIfChanged), and all of them where they are that few.
constexpr std::size_t WatchedKeptPerStretch = 64;

// A stretch keeps the headers in its runs that name a language first while
// they take at most this share of it.
constexpr std::size_t RunHeadersShare = 8;

// True when `bytes` more of headers fit a run's count of them.
bool AddsToRun(const TScannedBlock& run, std::size_t bytes)
{
    return bytes <= std::numeric_limits<std::uint32_t>::max() - run.LanguageHeaders;
}

// What one stretch found; its line numbers count from its own first line.
struct TStretchScan {
    // Its Lead: the lines before its first header, which end the block
    // before it; its Headers: those of Blocks.
    TScannedText Text;
    // Not a vector: one grown to millions of blocks would be held two or
    // three times over while it moves, and it is given up piece by piece.
    std::deque<TScannedBlock> Blocks;
    std::unique_ptr<langfile::TLanguagesOfSections> Languages; // where no block is kept
    std::size_t Lines = 0;
    bool WatchedInRuns = false; // a section that `watch` names in one of its runs
    std::optional<std::pair<std::size_t, TTextLines::TProblem>> Problem; // at that line
};

// How much of a buffer's bytes are whole lines. A CR at its very end may be
// the first half of a CR LF, so there it ends a line only at the end of the text.
std::size_t WholeLinesLength(std::string_view filled, bool atEnd)
{
    if (atEnd)
        return filled.size();
    const std::size_t last = filled.find_last_of("\r\n");
    if (last == std::string_view::npos)
        return 0;
    if (filled[last] == '\r' && last + 1 == filled.size()) {
        const std::size_t before = filled.substr(0, last).find_last_of("\r\n");
        return before == std::string_view::npos ? 0 : before + 1;
    }
    return last + 1;
}

// The first line start at or after `begin`, found through a buffer of a
// fixed size: a stretch that begins inside a long line only skips it.
std::size_t FirstLineStartFrom(const TReadText& read, std::size_t size, std::size_t begin)
{
    if (begin == 0)
        return 0;
    std::vector<char> buffer(std::min<std::size_t>(vcl::IniReadBufferSize, std::max<std::size_t>(size, 2)));
    // From the byte before `begin`, which tells whether a line starts there.
    std::size_t at = begin - 1;
    while (at < size) {
        const std::size_t n = read(at, buffer.data(), std::min(buffer.size(), size - at));
        if (n == 0)
            break;
        for (std::size_t i = 0; i < n; ++i) {
            if (buffer[i] == '\n')
                return at + i + 1;
            if (buffer[i] != '\r')
                continue;
            if (i + 1 < n && buffer[i + 1] != '\n')
                return at + i + 1;
            if (i + 1 == n && at + n >= size)
                return size;
        }
        // A CR at the end is read again with the byte after it.
        at += buffer[n - 1] == '\r' ? n - 1 : n;
    }
    return size;
}

// A text read from `offset` on through a buffer, whole lines at a time; a
// line longer than the buffer makes it grow, up to `longest` bytes.
class TWholeLines {
public:
    TWholeLines(const TReadText& read, std::size_t size, std::size_t offset, std::size_t longest,
        std::size_t capacity = vcl::IniReadBufferSize)
        : FRead(read)
        , FSize(size)
        , FOffset(offset)
        , FLongest(longest)
        , FBuffer(std::min(capacity, size - std::min(size, offset) + 1))
    {
    }

    // The next whole lines; none after the last, or at a line longer than allowed.
    std::optional<std::string_view> Next()
    {
        FOffset += FTaken;
        std::memmove(FBuffer.data(), FBuffer.data() + FTaken, FKept - FTaken);
        FKept -= FTaken;
        FTaken = 0;
        // A first buffer made small for a short stretch of text grows with
        // each read after it, so that a longer one is not read in small pieces.
        if (FReads++ > 0 && FBuffer.size() < vcl::IniReadBufferSize) {
            const std::size_t larger
                = std::min({ FBuffer.size() * 2, vcl::IniReadBufferSize, FSize - FOffset + 1 });
            if (larger > FBuffer.size())
                Grow(larger);
        }
        while (!FAtEnd) {
            const std::size_t want
                = std::min(FBuffer.size() - FKept, FSize - std::min(FSize, FOffset + FKept));
            const std::size_t n = FRead(FOffset + FKept, FBuffer.data() + FKept, want);
            FAtEnd = n < want || FOffset + FKept + n >= FSize;
            FKept += n;
            const std::string_view filled(FBuffer.data(), FKept);
            FTaken = WholeLinesLength(filled, FAtEnd);
            if (FTaken != 0 || FAtEnd)
                return filled.substr(0, FTaken);
            if (FBuffer.size() > FLongest) {
                FTooLong = true;
                break;
            }
            Grow(std::min(
                { LineBreakFrom(FOffset + FKept - 1) - FOffset + 2, FLongest + 1, FSize - FOffset + 1 }));
        }
        return std::nullopt;
    }

    // Where the lines Next() gave last begin in the text.
    std::size_t Offset() const { return FOffset; }
    bool TooLong() const { return FTooLong; }

private:
    // Where the first line break at or after `from` stands, looked for no
    // further than a line of FLongest bytes from FOffset would end; the
    // text's end where there is none. The buffer is grown once to hold a
    // long line, with the byte after its break: grown a step at a time it
    // would be held twice over while it moves, and the steps would stay
    // with the allocator.
    std::size_t LineBreakFrom(std::size_t from) const
    {
        constexpr std::size_t Probe = std::size_t(64) << 10;
        std::vector<char> probe(Probe);
        const std::size_t last = std::min(FSize, FOffset + FLongest + 1);
        for (std::size_t at = from; at < last;) {
            const std::size_t n = FRead(at, probe.data(), std::min(Probe, last - at));
            if (n == 0)
                break;
            const auto found = std::find_if(probe.begin(), probe.begin() + static_cast<std::ptrdiff_t>(n),
                [](char c) { return c == '\n' || c == '\r'; });
            if (found != probe.begin() + static_cast<std::ptrdiff_t>(n))
                return at + static_cast<std::size_t>(found - probe.begin());
            at += n;
        }
        return last;
    }

    // No larger than the rest of the text needs, and of just that size
    // (vector::resize would double it): a buffer grown past it would cost
    // more than the file.
    void Grow(std::size_t size)
    {
        std::vector<char> larger(size);
        std::memcpy(larger.data(), FBuffer.data(), FKept);
        FBuffer.swap(larger);
    }

    const TReadText& FRead;
    std::size_t FSize;
    std::size_t FOffset; // of the buffer's first byte
    std::size_t FLongest;
    std::vector<char> FBuffer;
    std::size_t FKept = 0; // bytes in the buffer
    std::size_t FTaken = 0; // of them, given out by Next()
    std::size_t FReads = 0; // calls of Next()
    bool FAtEnd = false;
    bool FTooLong = false;
};

// The stretch from the first line start at or after `begin` up to the first
// line start at or after `end`, read through a buffer of whole lines.
class TStretchReader {
public:
    TStretchReader(const TReadText& read, std::size_t size, const std::string& fileName, bool keepBlocks,
        const TKeepSection& keep, const TWatchSection& watch, TRunLines runLines,
        TAccessorHeaders accessorHeaders)
        : FRead(read)
        , FSize(size)
        , FFileName(fileName)
        , FKeepBlocks(keepBlocks)
        , FKeep(keep)
        , FWatch(watch)
        , FRunLines(runLines)
        , FAccessorHeaders(keepBlocks && accessorHeaders == TAccessorHeaders::Kept)
    {
        if (!keepBlocks)
            FScan.Languages = std::make_unique<langfile::TLanguagesOfSections>();
        if (FAccessorHeaders)
            FScan.Text.AccessorHeaders.emplace();
    }

    TStretchScan Scan(std::size_t begin, std::size_t end)
    {
        const std::size_t from = FirstLineStartFrom(FRead, FSize, begin);
        if (from >= end)
            return std::move(FScan);
        FLanguageHeadersLeft = (end - from) / RunHeadersShare;
        FFrom = from;
        TWholeLines pieces(FRead, FSize, from, vcl::IniMaxLineLength + 1);
        while (const std::optional<std::string_view> piece = pieces.Next())
            if (!ScanLines(*piece, pieces.Offset(), end))
                return std::move(FScan);

        if (pieces.TooLong())
            Refuse(TTextLines::TProblem { 1, LineTooLongText() });
        // Grown a step at a time, they may take up to twice their bytes.
        FScan.Text.Headers.shrink_to_fit();
        return std::move(FScan);
    }

private:
    void Refuse(TTextLines::TProblem problem) { FScan.Problem.emplace(FScan.Lines + 1, std::move(problem)); }

    // False once a line of the next stretch or a refused one is reached.
    bool ScanLines(std::string_view piece, std::size_t pieceOffset, std::size_t end)
    {
        for (TTextLines lines(piece, FFileName); lines.NextOrProblem();) {
            if (pieceOffset + lines.Begin() >= end)
                return false;
            if (lines.Problem() || lines.Line().size() > vcl::IniMaxLineLength) {
                Refuse(lines.Problem() ? *lines.Problem() : TTextLines::TProblem { 1, LineTooLongText() });
                return false;
            }
            ++FScan.Lines;
            if (!FKeepBlocks) {
                if (lines.Kind() == TTextLines::TKind::Header)
                    FScan.Languages->Add(std::string(lines.Name()));
                continue;
            }
            const std::string_view line = piece.substr(lines.Begin(), lines.End() - lines.Begin());
            const bool header = lines.Kind() == TTextLines::TKind::Header;
            if (FAccessorHeaders)
                KeepForAccessor(line, pieceOffset + lines.Begin(), header);
            const bool watched = header && FKeep && FWatch && !FKeep(lines.Name()) && FWatch(lines.Name());
            if (header && FKeep && !KeepsBlock(lines.Name(), watched)) {
                AddToRun(line, lines.Name(), pieceOffset + lines.Begin(), FKeep(lines.Name()), watched);
            } else if (lines.Kind() == TTextLines::TKind::Header) {
                FScan.Blocks.push_back(BlockOf(line, lines.Name(), pieceOffset + lines.Begin(),
                    FScan.Text.Headers.size(), static_cast<int>(FScan.Lines)));
                FScan.Text.Headers += line;
            } else if (FScan.Blocks.empty()) {
                FScan.Text.Lead.Add(line);
            } else {
                AddLine(FScan.Blocks.back(), line);
            }
        }
        return true;
    }

    // The header as the accessor's scan stores it, and the break of the
    // text's first line, which the accessor writes new lines with.
    void KeepForAccessor(std::string_view line, std::size_t at, bool header)
    {
        vcl::TScannedHeaders& headers = *FScan.Text.AccessorHeaders;
        if (at == 0)
            headers.FirstBreak = vcl::FirstLineBreak(line);
        if (!header || headers.Dense)
            return;
        vcl::StoreHeader(headers.Store, at, line);
        ++headers.Count;
        if (vcl::AreDenseHeaders(headers.Store.size(), at + line.size() - FFrom)) {
            headers.Dense = true;
            headers.Store = {};
            headers.Count = 0;
        }
    }

    void AddLine(TScannedBlock& block, std::string_view line) const
    {
        if (block.Run && FRunLines == TRunLines::Counted)
            ++block.Body.Lines;
        else
            block.Body.Add(line);
    }

    // A header the scan keeps no block of: the start of a run, or a line of
    // the run before it, kept only where it names a language first.
    // True for a section that `keep` names, or while the stretch keeps few
    // of them one that `watch` names, the first of its name in the stretch.
    bool KeepsBlock(std::string_view name, bool watched)
    {
        if (!(watched ? FWatchedKept < WatchedKeptPerStretch : FKeep(name)))
            return false;
        const std::size_t next = FScan.Blocks.size();
        if (FKeptNames.Add(name, next, [&](std::size_t p) { return FScan.Text.Name(FScan.Blocks[p]); })
            != next)
            return false;
        FWatchedKept += watched ? 1 : 0;
        return true;
    }

    // `kept`: a copy of a section kept before it; `watched`: one that `watch` names.
    void AddToRun(std::string_view header, std::string_view name, std::size_t at, bool kept, bool watched)
    {
        const bool namesLanguage = NamesLanguageFirst(name, header.size());
        FScan.WatchedInRuns = FScan.WatchedInRuns || watched;
        FScan.Text.WatchedInRuns += watched ? 1 : 0;
        if (FScan.Blocks.empty() || !FScan.Blocks.back().Run
            || !AddsToRun(FScan.Blocks.back(), header.size())) {
            TScannedBlock& run = FScan.Blocks.emplace_back(
                BlockOf(header, name, at, FScan.Text.Headers.size(), static_cast<int>(FScan.Lines)));
            run.Run = true;
            run.HoldsKept = kept || watched;
            run.OnlyRepeated = kept;
            FScan.Text.Headers += header;
            return;
        }
        TScannedBlock& run = FScan.Blocks.back();
        AddLine(run, header);
        run.HoldsKept = run.HoldsKept || kept || watched;
        run.OnlyRepeated = run.OnlyRepeated && kept;
        if (namesLanguage) {
            FScan.Text.Headers += header;
            run.LanguageHeaders += static_cast<std::uint32_t>(header.size());
        }
    }

    // True for a header in a run that names a language first, while the
    // stretch keeps those: past its share of the stretch, it keeps none and
    // no longer collects their languages.
    bool NamesLanguageFirst(std::string_view name, std::size_t headerSize)
    {
        if (!FScan.Text.RunHeadersKept)
            return false;
        const int languages = FOtherLanguages->Found().Count();
        FOtherLanguages->Add(std::string(name));
        if (FOtherLanguages->Found().Count() == languages)
            return false;
        if (headerSize <= FLanguageHeadersLeft) {
            FLanguageHeadersLeft -= headerSize;
            return true;
        }
        FScan.Text.RunHeadersKept = false;
        FOtherLanguages.reset();
        return false;
    }

    const TReadText& FRead;
    std::size_t FSize;
    const std::string& FFileName;
    bool FKeepBlocks;
    const TKeepSection& FKeep;
    const TWatchSection& FWatch;
    TRunLines FRunLines;
    bool FAccessorHeaders;
    std::size_t FFrom = 0; // where the stretch's first line starts
    // Of the headers in runs, while their headers that name a language first are kept.
    std::unique_ptr<langfile::TLanguagesOfSections> FOtherLanguages
        = std::make_unique<langfile::TLanguagesOfSections>();
    std::size_t FLanguageHeadersLeft = 0; // bytes of them the stretch may still keep
    TNameIndex FKeptNames; // of the blocks kept
    std::size_t FWatchedKept = 0; // blocks of sections that `watch` names
    TStretchScan FScan;
};

// A stretch's refused line, if any, as the file's line: `lineBase` is the
// count of the lines of the stretches before it.
void RaiseProblem(const TStretchScan& stretch, std::size_t lineBase, const std::string& fileName)
{
    if (stretch.Problem)
        throw EInputError(fileName, static_cast<int>(lineBase + stretch.Problem->first),
            stretch.Problem->second.Column, stretch.Problem->second.Text);
}

// A run that follows a run joins it, so that a text's runs do not depend on
// where its stretches begin; false where it does not. Its headers must
// follow the run's in the text's Headers.
bool JoinRun(TScannedText& text, const TScannedBlock& next)
{
    if (text.Blocks.empty() || !text.Blocks.back().Run || !next.Run)
        return false;
    TScannedBlock& run = text.Blocks.back();
    const std::string_view header = text.Header(next);
    if (!AddsToRun(run, header.size() + next.LanguageHeaders))
        return false;
    TLineRun lines;
    lines.Add(header);
    lines.Append(next.Body);
    run.Body.Append(lines);
    if (text.RunHeadersKept)
        run.LanguageHeaders += static_cast<std::uint32_t>(header.size() + next.LanguageHeaders);
    run.HoldsKept = run.HoldsKept || next.HoldsKept;
    run.OnlyRepeated = run.OnlyRepeated && next.OnlyRepeated;
    return true;
}

// The stretches' headers for the accessor as one stretch of the whole
// text, none where one of them was dense.
std::optional<vcl::TScannedHeaders> JoinAccessorHeaders(
    std::vector<TStretchScan>& stretches, std::size_t size)
{
    if (!stretches.front().Text.AccessorHeaders)
        return std::nullopt;
    vcl::TScannedHeaders joined;
    joined.FirstBreak = stretches.front().Text.AccessorHeaders->FirstBreak;
    joined.End = size;
    std::size_t stored = 0;
    for (const TStretchScan& stretch : stretches) {
        joined.Dense = joined.Dense || stretch.Text.AccessorHeaders->Dense;
        stored += stretch.Text.AccessorHeaders->Store.size();
    }
    if (joined.Dense)
        return joined;
    joined.Store.reserve(stored);
    for (TStretchScan& stretch : stretches) {
        joined.Store += stretch.Text.AccessorHeaders->Store;
        joined.Count += stretch.Text.AccessorHeaders->Count;
        stretch.Text.AccessorHeaders.reset();
    }
    return joined;
}

// The stretches in file order. A block that `keep` names, of a name kept
// in a stretch before, becomes a run; so does one that `watch` names after
// a stretch that kept such a section in a run, which may have its name.
TScannedText JoinStretches(std::vector<TStretchScan> stretches, std::size_t size, const TKeepSection& keep,
    const TWatchSection& watch, TRunLines runLines)
{
    TScannedText text;
    text.Size = size;
    text.RunsHashed = runLines == TRunLines::Hashed;
    std::size_t headers = 0; // the blocks' own, with their runs' that name a language first
    std::size_t ownHeaders = 0;
    for (const TStretchScan& stretch : stretches) {
        text.RunHeadersKept = text.RunHeadersKept && stretch.Text.RunHeadersKept;
        headers += stretch.Text.Headers.size();
        for (const TScannedBlock& block : stretch.Blocks)
            ownHeaders += block.HeaderSize;
    }
    // Where the runs keep none of their headers after the first, those a
    // stretch kept before it gave up are left behind.
    text.Headers.reserve(text.RunHeadersKept ? headers : ownHeaders);
    text.AccessorHeaders = JoinAccessorHeaders(stretches, size);
    TNameIndex keptNames;
    auto keptBefore = [&](std::string_view name) {
        const std::size_t next = text.Blocks.size();
        return keptNames.Add(name, next, [&](std::size_t p) { return text.Name(text.Blocks[p]); }) != next;
    };
    auto watchedOnly = [&](std::string_view name) { return watch && !keep(name) && watch(name); };
    bool watchedInRuns = false; // in the stretches before
    std::size_t lineBase = 0;
    for (TStretchScan& stretch : stretches) {
        (text.Blocks.empty() ? text.Lead : text.Blocks.back().Body).Append(stretch.Text.Lead);
        const std::string kept = std::move(stretch.Text.Headers);
        text.WatchedInRuns += stretch.Text.WatchedInRuns;
        stretch.Text = {};
        for (; !stretch.Blocks.empty(); stretch.Blocks.pop_front()) {
            TScannedBlock block = stretch.Blocks.front();
            block.Line += static_cast<int>(lineBase);
            if (!text.RunHeadersKept)
                block.LanguageHeaders = 0;
            const std::size_t headerAt = text.Headers.size();
            text.Headers.append(kept, block.HeaderAt, std::size_t(block.HeaderSize) + block.LanguageHeaders);
            block.HeaderAt = headerAt;
            if (keep && !block.Run && watchedInRuns && watchedOnly(text.Name(block))) {
                block.Run = block.HoldsKept = true;
                ++text.WatchedInRuns;
            }
            if (keep && !block.Run && keptBefore(text.Name(block)))
                block.Run = block.HoldsKept = block.OnlyRepeated = true;
            if (!JoinRun(text, block))
                text.Blocks.push_back(block);
            else if (!text.RunHeadersKept)
                text.Headers.resize(headerAt);
        }
        watchedInRuns = watchedInRuns || stretch.WatchedInRuns;
        lineBase += stretch.Lines;
    }
    return text;
}

} // namespace

void TScannedText::AddBlock(std::string_view header, std::string_view name, std::size_t headerStart, int line)
{
    Blocks.push_back(BlockOf(header, name, headerStart, Headers.size(), line));
    Headers += header;
}

void TLineRun::Add(std::string_view line)
{
    Hash = Hash * LineFactor + LineHash(line);
    ++Lines;
}

void TLineRun::Append(const TLineRun& next)
{
    Hash = Hash * LineFactorPower(next.Lines) + next.Hash;
    Lines += next.Lines;
}

void ReadLinePieces(
    const TReadText& read, std::size_t size, const std::function<void(std::string_view)>& lines)
{
    // A line can be no longer than the text.
    TWholeLines pieces(read, size, 0, size + 1);
    while (const std::optional<std::string_view> piece = pieces.Next())
        lines(*piece);
}

namespace {

// Hands each stretch to `take` in file order as soon as it and those
// before it are scanned, so that what it found can be given up before the
// next is taken; EInputError at the first refused line, in file order.
void ScanStretches(const TReadText& read, std::size_t size, const std::string& fileName, bool keepBlocks,
    const TKeepSection& keep, const TWatchSection& watch, TRunLines runLines,
    TAccessorHeaders accessorHeaders, const std::function<void(TStretchScan&&)>& take)
{
    const std::size_t count = vcl::IniScanStretches(size);
    const std::size_t stretch = std::max(vcl::IniScanRangeSize, (size + count - 1) / count);
    auto scan = [&](std::size_t begin) {
        return TStretchReader(read, size, fileName, keepBlocks, keep, watch, runLines, accessorHeaders)
            .Scan(begin, std::min(size, begin + stretch));
    };
    // The default launch policy lets a program that is out of threads scan
    // every stretch on this one.
    std::vector<std::future<TStretchScan>> later;
    for (std::size_t begin = stretch; begin < size; begin += stretch)
        later.push_back(std::async(scan, begin));
    std::size_t lineBase = 0;
    auto taken = [&](TStretchScan&& next) {
        RaiseProblem(next, lineBase, fileName);
        lineBase += next.Lines;
        take(std::move(next));
    };
    taken(scan(0));
    for (std::future<TStretchScan>& next : later)
        taken(next.get());
}

} // namespace

std::optional<TScannedBlockAt> ScanLangBlockAt(const TReadText& read, std::size_t size, std::size_t offset,
    std::size_t expected, const std::string& fileName)
{
    // A buffer about the block's expected size: many small blocks cost no
    // more than their own bytes.
    constexpr std::size_t Slack = 256;
    char before = '\n';
    if (offset > 0 && (read(offset - 1, &before, 1) != 1 || (before != '\n' && before != '\r')))
        return std::nullopt; // not a line start
    TWholeLines pieces(
        read, size, offset, vcl::IniMaxLineLength + 1, std::min(expected, vcl::IniReadBufferSize) + Slack);
    TScannedBlockAt found;
    while (const std::optional<std::string_view> piece = pieces.Next()) {
        for (TTextLines lines(*piece, fileName); lines.NextOrProblem();) {
            if (lines.Problem() || lines.Line().size() > vcl::IniMaxLineLength)
                return std::nullopt;
            const std::string_view line = piece->substr(lines.Begin(), lines.End() - lines.Begin());
            const std::size_t at = pieces.Offset() + lines.Begin();
            const bool header = lines.Kind() == TTextLines::TKind::Header;
            if (at == offset && !header)
                return std::nullopt;
            if (header && at != offset) {
                found.Text.Size = at;
                found.Next = line;
                return found;
            }
            if (header)
                found.Text.AddBlock(line, lines.Name(), at, 1);
            else
                found.Text.Blocks.back().Body.Add(line);
        }
    }
    if (pieces.TooLong() || found.Text.Blocks.empty())
        return std::nullopt;
    found.Text.Size = size;
    return found;
}

bool AnyHeaderIn(const TReadText& read, std::size_t size, std::size_t offset, std::size_t length,
    const std::string& fileName,
    const std::function<bool(std::string_view header, std::string_view name)>& found)
{
    const std::size_t end = std::min(size, offset + length);
    TWholeLines pieces(read, end, offset, vcl::IniMaxLineLength + 1);
    while (const std::optional<std::string_view> piece = pieces.Next())
        for (TTextLines lines(*piece, fileName); lines.NextOrProblem();)
            if (lines.Kind() == TTextLines::TKind::Header
                && found(piece->substr(lines.Begin(), lines.End() - lines.Begin()), lines.Name()))
                return true;
    return false;
}

std::optional<TLineRun> ScanLineRunAt(const TReadText& read, std::size_t size, std::size_t offset,
    std::size_t length, const std::string& fileName)
{
    char before = '\n';
    if (offset + length > size
        || (offset > 0 && (read(offset - 1, &before, 1) != 1 || (before != '\n' && before != '\r'))))
        return std::nullopt;
    const std::size_t end = offset + length;
    TWholeLines pieces(read, size, offset, vcl::IniMaxLineLength + 1);
    TLineRun run;
    while (const std::optional<std::string_view> piece = pieces.Next()) {
        for (TTextLines lines(*piece, fileName); lines.NextOrProblem();) {
            const std::size_t at = pieces.Offset() + lines.Begin();
            if (at >= end)
                return at == end ? std::optional<TLineRun>(run) : std::nullopt;
            if (lines.Problem() || pieces.Offset() + lines.End() > end
                || lines.Line().size() > vcl::IniMaxLineLength)
                return std::nullopt;
            run.Add(piece->substr(lines.Begin(), lines.End() - lines.Begin()));
        }
    }
    return pieces.TooLong() || end != size ? std::nullopt : std::optional<TLineRun>(run);
}

TScannedText ScanLangText(const TReadText& read, std::size_t size, const std::string& fileName,
    const TKeepSection& keep, const TWatchSection& watch, TRunLines runLines,
    TAccessorHeaders accessorHeaders)
{
    std::vector<TStretchScan> stretches;
    ScanStretches(read, size, fileName, true, keep, watch, runLines, accessorHeaders,
        [&](TStretchScan&& stretch) { stretches.push_back(std::move(stretch)); });
    return JoinStretches(std::move(stretches), size, keep, watch, runLines);
}

void CheckLangTextLines(const TReadText& read, std::size_t size, const std::string& fileName,
    langfile::TLanguagesOfSections& languages)
{
    // Each stretch's languages are given up once added: they are not all
    // held a second time while the whole set grows.
    ScanStretches(read, size, fileName, false, {}, {}, TRunLines::Counted, TAccessorHeaders::Skipped,
        [&](TStretchScan&& stretch) { languages.AddLanguagesOf(*stretch.Languages); });
}

} // namespace xktcli
