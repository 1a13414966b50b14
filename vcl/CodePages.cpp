/*
 * Encodes UTF-8 into a code page only if the bytes decode back to the same text, and words the
 * converters' errors.
 */
#include "CodePages.h"

#include "CodePagesNative.h"

namespace vcl {

void RaiseCodePageError(int codePage, const std::string& reason)
{
    throw ECodePageError("code page " + std::to_string(codePage) + ": " + reason);
}

std::optional<std::string> Utf8ToCodePage(std::string_view utf8, int codePage)
{
    std::optional<std::string> bytes = native::Utf8ToCodePageBytes(utf8, codePage);
    // A substituted character still yields bytes; only decoding them exposes it.
    if (bytes && CodePageToUtf8(*bytes, codePage) != utf8)
        return std::nullopt;
    return bytes;
}

} // namespace vcl
