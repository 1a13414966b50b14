// The system-file layer: reading a file whole or at any offset, replacing a
// file atomically and durably, the writers' lock, temporary names. The only
// unit with code for one system or another (SysFilesPosix.cpp,
// SysFilesWin32.cpp); everything else in the project reaches files through
// it or through the standard library.
//
// Writing a file: every file the project writes goes through ReplaceFile.
//     vcl::ReplaceFile(path, bytes);                // the bytes at hand
//     vcl::ReplaceFile(path, [&](vcl::TByteSink& out) {
//         out.Write(header); out.Write(body);      // produced piece by piece
//     });
// A writer that re-reads the file and merges under a lock takes
// TWriteLock first and keeps it until ReplaceFile has returned.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "System.h"

namespace vcl {

// Reading or writing a file failed: "Unable to read FILE: reason" or
// "Unable to write to FILE: reason", the reason in the system's words.
class EInOutError : public Exception {
public:
    EInOutError(const std::string& message, std::string reason)
        : Exception(message)
        , FReason(std::move(reason))
    {
    }
    // The reason alone, without the file's name.
    const std::string& Reason() const { return FReason; }

private:
    std::string FReason;
};

[[noreturn]] void RaiseReadError(const std::string& fileName, const std::string& reason);
[[noreturn]] void RaiseWriteError(const std::string& fileName, const std::string& reason);

// --- Reading ----------------------------------------------------------------

struct TFileBufferRelease {
    std::size_t MappedSize = 0; // 0: from new[]
    void operator()(char* data) const;
};

// A file's bytes, read whole; the buffer lives as long as the object.
struct TFileBytes {
    std::unique_ptr<char[], TFileBufferRelease> Data;
    std::size_t Size = 0;
    std::string_view View() const { return { Data.get(), Size }; }
};

// A regular file open for reading at any offset. Writers rename a new file
// over the old one, which leaves an open one readable as it was.
class TReadFile {
public:
    // Null where the profile API reads an empty file: a missing file, a
    // folder, an empty path. EInOutError for any other failure and for a
    // file that is not a regular one (a device, a pipe).
    static std::unique_ptr<TReadFile> Open(const std::string& fileName);
    ~TReadFile();
    TReadFile(const TReadFile&) = delete;
    TReadFile& operator=(const TReadFile&) = delete;

    // Which file this is (a rename over its name gives another one), and
    // what changes when it is written in place.
    struct TStamp {
        std::uint64_t Device = 0;
        std::uint64_t Index = 0;
        std::uint64_t Size = 0;
        std::int64_t Seconds = 0;
        std::int64_t Nanoseconds = 0;
        bool operator==(const TStamp&) const = default;
    };
    TStamp Stamp() const;
    // Reads `size` bytes at `offset`, fewer only where the file ends.
    std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t size) const;
    TFileBytes ReadWhole() const;
    const std::string& FileName() const { return FFileName; }

private:
    TReadFile(std::intptr_t handle, std::string fileName);

    std::intptr_t FHandle;
    std::string FFileName;
};

// The whole file in one read; a missing file, a folder and an empty path
// give no bytes, as TReadFile::Open.
TFileBytes ReadFileBytes(const std::string& fileName);

// False on systems that refuse to replace a file while it is held open
// (Windows): there a reader reads the file whole and closes it.
bool CanReplaceOpenFiles();

// The cores this process may run on (its affinity, as `taskset` sets it),
// at least one; the machine may have more.
std::size_t UsableCores();

// A buffer for `size` bytes of a file; a large one asks for huge pages.
std::unique_ptr<char[], TFileBufferRelease> AllocateFileBuffer(std::size_t size);

// --- Writing ----------------------------------------------------------------

// Where a writer puts its bytes. Write raises std::system_error.
class TByteSink {
public:
    virtual void Write(std::string_view bytes) = 0;

protected:
    ~TByteSink() = default;
};

using TProduceBytes = std::function<void(TByteSink&)>;

// Replaces the file with what `produce` writes: a new file beside it,
// unique (made exclusively, named ".NAME.PID-N.xkt-new"), never more open
// than the old one, flushed to disk and renamed over the old one, the
// folder flushed; so a crash leaves the old file or the new one whole, and
// readers see one or the other. The new file keeps every mode bit of the
// old one, its owner and group where the system permits, its extended
// attributes and ACLs (on Windows its hidden and system attributes).
// A symbolic link is followed and its target replaced. A target that is
// not a regular file (a device, a FIFO, standard output) is written
// through, never replaced. Refused: a folder, a read-only file, a file with
// several hard links (which a replacement would separate). EInOutError
// "Unable to write to FILE: reason" leaves the old file as it was and no
// temporary behind; what `produce` raises other than std::system_error
// passes unchanged.
void ReplaceFile(const std::string& fileName, const TProduceBytes& produce);
void ReplaceFile(const std::string& fileName, std::string_view bytes);

// Writers of one file take turns under an exclusive lock on FILE.lock
// beside it (flock on POSIX, LockFileEx on Windows; a shortened name for a
// name too long for that), which holds the holder's process number; the
// lock file goes when the lock is released. Readers never take it. A writer
// waits for it at most WriteLockWait(), then raises EInOutError naming the
// lock file and its holder. Taking it removes the temporary files that a
// writer of this file left when it died, and no other file (POSIX).
// For a program such as the tool: SIGINT and SIGTERM (Windows: Ctrl+C,
// Ctrl+Break) during a write remove its temporary file and end the program
// with "PROGRAM: stopped; no file was left half written" and exit status
// 2, every file as it was before or after its write; a write past the
// file-size limit fails with EInOutError instead of killing the program
// (SIGXFSZ). Call once, before any write.
void EndWritesCleanlyOnSignals(std::string_view programName);

// How long a writer waits for another one's lock; 10 seconds unless set.
void SetWriteLockWait(std::chrono::milliseconds wait);
std::chrono::milliseconds WriteLockWait();

class TWriteLock {
public:
    explicit TWriteLock(const std::string& fileName);
    ~TWriteLock();
    TWriteLock(const TWriteLock&) = delete;
    TWriteLock& operator=(const TWriteLock&) = delete;

private:
    std::string FPath;
    std::intptr_t FHandle;
};

} // namespace vcl
