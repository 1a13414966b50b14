// Helpers shared by the INI tests.
#pragma once

#include <csignal>
#include <string>
#include <string_view>

#if !defined(_WIN32)
#include <sys/resource.h>
#endif

namespace xkttest {

// UTF-16LE bytes with a BOM, as Windows tools write them.
inline std::string Utf16LeFile(std::u16string_view text)
{
    std::string bytes = "\xFF\xFE";
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

#if defined(_WIN32)
// Why a test that needs TFileSizeLimit skips; null where it can run.
inline constexpr const char* NoFileSizeLimit
    = "Windows has no per-process file-size limit to make a write fail";

class TFileSizeLimit {
public:
    explicit TFileSizeLimit(unsigned long long) { }
    bool Set() const { return false; }
};
#else
inline constexpr const char* NoFileSizeLimit = nullptr;

// Lowers the file-size limit while it lives: every writer, root too, then
// fails with EFBIG past that size. This is how the tests make a write-back
// fail where permission bits would not stop root.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t bytes)
    {
        // Past the limit the kernel also sends SIGXFSZ, which would end the test program.
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit limit = FOld;
        limit.rlim_cur = bytes;
        FSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~TFileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

    bool Set() const { return FSet; }

private:
    rlimit FOld {};
    void (*FOldHandler)(int) = nullptr;
    bool FSet = false;
};
#endif

} // namespace xkttest
