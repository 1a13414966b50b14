#include "TextOut.h"

#include <cstdio>

#include "vcl/System.h"

namespace xktcli {

std::size_t Utf8SequenceLength(std::string_view s, std::size_t p)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char b = byte(p);
    std::size_t n;
    char32_t cp;
    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (p + n > s.size())
        return 0;
    for (std::size_t i = 1; i < n; ++i) {
        if ((byte(p + i) & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (byte(p + i) & 0x3F);
    }
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
    return overlong || surrogate || cp > 0x10FFFF ? 0 : n;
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
