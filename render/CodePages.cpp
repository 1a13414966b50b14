#include "CodePages.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <utility>

#include "RenderError.h"
#include "vcl/System.h"

namespace xktrender {

namespace {

bool IsUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp;
        const std::size_t n = vcl::DecodeUtf8(text, i, cp);
        if (n == 0)
            return false;
        i += n;
    }
    return true;
}

std::string Converted(const std::string& text, int codePage)
{
    const std::string from = "CP" + std::to_string(codePage);
    iconv_t cd = ::iconv_open("UTF-8", from.c_str());
    if (cd == iconv_t(-1))
        throw ERenderError("code page " + std::to_string(codePage) + ": the system has no converter for it");
    std::string out(text.size() * 4, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* next = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = ::iconv(cd, &in, &inLeft, &next, &outLeft);
    ::iconv_close(cd);
    if (result == std::size_t(-1))
        throw ERenderError("text is not in code page " + std::to_string(codePage) + " at byte "
            + std::to_string(text.size() - inLeft) + ": '" + text.substr(0, 40) + "'");
    out.resize(out.size() - outLeft);
    return out;
}

} // namespace

int CodePageOfCharset(int charset)
{
    constexpr std::array<std::pair<int, int>, 14> pages { {
        { 128, 932 },
        { 129, 949 },
        { 130, 1361 },
        { 134, 936 },
        { 136, 950 },
        { 161, 1253 },
        { 162, 1254 },
        { 163, 1258 },
        { 177, 1255 },
        { 178, 1256 },
        { 186, 1257 },
        { 204, 1251 },
        { 222, 874 },
        { 238, 1250 },
    } };
    for (const auto& [set, page] : pages)
        if (set == charset)
            return page;
    return 1252;
}

std::string TextToUtf8(const std::string& text, int charset, std::optional<int> codePage)
{
    if (IsUtf8(text))
        return text;
    return Converted(text, codePage.value_or(CodePageOfCharset(charset)));
}

} // namespace xktrender
