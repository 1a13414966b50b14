// The code-page converter on POSIX: iconv, which names Windows code page N
// "CPN" and code page 65001 "UTF-8".
#include "CodePages.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>

#include <iconv.h>

namespace vcl {

std::string CodePageToUtf8(std::string_view bytes, int codePage)
{
    const std::string name = codePage == 65001 ? "UTF-8" : "CP" + std::to_string(codePage);
    const iconv_t converter = ::iconv_open("UTF-8", name.c_str());
    if (converter == iconv_t(-1))
        RaiseCodePageError(codePage, "the system has no converter for it");
    const std::unique_ptr<void, int (*)(iconv_t)> closer(converter, ::iconv_close);
    // No code page needs more than four bytes of UTF-8 per byte.
    std::string utf8(bytes.size() * 4, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = utf8.data();
    std::size_t outLeft = utf8.size();
    if (::iconv(converter, &in, &inLeft, &out, &outLeft) == std::size_t(-1))
        RaiseCodePageError(
            codePage, "the bytes are not text in it (" + std::string(std::strerror(errno)) + ")");
    utf8.resize(utf8.size() - outLeft);
    return utf8;
}

} // namespace vcl
