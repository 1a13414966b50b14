// The code-page converter on Windows: the system's code-page functions.
#include "CodePages.h"

#include <string>

#include <windows.h>

#include "CodePagesNative.h"

namespace vcl {

namespace {

// UTF-16 of `bytes` in `codePage`, refusing bytes that are not text in it;
// empty for those.
std::wstring WideOf(std::string_view bytes, UINT codePage)
{
    const int length = static_cast<int>(bytes.size());
    const int wide = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    std::wstring text(static_cast<std::size_t>(wide), L'\0');
    if (wide > 0)
        ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), length, text.data(), wide);
    return text;
}

// `text` in `codePage`, with the system's default character for what it
// cannot hold; empty when the system has no converter for it.
std::string BytesOf(const std::wstring& text, UINT codePage)
{
    const int wide = static_cast<int>(text.size());
    const int size = ::WideCharToMultiByte(codePage, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    if (size > 0)
        ::WideCharToMultiByte(codePage, 0, text.data(), wide, bytes.data(), size, nullptr, nullptr);
    return bytes;
}

} // namespace

std::string CodePageToUtf8(std::string_view bytes, int codePage)
{
    if (bytes.empty())
        return {};
    const std::wstring text = WideOf(bytes, static_cast<UINT>(codePage));
    if (text.empty())
        RaiseCodePageError(codePage, "the bytes are not text in it, or the system has no converter for it");
    return BytesOf(text, CP_UTF8);
}

std::optional<std::string> native::Utf8ToCodePageBytes(std::string_view utf8, int codePage)
{
    if (utf8.empty())
        return std::string();
    const std::wstring text = WideOf(utf8, CP_UTF8);
    if (text.empty())
        return std::nullopt;
    std::string bytes = BytesOf(text, static_cast<UINT>(codePage));
    if (bytes.empty())
        RaiseCodePageError(codePage, "the system has no converter for it");
    return bytes;
}

} // namespace vcl
