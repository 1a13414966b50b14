// A language file's texts as translators' tools see them and back: line
// breaks as LF, edge spaces as spaces, no charset part. The stored value is
// what the INI accessor reads and writes for the key.
#pragma once

#include <string>
#include <string_view>

namespace exchange {

// How the language file stores the text of a unit: the
// form's own caption without line-break encoding, other entries with "~~"
// for a line break and a charset part after "|", resource strings with "|"
// for a line break and nothing escaped.
enum class TUnitKind { FormCaption, Entry, ResString };

struct TStoredText {
    std::string Text; // as the component shows it, with LF for each line break
    std::string CharsetTail; // an entry's "|" and what follows, as stored; empty without one
};

// The text the component shows for a stored value.
TStoredText DecodeStoredText(std::string_view value, TUnitKind kind);

// The value that stores `text` (LF for each line break) as capture writes
// it, followed by `charsetTail`. EExchangeError naming `key` and the reason
// when the file cannot carry the text, so that reading the value back would
// give another text: "~~", an edge backquote, a line break in the form's
// caption, a lone CR, a NUL (langfile::WhyNotCarried), "|" in a resource
// string.
std::string EncodeStoredText(
    std::string_view text, TUnitKind kind, std::string_view charsetTail, std::string_view key);

// EExchangeError "WHAT: the text is not UTF-8 ..." unless vcl::IsUtf8Text(text).
void RequireUtf8(std::string_view text, const std::string& what);

} // namespace exchange
