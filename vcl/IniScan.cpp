#include "IniScan.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <exception>
#include <future>
#include <mutex>
#include <optional>

namespace vcl {

namespace {

[[noreturn]] void RaiseLineTooLong(const TReadFile& file)
{
    RaiseIniLineTooLong(file.FileName());
}

// How much of what a read put into a buffer is whole lines; the rest waits
// for the next read. A CR at the very end may be the first half of a CR LF,
// so there it ends a line only at the end of the file.
std::size_t WholeLinesLength(std::string_view filled, bool atEnd)
{
    if (atEnd || filled.empty())
        return filled.size();
    std::size_t lf = filled.rfind('\n');
    std::size_t cr = filled.substr(0, filled.size() - 1).rfind('\r');
    if (lf == std::string_view::npos)
        return cr == std::string_view::npos ? 0 : cr + 1;
    return (cr == std::string_view::npos ? lf : std::max(lf, cr)) + 1;
}

void KeepHeaderLines(std::string_view piece, std::size_t offset, TScannedHeaders& scanned)
{
    ScanHeaders(piece, offset, [&](const THeaderLine& header) {
        StoreHeader(scanned.Store, header.LineStart, header.Line);
        ++scanned.Count;
        return true;
    });
}

// A reused buffer of whole lines; a line longer than the buffer makes it grow.
class TLineBuffer {
public:
    explicit TLineBuffer(std::size_t capacity)
        : FData(std::make_unique_for_overwrite<char[]>(capacity))
        , FCapacity(capacity)
    {
    }

    // Grows for a line that does not fit, refusing one over the limit; the
    // break of a line of just that length may be a CR LF still unread.
    void Grow(const TReadFile& file, std::size_t filled)
    {
        if (filled > IniMaxLineLength + 1)
            RaiseLineTooLong(file);
        auto larger = std::make_unique_for_overwrite<char[]>(FCapacity * 2);
        std::memcpy(larger.get(), FData.get(), filled);
        FData = std::move(larger);
        FCapacity *= 2;
    }

    // Only a buffer grown past the limit can hold a line that is too long.
    void CheckLines(const TReadFile& file, std::string_view lines) const
    {
        if (FCapacity > IniMaxLineLength && LongestIniLine(lines) > IniMaxLineLength)
            RaiseLineTooLong(file);
    }

    char* Data() const { return FData.get(); }
    std::size_t Capacity() const { return FCapacity; }

private:
    std::unique_ptr<char[]> FData;
    std::size_t FCapacity;
};

// A line that has not ended within a full buffer and cannot be a header
// is not kept: only where it ends matters.
bool MayBeHeader(std::string_view partialLine)
{
    std::size_t first = partialLine.find_first_not_of(" \t");
    return first == std::string_view::npos || partialLine[first] == '[';
}

// Reads on from `from`, inside a line that began at `lineStart`, to the
// start of the next line, through the buffer; `lineBreak` gets the break
// that ends the line.
std::size_t SkipLine(const TReadFile& file, std::size_t prefix, std::size_t lineStart, std::size_t from,
    std::size_t end, const TLineBuffer& buffer, TLineBreak& lineBreak)
{
    lineBreak = TLineBreak::None;
    for (std::size_t pos = from;;) {
        std::size_t want = end == NoIniPos ? buffer.Capacity() : std::min(buffer.Capacity(), end - pos);
        std::size_t n = file.ReadAt(prefix + pos, buffer.Data(), want);
        std::string_view seen(buffer.Data(), n);
        std::size_t found = IniLineEnd(seen, 0);
        std::size_t contentEnd = pos + found;
        if (contentEnd - lineStart > IniMaxLineLength)
            RaiseLineTooLong(file);
        if (found == n) {
            if (n < want || n == 0)
                return contentEnd;
            pos += n;
            continue;
        }
        if (seen[found] == '\n') {
            lineBreak = TLineBreak::Lf;
            return contentEnd + 1;
        }
        char after = 0;
        if (found + 1 < n)
            after = seen[found + 1];
        else if (end == NoIniPos || contentEnd + 1 < end)
            file.ReadAt(prefix + contentEnd + 1, &after, 1);
        lineBreak = after == '\n' ? TLineBreak::CrLf : TLineBreak::Cr;
        return contentEnd + (lineBreak == TLineBreak::CrLf ? 2 : 1);
    }
}

// Reads the text from `begin`, a line start, to `end`, a line start or
// NoIniPos for the end of the file, whole lines at a time. `prefix` is the
// BOM's length.
TScannedHeaders ScanRange(const TReadFile& file, std::size_t prefix, std::size_t begin, std::size_t end,
    std::size_t capacity, std::atomic<bool>& dense)
{
    TScannedHeaders scanned;
    TLineBuffer buffer(capacity);
    std::size_t textOffset = begin; // of buffer[0]
    std::size_t kept = 0; // the start of a line whose end is not read yet
    for (bool atEnd = false; !atEnd;) {
        std::size_t room = buffer.Capacity() - kept;
        std::size_t want = end == NoIniPos ? room : std::min(room, end - textOffset - kept);
        std::size_t n = file.ReadAt(prefix + textOffset + kept, buffer.Data() + kept, want);
        atEnd = n < room;
        std::string_view filled(buffer.Data(), kept + n);
        std::size_t whole = WholeLinesLength(filled, atEnd);
        if (whole == 0 && !atEnd && !MayBeHeader(filled)) {
            TLineBreak lineBreak;
            std::size_t next
                = SkipLine(file, prefix, textOffset, textOffset + filled.size(), end, buffer, lineBreak);
            if (textOffset == begin)
                scanned.FirstBreak = lineBreak;
            textOffset = next;
            kept = 0;
            continue;
        }
        if (whole == 0 && !atEnd) {
            buffer.Grow(file, filled.size());
            kept = filled.size();
            continue;
        }
        buffer.CheckLines(file, filled.substr(0, whole));
        if (textOffset == begin)
            scanned.FirstBreak = FirstLineBreak(filled.substr(0, whole));
        KeepHeaderLines(filled.substr(0, whole), textOffset, scanned);
        textOffset += whole;
        if (AreDenseHeaders(scanned.Store.size(), textOffset - begin))
            dense = true;
        if (dense) {
            scanned.Dense = true;
            return scanned;
        }
        kept = filled.size() - whole;
        std::memmove(buffer.Data(), buffer.Data() + whole, kept);
    }
    scanned.End = textOffset;
    return scanned;
}

// The first line start at or after `at` (> 0) in the text, found in a short
// read; NoIniPos if no line ends there, as inside a very long line.
std::size_t LineStartFrom(const TReadFile& file, std::size_t prefix, std::size_t at)
{
    constexpr std::size_t Window = std::size_t(64) << 10;
    char window[Window];
    std::string_view seen(window, file.ReadAt(prefix + at - 1, window, Window));
    std::size_t end = seen.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return NoIniPos;
    if (seen[end] == '\n' || end + 1 < seen.size())
        return at + TLineBreaks(seen).NextLineStart(end) - 1;
    return seen.size() < Window ? at + end : NoIniPos; // a CR at the window's end may be half a CR LF
}

// Where the stretches of the text begin: at the first line start from each
// multiple of IniScanRangeSize.
std::vector<std::size_t> RangeStarts(const TReadFile& file, std::size_t prefix, std::size_t textSize)
{
    std::vector<std::size_t> starts { 0 };
    for (std::size_t at = IniScanRangeSize; at < textSize; at += IniScanRangeSize) {
        std::size_t start = LineStartFrom(file, prefix, at);
        if (start > starts.back() && start < textSize)
            starts.push_back(start);
    }
    return starts;
}

struct THeadersOffer {
    std::string FileName;
    TReadFile::TStamp Stamp;
    std::size_t Prefix = 0;
    TScannedHeaders Headers;
    const TOfferedIniHeaders* Owner = nullptr;
};

std::mutex OfferMutex;
std::optional<THeadersOffer> Offer; // guarded by OfferMutex

// The offer for the file, taken whether it fits or not: one that does not
// fit was made of another state of the file.
std::optional<TScannedHeaders> TakeOfferFor(const TReadFile& file, std::size_t prefix, std::size_t textSize)
{
    const std::lock_guard<std::mutex> lock(OfferMutex);
    if (!Offer || Offer->FileName != file.FileName())
        return std::nullopt;
    THeadersOffer taken = std::move(*Offer);
    Offer.reset();
    if (taken.Stamp != file.Stamp() || taken.Prefix != prefix || taken.Headers.End != textSize)
        return std::nullopt;
    return std::move(taken.Headers);
}

} // namespace

bool AreDenseHeaders(std::size_t stored, std::size_t read)
{
    return stored > read / 4 + DenseHeaderSlack;
}

TOfferedIniHeaders::TOfferedIniHeaders(
    std::string fileName, const TReadFile::TStamp& stamp, std::size_t prefix, TScannedHeaders headers)
{
    const std::lock_guard<std::mutex> lock(OfferMutex);
    headers.WriteBacks = FWriteBacks;
    Offer = THeadersOffer { std::move(fileName), stamp, prefix, std::move(headers), this };
}

TOfferedIniHeaders::~TOfferedIniHeaders()
{
    const std::lock_guard<std::mutex> lock(OfferMutex);
    if (Offer && Offer->Owner == this)
        Offer.reset();
}

std::size_t IniScanStretches(std::size_t textSize)
{
    const std::size_t cores = UsableCores();
    return std::clamp<std::size_t>((textSize + IniScanRangeSize - 1) / IniScanRangeSize, 1, cores);
}

void StoreHeader(std::string& store, std::size_t lineStart, std::string_view line)
{
    const std::uint32_t fields[2]
        = { static_cast<std::uint32_t>(lineStart), static_cast<std::uint32_t>(line.size()) };
    store.append(reinterpret_cast<const char*>(fields), sizeof fields);
    store += line;
}

TStoredHeader StoredHeaderAt(std::string_view store, std::size_t at)
{
    std::uint32_t fields[2];
    std::memcpy(fields, store.data() + at, sizeof fields);
    std::size_t line = at + sizeof fields;
    return { fields[0], store.substr(line, fields[1]), line + fields[1] };
}

void RaiseIniLineTooLong(const std::string& fileName)
{
    RaiseReadError(fileName,
        "a line is longer than " + std::to_string(IniMaxLineLength)
            + " bytes, the longest an INI file may hold");
}

// A small file gets a buffer of its size, one byte more to see its end.
std::vector<TScannedHeaders> ScanFileHeaders(const TReadFile& file, std::size_t prefix, std::size_t textSize)
{
    if (std::optional<TScannedHeaders> offered = TakeOfferFor(file, prefix, textSize)) {
        std::vector<TScannedHeaders> one;
        one.push_back(std::move(*offered));
        return one;
    }
    std::size_t capacity = std::min(IniReadBufferSize, textSize + 1);
    const std::vector<std::size_t> starts = RangeStarts(file, prefix, textSize);
    std::vector<TScannedHeaders> ranges(starts.size());
    std::vector<std::exception_ptr> failures(starts.size());
    std::atomic<bool> dense = false;
    std::atomic<std::size_t> next = 0;
    // Each thread takes the next stretch nobody has taken, so that a thread
    // the machine holds back leaves the rest to the others.
    auto scanStretches = [&] {
        for (std::size_t i; (i = next.fetch_add(1)) < starts.size();) {
            try {
                ranges[i] = ScanRange(file, prefix, starts[i],
                    i + 1 < starts.size() ? starts[i + 1] : NoIniPos, capacity, dense);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    // The default launch policy lets a program that is out of threads scan
    // every stretch on this one.
    std::vector<std::future<void>> helpers;
    for (std::size_t i = 1; i < std::min(IniScanStretches(textSize), starts.size()); ++i)
        helpers.push_back(std::async(scanStretches));
    scanStretches();
    for (std::future<void>& helper : helpers)
        helper.get();
    // The first fault in file order, whichever thread met it.
    for (const std::exception_ptr& failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return ranges;
}

} // namespace vcl
