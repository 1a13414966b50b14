// The code-page converter on Windows: the system's code-page functions.
#include "CodePages.h"

#include <string>

#include <windows.h>

namespace vcl {

std::string CodePageToUtf8(std::string_view bytes, int codePage)
{
    if (bytes.empty())
        return {};
    const int length = static_cast<int>(bytes.size());
    const int wide = ::MultiByteToWideChar(
        static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (wide == 0)
        RaiseCodePageError(codePage, "the bytes are not text in it, or the system has no converter for it");
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(
        static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes.data(), length, text.data(), wide);
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

} // namespace vcl
