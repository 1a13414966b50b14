/*
 * Converts between the stored form of a text and the LF form that translators' tools see. Decoding
 * splits off an entry's charset part and hands it back as a tail; encoding takes the same tail and
 * appends it again, so the tail survives the round trip unread. Encoding checks that the text can
 * be carried before it builds a value, and the kind of unit selects both the check and the form.
 */
#include "ExchangeText.h"

#include "ExchangeErrors.h"
#include "langfile/LangFile.h"
#include "vcl/IniText.h"

namespace exchange {

namespace {

constexpr char ResStringLineBreak = '|';

// Scans left to right and does not look again at what it has put in, so a replacement may contain
// the searched text: "\n" becomes a line break that itself ends in "\n" without looping. `from`
// must not be empty, since p would then stop advancing.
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

// A text without line breaks is returned as it is, not copied.
std::string WithLf(std::string text)
{
    if (text.find(vcl::sLineBreak) == std::string::npos)
        return text;
    return Replaced(text, vcl::sLineBreak, "\n");
}

// Why the file cannot carry a resource string's text; empty when it can.
std::string_view WhyResStringNotCarried(std::string_view text)
{
    if (text.find('\0') != std::string_view::npos)
        return "it holds a NUL byte";
    // The check gets the text with LF breaks, before any CR is added, so a CR found here belongs
    // to no line break.
    if (text.find('\r') != std::string_view::npos)
        return "it holds a CR that is not part of a line break";
    if (text.find(ResStringLineBreak) != std::string_view::npos)
        return "it holds \"|\", which a resource string reads as a line break";
    return {};
}

} // namespace

TStoredText DecodeStoredText(std::string_view value, TUnitKind kind)
{
    // The constant is a single char without a terminating NUL, hence the view with an explicit
    // length of 1.
    if (kind == TUnitKind::ResString)
        return { Replaced(value, std::string_view(&ResStringLineBreak, 1), "\n"), {} };
    // As the component reads it: the charset part after the value's last "|".
    const std::size_t bar = langfile::CharsetPartStart(value);
    // The tail keeps its "|". If the charset part of "Open|204" starts at 4, the text comes from
    // "Open" and the tail is "|204". Without one, bar is npos, the tail is empty and substr(0,
    // npos) below takes the whole value.
    const std::string_view tail = bar == std::string_view::npos ? std::string_view() : value.substr(bar);
    std::string text = langfile::DecodeEntryText(value.substr(0, bar));
    return { WithLf(std::move(text)), std::string(tail) };
}

std::string EncodeStoredText(
    std::string_view text, TUnitKind kind, std::string_view charsetTail, std::string_view key)
{
    const std::string crLf = WithCrLf(text);
    const langfile::TStoredAs storedAs
        = kind == TUnitKind::FormCaption ? langfile::TStoredAs::FormCaption : langfile::TStoredAs::Entry;
    // A resource string is checked with its LF breaks, the other kinds with the line breaks they
    // would be stored with.
    const std::string_view why = kind == TUnitKind::ResString ? WhyResStringNotCarried(text)
                                                              : langfile::WhyNotCarried(crLf, storedAs);
    if (!why.empty())
        throw EExchangeError(
            std::string(key) + ": the language file cannot carry this text: " + std::string(why));
    // "a\nb" becomes "a|b". A "|" in the text itself was refused above, so each one written stands
    // for a line break. The charset tail is not used for this kind.
    if (kind == TUnitKind::ResString)
        return Replaced(text, "\n", std::string_view(&ResStringLineBreak, 1));
    if (kind == TUnitKind::Entry)
        return langfile::EntryValue(crLf, charsetTail);
    // The form's caption keeps a charset part it had, though it applies none.
    return charsetTail.empty() ? langfile::FormCaptionValue(crLf)
                               : langfile::EscapeEdgeSpaces(crLf) + std::string(charsetTail);
}

void RequireUtf8(std::string_view text, const std::string& what)
{
    if (!vcl::IsUtf8Text(text))
        throw EExchangeError(what + ": the text is not UTF-8, which PO and XLIFF files hold");
}

} // namespace exchange
