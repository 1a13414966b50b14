#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

#include "SysFiles.h"
#include "SysFilesNative.h"

namespace vcl {

namespace {

std::string ErrorText(int error)
{
    return std::generic_category().message(error);
}

[[noreturn]] void RaiseErrno()
{
    throw std::system_error(errno, std::generic_category());
}

int Fd(std::intptr_t handle)
{
    return static_cast<int>(handle);
}

// Above glibc's largest mmap threshold every allocation is a fresh mapping,
// and faulting it in 4 KiB at a time costs several times the copy of the
// file into it (50 ms against 9 ms for 50 MB); such buffers ask for huge
// pages. Smaller ones come from the heap, which reuses memory already
// faulted in. The request is a hint: where it is not granted nothing changes.
constexpr std::size_t HugePageBufferMin = std::size_t(32) << 20;

} // namespace

// --- Reading ----------------------------------------------------------------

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

std::unique_ptr<TReadFile> TReadFile::Open(const std::string& fileName)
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
    std::unique_ptr<TReadFile> file(new TReadFile(fd, fileName));
    struct stat st { };
    if (::fstat(fd, &st) != 0)
        RaiseReadError(fileName, ErrorText(errno));
    if (S_ISDIR(st.st_mode))
        return nullptr;
    if (!S_ISREG(st.st_mode))
        RaiseReadError(fileName, "not a regular file");
    return file;
}

TReadFile::TReadFile(std::intptr_t handle, std::string fileName)
    : FHandle(handle)
    , FFileName(std::move(fileName))
{
}

TReadFile::~TReadFile()
{
    ::close(Fd(FHandle));
}

TReadFile::TStamp TReadFile::Stamp() const
{
    struct stat st { };
    if (::fstat(Fd(FHandle), &st) != 0)
        RaiseReadError(FFileName, ErrorText(errno));
    return { static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
        static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)), st.st_mtim.tv_sec, st.st_mtim.tv_nsec };
}

std::size_t TReadFile::ReadAt(std::uint64_t offset, char* into, std::size_t size) const
{
    std::size_t done = 0;
    while (done < size) {
        ssize_t n = ::pread(Fd(FHandle), into + done, size - done, static_cast<off_t>(offset + done));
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

bool CanReplaceOpenFiles()
{
    return true;
}

std::size_t UsableCores()
{
    cpu_set_t cores;
    if (::sched_getaffinity(0, sizeof cores, &cores) != 0)
        return std::max(1u, std::thread::hardware_concurrency());
    return std::max(1, CPU_COUNT(&cores));
}

// --- Writing ----------------------------------------------------------------

namespace native {

// A link to what is written through is opened as named: /dev/stdout leads
// to a pipe that has no path.
std::string WriteTarget(const std::string& fileName)
{
    struct stat st { };
    if (::lstat(fileName.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return fileName;
    if (::stat(fileName.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
        return fileName;
    return std::filesystem::canonical(fileName).string();
}

std::size_t FolderPartLength(std::string_view path)
{
    std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

unsigned long CurrentProcessId()
{
    return static_cast<unsigned long>(::getpid());
}

TTargetFile InspectTarget(const std::string& target)
{
    struct stat st { };
    if (::stat(target.c_str(), &st) != 0)
        return {};
    if (S_ISDIR(st.st_mode))
        throw std::system_error(EISDIR, std::generic_category());
    // The rename would replace a read-only file; the platform refuses to write it.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        RaiseErrno();
    TTargetFile old { TTargetFile::TKind::Regular, static_cast<std::uint64_t>(st.st_nlink),
        static_cast<std::uint32_t>(st.st_mode & 07777), st.st_uid, st.st_gid,
        static_cast<std::uint64_t>(std::max<off_t>(st.st_size, 0)) };
    if (!S_ISREG(st.st_mode))
        old.Kind = TTargetFile::TKind::WriteThrough;
    return old;
}

std::intptr_t OpenWriteThrough(const std::string& target)
{
    int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        RaiseErrno();
    return fd;
}

std::optional<std::intptr_t> CreateNewFile(const std::string& path, const TTargetFile& old)
{
    const mode_t mode = old.Kind == TTargetFile::TKind::Missing ? 0666 : (old.Mode & 0777);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST)
        return std::nullopt;
    if (fd < 0)
        RaiseErrno();
    // Marks the file as in use until this process closes it or dies; see
    // RemoveDeadTempFiles.
    ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
}

namespace {

// Every extended attribute of the file at `from`, ACLs (system.posix_acl_*)
// included, set on `to`.
void CopyExtendedAttributes(const std::string& from, int to)
{
    ssize_t size = ::listxattr(from.c_str(), nullptr, 0);
    if (size < 0 && (errno == ENOTSUP || errno == ENOSYS))
        return;
    if (size < 0)
        RaiseErrno();
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::listxattr(from.c_str(), names.data(), names.size());
    if (size < 0)
        RaiseErrno();
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const char* name = names.c_str() + at;
        ssize_t length = ::getxattr(from.c_str(), name, nullptr, 0);
        std::string value(static_cast<std::size_t>(std::max<ssize_t>(length, 0)), '\0');
        if (length < 0 || (length = ::getxattr(from.c_str(), name, value.data(), value.size())) < 0
            || ::fsetxattr(to, name, value.data(), static_cast<std::size_t>(length), 0) != 0)
            RaiseErrno();
    }
}

} // namespace

void KeepAttributes(std::intptr_t file, const std::string& target, const TTargetFile& old)
{
    if (old.Kind == TTargetFile::TKind::Missing)
        return;
    // Without the privilege to give a file away the new file is the
    // writer's, with the old group where the writer is in it.
    if (::fchown(Fd(file), old.Owner, old.Group) != 0 && errno == EPERM)
        ::fchown(Fd(file), static_cast<uid_t>(-1), old.Group);
    if (::fchmod(Fd(file), old.Mode) != 0)
        RaiseErrno();
    CopyExtendedAttributes(target, Fd(file));
}

void WriteAll(std::intptr_t file, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(Fd(file), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            RaiseErrno();
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// fallocate, not posix_fallocate, which where the file system cannot set
// room aside writes zeros over the whole size instead.
void Reserve(std::intptr_t file, std::uint64_t size) noexcept
{
#if defined(__linux__)
    (void)::fallocate(Fd(file), 0, 0, static_cast<off_t>(size));
#else
    (void)file;
    (void)size;
#endif
}

void Truncate(std::intptr_t file, std::uint64_t size)
{
    if (::ftruncate(Fd(file), static_cast<off_t>(size)) != 0)
        RaiseErrno();
}

void SyncFile(std::intptr_t file)
{
    if (::fsync(Fd(file)) != 0)
        RaiseErrno();
}

void CloseFile(std::intptr_t file)
{
    if (::close(Fd(file)) != 0)
        RaiseErrno();
}

void CloseQuietly(std::intptr_t file) noexcept
{
    ::close(Fd(file));
}

void RenameOver(const std::string& from, const std::string& to)
{
    if (::rename(from.c_str(), to.c_str()) != 0)
        RaiseErrno();
}

void RemoveQuietly(const std::string& path) noexcept
{
    ::unlink(path.c_str());
}

void RemoveNow(const char* path) noexcept
{
    ::unlink(path);
}

void SyncFolderOf(const std::string& path) noexcept
{
    std::size_t folder = FolderPartLength(path);
    std::string name = folder == 0 ? std::string(".") : path.substr(0, folder);
    int fd = ::open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace native

// --- Locking ----------------------------------------------------------------

namespace {

// Temporary files are only made under the lock, so once a lock file is found
// that nobody holds, its writer died, maybe leaving its temporary file. A
// writer holds a lock on its temporary file, so a file of the same stem
// that another writer is still making is left alone.
void RemoveDeadTempFiles(const std::string& target)
{
    const std::size_t folderLength = native::FolderPartLength(target);
    const std::string folder = folderLength == 0 ? std::string(".") : target.substr(0, folderLength);
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsTempFileNameFor(it->path().filename().string(), target))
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

// Opens FILE.lock, made if missing; nullopt when it went between the tries.
std::optional<int> OpenLockFile(const std::string& path, bool& created)
{
    created = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == EACCES)
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT)
            return std::nullopt;
    }
    return fd;
}

bool IsSameFile(int fd, const std::string& path)
{
    struct stat held {
    }, current {};
    return ::fstat(fd, &held) == 0 && ::stat(path.c_str(), &current) == 0 && held.st_dev == current.st_dev
        && held.st_ino == current.st_ino;
}

// The process number a lock file holds, or "unknown".
std::string LockHolder(int fd)
{
    char text[24] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string_view holder(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    holder = holder.substr(0, holder.find('\n'));
    return holder.empty() ? std::string("unknown") : "process " + std::string(holder);
}

// Takes the lock, waiting at most WriteLockWait() for its holder.
void LockWithin(int fd, const std::string& fileName, const std::string& lockPath)
{
    const auto deadline = std::chrono::steady_clock::now() + WriteLockWait();
    auto pause = std::chrono::milliseconds(1);
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error != EWOULDBLOCK && error != EINTR) {
            ::close(fd);
            RaiseWriteError(fileName, ErrorText(error));
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            const std::string holder = LockHolder(fd);
            ::close(fd);
            RaiseWriteError(fileName,
                lockPath + " is held by " + holder + "; gave up waiting after "
                    + std::to_string(WriteLockWait().count()) + " ms");
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

// A lock file just created is empty: truncating it anyway would have ext4
// (auto_da_alloc) write it out to the disk when it is closed, after it is removed.
void RecordHolder(int fd, bool created)
{
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (created || ::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.data(), pid.size(), 0);
}

} // namespace

// The holder removes the lock file before letting go, so that no lock file
// stays behind; a waiter that then holds the lock of a removed file lets go
// and tries again.
TWriteLock::TWriteLock(const std::string& fileName)
{
    if (fileName.empty())
        RaiseWriteError("an unnamed file", "the file name is empty");
    std::string target;
    try {
        target = native::WriteTarget(fileName);
    } catch (const std::system_error& e) {
        RaiseWriteError(fileName, e.code().message());
    }
    FPath = LockFileName(target);
    for (;;) {
        bool created = false;
        std::optional<int> opened = OpenLockFile(FPath, created);
        if (!opened)
            continue;
        int fd = *opened;
        if (fd < 0)
            RaiseWriteError(fileName, ErrorText(errno));
        LockWithin(fd, fileName, FPath);
        if (IsSameFile(fd, FPath)) {
            FHandle = fd;
            RecordHolder(fd, created);
            if (!created)
                RemoveDeadTempFiles(target);
            return;
        }
        ::close(fd);
    }
}

TWriteLock::~TWriteLock()
{
    ::unlink(FPath.c_str());
    ::close(Fd(FHandle));
}

// --- Signals ----------------------------------------------------------------

namespace {

char StopMessage[256];
std::size_t StopMessageLength = 0;

extern "C" void StopWriting(int)
{
    RemoveLiveTemporaries();
    (void)!::write(STDERR_FILENO, StopMessage, StopMessageLength);
    ::_exit(2);
}

} // namespace

void EndWritesCleanlyOnSignals(std::string_view programName)
{
    const std::string message
        = std::string(programName.substr(0, 100)) + ": stopped; no file was left half written\n";
    std::memcpy(StopMessage, message.data(), message.size());
    StopMessageLength = message.size();
    struct sigaction action { };
    action.sa_handler = StopWriting;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::signal(SIGXFSZ, SIG_IGN);
}

// --- System unit ------------------------------------------------------------

bool IsNativeAbsolutePath(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

std::string RunningExecutablePath()
{
    std::error_code ec;
    return std::filesystem::read_symlink("/proc/self/exe", ec).string();
}

} // namespace vcl
