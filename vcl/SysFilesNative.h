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
unsigned long CurrentProcessId();

// What a new file takes over from the file it replaces.
struct TKeptAttributes {
    bool Exists = false;
    std::uint32_t Mode = 0; // POSIX: the mode; Windows: the attributes
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
};
// Raises for a target that may not be replaced: a folder, a read-only file.
TKeptAttributes InspectTarget(const std::string& target);

// Makes a new file at `path` with the attributes kept, only if no file has
// that name: nullopt if one has.
std::optional<std::intptr_t> CreateNewFile(const std::string& path, const TKeptAttributes& kept);
void WriteAll(std::intptr_t file, std::string_view bytes);
void SyncFile(std::intptr_t file);
void CloseFile(std::intptr_t file);
void CloseQuietly(std::intptr_t file) noexcept;
void RenameOver(const std::string& from, const std::string& to);
void RemoveQuietly(const std::string& path) noexcept;
// Makes a rename in the folder of `path` survive a power loss, where the
// system needs that; a failure cannot be undone, so it is not reported.
void SyncFolderOf(const std::string& path) noexcept;

} // namespace vcl::native

namespace vcl {

// The prefix of every temporary file written beside `target`.
std::string TempFileStem(const std::string& target);
// The full path of the running executable.
std::string RunningExecutablePath();

} // namespace vcl
