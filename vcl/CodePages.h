// Platform stand-in: text in a Windows ANSI code page turned into UTF-8 by
// the system's own converter (iconv on POSIX, the code-page functions on
// Windows), in CodePagesPosix.cpp and CodePagesWin32.cpp: the only units
// besides the system-file layer with code for one system or another.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "System.h"

namespace vcl {

// The system has no converter for the code page, or the bytes are not text in it.
class ECodePageError : public Exception {
public:
    using Exception::Exception;
};

// `bytes` read as text of Windows code page `codePage` (1251, 936, ...), in
// UTF-8. ECodePageError "code page N: reason".
std::string CodePageToUtf8(std::string_view bytes, int codePage);

// `utf8` (well-formed UTF-8) as bytes of Windows code page `codePage`;
// nullopt when a character has none there that read back as it (the
// system's best fit for it, or a byte it shares with another character,
// would read as another one). ECodePageError "code page N: reason".
std::optional<std::string> Utf8ToCodePage(std::string_view utf8, int codePage);

// Raises ECodePageError "code page N: reason".
[[noreturn]] void RaiseCodePageError(int codePage, const std::string& reason);

} // namespace vcl
