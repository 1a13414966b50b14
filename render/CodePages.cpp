/*
 * Brings text to UTF-8 for drawing: text that already passes as UTF-8 is returned unchanged, and
 * other text is converted from the caller's code page or, without one, from the page that belongs
 * to the charset.
 */
#include "CodePages.h"

#include <array>
#include <utility>

#include "RenderError.h"
#include "vcl/CodePages.h"
#include "vcl/IniText.h"
#include "vcl/System.h"

namespace xktrender {

namespace {

// The system's converter, its refusal raised as a drawing error so that
// the layout names the control.
std::string Converted(const std::string& text, int codePage)
{
    try {
        return vcl::CodePageToUtf8(text, codePage);
    } catch (const vcl::ECodePageError& e) {
        throw ERenderError(e.what());
    }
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
    // A charset outside the table, such as 0, gets 1252, so the lookup cannot fail.
    return 1252;
}

std::string TextToUtf8(const std::string& text, int charset, std::optional<int> codePage)
{
    // Tested first, so UTF-8 text is never converted a second time, even when the caller names a
    // code page.
    if (vcl::IsUtf8Text(text))
        return text;
    return Converted(text, codePage.value_or(CodePageOfCharset(charset)));
}

} // namespace xktrender
