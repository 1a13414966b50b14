// What SysFiles.cpp asks of the system, one definition for each system in
// SysFilesPosix.cpp and SysFilesWin32.cpp. Each raises std::system_error
// with the system's error; the callers name the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vcl::native {

// The file a write replaces: the one a symbolic link points to, since
// renaming over the link would cut it off from that file.
std::string WriteTarget(const std::string& fileName);
// The length of the folder part of `path`, its last delimiter included.
std::size_t FolderPartLength(std::string_view path);
// The longest file name (without folder) the system allows.
inline constexpr std::size_t MaxFileNameLength = 255;
unsigned long CurrentProcessId();

// What a write finds at its target, and what a new file takes over from
// the file it replaces.
struct TTargetFile {
    enum class TKind { Missing, Regular, WriteThrough };
    TKind Kind = TKind::Missing;
    std::uint64_t Links = 1;
    std::uint32_t Mode = 0; // POSIX: the mode; Windows: the attributes
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
    std::uint64_t Size = 0; // of a regular file
};
// Raises for a target that may not be replaced: a folder, a read-only file.
// A device, a FIFO or a socket is written through, never replaced.
TTargetFile InspectTarget(const std::string& target);
// Opens a target that is written through, as it is.
std::intptr_t OpenWriteThrough(const std::string& target);
// Gives a new file, its bytes written, what the old one had: owner and
// group where permitted, every mode bit, extended attributes (and with them
// ACLs). The system clears set-user-ID bits on a write and on a change of
// owner, so this comes after both.
void KeepAttributes(std::intptr_t file, const std::string& target, const TTargetFile& old);

// Makes a new file at `path`, only if no file has that name (nullopt if
// one has), never more open to others than the old one: with its permission
// bits from the start (Windows: its attributes).
std::optional<std::intptr_t> CreateNewFile(const std::string& path, const TTargetFile& old);
void WriteAll(std::intptr_t file, std::string_view bytes);
// Sets aside room on the disk for a new file's first `size` bytes, where
// the system can: writing a large file into room set aside costs much less
// than growing it block by block. The file may read as `size` bytes long
// until Truncate cuts it to what was written, also where the request failed
// part way. A request the system does not support or has no room for is
// left to the writes to find out.
void Reserve(std::intptr_t file, std::uint64_t size) noexcept;
void Truncate(std::intptr_t file, std::uint64_t size);
void SyncFile(std::intptr_t file);
void CloseFile(std::intptr_t file);
void CloseQuietly(std::intptr_t file) noexcept;
void RenameOver(const std::string& from, const std::string& to);
void RemoveQuietly(const std::string& path) noexcept;
// Safe in a signal handler.
void RemoveNow(const char* path) noexcept;
// Makes a rename in the folder of `path` survive a power loss, where the
// system needs that; a failure cannot be undone, so it is not reported.
void SyncFolderOf(const std::string& path) noexcept;

} // namespace vcl::native

namespace vcl {

// The name beside `target` of a temporary file of this process: it begins
// with "." and the target's name, ends with the marker ".xkt-new", and fits
// the system's name limit whatever the target's name.
std::string TempFileName(const std::string& target, unsigned long process, unsigned counter);
// Whether `name` (without folder) is one TempFileName gives for `target`.
bool IsTempFileNameFor(std::string_view name, const std::string& target);
// FILE.lock, or for a name too long for that a shortened one, unique to it.
std::string LockFileName(const std::string& target);
// Removes the temporary files being written now; safe in a signal handler.
void RemoveLiveTemporaries() noexcept;
// The full path of the running executable.
std::string RunningExecutablePath();

} // namespace vcl
