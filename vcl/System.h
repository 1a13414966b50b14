// Platform stand-in: the System unit. Exceptions, string helpers, paths and
// the running program's identity. Strings are byte strings in the ANSI code
// page and pass through unchanged: on POSIX that code page is UTF-8, and on
// Windows file names go to the ANSI ("A") functions as they are.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vcl {

// Root of every error the library raises; carries a message only.
class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message)
        : std::runtime_error(message)
    {
    }
    std::string Message() const { return what(); }
};

// "List index out of bounds (N)".
class EListError : public Exception {
public:
    using Exception::Exception;
    static EListError IndexOutOfBounds(std::int64_t index);
};

// "Invalid class typecast".
class EInvalidCast : public Exception {
public:
    EInvalidCast()
        : Exception("Invalid class typecast")
    {
    }
};

class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// The line break inside a text.
inline constexpr std::string_view sLineBreak = "\r\n";

std::string IntToStr(std::int64_t value);

// Signed decimal with optional sign; `fallback` when the text is not such a
// number or does not fit in 32 bits.
std::int32_t StrToIntDef(std::string_view text, std::int32_t fallback);

// Signed decimal, raising EConvertError "'TEXT' is not a valid integer value".
std::int32_t StrToInt(std::string_view text);

// The length (1 to 4) of the well-formed UTF-8 sequence at `pos`, its code
// point in `cp`; 0 where the bytes there are not one. A lone surrogate counts
// as well-formed only with `allowSurrogates`.
std::size_t DecodeUtf8(std::string_view s, std::size_t pos, char32_t& cp, bool allowSurrogates = false);
void AppendUtf8(std::string& out, char32_t cp);

// Lower case by the system locale: ASCII letters, and in UTF-8 the upper-case
// letters of Latin-1, Latin Extended-A, Greek and Cyrillic. Other bytes stay.
std::string AnsiLowerCase(std::string_view text);

// Compares ignoring case by the system locale (AnsiLowerCase, then code
// point order): negative, zero or positive.
int AnsiCompareText(std::string_view a, std::string_view b);
bool AnsiSameText(std::string_view a, std::string_view b);
// A hash of the text's lower case: the same for texts AnsiSameText matches.
std::uint64_t AnsiTextHash(std::string_view text);

// Every occurrence of `from`, scanning left to right, not overlapping.
std::string StringReplace(std::string_view text, std::string_view from, std::string_view to);

// True for the characters that end the folder part of a path: backslash,
// slash and colon, on every system (Windows accepts either slash).
bool IsPathDelimiter(char c);

// Everything up to and including the last path delimiter; empty if none.
std::string ExtractFilePath(std::string_view path);

// True for a path this platform treats as absolute on its own: on POSIX one
// that begins with "/", on Windows none beyond the ":\" rule of its callers.
bool IsNativeAbsolutePath(std::string_view path);

// True when a regular file (not a folder) exists at the path.
bool FileExists(const std::string& path);

// Creates an empty file (or truncates it) and closes it at once; false on
// failure, and while a TEmptyFileCreationHold is alive.
bool FileCreateEmpty(const std::string& path);

// Held by a host that runs a form's components without meaning to write
// files beside it (a tool showing a form): while one is alive,
// FileCreateEmpty creates nothing and answers false, as where the folder
// cannot be written.
class TEmptyFileCreationHold {
public:
    TEmptyFileCreationHold();
    ~TEmptyFileCreationHold();
    TEmptyFileCreationHold(const TEmptyFileCreationHold&) = delete;
    TEmptyFileCreationHold& operator=(const TEmptyFileCreationHold&) = delete;
};

// ParamStr(0): the full path of the running executable, unless the host set
// the application's path with SetApplicationExeName. Other indexes: empty.
std::string ParamStr(int index);
void SetApplicationExeName(std::string path);

} // namespace vcl
