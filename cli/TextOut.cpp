#include "TextOut.h"

#include <cstdio>

#include "vcl/System.h"

namespace xktcli {

std::size_t Utf8SequenceLength(std::string_view s, std::size_t p)
{
    char32_t cp = 0;
    return vcl::DecodeUtf8(s, p, cp);
}

namespace {

std::string HexEscape(const char* prefix, unsigned value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%s%0*X", prefix, digits, value);
    return buffer;
}

// Escapes for the characters both quotings share.
const char* CommonEscape(char c)
{
    switch (c) {
    case '"':
        return "\\\"";
    case '\\':
        return "\\\\";
    case '\r':
        return "\\r";
    case '\n':
        return "\\n";
    case '\t':
        return "\\t";
    default:
        return nullptr;
    }
}

} // namespace

std::string QuotedText(std::string_view text)
{
    std::string out = "\"";
    for (std::size_t p = 0; p < text.size();) {
        const char c = text[p];
        if (const char* escape = CommonEscape(c)) {
            out += escape;
            ++p;
            continue;
        }
        const std::size_t n = Utf8SequenceLength(text, p);
        if (n == 0 || static_cast<unsigned char>(c) < 0x20 || c == '\x7F') {
            out += HexEscape("\\x", static_cast<unsigned char>(c), 2);
            ++p;
            continue;
        }
        out.append(text.substr(p, n));
        p += n;
    }
    return out + "\"";
}

std::string JsonString(std::string_view text, bool& lossy)
{
    std::string out = "\"";
    for (std::size_t p = 0; p < text.size();) {
        const char c = text[p];
        if (const char* escape = CommonEscape(c)) {
            out += escape;
            ++p;
            continue;
        }
        const std::size_t n = Utf8SequenceLength(text, p);
        if (n == 0) {
            out += "\\uFFFD";
            lossy = true;
            ++p;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += HexEscape("\\u", static_cast<unsigned char>(c), 4);
            ++p;
        } else {
            out.append(text.substr(p, n));
            p += n;
        }
    }
    return out + "\"";
}

std::string WithNativeLineBreaks(std::string_view text)
{
    return vcl::StringReplace(text, vcl::sLineBreak, "\n");
}

} // namespace xktcli
