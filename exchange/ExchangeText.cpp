#include "ExchangeText.h"

#include "ExchangeErrors.h"
#include "langfile/LangFile.h"

namespace exchange {

namespace {

constexpr char ResStringLineBreak = '|';
constexpr char CharsetBar = '|';

std::string Replaced(std::string_view text, std::string_view from, std::string_view to)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t p = 0; p < text.size();) {
        if (text.substr(p, from.size()) == from) {
            result += to;
            p += from.size();
        } else {
            result += text[p++];
        }
    }
    return result;
}

std::string WithCrLf(std::string_view text)
{
    return Replaced(text, "\n", vcl::sLineBreak);
}

std::string WithLf(std::string_view text)
{
    return Replaced(text, vcl::sLineBreak, "\n");
}

// Why reading back the value stored for `text` gives another text.
std::string WhyNotCarried(std::string_view text, TUnitKind kind)
{
    if (text.find('\0') != std::string_view::npos)
        return "a NUL character";
    if (text.find('\r') != std::string_view::npos)
        return "a CR that is not part of a line break";
    if (kind == TUnitKind::ResString)
        return "\"|\", which a resource string reads as a line break";
    if (text.find(CharsetBar) != std::string_view::npos)
        return "\"|\", after which an entry holds its character set";
    if (kind == TUnitKind::FormCaption && text.find('\n') != std::string_view::npos)
        return "a line break, which the form's caption cannot hold";
    if (text.find("~~") != std::string_view::npos || text.find("~\n") != std::string_view::npos)
        return "\"~~\" or \"~\" before a line break, which reads back as a line break";
    return "a backquote at its start or end, which reads back as a space";
}

} // namespace

TStoredText DecodeStoredText(std::string_view value, TUnitKind kind)
{
    if (kind == TUnitKind::ResString)
        return { Replaced(value, std::string_view(&ResStringLineBreak, 1), "\n"), {} };
    const std::size_t bar = value.find(CharsetBar);
    const std::string_view text = value.substr(0, bar);
    const std::string_view tail = bar == std::string_view::npos ? std::string_view() : value.substr(bar);
    return { WithLf(langfile::UnescapeEdgeSpaces(langfile::DecodeLineBreaks(text))), std::string(tail) };
}

std::string EncodeStoredText(
    std::string_view text, TUnitKind kind, std::string_view charsetTail, std::string_view key)
{
    std::string value;
    if (kind == TUnitKind::ResString) {
        value = Replaced(text, "\n", std::string_view(&ResStringLineBreak, 1));
    } else {
        const std::string crLf = WithCrLf(text);
        const std::string encoded = kind == TUnitKind::Entry ? langfile::EncodeLineBreaks(crLf) : crLf;
        value = langfile::EscapeEdgeSpaces(encoded) + std::string(charsetTail);
    }
    // The accessor refuses these; the check here names the unit's key.
    const bool lineBreakOrNul = value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
    if (lineBreakOrNul || DecodeStoredText(value, kind).Text != text)
        throw EExchangeError(std::string(key) + ": the language file cannot carry this text: it holds "
            + WhyNotCarried(text, kind));
    return value;
}

bool IsUtf8(std::string_view text)
{
    char32_t cp = 0;
    for (std::size_t p = 0, n = 0; p < text.size(); p += n)
        if ((n = vcl::DecodeUtf8(text, p, cp)) == 0)
            return false;
    return true;
}

void RequireUtf8(std::string_view text, const std::string& what)
{
    if (!IsUtf8(text))
        throw EExchangeError(what + ": the text is not UTF-8, which PO and XLIFF files hold");
}

} // namespace exchange
