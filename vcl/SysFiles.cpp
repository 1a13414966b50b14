#include "SysFiles.h"

#include <atomic>
#include <cstdint>
#include <system_error>

#include "SysFilesNative.h"

namespace vcl {

void RaiseReadError(const std::string& fileName, const std::string& reason)
{
    throw EInOutError("Unable to read " + fileName + ": " + reason, reason);
}

void RaiseWriteError(const std::string& fileName, const std::string& reason)
{
    throw EInOutError("Unable to write to " + fileName + ": " + reason, reason);
}

TFileBytes TReadFile::ReadWhole() const
{
    TFileBytes bytes;
    std::size_t capacity = static_cast<std::size_t>(Stamp().Size);
    bytes.Data = AllocateFileBuffer(capacity);
    bytes.Size = ReadAt(0, bytes.Data.get(), capacity);
    return bytes;
}

TFileBytes ReadFileBytes(const std::string& fileName)
{
    std::unique_ptr<TReadFile> file = TReadFile::Open(fileName);
    return file ? file->ReadWhole() : TFileBytes {};
}

namespace {

constexpr std::string_view TempMarker = ".xkt-new";
constexpr std::string_view LockSuffix = ".lock";

// 16 hex digits that tell apart long names cut to the same beginning.
std::string NameHash(std::string_view name)
{
    std::uint64_t h = 14695981039346656037ull;
    for (char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    static constexpr char Hex[] = "0123456789abcdef";
    std::string out(16, '0');
    for (int i = 15; i >= 0; --i, h >>= 4)
        out[static_cast<std::size_t>(i)] = Hex[h & 15];
    return out;
}

// The target's name, or where `room` is too short for it, its beginning
// and the hash of all of it.
std::string NameWithin(std::string_view name, std::size_t room)
{
    if (name.size() <= room)
        return std::string(name);
    return std::string(name.substr(0, room - 17)) + "~" + NameHash(name);
}

// "." NAME "." for the temporary files of `target`; room is left for the
// longest process number and counter, and the marker.
std::string TempNamePrefix(const std::string& target)
{
    constexpr std::size_t Numbers = 10 + 1 + 10;
    const std::string_view name = std::string_view(target).substr(native::FolderPartLength(target));
    return "." + NameWithin(name, native::MaxFileNameLength - 2 - Numbers - TempMarker.size()) + ".";
}

bool IsNumber(std::string_view s)
{
    return !s.empty() && s.size() <= 10 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::string TempFileName(const std::string& target, unsigned long process, unsigned counter)
{
    return TempNamePrefix(target) + std::to_string(process) + "-" + std::to_string(counter)
        + std::string(TempMarker);
}

bool IsTempFileNameFor(std::string_view name, const std::string& target)
{
    const std::string prefix = TempNamePrefix(target);
    if (!name.starts_with(prefix) || !name.ends_with(TempMarker))
        return false;
    name = name.substr(prefix.size(), name.size() - prefix.size() - TempMarker.size());
    const std::size_t dash = name.find('-');
    return dash != std::string_view::npos && IsNumber(name.substr(0, dash))
        && IsNumber(name.substr(dash + 1));
}

std::string LockFileName(const std::string& target)
{
    const std::size_t folder = native::FolderPartLength(target);
    const std::string_view name = std::string_view(target).substr(folder);
    return target.substr(0, folder) + NameWithin(name, native::MaxFileNameLength - LockSuffix.size())
        + std::string(LockSuffix);
}

namespace {

std::atomic<long long> LockWaitMs = 10000;

} // namespace

void SetWriteLockWait(std::chrono::milliseconds wait)
{
    LockWaitMs = wait.count();
}

std::chrono::milliseconds WriteLockWait()
{
    return std::chrono::milliseconds(LockWaitMs.load());
}

namespace {

// The temporary files being written, for a signal handler to remove.
constexpr std::size_t MaxLiveTemporaries = 64;
std::atomic<const char*> LiveTemporaries[MaxLiveTemporaries];

std::size_t RegisterLive(const char* path) noexcept
{
    for (std::size_t i = 0; i < MaxLiveTemporaries; ++i) {
        const char* none = nullptr;
        if (LiveTemporaries[i].compare_exchange_strong(none, path))
            return i;
    }
    return MaxLiveTemporaries; // beyond what a handler sees: still removed on every other path
}

void UnregisterLive(std::size_t slot) noexcept
{
    if (slot < MaxLiveTemporaries)
        LiveTemporaries[slot] = nullptr;
}

// A temporary file name that no other writer of this process uses, also
// on other threads.
std::string UniqueTempFileName(const std::string& target)
{
    static std::atomic<unsigned> counter = 0;
    const std::size_t folder = native::FolderPartLength(target);
    return target.substr(0, folder) + TempFileName(target, native::CurrentProcessId(), ++counter);
}

// Buffers small pieces; large ones, such as unchanged sections, pass
// straight to the file without a copy.
class TFileSink final : public TByteSink {
public:
    explicit TFileSink(std::intptr_t file)
        : FFile(file)
    {
        FBuffer.reserve(BufferSize);
    }

    void Write(std::string_view bytes) override
    {
        FWritten += bytes.size();
        if (FBuffer.size() + bytes.size() > BufferSize)
            Flush();
        if (bytes.size() >= BufferSize)
            native::WriteAll(FFile, bytes);
        else
            FBuffer.append(bytes);
    }

    std::uint64_t Written() const { return FWritten; }

    void Flush()
    {
        native::WriteAll(FFile, FBuffer);
        FBuffer.clear();
    }

private:
    static constexpr std::size_t BufferSize = 64 * 1024;

    std::intptr_t FFile;
    std::string FBuffer;
    std::uint64_t FWritten = 0;
};

// The new file until it is renamed over the old one; removed if it is not.
class TTempFile {
public:
    TTempFile(const std::string& target, const native::TTargetFile& old)
    {
        for (int attempt = 0;; ++attempt) {
            std::string path = UniqueTempFileName(target);
            if (std::optional<std::intptr_t> file = native::CreateNewFile(path, old)) {
                FPath = std::move(path);
                FFile = *file;
                FSlot = RegisterLive(FPath.c_str());
                return;
            }
            if (attempt == 100)
                throw std::system_error(std::make_error_code(std::errc::file_exists));
        }
    }
    ~TTempFile()
    {
        UnregisterLive(FSlot);
        if (FOpen)
            native::CloseQuietly(FFile);
        if (!FRenamed)
            native::RemoveQuietly(FPath);
    }
    TTempFile(const TTempFile&) = delete;
    TTempFile& operator=(const TTempFile&) = delete;

    // A large file is written into room set aside for the old file's size,
    // which it is then cut back to.
    void Fill(const TProduceBytes& produce, const std::string& target, const native::TTargetFile& old)
    {
        const bool reserve = old.Size >= ReserveMin;
        if (reserve)
            native::Reserve(FFile, old.Size);
        TFileSink sink(FFile);
        produce(sink);
        sink.Flush();
        if (reserve)
            native::Truncate(FFile, sink.Written());
        native::KeepAttributes(FFile, target, old);
        native::SyncFile(FFile);
        FOpen = false;
        native::CloseFile(FFile);
    }

    void RenameOver(const std::string& target)
    {
        native::RenameOver(FPath, target);
        FRenamed = true;
    }

private:
    // Below this size the request costs about what it saves.
    static constexpr std::uint64_t ReserveMin = std::uint64_t(4) << 20;

    std::string FPath;
    std::intptr_t FFile = 0;
    std::size_t FSlot = MaxLiveTemporaries;
    bool FOpen = true;
    bool FRenamed = false;
};

} // namespace

void RemoveLiveTemporaries() noexcept
{
    for (std::atomic<const char*>& live : LiveTemporaries)
        if (const char* path = live.exchange(nullptr))
            native::RemoveNow(path);
}

namespace {

// A device, a FIFO or standard output gets the bytes as they come.
void WriteThrough(const std::string& target, const TProduceBytes& produce)
{
    const std::intptr_t file = native::OpenWriteThrough(target);
    try {
        TFileSink sink(file);
        produce(sink);
        sink.Flush();
    } catch (...) {
        native::CloseQuietly(file);
        throw;
    }
    native::CloseFile(file);
}

// A replaced file would no longer be the one its other names show, and a
// write in place could be torn by a crash: such a file is left alone.
void RefuseHardLinks(const std::string& fileName, const native::TTargetFile& old)
{
    if (old.Links > 1)
        RaiseWriteError(fileName,
            "the file has " + std::to_string(old.Links)
                + " hard links, which replacing it would separate; write to a copy of it instead");
}

} // namespace

void ReplaceFile(const std::string& fileName, const TProduceBytes& produce)
{
    if (fileName.empty())
        RaiseWriteError("an unnamed file", "the file name is empty");
    try {
        const std::string target = native::WriteTarget(fileName);
        const native::TTargetFile old = native::InspectTarget(target);
        if (old.Kind == native::TTargetFile::TKind::WriteThrough)
            return WriteThrough(target, produce);
        RefuseHardLinks(fileName, old);
        TTempFile temp(target, old);
        temp.Fill(produce, target, old);
        temp.RenameOver(target);
        native::SyncFolderOf(target);
    } catch (const std::system_error& e) {
        RaiseWriteError(fileName, e.code().message());
    }
}

void ReplaceFile(const std::string& fileName, std::string_view bytes)
{
    ReplaceFile(fileName, [bytes](TByteSink& out) { out.Write(bytes); });
}

} // namespace vcl
