// The language file's text codec: section names, entry keys and the
// encoding of entry values. Pure functions on byte strings.
#pragma once

#include <string>
#include <string_view>

#include "vcl/Classes.h"

namespace langfile {

// The two sections of a language L and a form F.
std::string FormSectionName(std::string_view language, std::string_view form);       // "L.F"
std::string ResStringSectionName(std::string_view language, std::string_view form);  // "L.F.ResStrings"

// Every space of the leading and of the trailing run of spaces becomes a
// backquote; inner spaces and backquotes stay.
std::string EscapeEdgeSpaces(std::string_view text);
// The same with backquote and space exchanged.
std::string UnescapeEdgeSpaces(std::string_view text);

// Every CR LF becomes "~~"; a lone CR or LF stays.
std::string EncodeLineBreaks(std::string_view text);
// Every "~~", left to right and not overlapping, becomes CR LF.
std::string DecodeLineBreaks(std::string_view text);

// The stored form of a text whose line breaks are already encoded:
// edge spaces escaped, then the charset suffix ("" or "|N") appended.
std::string EntryValue(std::string_view encodedText, std::string_view charsetSuffix);

// "|" followed by the character set in decimal.
std::string CharsetSuffix(unsigned charset);

enum class TEntryProperty { None, Caption, Hint, Text };

// The property's published name: "Caption", "Hint", "Text", or empty.
std::string_view PropertyName(TEntryProperty property);

// One line of a form section taken apart.
struct TEntry {
    std::string ComponentName; // before the key's first "."
    std::string ItemPart;      // between the first and second "." when there is a second
    TEntryProperty Property = TEntryProperty::None; // from the first letter after that, case counts
    std::string Text;          // decoded: line breaks, then edge spaces
    std::string CharsetPart;   // after the value's first "|", trimmed of blanks and controls
};

// Takes apart "key=value". A line without "=" has an empty key and is all value.
TEntry ParseEntry(std::string_view line);

// The language names found in a file's section names: the part of each
// dotted name before its first ".", sorted and compared ignoring case by the
// system locale, each once in the spelling met first. Replaces `languages`.
void CollectLanguages(const vcl::TStrings& sectionNames, vcl::TStrings& languages);

// The longest resource-string name the file keeps.
inline constexpr std::size_t MaxResStringNameLength = 30;

// A resource-string name as stored: its first 30 characters, lower-cased.
std::string ResStringKey(std::string_view name);

} // namespace langfile
