#include "CodePages.h"

#include <cerrno>
#include <cstring>
#include <memory>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace vcl {

namespace {

[[noreturn]] void FailCodePage(int codePage, const std::string& reason)
{
    throw ECodePageError("code page " + std::to_string(codePage) + ": " + reason);
}

} // namespace

#if defined(_WIN32)

std::string CodePageToUtf8(std::string_view bytes, int codePage)
{
    if (bytes.empty())
        return {};
    const int length = static_cast<int>(bytes.size());
    const int wide = ::MultiByteToWideChar(
        static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (wide == 0)
        FailCodePage(codePage, "the bytes are not text in it, or the system has no converter for it");
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    ::MultiByteToWideChar(
        static_cast<UINT>(codePage), MB_ERR_INVALID_CHARS, bytes.data(), length, text.data(), wide);
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, utf8.data(), size, nullptr, nullptr);
    return utf8;
}

#else

std::string CodePageToUtf8(std::string_view bytes, int codePage)
{
    const std::string name = "CP" + std::to_string(codePage);
    const iconv_t converter = ::iconv_open("UTF-8", name.c_str());
    if (converter == iconv_t(-1))
        FailCodePage(codePage, "the system has no converter for it");
    const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, ::iconv_close);
    // No code page needs more than four bytes of UTF-8 per byte.
    std::string utf8(bytes.size() * 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = utf8.data();
    std::size_t outLeft = utf8.size();
    if (::iconv(converter, &in, &inLeft, &out, &outLeft) == std::size_t(-1))
        FailCodePage(codePage, "the bytes are not text in it (" + std::string(std::strerror(errno)) + ")");
    utf8.resize(utf8.size() - outLeft);
    return utf8;
}

#endif

} // namespace vcl
