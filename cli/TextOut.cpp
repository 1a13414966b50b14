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

// `text` in double quotes, with the escapes both quotings share; any other
// byte goes to `escape(byte, startsUtf8)`, whose result stands for the byte,
// or, when empty, the UTF-8 sequence it starts is kept as it is.
template <class FEscape> std::string Quoted(std::string_view text, FEscape escape)
{
    std::string out = "\"";
    for (std::size_t p = 0; p < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[p]);
        const std::size_t n = Utf8SequenceLength(text, p);
        const char* common = CommonEscape(text[p]);
        const std::string special = common ? std::string(common) : escape(c, n != 0);
        if (special.empty()) {
            out.append(text.substr(p, n));
            p += n;
        } else {
            out += special;
            ++p;
        }
    }
    return out + "\"";
}

} // namespace

std::string QuotedText(std::string_view text)
{
    return Quoted(text, [](unsigned char c, bool startsUtf8) {
        return !startsUtf8 || c < 0x20 || c == 0x7F ? HexEscape("\\x", c, 2) : std::string();
    });
}

std::string JsonString(std::string_view text, bool& lossy)
{
    return Quoted(text, [&lossy](unsigned char c, bool startsUtf8) {
        if (!startsUtf8) {
            lossy = true;
            return std::string("\\uFFFD");
        }
        return c < 0x20 ? HexEscape("\\u", c, 4) : std::string();
    });
}

std::string WithNativeLineBreaks(std::string_view text)
{
    return vcl::StringReplace(text, vcl::sLineBreak, "\n");
}

} // namespace xktcli
