#include "IniFiles.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <future>
#include <string_view>
#include <system_error>
#include <unordered_map>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace vcl {

namespace {

constexpr std::size_t None = static_cast<std::size_t>(-1);
constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";

// A document that reads its sections from the file when they are looked at
// found that the file was written in place since it was opened.
struct TFileChanged { };

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

struct TIniNameHash {
    std::size_t operator()(std::string_view name) const
    {
        std::uint64_t h = 14695981039346656037ull;
        for (char c : name)
            h = (h ^ static_cast<unsigned char>(AsciiLower(c))) * 1099511628211ull;
        return static_cast<std::size_t>(h);
    }
};

struct TIniNameEqual {
    bool operator()(std::string_view a, std::string_view b) const { return SameIniName(a, b); }
};

template <class T> using TIniNameMap = std::unordered_map<std::string_view, T, TIniNameHash, TIniNameEqual>;

// What a reader gets from the text after "=": trimmed, then cut at the first
// NUL (so a blank before the NUL stays), then stripped of one pair of outer
// quotes.
std::string_view ReadValue(std::string_view raw)
{
    std::string_view value = TrimIniBlanks(raw);
    if (std::size_t nul = value.find('\0'); nul != std::string_view::npos)
        value = value.substr(0, nul);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

// Quoting only what reading would change keeps ordinary lines as people
// write them and makes every value read back as written.
std::string EncodeValue(std::string_view value)
{
    if (ReadValue(value) == value)
        return std::string(value);
    std::string quoted;
    quoted.reserve(value.size() + 2);
    quoted += '"';
    quoted += value;
    quoted += '"';
    assert(ReadValue(quoted) == value);
    return quoted;
}

enum class TLineBreak : std::uint8_t { None, Lf, Cr, CrLf };

std::string_view LineBreakText(TLineBreak b)
{
    switch (b) {
    case TLineBreak::Lf:
        return "\n";
    case TLineBreak::Cr:
        return "\r";
    case TLineBreak::CrLf:
        return "\r\n";
    case TLineBreak::None:
        break;
    }
    return {};
}

bool EndsWithLineBreak(std::string_view s)
{
    return !s.empty() && (s.back() == '\n' || s.back() == '\r');
}

// The one place that knows what ends a line: LF, CR, or CR LF as one break.
// Finds breaks with memchr and remembers the next LF and the next CR, so a
// walk through the text looks at every byte a bounded number of times even
// in a file that has only one kind of break.
class TLineBreaks {
public:
    explicit TLineBreaks(std::string_view text)
        : FText(text)
    {
    }

    // End of the content of the line that holds `from`; `from` must not go
    // backwards between calls.
    std::size_t ContentEnd(std::size_t from)
    {
        if (FNextLf == None || FNextLf < from)
            FNextLf = Find('\n', from);
        if (FNextCr == None || FNextCr < from)
            FNextCr = Find('\r', from);
        return std::min(FNextLf, FNextCr);
    }

    std::size_t NextLineStart(std::size_t contentEnd) const
    {
        if (contentEnd >= FText.size())
            return FText.size();
        if (FText[contentEnd] == '\r' && contentEnd + 1 < FText.size() && FText[contentEnd + 1] == '\n')
            return contentEnd + 2;
        return contentEnd + 1;
    }

    TLineBreak BreakAt(std::size_t contentEnd) const
    {
        switch (NextLineStart(contentEnd) - contentEnd) {
        case 0:
            return TLineBreak::None;
        case 2:
            return TLineBreak::CrLf;
        default:
            return FText[contentEnd] == '\n' ? TLineBreak::Lf : TLineBreak::Cr;
        }
    }

private:
    std::size_t Find(char c, std::size_t from) const
    {
        if (from >= FText.size())
            return FText.size();
        const void* hit = std::memchr(FText.data() + from, c, FText.size() - from);
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - FText.data()) : FText.size();
    }

    std::string_view FText;
    std::size_t FNextLf = None;
    std::size_t FNextCr = None;
};

// The file's own line break is the one that ends its first line.
TLineBreak FirstLineBreak(std::string_view text)
{
    TLineBreaks breaks(text);
    return breaks.BreakAt(breaks.ContentEnd(0));
}

// A line whose first non-blank character is "[" and which has a "]" after
// it; the name runs to the last "]" of the line.
struct THeaderLine {
    std::size_t LineStart; // offsets in the text
    std::size_t Next; // where the following line begins
    std::string_view Name; // trimmed
    std::string_view Line; // with its line break
};

// The header lines of `lines`, whole lines that begin at `offset` in the
// text. Looks at each "[" instead of at each line, which skips most of it.
std::vector<THeaderLine> ScanHeaders(std::string_view lines, std::size_t offset)
{
    std::vector<THeaderLine> headers;
    TLineBreaks breaks(lines);
    const char* text = lines.data();
    for (std::size_t pos = 0; pos < lines.size();) {
        const void* hit = std::memchr(text + pos, '[', lines.size() - pos);
        if (!hit)
            break;
        std::size_t bracket = static_cast<std::size_t>(static_cast<const char*>(hit) - text);
        std::size_t lineStart = bracket;
        while (lineStart > 0 && IsBlank(text[lineStart - 1]))
            --lineStart;
        if (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') {
            pos = bracket + 1;
            continue;
        }
        std::size_t end = breaks.ContentEnd(bracket);
        std::size_t next = breaks.NextLineStart(end);
        std::string_view inside = lines.substr(bracket + 1, end - bracket - 1);
        if (std::size_t close = inside.rfind(']'); close != std::string_view::npos)
            headers.push_back({ offset + lineStart, offset + next, TrimIniBlanks(inside.substr(0, close)),
                lines.substr(lineStart, next - lineStart) });
        pos = next;
    }
    return headers;
}

bool IsUtf8Text(std::string_view s)
{
    char32_t cp = 0;
    for (std::size_t i = 0, n = 0; i < s.size(); i += n)
        if ((n = DecodeUtf8(s, i, cp)) == 0)
            return false;
    return true;
}

std::string DecodeUtf16Le(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    auto unitAt = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(bytes[i]))
            | static_cast<char32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        AppendUtf8(out, unit);
    }
    return out;
}

void AppendUtf16LeUnit(std::string& out, char32_t unit)
{
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
}

// Control characters in a message are shown escaped, so that a refused key
// with a line break in it cannot break the message.
std::string Printable(std::string_view s)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\0')
            out += "\\0";
        else if (u < 0x20 || u == 0x7F)
            out += { '\\', 'x', Hex[u >> 4], Hex[u & 15] };
        else
            out += c;
    }
    return out;
}

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
}

[[noreturn]] void RaiseReadError(const std::string& fileName, const std::string& reason)
{
    throw EIniFileException("Unable to read " + fileName + ": " + reason);
}

[[noreturn]] void RaiseWriteError(const std::string& fileName, const std::string& reason)
{
    throw EIniFileException("Unable to write to " + fileName + ": " + reason);
}

// --- Platform file access -------------------------------------------------

struct TFileBufferRelease {
    std::size_t MappedSize = 0; // 0: from new[]
    void operator()(char* data) const;
};

struct TFileBytes {
    std::unique_ptr<char[], TFileBufferRelease> Data;
    std::size_t Size = 0;
    std::string_view View() const { return { Data.get(), Size }; }
};

void TFileBufferRelease::operator()(char* data) const
{
#if defined(MADV_HUGEPAGE)
    if (MappedSize != 0) {
        ::munmap(data, MappedSize);
        return;
    }
#endif
    delete[] data;
}

// Above glibc's largest mmap threshold every allocation is a fresh mapping,
// and faulting it in 4 KiB at a time costs several times the copy of the
// file into it (50 ms against 9 ms for 50 MB); such buffers ask for huge
// pages. Smaller ones come from the heap, which reuses memory already
// faulted in. The request is a hint: where it is not granted nothing changes.
constexpr std::size_t HugePageBufferMin = std::size_t(32) << 20;

std::unique_ptr<char[], TFileBufferRelease> AllocateFileBuffer(std::size_t size)
{
#if defined(MADV_HUGEPAGE)
    if (size >= HugePageBufferMin) {
        void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            ::madvise(mapped, size, MADV_HUGEPAGE);
            return { static_cast<char*>(mapped), TFileBufferRelease { size } };
        }
    }
#endif
    return { new char[size], TFileBufferRelease {} };
}

#if defined(_WIN32)
// Win32 errors as the errno values of the same meaning, so that a message
// reads the same on every system; the rest keep the system's own text.
std::error_code Win32Error(DWORD error)
{
    int code = 0;
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        code = ENOENT;
        break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        code = EACCES;
        break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        code = ENOSPC;
        break;
    case ERROR_WRITE_PROTECT:
        code = EROFS;
        break;
    case ERROR_FILENAME_EXCED_RANGE:
        code = ENAMETOOLONG;
        break;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        code = ENOMEM;
        break;
    default:
        return { static_cast<int>(error), std::system_category() };
    }
    return { code, std::generic_category() };
}

// Win32Error for a file that could not be opened or made: Windows reports a
// folder on its path that is a file as a missing path, where POSIX says
// ENOTDIR.
std::error_code Win32PathError(DWORD error, const std::string& path)
{
    std::string folder = ExtractFilePath(path);
    if (error == ERROR_PATH_NOT_FOUND && !folder.empty()) {
        DWORD attributes = ::GetFileAttributesA(folder.substr(0, folder.size() - 1).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY))
            return { ENOTDIR, std::generic_category() };
    }
    return Win32Error(error);
}

struct THandleCloser {
    HANDLE Handle;
    ~THandleCloser() { ::CloseHandle(Handle); }
};

// The whole file in one read. A missing file, a folder and an empty path
// give no bytes, as the profile API reads them as empty files.
TFileBytes ReadFileBytes(const std::string& fileName)
{
    TFileBytes bytes;
    if (fileName.empty())
        return bytes;
    // Sharing everything: a writer may rename its new file over this one while we read.
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return bytes;
        // CreateFileA refuses a folder with "access denied".
        DWORD attributes = ::GetFileAttributesA(fileName.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            return bytes;
        RaiseReadError(fileName, Win32Error(error).message());
    }
    THandleCloser closer { file };
    // Devices such as CON and pipes.
    if (::GetFileType(file) != FILE_TYPE_DISK)
        RaiseReadError(fileName, "not a regular file");
    LARGE_INTEGER size {};
    if (!::GetFileSizeEx(file, &size))
        RaiseReadError(fileName, Win32Error(::GetLastError()).message());
    std::size_t capacity = static_cast<std::size_t>(size.QuadPart);
    bytes.Data = AllocateFileBuffer(capacity);
    while (bytes.Size < capacity) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(capacity - bytes.Size, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(file, bytes.Data.get() + bytes.Size, chunk, &n, nullptr))
            RaiseReadError(fileName, Win32Error(::GetLastError()).message());
        if (n == 0)
            break;
        bytes.Size += n;
    }
    return bytes;
}
#else
// A file open for reading at any offset. A document keeps it open so that a
// section it reads later comes from the file it indexed: writers rename a
// new file over the old one, which leaves this one readable as it was.
class TOpenFile {
public:
    // Null where the profile API reads an empty file: a missing file, a
    // folder, an empty path.
    static std::unique_ptr<TOpenFile> Open(const std::string& fileName)
    {
        if (fileName.empty())
            return nullptr;
        // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
        int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return nullptr;
            RaiseReadError(fileName, ErrorText(errno));
        }
        std::unique_ptr<TOpenFile> file(new TOpenFile(fd, fileName));
        struct stat st = file->Stat();
        if (S_ISDIR(st.st_mode))
            return nullptr;
        if (!S_ISREG(st.st_mode))
            RaiseReadError(fileName, "not a regular file");
        return file;
    }

    ~TOpenFile() { ::close(FFd); }
    TOpenFile(const TOpenFile&) = delete;
    TOpenFile& operator=(const TOpenFile&) = delete;

    struct stat Stat() const
    {
        struct stat st { };
        if (::fstat(FFd, &st) != 0)
            RaiseReadError(FFileName, ErrorText(errno));
        return st;
    }

    // What changes when the file is written in place.
    struct TStamp {
        off_t Size;
        time_t Seconds;
        long Nanoseconds;
        bool operator==(const TStamp&) const = default;
    };
    TStamp Stamp() const
    {
        struct stat st = Stat();
        return { st.st_size, st.st_mtim.tv_sec, st.st_mtim.tv_nsec };
    }

    // Reads `size` bytes at `offset`, fewer only where the file ends.
    std::size_t ReadAt(std::size_t offset, char* into, std::size_t size) const
    {
        std::size_t done = 0;
        while (done < size) {
            ssize_t n = ::pread(FFd, into + done, size - done, static_cast<off_t>(offset + done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                RaiseReadError(FFileName, ErrorText(errno));
            if (n == 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        return done;
    }

private:
    TOpenFile(int fd, std::string fileName)
        : FFd(fd)
        , FFileName(std::move(fileName))
    {
    }

    int FFd;
    std::string FFileName;
};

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

// The header lines of a stretch of a file read in pieces, copied out of the
// reused buffer into one string, one after another.
struct TScannedRange {
    struct THeader {
        std::size_t LineStart; // offsets in the text
        std::size_t Next;
        std::size_t NameStart; // in the line
        std::size_t NameSize;
    };
    std::string Lines;
    std::vector<THeader> Headers;
    TLineBreak FirstBreak = TLineBreak::None; // the one that ends the stretch's first line
    std::size_t End = 0; // where the stretch ends in the text
};

void KeepHeaderLines(std::string_view piece, std::size_t offset, TScannedRange& scanned)
{
    for (const THeaderLine& header : ScanHeaders(piece, offset)) {
        std::size_t nameStart = static_cast<std::size_t>(header.Name.data() - header.Line.data());
        scanned.Headers.push_back({ header.LineStart, header.Next, nameStart, header.Name.size() });
        scanned.Lines += header.Line;
    }
}

// Reads the text from `begin`, a line start, to `end`, a line start or None
// for the end of the file, whole lines at a time; a line longer than the
// buffer makes it grow. `prefix` is the BOM's length.
TScannedRange ScanRange(const TOpenFile& file, std::size_t prefix, std::size_t begin, std::size_t end, std::size_t capacity)
{
    TScannedRange scanned;
    auto buffer = std::make_unique_for_overwrite<char[]>(capacity);
    std::size_t textOffset = begin; // of buffer[0]
    std::size_t kept = 0; // the start of a line whose end is not read yet
    for (bool atEnd = false; !atEnd;) {
        std::size_t room = capacity - kept;
        std::size_t want = end == None ? room : std::min(room, end - textOffset - kept);
        std::size_t n = file.ReadAt(prefix + textOffset + kept, buffer.get() + kept, want);
        atEnd = n < room;
        std::string_view filled(buffer.get(), kept + n);
        std::size_t whole = WholeLinesLength(filled, atEnd);
        if (whole == 0 && !atEnd) {
            auto larger = std::make_unique_for_overwrite<char[]>(capacity * 2);
            std::memcpy(larger.get(), buffer.get(), filled.size());
            buffer = std::move(larger);
            capacity *= 2;
            kept = filled.size();
            continue;
        }
        if (textOffset == begin)
            scanned.FirstBreak = FirstLineBreak(filled.substr(0, whole));
        KeepHeaderLines(filled.substr(0, whole), textOffset, scanned);
        textOffset += whole;
        kept = filled.size() - whole;
        std::memmove(buffer.get(), buffer.get() + whole, kept);
    }
    scanned.End = textOffset;
    return scanned;
}

// The first line start at or after `at` (> 0) in the text, found in a short
// read; None if no line ends there, as inside a very long line.
std::size_t LineStartFrom(const TOpenFile& file, std::size_t prefix, std::size_t at)
{
    constexpr std::size_t Window = std::size_t(64) << 10;
    char window[Window];
    std::string_view seen(window, file.ReadAt(prefix + at - 1, window, Window));
    std::size_t end = seen.find_first_of("\r\n");
    if (end == std::string_view::npos)
        return None;
    if (seen[end] == '\n' || end + 1 < seen.size())
        return at + TLineBreaks(seen).NextLineStart(end) - 1;
    return seen.size() < Window ? at + end : None; // a CR at the window's end may be half a CR LF
}

// Where the stretches of the text that are scanned on threads of their own
// begin: at the first line start from each multiple of IniScanRangeSize.
std::vector<std::size_t> RangeStarts(const TOpenFile& file, std::size_t prefix, std::size_t textSize)
{
    std::vector<std::size_t> starts { 0 };
    for (std::size_t at = IniScanRangeSize; at < textSize; at += IniScanRangeSize) {
        std::size_t start = LineStartFrom(file, prefix, at);
        if (start > starts.back() && start < textSize)
            starts.push_back(start);
    }
    return starts;
}

TFileBytes ReadWholeFile(const TOpenFile& file)
{
    TFileBytes bytes;
    std::size_t capacity = static_cast<std::size_t>(file.Stat().st_size);
    bytes.Data = AllocateFileBuffer(capacity);
    bytes.Size = file.ReadAt(0, bytes.Data.get(), capacity);
    return bytes;
}

// The whole file in one read. A missing file, a folder and an empty path
// give no bytes, as the profile API reads them as empty files.
TFileBytes ReadFileBytes(const std::string& fileName)
{
    std::unique_ptr<TOpenFile> file = TOpenFile::Open(fileName);
    return file ? ReadWholeFile(*file) : TFileBytes {};
}
#endif

class TByteSink {
public:
    virtual void Write(std::string_view bytes) = 0;

protected:
    ~TByteSink() = default;
};

#if defined(_WIN32)
using TNativeFile = HANDLE;

void WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &n, nullptr))
            throw std::system_error(Win32Error(::GetLastError()));
        bytes.remove_prefix(n);
    }
}
#else
using TNativeFile = int;

void WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw std::system_error(errno, std::generic_category());
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}
#endif

// Buffers small pieces; unchanged sections pass straight from the read
// buffer to the file without a copy. Raises std::system_error.
class TFileSink final : public TByteSink {
public:
    explicit TFileSink(TNativeFile file)
        : FFile(file)
    {
        FBuffer.reserve(BufferSize);
    }

    void Write(std::string_view bytes) override
    {
        if (FBuffer.size() + bytes.size() > BufferSize)
            Flush();
        if (bytes.size() >= BufferSize)
            WriteAll(FFile, bytes);
        else
            FBuffer.append(bytes);
    }

    void Flush()
    {
        WriteAll(FFile, FBuffer);
        FBuffer.clear();
    }

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    TNativeFile FFile;
    std::string FBuffer;
};

// Text that begins like a byte-order mark would read back as one, in a file
// without a mark (a key of the section "" written or left first): a blank
// line before it, which readers skip, keeps it text. A mark cannot be split
// over two pieces: each piece is a whole line, or a line ends between them.
class TMarkGuardSink final : public TByteSink {
public:
    TMarkGuardSink(TByteSink& out, std::string_view lineBreak)
        : FOut(out)
        , FLineBreak(lineBreak)
    {
    }

    void Write(std::string_view bytes) override
    {
        if (FFirst && !bytes.empty()) {
            FFirst = false;
            if (bytes.starts_with(Utf8Bom) || bytes.starts_with(Utf16LeBom))
                FOut.Write(FLineBreak);
        }
        FOut.Write(bytes);
    }

private:
    TByteSink& FOut;
    std::string_view FLineBreak;
    bool FFirst = true;
};

// Turns the UTF-8 text of a UTF-16 file back into UTF-16LE. Every piece it
// gets ends on a code point boundary: pieces are split at line breaks only.
class TUtf16LeSink final : public TByteSink {
public:
    explicit TUtf16LeSink(TByteSink& out)
        : FOut(out)
    {
    }

    void Write(std::string_view text) override
    {
        FUnits.clear();
        char32_t cp = 0;
        for (std::size_t i = 0, n = 0; i < text.size(); i += n) {
            // Lone surrogates pass, as decoding a UTF-16 file keeps them,
            // so that its unchanged lines are written back as they were.
            n = DecodeUtf8(text, i, cp, true);
            assert(n && "refused at WriteString, or decoded from the file");
            if (!n)
                throw std::system_error(std::make_error_code(std::errc::illegal_byte_sequence));
            if (cp >= 0x10000) {
                AppendUtf16LeUnit(FUnits, 0xD800 + ((cp - 0x10000) >> 10));
                AppendUtf16LeUnit(FUnits, 0xDC00 + ((cp - 0x10000) & 0x3FF));
            } else {
                AppendUtf16LeUnit(FUnits, cp);
            }
        }
        FOut.Write(FUnits);
    }

private:
    TByteSink& FOut;
    std::string FUnits;
};

// A temporary file name part that no other writer of this process uses,
// also on other threads.
std::string UniqueSuffix()
{
    static std::atomic<unsigned> counter = 0;
#if defined(_WIN32)
    const auto process = ::GetCurrentProcessId();
#else
    const auto process = ::getpid();
#endif
    return std::to_string(process) + "-" + std::to_string(++counter);
}

#if defined(_WIN32)
// Writes a new file beside the old one, flushes it to disk and moves it
// over the old one in one rename, so a crash leaves either the old or the
// new file whole. The new file is created with the old one's attributes.
void ReplaceFileContents(const std::string& fileName, const std::function<void(TByteSink&)>& produce)
{
    if (fileName.empty())
        RaiseWriteError("an unnamed file", "the file name is empty");
    DWORD attributes = ::GetFileAttributesA(fileName.c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        RaiseWriteError(fileName, ErrorText(EISDIR));
    // Windows refuses to move over a read-only file, but Wine does not.
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY))
        RaiseWriteError(fileName, ErrorText(EACCES));
    // The archive bit is left to the system: the contents change.
    constexpr DWORD KeptAttributes
        = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    DWORD newAttributes = exists ? attributes & KeptAttributes : 0;

    std::string folder = ExtractFilePath(fileName);
    std::string baseName = fileName.substr(folder.size());

    struct TTempFile {
        std::string Path;
        HANDLE Handle = INVALID_HANDLE_VALUE;
        bool Renamed = false;
        ~TTempFile()
        {
            if (Handle != INVALID_HANDLE_VALUE)
                ::CloseHandle(Handle);
            if (!Path.empty() && !Renamed)
                ::DeleteFileA(Path.c_str());
        }
    } temp;
    // A short stem keeps the temporary name within the folder's name limit.
    std::string stem = folder + "." + baseName.substr(0, 64) + ".tmp";
    for (int attempt = 0;; ++attempt) {
        std::string path = stem + UniqueSuffix();
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
            newAttributes ? newAttributes : FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            temp.Path = std::move(path);
            temp.Handle = file;
            break;
        }
        DWORD error = ::GetLastError();
        if (error == ERROR_FILE_EXISTS && attempt < 100)
            continue;
        RaiseWriteError(fileName, Win32PathError(error, path).message());
    }
    try {
        TFileSink sink(temp.Handle);
        produce(sink);
        sink.Flush();
        if (!::FlushFileBuffers(temp.Handle))
            throw std::system_error(Win32Error(::GetLastError()));
        HANDLE file = temp.Handle;
        temp.Handle = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(file))
            throw std::system_error(Win32Error(::GetLastError()));
        // One rename, as on POSIX: ReplaceFileA would also keep the old
        // file's security descriptor, but it works in several steps. While a
        // reader has the old file open Windows refuses to replace it, though
        // readers share it for deletion; they let go within moments.
        constexpr ULONGLONG ReplaceWaitMs = 2000;
        const ULONGLONG deadline = ::GetTickCount64() + ReplaceWaitMs;
        while (!::MoveFileExA(
            temp.Path.c_str(), fileName.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            DWORD error = ::GetLastError();
            if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
                || ::GetTickCount64() > deadline)
                throw std::system_error(Win32Error(error));
            ::Sleep(1);
        }
        temp.Renamed = true;
    } catch (const std::system_error& e) {
        RaiseWriteError(fileName, e.code().message());
    }
}
#else
// The file a write-back replaces: the one a symbolic link points to, since
// renaming over the link would cut it off from that file.
std::string WriteTarget(const std::string& fileName)
{
    if (fileName.empty())
        RaiseWriteError("an unnamed file", "the file name is empty");
    struct stat st { };
    if (::lstat(fileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return fileName;
    std::error_code ec;
    std::string target = std::filesystem::canonical(fileName, ec).string();
    if (ec)
        RaiseWriteError(fileName, ec.message());
    return target;
}

// The prefix of every temporary file written beside `target`.
std::string TempFileStem(const std::string& target)
{
    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string baseName = slash == std::string::npos ? target : target.substr(slash + 1);
    // A short stem keeps the temporary name within the folder's name limit.
    return folder + "." + baseName.substr(0, 64) + ".tmp";
}

// Writes a new file beside the old one, flushes it to disk and renames it
// over the old one, so a crash leaves either the old or the new file whole.
void ReplaceFileContents(const std::string& fileName, const std::function<void(TByteSink&)>& produce)
{
    std::string target = WriteTarget(fileName);
    struct stat st { };
    bool exists = ::stat(target.c_str(), &st) == 0;
    // The rename would replace a read-only file; the platform refuses to write it.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        RaiseWriteError(fileName, ErrorText(errno));

    std::size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);

    struct TTempFile {
        std::string Path;
        int Fd = -1;
        bool Renamed = false;
        ~TTempFile()
        {
            if (Fd >= 0)
                ::close(Fd);
            if (!Path.empty() && !Renamed)
                ::unlink(Path.c_str());
        }
    } temp;
    std::string stem = TempFileStem(target);
    for (int attempt = 0;; ++attempt) {
        std::string path = stem + UniqueSuffix();
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            temp.Path = std::move(path);
            temp.Fd = fd;
            // Marks the file as in use until this process closes it or dies;
            // see RemoveDeadTempFiles.
            ::flock(fd, LOCK_EX | LOCK_NB);
            break;
        }
        if (errno != EEXIST || attempt == 100)
            RaiseWriteError(fileName, ErrorText(errno));
    }
    try {
        if (exists) {
            if (::fchmod(temp.Fd, st.st_mode & 07777) != 0)
                throw std::system_error(errno, std::generic_category());
            // Only root can give a file to another owner; without it the
            // new file is the writer's, as any editor's saved file is.
            if (::geteuid() == 0 && ::fchown(temp.Fd, st.st_uid, st.st_gid) != 0)
                throw std::system_error(errno, std::generic_category());
        }
        TFileSink sink(temp.Fd);
        produce(sink);
        sink.Flush();
        if (::fsync(temp.Fd) != 0)
            throw std::system_error(errno, std::generic_category());
        int fd = temp.Fd;
        temp.Fd = -1;
        if (::close(fd) != 0)
            throw std::system_error(errno, std::generic_category());
        if (::rename(temp.Path.c_str(), target.c_str()) != 0)
            throw std::system_error(errno, std::generic_category());
        temp.Renamed = true;
    } catch (const std::system_error& e) {
        RaiseWriteError(fileName, e.code().message());
    }
    // The new file is in place; syncing the folder only makes the rename
    // survive a power loss, and a failure here cannot be undone or retried.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}
#endif

// --- Locking a write-back ---------------------------------------------------

// Lock files are named for the file they guard, beside it.
constexpr std::string_view LockFileSuffix = ".lock";

#if defined(_WIN32)
// The lock file is opened delete-on-close, so it goes when its last holder
// closes it; a waiter whose lock came with a file already pending deletion
// lets go and opens the next one.
class TWriteLock {
public:
    explicit TWriteLock(const std::string& fileName)
    {
        if (fileName.empty())
            RaiseWriteError("an unnamed file", "the file name is empty");
        const std::string path = fileName + std::string(LockFileSuffix);
        constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
        // A file pending deletion refuses to be opened for a short while.
        for (int deniedInARow = 0;;) {
            HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share, nullptr,
                OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (file == INVALID_HANDLE_VALUE) {
                DWORD error = ::GetLastError();
                if (error == ERROR_ACCESS_DENIED && ++deniedInARow < 1000) {
                    ::Sleep(1);
                    continue;
                }
                RaiseWriteError(fileName, Win32PathError(error, path).message());
            }
            deniedInARow = 0;
            OVERLAPPED whole {};
            if (!::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &whole)) {
                DWORD error = ::GetLastError();
                ::CloseHandle(file);
                RaiseWriteError(fileName, Win32Error(error).message());
            }
            // Where the system cannot tell, the lock is taken as it is.
            FILE_STANDARD_INFO info {};
            if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) || !info.DeletePending) {
                FHandle = file;
                return;
            }
            ::CloseHandle(file);
        }
    }
    ~TWriteLock() { ::CloseHandle(FHandle); }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    HANDLE FHandle = INVALID_HANDLE_VALUE;
};
#else
// Temporary files are only made under the lock, so once a lock file is found
// that nobody holds, its writer died, maybe leaving its temporary file. A
// writer holds a lock on its temporary file, so a file of the same stem
// that another writer is still making is left alone.
void RemoveDeadTempFiles(const std::string& target)
{
    const std::string stem = TempFileStem(target);
    const std::size_t slash = stem.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : stem.substr(0, slash + 1);
    const std::string prefix = slash == std::string::npos ? stem : stem.substr(slash + 1);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        const std::string path = it->path().string();
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.c_str());
        ::close(fd);
    }
}

// An flock on FILE.lock. The holder removes the lock file before letting
// go, so that no lock file stays behind; a waiter that then holds the lock
// of a removed file lets go and tries again.
class TWriteLock {
public:
    explicit TWriteLock(const std::string& fileName)
    {
        const std::string target = WriteTarget(fileName);
        FPath = target + std::string(LockFileSuffix);
        for (;;) {
            bool created = true;
            int fd = ::open(FPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0 && errno == EEXIST) {
                created = false;
                fd = ::open(FPath.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0 && errno == EACCES)
                    fd = ::open(FPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
                if (fd < 0 && errno == ENOENT)
                    continue;
            }
            if (fd < 0)
                RaiseWriteError(fileName, ErrorText(errno));
            int locked = 0;
            while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
            }
            if (locked != 0) {
                int error = errno;
                ::close(fd);
                RaiseWriteError(fileName, ErrorText(error));
            }
            struct stat held { }, current { };
            if (::fstat(fd, &held) == 0 && ::stat(FPath.c_str(), &current) == 0 && held.st_dev == current.st_dev
                && held.st_ino == current.st_ino) {
                FFd = fd;
                if (!created)
                    RemoveDeadTempFiles(target);
                return;
            }
            ::close(fd);
        }
    }
    ~TWriteLock()
    {
        ::unlink(FPath.c_str());
        ::close(FFd);
    }
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    std::string FPath;
    int FFd = -1;
};
#endif

} // namespace

void ReplaceFileBytes(const std::string& fileName, std::string_view bytes)
{
    ReplaceFileContents(fileName, [bytes](TByteSink& file) { file.Write(bytes); });
}

// --- The document -------------------------------------------------------

// One line of a section that has been looked at.
struct TIniLine {
    std::string_view Text; // without its line break
    std::size_t KeyStart = 0; // entries: the trimmed key within Text
    std::size_t KeyLength = 0;
    std::size_t ValueStart = 0; // entries: just past the "="
    std::size_t Next = None; // the following line in file order
    std::size_t PrevEntry = None; // the live entries in file order
    std::size_t NextEntry = None;
    std::size_t NextSameKey = None;
    TLineBreak Break = TLineBreak::None;
    bool IsEntry = false;
    bool Deleted = false;

    std::string_view Key() const { return Text.substr(KeyStart, KeyLength); }
    std::string_view Value() const { return ReadValue(Text.substr(ValueStart)); }
};

// The lines of one section, split and indexed on first use.
struct TSectionBody {
    struct TKeyChain {
        std::size_t First;
        std::size_t Last;
    };

    std::vector<TIniLine> Lines;
    std::size_t Head = None;
    std::size_t FirstEntry = None;
    std::size_t LastEntry = None;
    TIniNameMap<TKeyChain> Keys; // every live key: its entries in file order
    bool Changed = false;

    explicit TSectionBody(std::string_view text)
    {
        TLineBreaks breaks(text);
        for (std::size_t pos = 0; pos < text.size();) {
            std::size_t end = breaks.ContentEnd(pos);
            TIniLine line;
            line.Text = text.substr(pos, end - pos);
            line.Break = breaks.BreakAt(end);
            pos = breaks.NextLineStart(end);
            line.Next = pos < text.size() ? Lines.size() + 1 : None;
            Classify(line);
            Lines.push_back(line);
            if (line.IsEntry)
                LinkEntry(Lines.size() - 1, true);
        }
        if (!Lines.empty())
            Head = 0;
    }

    std::size_t Find(std::string_view key) const
    {
        auto it = Keys.find(key);
        return it == Keys.end() ? None : it->second.First;
    }

    void ListValues(TStrings& out) const
    {
        for (std::size_t e = FirstEntry; e != None; e = Lines[e].NextEntry) {
            std::string_view key = Lines[e].Key();
            std::string line(key);
            line += '=';
            line += Lines[Find(key)].Value();
            out.Add(std::move(line));
        }
    }

    // A new entry goes after the last live entry, or first in the section.
    void AddEntry(std::string_view text, std::size_t keyLength, TLineBreak lineBreak)
    {
        std::size_t index = Lines.size();
        TIniLine line;
        line.Text = text;
        line.KeyLength = keyLength;
        line.ValueStart = keyLength + 1;
        line.Break = lineBreak;
        line.IsEntry = true;
        if (LastEntry != None) {
            line.Next = Lines[LastEntry].Next;
            Lines[LastEntry].Next = index;
        } else {
            line.Next = Head;
            Head = index;
        }
        Lines.push_back(line);
        LinkEntry(index, false);
    }

    void DeleteEntries(std::string_view key)
    {
        auto it = Keys.find(key);
        assert(it != Keys.end());
        for (std::size_t e = it->second.First; e != None; e = Lines[e].NextSameKey)
            Unlink(e);
        Keys.erase(it);
    }

    // Returns whether there was anything to delete.
    bool DeleteAll()
    {
        bool any = false;
        for (TIniLine& line : Lines) {
            any = any || !line.Deleted;
            line.Deleted = true;
        }
        FirstEntry = LastEntry = None;
        Keys.clear();
        return any;
    }

private:
    static void Classify(TIniLine& line)
    {
        std::string_view text = line.Text;
        std::size_t first = 0;
        while (first < text.size() && IsBlank(text[first]))
            ++first;
        if (first == text.size() || text[first] == ';')
            return;
        std::size_t eq = text.find('=');
        if (eq == std::string_view::npos)
            return;
        std::string_view key = TrimIniBlanks(text.substr(0, eq));
        line.KeyStart = key.empty() ? eq : static_cast<std::size_t>(key.data() - text.data());
        line.KeyLength = key.size();
        line.ValueStart = eq + 1;
        line.IsEntry = true;
    }

    void LinkEntry(std::size_t index, bool keepDuplicates)
    {
        TIniLine& line = Lines[index];
        line.PrevEntry = LastEntry;
        if (LastEntry != None)
            Lines[LastEntry].NextEntry = index;
        else
            FirstEntry = index;
        LastEntry = index;
        auto [it, inserted] = Keys.try_emplace(line.Key(), TKeyChain { index, index });
        assert(inserted || keepDuplicates);
        (void)keepDuplicates;
        if (!inserted) {
            Lines[it->second.Last].NextSameKey = index;
            it->second.Last = index;
        }
    }

    void Unlink(std::size_t index)
    {
        TIniLine& line = Lines[index];
        line.Deleted = true;
        if (line.PrevEntry != None)
            Lines[line.PrevEntry].NextEntry = line.NextEntry;
        else
            FirstEntry = line.NextEntry;
        if (line.NextEntry != None)
            Lines[line.NextEntry].PrevEntry = line.PrevEntry;
        else
            LastEntry = line.PrevEntry;
    }
};

// A header line and the lines up to the next header; the first block holds
// the lines before the first header (the section "").
struct TSectionBlock {
    std::string_view Name; // trimmed
    std::string_view Header; // the header line with its break
    std::size_t BodyStart = 0; // the lines up to the next header, as offsets in the text
    std::size_t BodyEnd = 0;
    std::size_t NextSameName = None;
    bool FirstOfName = false; // the one a name finds; "[]" has none
    bool Erased = false;
    std::unique_ptr<TSectionBody> Parsed;
};

// Adds the pending-break rule to a sink: only the file's last line can lack
// a line break, and it gets the file's break once something follows it.
class TIniWriter {
public:
    TIniWriter(TByteSink& out, std::string_view lineBreak)
        : FOut(out)
        , FLineBreak(lineBreak)
    {
    }

    void Raw(std::string_view lines)
    {
        if (lines.empty())
            return;
        EndPendingLine();
        FOut.Write(lines);
        FPendingBreak = !EndsWithLineBreak(lines);
    }

    void Line(std::string_view text, std::string_view lineBreak)
    {
        EndPendingLine();
        FOut.Write(text);
        if (lineBreak.empty())
            FPendingBreak = true;
        else
            FOut.Write(lineBreak);
    }

private:
    void EndPendingLine()
    {
        if (FPendingBreak)
            FOut.Write(FLineBreak);
        FPendingBreak = false;
    }

    TByteSink& FOut;
    std::string_view FLineBreak;
    bool FPendingBreak = false;
};

class TIniDocument {
public:
    // The whole file, read at once.
    explicit TIniDocument(TFileBytes bytes)
        : TIniDocument()
    {
        LoadBytes(std::move(bytes));
    }

#if !defined(_WIN32)
    // Reads the file through a buffer of its own, keeping only where each
    // section lies: a section's lines are read when it is first looked at.
    // A UTF-16 file, which must be converted, is read whole.
    explicit TIniDocument(std::unique_ptr<TOpenFile> file)
        : TIniDocument()
    {
        char mark[Utf8Bom.size()];
        std::string_view start(mark, file->ReadAt(0, mark, sizeof mark));
        if (start.starts_with(Utf16LeBom)) {
            LoadBytes(ReadWholeFile(*file));
            return;
        }
        if (start.starts_with(Utf8Bom))
            FPrefix = Utf8Bom;
        FStamp = file->Stamp();
        FFile = std::move(file);
        ScanFile();
    }
#endif

    bool IsUtf16() const { return FPrefix == Utf16LeBom; }

    void ListSections(TStrings& out) const
    {
        for (std::size_t i = 1; i < FBlocks.size(); ++i) {
            const TSectionBlock& block = FBlocks[i];
            if (!block.Erased && block.FirstOfName)
                out.Add(std::string(block.Name));
        }
    }

    // The first section of that name, or null.
    const TSectionBody* FindSection(std::string_view name)
    {
        std::size_t index = FindBlock(name);
        return index == None ? nullptr : &Body(index);
    }

    // Returns whether the change changed anything.
    bool Apply(const TIniChange& change)
    {
        switch (change.Kind) {
        case TIniChange::TKind::WriteString:
            return ApplyWriteString(change.Section, change.Key, change.Value);
        case TIniChange::TKind::DeleteKey:
            return ApplyDeleteKey(change.Section, change.Key);
        case TIniChange::TKind::EraseSection:
            return ApplyEraseSection(change.Section);
        }
        return false;
    }

    void Save(const std::string& fileName)
    {
        ReplaceFileContents(fileName, [this](TByteSink& file) {
            file.Write(FPrefix);
            if (IsUtf16()) {
                TUtf16LeSink text(file);
                Render(text);
            } else if (FPrefix.empty()) {
                TMarkGuardSink text(file, LineBreakText(FLineBreak));
                Render(text);
            } else {
                Render(file);
            }
            file.Write(FSuffix);
        });
    }

private:
    // The lines before the first header: the section "".
    TIniDocument()
    {
        FBlocks.emplace_back();
        FNames.emplace(std::string_view(), TNameChain { 0, 0 });
    }

    void LoadBytes(TFileBytes bytes)
    {
        FBytes = std::move(bytes);
        std::string_view raw = FBytes.View();
        if (raw.starts_with(Utf16LeBom)) {
            FPrefix = Utf16LeBom;
            raw.remove_prefix(Utf16LeBom.size());
            if (raw.size() % 2 != 0)
                FSuffix = raw.substr(raw.size() - 1);
            FDecoded = DecodeUtf16Le(raw);
            FText = FDecoded;
        } else {
            if (raw.starts_with(Utf8Bom)) {
                FPrefix = Utf8Bom;
                raw.remove_prefix(Utf8Bom.size());
            }
            FText = raw;
        }
        AddLines(FText);
        FBlocks.back().BodyEnd = FText.size();
    }

#if !defined(_WIN32)
    // A large file is scanned in stretches, each on a thread of its own (one
    // on this thread); the header lines found are added in file order. A
    // small file gets a buffer of its size, one byte more to see its end.
    void ScanFile()
    {
        // The file may have shrunk below its BOM since that was read.
        std::size_t fileSize = static_cast<std::size_t>(std::max<off_t>(FStamp.Size, 0));
        std::size_t textSize = fileSize > FPrefix.size() ? fileSize - FPrefix.size() : 0;
        std::size_t capacity = std::min(IniReadBufferSize, textSize + 1);
        std::vector<std::size_t> starts = RangeStarts(*FFile, FPrefix.size(), textSize);
        auto scan = [&](std::size_t i) {
            return ScanRange(*FFile, FPrefix.size(), starts[i], i + 1 < starts.size() ? starts[i + 1] : None, capacity);
        };
        // The default launch policy lets a program that is out of threads
        // scan every stretch on this one.
        std::vector<std::future<TScannedRange>> later;
        for (std::size_t i = 1; i < starts.size(); ++i)
            later.push_back(std::async(scan, i));
        TScannedRange scanned = scan(0);
        if (scanned.FirstBreak != TLineBreak::None)
            FLineBreak = scanned.FirstBreak;
        AddHeaders(scanned);
        for (std::future<TScannedRange>& next : later) {
            scanned = next.get();
            AddHeaders(scanned);
        }
        FBlocks.back().BodyEnd = scanned.End;
    }

    void AddHeaders(TScannedRange& scanned)
    {
        std::string_view lines = Keep(std::move(scanned.Lines));
        for (const TScannedRange::THeader& header : scanned.Headers) {
            std::string_view line = lines.substr(0, header.Next - header.LineStart);
            lines.remove_prefix(line.size());
            AddHeader(header.LineStart, header.Next, line.substr(header.NameStart, header.NameSize), line);
        }
    }
#endif

    void AddLines(std::string_view text)
    {
        if (TLineBreak first = FirstLineBreak(text); first != TLineBreak::None)
            FLineBreak = first;
        for (const THeaderLine& header : ScanHeaders(text, 0))
            AddHeader(header.LineStart, header.Next, header.Name, header.Line);
    }

    void AddHeader(std::size_t lineStart, std::size_t next, std::string_view name, std::string_view line)
    {
        FBlocks.back().BodyEnd = lineStart;
        std::size_t index = AddBlock(name, line);
        FBlocks[index].BodyStart = next;
    }

    std::size_t AddBlock(std::string_view name, std::string_view header)
    {
        std::size_t index = FBlocks.size();
        TSectionBlock& block = FBlocks.emplace_back();
        block.Name = name;
        block.Header = header;
        // "[]" opens a section that no name reaches.
        if (!name.empty()) {
            auto [it, inserted] = FNames.try_emplace(name, TNameChain { index, index });
            block.FirstOfName = inserted;
            if (!inserted) {
                FBlocks[it->second.Last].NextSameName = index;
                it->second.Last = index;
            }
        }
        return index;
    }

    std::size_t FindBlock(std::string_view name) const
    {
        auto it = FNames.find(name);
        return it == FNames.end() ? None : it->second.First;
    }

    TSectionBody& Body(std::size_t index)
    {
        TSectionBlock& block = FBlocks[index];
        if (!block.Parsed)
            block.Parsed = std::make_unique<TSectionBody>(BodyText(block));
        return *block.Parsed;
    }

    std::string_view BodyText(const TSectionBlock& block)
    {
        if (block.BodyStart == block.BodyEnd)
            return {};
#if !defined(_WIN32)
        if (FFile)
            return ReadBody(block);
#endif
        return FText.substr(block.BodyStart, block.BodyEnd - block.BodyStart);
    }

#if !defined(_WIN32)
    std::string_view ReadBody(const TSectionBlock& block)
    {
        // The header is read again with the lines: if the file was written in
        // place since it was indexed, the places found may no longer hold.
        std::size_t headerStart = block.BodyStart - block.Header.size();
        std::string text(block.BodyEnd - headerStart, '\0');
        if (FFile->Stamp() != FStamp
            || FFile->ReadAt(FPrefix.size() + headerStart, text.data(), text.size()) != text.size()
            || !text.starts_with(block.Header))
            throw TFileChanged {};
        return Keep(std::move(text)).substr(block.Header.size());
    }
#endif

    std::string_view Keep(std::string text) { return FStore.emplace_back(std::move(text)); }

    bool ApplyWriteString(std::string_view section, std::string_view key, std::string_view value)
    {
        std::size_t index = FindBlock(section);
        if (index == None && FErased.contains(section))
            index = ReviveErased(section);
        if (index == None) {
            std::string header;
            header += '[';
            header += section;
            header += ']';
            header += LineBreakText(FLineBreak);
            std::string_view kept = Keep(std::move(header));
            index = AddBlock(kept.substr(1, section.size()), kept);
        }
        TSectionBody& body = Body(index);
        if (std::size_t e = body.Find(key); e != None) {
            TIniLine& line = body.Lines[e];
            if (line.Value() == value)
                return false;
            // Keep the line's key, spacing and "=" as they were.
            std::string_view old = line.Text;
            std::size_t valueStart = line.ValueStart;
            while (valueStart < old.size() && IsBlank(old[valueStart]))
                ++valueStart;
            line.Text = Keep(std::string(old.substr(0, valueStart)) + EncodeValue(value));
        } else {
            std::string text(key);
            text += '=';
            text += EncodeValue(value);
            body.AddEntry(Keep(std::move(text)), key.size(), FLineBreak);
        }
        body.Changed = true;
        return true;
    }

    bool ApplyDeleteKey(std::string_view section, std::string_view key)
    {
        std::size_t index = FindBlock(section);
        if (index == None)
            return false;
        TSectionBody& body = Body(index);
        if (body.Find(key) == None)
            return false;
        body.DeleteEntries(key);
        body.Changed = true;
        return true;
    }

    bool ApplyEraseSection(std::string_view section)
    {
        if (section.empty()) {
            // The lines before the first header have no header to remove.
            TSectionBody& body = Body(0);
            bool any = body.DeleteAll();
            body.Changed = body.Changed || any;
            return any;
        }
        auto it = FNames.find(section);
        if (it == FNames.end())
            return false;
        for (std::size_t i = it->second.First; i != None; i = FBlocks[i].NextSameName)
            FBlocks[i].Erased = true;
        FErased.try_emplace(FBlocks[it->second.First].Name, it->second.First);
        FNames.erase(it);
        return true;
    }

    // A section erased and written again, as when resource strings are
    // saved, goes back where its first occurrence stood, keeping its header
    // line: saving the same entries again then changes no byte.
    std::size_t ReviveErased(std::string_view section)
    {
        auto it = FErased.find(section);
        std::size_t index = it->second;
        FErased.erase(it);
        TSectionBlock& block = FBlocks[index];
        TSectionBody& body = Body(index);
        body.DeleteAll();
        body.Changed = true;
        block.Erased = false;
        block.NextSameName = None;
        FNames.try_emplace(block.Name, TNameChain { index, index });
        return index;
    }

    void Render(TByteSink& out)
    {
        TIniWriter writer(out, LineBreakText(FLineBreak));
        for (const TSectionBlock& block : FBlocks) {
            if (block.Erased)
                continue;
            writer.Raw(block.Header);
            if (!block.Parsed || !block.Parsed->Changed) {
                writer.Raw(BodyText(block));
                continue;
            }
            const std::vector<TIniLine>& lines = block.Parsed->Lines;
            for (std::size_t i = block.Parsed->Head; i != None; i = lines[i].Next)
                if (!lines[i].Deleted)
                    writer.Line(lines[i].Text, LineBreakText(lines[i].Break));
        }
    }

    struct TNameChain {
        std::size_t First;
        std::size_t Last;
    };

    TFileBytes FBytes; // the whole file, when it was read at once
    std::string FDecoded; // the text of a UTF-16 file, as UTF-8
    std::string_view FText; // the file without its BOM, when it was read at once
#if !defined(_WIN32)
    std::unique_ptr<TOpenFile> FFile; // else the file, where sections are read from
    TOpenFile::TStamp FStamp {};
#endif
    std::string_view FPrefix; // the BOM, written back as it was
    std::string_view FSuffix; // a UTF-16 file's odd last byte
    TLineBreak FLineBreak = TLineBreak::CrLf; // the file's own; CR LF for a file without any
    std::vector<TSectionBlock> FBlocks;
    TIniNameMap<TNameChain> FNames; // every live section: its blocks in file order
    TIniNameMap<std::size_t> FErased; // erased sections: the first block each had
    std::deque<std::string> FStore; // text of changed and added lines
};

// --- TIniFile ------------------------------------------------------------

std::string_view TrimIniBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

bool SameIniName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

std::string IniNameKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = AsciiLower(c);
    return key;
}

std::string IniFileText(std::string_view bytes)
{
    if (bytes.starts_with(Utf16LeBom))
        return DecodeUtf16Le(bytes.substr(Utf16LeBom.size()));
    if (bytes.starts_with(Utf8Bom))
        bytes.remove_prefix(Utf8Bom.size());
    return std::string(bytes);
}

namespace {

std::unique_ptr<TIniDocument> OpenDocument(const std::string& fileName)
{
#if defined(_WIN32)
    // Windows may refuse to rename a new file over one that is held open,
    // as writers do; there a document reads its file whole and closes it.
    return std::make_unique<TIniDocument>(ReadFileBytes(fileName));
#else
    std::unique_ptr<TOpenFile> file = TOpenFile::Open(fileName);
    return file ? std::make_unique<TIniDocument>(std::move(file)) : std::make_unique<TIniDocument>(TFileBytes {});
#endif
}

} // namespace

TIniFile::TIniFile(std::string fileName)
    : FFileName(std::move(fileName))
    , FDocument(OpenDocument(FFileName))
{
}

TIniFile::~TIniFile() = default;

// A document that reads a section when it is first looked at learns only
// then that another program has written the file in place: the file is read
// anew and the pending changes are applied to it again, as a write-back does.
template <class F> decltype(auto) TIniFile::OnDocument(F&& use) const
{
    try {
        return use(*FDocument);
    } catch (const TFileChanged&) {
        auto fresh = std::make_unique<TIniDocument>(ReadFileBytes(FFileName));
        for (const TIniChange& change : FChanges)
            fresh->Apply(change);
        FDocument = std::move(fresh);
        return use(*FDocument);
    }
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
    out.Clear();
    OnDocument([&](TIniDocument& document) {
        if (const TSectionBody* body = document.FindSection(TrimIniBlanks(section)))
            body->ListValues(out);
    });
}

std::string TIniFile::ReadString(
    const std::string& section, const std::string& key, const std::string& def) const
{
    return OnDocument([&](TIniDocument& document) {
        const TSectionBody* body = document.FindSection(TrimIniBlanks(section));
        std::size_t entry = body ? body->Find(TrimIniBlanks(key)) : None;
        return entry == None ? def : std::string(body->Lines[entry].Value());
    });
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return OnDocument([&](TIniDocument& document) {
        const TSectionBody* body = document.FindSection(TrimIniBlanks(section));
        return body && body->Find(TrimIniBlanks(key)) != None;
    });
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    std::string_view s = TrimIniBlanks(section);
    std::string_view k = TrimIniBlanks(key);
    auto refuse = [&](const std::string& reason) {
        throw EIniFileException("Cannot write section [" + Printable(s) + "], key \"" + Printable(k)
            + "\" to " + FFileName + ": " + reason);
    };
    struct TPart {
        std::string_view Text;
        const char* What;
    };
    const TPart parts[] = { { s, "the section name" }, { k, "the key" }, { value, "the value" } };
    for (const TPart& part : parts) {
        if (part.Text.find_first_of("\r\n") != std::string_view::npos)
            refuse(std::string(part.What) + " contains a line break");
        if (part.Text.find('\0') != std::string_view::npos)
            refuse(std::string(part.What) + " contains a NUL byte");
        if (FDocument->IsUtf16() && !IsUtf8Text(part.Text))
            refuse(std::string(part.What) + " is not UTF-8 text, which a UTF-16 file needs");
    }
    // Each would read back as another key, a comment or a section header.
    if (k.starts_with('['))
        refuse("the key begins with \"[\"");
    if (k.starts_with(';'))
        refuse("the key begins with \";\"");
    if (k.find('=') != std::string_view::npos)
        refuse("the key contains \"=\"");
    Record({ TIniChange::TKind::WriteString, std::string(s), std::string(k), value });
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key)
{
    Record(
        { TIniChange::TKind::DeleteKey, std::string(TrimIniBlanks(section)), std::string(TrimIniBlanks(key)), {} });
}

void TIniFile::EraseSection(const std::string& section)
{
    Record({ TIniChange::TKind::EraseSection, std::string(TrimIniBlanks(section)), {}, {} });
}

void TIniFile::Record(TIniChange change)
{
    if (OnDocument([&](TIniDocument& document) { return document.Apply(change); }))
        FChanges.push_back(std::move(change));
}

void TIniFile::UpdateFile(TDeletionFailure onlyDeletions)
{
    if (FChanges.empty())
        return;
    try {
        // Another process may have written the file since it was read: the
        // changes go onto its newest state, and nobody writes in between.
        TWriteLock lock(FFileName);
        auto newest = std::make_unique<TIniDocument>(ReadFileBytes(FFileName));
        bool changed = false;
        for (const TIniChange& change : FChanges) {
            // Text checked against a UTF-8 file may meet one that became
            // UTF-16 since, here or when a read found the file rewritten.
            if (newest->IsUtf16() && change.Kind == TIniChange::TKind::WriteString
                && !(IsUtf8Text(change.Section) && IsUtf8Text(change.Key) && IsUtf8Text(change.Value)))
                RaiseWriteError(FFileName, "the file is now UTF-16 and the text is not UTF-8");
            changed = newest->Apply(change) || changed;
        }
        if (changed)
            newest->Save(FFileName);
        FDocument = std::move(newest);
    } catch (const EIniFileException&) {
        bool deletionsOnly = std::all_of(FChanges.begin(), FChanges.end(),
            [](const TIniChange& c) { return c.Kind == TIniChange::TKind::DeleteKey; });
        if (!deletionsOnly || onlyDeletions == TDeletionFailure::Raise)
            throw;
    }
    FChanges.clear();
}

} // namespace vcl
