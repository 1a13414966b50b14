// What CodePages.cpp asks of the system, one definition for each system in
// CodePagesPosix.cpp and CodePagesWin32.cpp.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vcl::native {

// `utf8` (well-formed UTF-8) as bytes of Windows code page `codePage`, as
// the system's converter gives them; nullopt where it has no bytes for a
// character. ECodePageError when the system has no converter for the code page.
std::optional<std::string> Utf8ToCodePageBytes(std::string_view utf8, int codePage);

} // namespace vcl::native
