// The language file's text codec: section names, entry keys and the
// encoding of entry values. Pure functions on byte strings.
#pragma once

#include <string>
#include <string_view>

#include "LanguageNames.h"
#include "vcl/Classes.h"
#include "vcl/IniFiles.h"

namespace langfile {

// The two sections of a language L and a form F.
std::string FormSectionName(std::string_view language, std::string_view form); // "L.F"
std::string ResStringSectionName(std::string_view language, std::string_view form); // "L.F.ResStrings"

// Every space of the leading and of the trailing run of spaces becomes a
// backquote; inner spaces and backquotes stay.
std::string EscapeEdgeSpaces(std::string_view text);
// The same with backquote and space exchanged.
std::string UnescapeEdgeSpaces(std::string_view text);

// Every CR LF becomes "~~"; a lone CR or LF stays.
std::string EncodeLineBreaks(std::string_view text);
// Every "~~", left to right and not overlapping, becomes CR LF.
std::string DecodeLineBreaks(std::string_view text);

// Where a stored value's charset part begins: at its last "|"; npos if none.
std::size_t CharsetPartStart(std::string_view value);
// The text of a stored value whose charset part is cut off: line breaks
// decoded, then edge spaces unescaped.
std::string DecodeEntryText(std::string_view value);

// The stored form of a component's text: line breaks encoded, edge spaces
// escaped, then the charset suffix ("" or "|N") appended. A text holding
// "|" always ends in the suffix's "|", empty or not, so that the value's
// last "|" is the suffix's and the text reads back whole.
std::string EntryValue(std::string_view text, std::string_view charsetSuffix);
// The stored form of the form's own caption: edge spaces escaped, and a
// caption holding "|" followed by an empty suffix, "|", for the same reason.
std::string FormCaptionValue(std::string_view caption);

// Which value a text is stored as: EntryValue or FormCaptionValue.
enum class TStoredAs { Entry, FormCaption };

// Why the file cannot carry the text so that it reads back as exactly that
// text ("it holds a NUL byte", ...); empty when it can. Such a text must
// not be stored: it would come back changed.
std::string_view WhyNotCarried(std::string_view text, TStoredAs storedAs);

// "|" followed by the character set in decimal.
std::string CharsetSuffix(unsigned charset);

enum class TEntryProperty { None, Caption, Hint, Text };

// The property's published name: "Caption", "Hint", "Text", or empty.
std::string_view PropertyName(TEntryProperty property);

// One line of a form section taken apart.
struct TEntry {
    std::string ComponentName; // before the key's first "."
    std::string ItemPart; // between the first and second "." when there is a second
    TEntryProperty Property = TEntryProperty::None; // from the first letter after that, case counts
    std::string Text; // decoded: line breaks, then edge spaces
    std::string CharsetPart; // after the value's last "|", trimmed of blanks and controls
};

// Takes apart "key=value". A line without "=" has an empty key and is all
// value. The value splits at its last "|": a value with at most one "|"
// reads as it always did, and one that EntryValue wrote for a text holding
// "|" gives that text whole.
TEntry ParseEntry(std::string_view line);
// The key's half of ParseEntry: ComponentName, ItemPart and Property, with
// Text and CharsetPart empty.
TEntry ParseEntryKey(std::string_view key);
// The value's half: sets the entry's Text and CharsetPart from `value`.
void ParseEntryValue(std::string_view value, TEntry& entry);

// The language names found in a file's section names: the part of each
// dotted name before its first ".", sorted and compared ignoring case by the
// system locale, each once in the spelling met first. Replaces `languages`.
void CollectLanguages(const vcl::TStrings& sectionNames, vcl::TStrings& languages);
// The same for the sections of `ini`, taken one at a time: only the
// languages are kept, not a list of millions of section names.
void ReadLanguages(const vcl::TIniFile& ini, vcl::TStrings& languages);

// Section names added one at a time, of which only the languages are kept,
// as CollectLanguages finds them.
class TLanguagesOfSections : public vcl::TStrings {
public:
    int Add(std::string section) override;
    // The languages of `later`'s sections, as if they had been added here.
    void AddLanguagesOf(const TLanguagesOfSections& later);
    const TLanguageNames& Found() const { return FFound; }
    // TLanguageNames::Compact, when every section is added.
    void Compact() { FFound.Compact(); }

private:
    TLanguageNames FFound;
};

// The longest resource-string name the file keeps.
inline constexpr std::size_t MaxResStringNameLength = 30;

// A resource-string name as stored: its first 30 characters, lower-cased.
std::string ResStringKey(std::string_view name);

} // namespace langfile
