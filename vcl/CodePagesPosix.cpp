// The code-page converter on POSIX: iconv, which names Windows code page N
// "CPN" and code page 65001 "UTF-8".
#include "CodePages.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <iconv.h>

#include "CodePagesNative.h"

namespace vcl {

namespace {

using TConverter = std::unique_ptr<void, int (*)(iconv_t)>;

TConverter OpenConverter(const char* to, const char* from, int codePage)
{
    const iconv_t converter = ::iconv_open(to, from);
    if (converter == iconv_t(-1))
        RaiseCodePageError(codePage, "the system has no converter for it");
    return TConverter(converter, ::iconv_close);
}

std::string IconvName(int codePage)
{
    return codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
}

// Converts the `inLeft` bytes at `in` (none: ends the output's shift state)
// onto `out`, making room until the converter has what it needs; false when
// it meets a character it cannot convert.
bool ConvertOnto(iconv_t converter, char** in, std::size_t* inLeft, std::string& out)
{
    for (;;) {
        const std::size_t used = out.size();
        out.resize(used + 16 + (inLeft ? *inLeft * 4 : 0));
        char* to = out.data() + used;
        std::size_t toLeft = out.size() - used;
        const std::size_t result = ::iconv(converter, in, inLeft, &to, &toLeft);
        out.resize(out.size() - toLeft);
        if (result != std::size_t(-1))
            return true;
        if (errno != E2BIG)
            return false;
    }
}

} // namespace

std::string CodePageToUtf8(std::string_view bytes, int codePage)
{
    const TConverter converter = OpenConverter("UTF-8", IconvName(codePage).c_str(), codePage);
    // No code page needs more than four bytes of UTF-8 per byte.
    std::string utf8(bytes.size() * 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = utf8.data();
    std::size_t outLeft = utf8.size();
    if (::iconv(converter.get(), &in, &inLeft, &out, &outLeft) == std::size_t(-1))
        RaiseCodePageError(
            codePage, "the bytes are not text in it (" + std::string(std::strerror(errno)) + ")");
    utf8.resize(utf8.size() - outLeft);
    return utf8;
}

std::optional<std::string> native::Utf8ToCodePageBytes(std::string_view utf8, int codePage)
{
    const TConverter converter = OpenConverter(IconvName(codePage).c_str(), "UTF-8", codePage);
    std::string bytes;
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    if (!ConvertOnto(converter.get(), &in, &inLeft, bytes)
        || !ConvertOnto(converter.get(), nullptr, nullptr, bytes))
        return std::nullopt;
    return bytes;
}

} // namespace vcl
