#include <windows.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <system_error>

#include "SysFiles.h"
#include "SysFilesNative.h"

namespace vcl {

namespace {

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

[[noreturn]] void RaiseLastError()
{
    throw std::system_error(Win32Error(::GetLastError()));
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

HANDLE Handle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t FromHandle(HANDLE handle)
{
    return reinterpret_cast<std::intptr_t>(handle);
}

bool IsFolder(const std::string& path)
{
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// --- Reading ----------------------------------------------------------------

void TFileBufferRelease::operator()(char* data) const
{
    delete[] data;
}

std::unique_ptr<char[], TFileBufferRelease> AllocateFileBuffer(std::size_t size)
{
    return { new char[size], TFileBufferRelease {} };
}

std::unique_ptr<TReadFile> TReadFile::Open(const std::string& fileName)
{
    if (fileName.empty())
        return nullptr;
    // Sharing everything: a writer may rename its new file over this one while we read.
    HANDLE file = ::CreateFileA(fileName.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = ::GetLastError();
        // CreateFileA refuses a folder with "access denied".
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || IsFolder(fileName))
            return nullptr;
        RaiseReadError(fileName, Win32Error(error).message());
    }
    std::unique_ptr<TReadFile> opened(new TReadFile(FromHandle(file), fileName));
    // Devices such as CON and pipes.
    if (::GetFileType(file) != FILE_TYPE_DISK)
        RaiseReadError(fileName, "not a regular file");
    return opened;
}

TReadFile::TReadFile(std::intptr_t handle, std::string fileName)
    : FHandle(handle)
    , FFileName(std::move(fileName))
{
}

TReadFile::~TReadFile()
{
    ::CloseHandle(Handle(FHandle));
}

TReadFile::TStamp TReadFile::Stamp() const
{
    BY_HANDLE_FILE_INFORMATION info {};
    if (!::GetFileInformationByHandle(Handle(FHandle), &info))
        RaiseReadError(FFileName, Win32Error(::GetLastError()).message());
    std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    std::int64_t written = static_cast<std::int64_t>(
        (std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) | info.ftLastWriteTime.dwLowDateTime);
    std::uint64_t index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return { info.dwVolumeSerialNumber, index, size, written / 10000000, (written % 10000000) * 100 };
}

std::size_t TReadFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) const
{
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at {};
        at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, 1u << 30));
        DWORD n = 0;
        if (!::ReadFile(Handle(FHandle), into + done, chunk, &n, &at)) {
            if (::GetLastError() == ERROR_HANDLE_EOF)
                break;
            RaiseReadError(FFileName, Win32Error(::GetLastError()).message());
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool CanReplaceOpenFiles()
{
    return false;
}

std::size_t UsableCores()
{
    DWORD_PTR process = 0;
    DWORD_PTR system = 0;
    if (!::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system))
        return 1;
    return std::max(1, std::popcount(static_cast<std::uint64_t>(process)));
}

// --- Writing ----------------------------------------------------------------

namespace native {

std::string WriteTarget(const std::string& fileName)
{
    return fileName;
}

std::size_t FolderPartLength(std::string_view path)
{
    return ExtractFilePath(path).size();
}

unsigned long CurrentProcessId()
{
    return ::GetCurrentProcessId();
}

TTargetFile InspectTarget(const std::string& target)
{
    DWORD attributes = ::GetFileAttributesA(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return {};
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        throw std::system_error(std::make_error_code(std::errc::is_a_directory));
    // Windows refuses to move over a read-only file, but Wine does not.
    if (attributes & FILE_ATTRIBUTE_READONLY)
        throw std::system_error(std::make_error_code(std::errc::permission_denied));
    // The archive bit is left to the system: the contents change.
    constexpr DWORD Kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    TTargetFile old { TTargetFile::TKind::Regular, 1, attributes & Kept, 0, 0 };
    HANDLE file = ::CreateFileA(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return old;
    BY_HANDLE_FILE_INFORMATION info {};
    if (::GetFileType(file) != FILE_TYPE_DISK)
        old.Kind = TTargetFile::TKind::WriteThrough;
    else if (::GetFileInformationByHandle(file, &info)) {
        old.Links = info.nNumberOfLinks;
        old.Size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    }
    ::CloseHandle(file);
    return old;
}

std::intptr_t OpenWriteThrough(const std::string& target)
{
    HANDLE file = ::CreateFileA(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        RaiseLastError();
    return FromHandle(file);
}

// The attributes were given when the file was made.
void KeepAttributes(std::intptr_t, const std::string&, const TTargetFile&)
{
}

std::optional<std::intptr_t> CreateNewFile(const std::string& path, const TTargetFile& old)
{
    HANDLE file = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        old.Mode ? old.Mode : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        return FromHandle(file);
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_EXISTS)
        return std::nullopt;
    throw std::system_error(Win32PathError(error, path));
}

void WriteAll(std::intptr_t file, std::string_view bytes)
{
    while (!bytes.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD n = 0;
        if (!::WriteFile(Handle(file), bytes.data(), chunk, &n, nullptr))
            RaiseLastError();
        bytes.remove_prefix(n);
    }
}

void Reserve(std::intptr_t file, std::uint64_t size) noexcept
{
    FILE_ALLOCATION_INFO room {};
    room.AllocationSize.QuadPart = static_cast<LONGLONG>(size);
    (void)::SetFileInformationByHandle(Handle(file), FileAllocationInfo, &room, sizeof room);
}

void Truncate(std::intptr_t file, std::uint64_t size)
{
    FILE_END_OF_FILE_INFO end {};
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
    if (!::SetFileInformationByHandle(Handle(file), FileEndOfFileInfo, &end, sizeof end))
        RaiseLastError();
}

void SyncFile(std::intptr_t file)
{
    if (!::FlushFileBuffers(Handle(file)))
        RaiseLastError();
}

void CloseFile(std::intptr_t file)
{
    if (!::CloseHandle(Handle(file)))
        RaiseLastError();
}

void CloseQuietly(std::intptr_t file) noexcept
{
    ::CloseHandle(Handle(file));
}

// One rename, as on POSIX: ReplaceFileA would also keep the old file's
// security descriptor, but it works in several steps. While a reader has the
// old file open Windows refuses to replace it, though readers share it for
// deletion; they let go within moments.
void RenameOver(const std::string& from, const std::string& to)
{
    constexpr ULONGLONG ReplaceWaitMs = 2000;
    const ULONGLONG deadline = ::GetTickCount64() + ReplaceWaitMs;
    while (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DWORD error = ::GetLastError();
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION)
            || ::GetTickCount64() > deadline)
            throw std::system_error(Win32Error(error));
        ::Sleep(1);
    }
}

void RemoveQuietly(const std::string& path) noexcept
{
    ::DeleteFileA(path.c_str());
}

void RemoveNow(const char* path) noexcept
{
    ::DeleteFileA(path);
}

// MOVEFILE_WRITE_THROUGH has made the rename durable already.
void SyncFolderOf(const std::string&) noexcept
{
}

} // namespace native

// --- Locking ----------------------------------------------------------------

namespace {

// Opens FILE.lock delete-on-close, so it goes when its last holder closes
// it. A file pending deletion refuses to be opened for a short while.
HANDLE OpenLockFile(const std::string& fileName, const std::string& path)
{
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    for (int deniedInARow = 0;;) {
        HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, share, nullptr,
            OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        DWORD error = ::GetLastError();
        if (error != ERROR_ACCESS_DENIED || ++deniedInARow == 1000)
            RaiseWriteError(fileName, Win32PathError(error, path).message());
        ::Sleep(1);
    }
}

// Takes the lock, waiting at most WriteLockWait() for its holder; false,
// the file closed, when the wait ran out.
bool LockWithin(HANDLE file, const std::string& fileName)
{
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(WriteLockWait().count());
    for (DWORD pause = 1;; pause = std::min<DWORD>(pause * 2, 50)) {
        OVERLAPPED whole {};
        if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole))
            return true;
        DWORD error = ::GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            ::CloseHandle(file);
            RaiseWriteError(fileName, Win32Error(error).message());
        }
        if (::GetTickCount64() >= deadline)
            return false;
        ::Sleep(pause);
    }
}

// The process number a lock file holds, or "unknown". The holder locks only
// its first byte, so the number after it can be read.
std::string LockHolder(HANDLE file)
{
    char text[24] = {};
    DWORD n = 0;
    OVERLAPPED at {};
    at.Offset = 1;
    ::ReadFile(file, text, sizeof text - 1, &n, &at);
    std::string_view holder(text, n);
    holder = holder.substr(0, holder.find('\n'));
    return holder.empty() ? std::string("unknown") : "process " + std::string(holder);
}

void RecordHolder(HANDLE file)
{
    const std::string pid = std::to_string(::GetCurrentProcessId()) + "\n";
    DWORD n = 0;
    OVERLAPPED at {};
    at.Offset = 1;
    ::WriteFile(file, pid.data(), static_cast<DWORD>(pid.size()), &n, &at);
}

} // namespace

// A waiter whose lock came with a file already pending deletion lets go and
// opens the next one.
TWriteLock::TWriteLock(const std::string& fileName)
    : FPath(LockFileName(fileName))
{
    if (fileName.empty())
        RaiseWriteError("an unnamed file", "the file name is empty");
    for (;;) {
        HANDLE file = OpenLockFile(fileName, FPath);
        if (!LockWithin(file, fileName)) {
            const std::string holder = LockHolder(file);
            ::CloseHandle(file);
            RaiseWriteError(fileName,
                FPath + " is held by " + holder + "; gave up waiting after "
                    + std::to_string(WriteLockWait().count()) + " ms");
        }
        // Where the system cannot tell, the lock is taken as it is.
        FILE_STANDARD_INFO info {};
        if (!::GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info)
            || !info.DeletePending) {
            FHandle = FromHandle(file);
            RecordHolder(file);
            return;
        }
        ::CloseHandle(file);
    }
}

TWriteLock::~TWriteLock()
{
    ::CloseHandle(Handle(FHandle));
}

// --- Signals ----------------------------------------------------------------

namespace {

std::string StopMessage;

BOOL WINAPI StopWriting(DWORD)
{
    RemoveLiveTemporaries();
    DWORD n = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), StopMessage.data(), static_cast<DWORD>(StopMessage.size()),
        &n, nullptr);
    ::ExitProcess(2);
}

} // namespace

// Windows has no file-size limit that kills a writer.
void EndWritesCleanlyOnSignals(std::string_view programName)
{
    StopMessage = std::string(programName) + ": stopped; no file was left half written\n";
    ::SetConsoleCtrlHandler(StopWriting, TRUE);
}

// --- System unit ------------------------------------------------------------

bool IsNativeAbsolutePath(std::string_view)
{
    return false;
}

// The ANSI function, as for every other file access: std::filesystem would
// convert the bytes by a code page of its own.
bool FileExists(const std::string& path)
{
    DWORD attributes = ::GetFileAttributesA(path.c_str());
    return !path.empty() && attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string RunningExecutablePath()
{
    // A path longer than the buffer comes back cut to its size.
    std::string path(MAX_PATH, '\0');
    for (;;) {
        DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace vcl
