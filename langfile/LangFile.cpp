/*
 * Turns texts into the values of INI lines and back, and gathers the languages that section names
 * begin with. Writing encodes line breaks, then edge spaces, then appends the charset suffix;
 * reading cuts at the last "|" first and then undoes the other two. The encoding has no escape for
 * its own marks, so WhyNotCarried runs a text through both directions and reports one that would
 * come back changed. For languages, section names pass one by one through TLanguagesOfSections,
 * which keeps a set of names instead of the sections.
 */
#include "LangFile.h"

namespace langfile {

namespace {

constexpr char Space = ' ';
constexpr char Backquote = '`';
constexpr std::string_view LineBreakCode = "~~";

// Replaces `from` by `to` in the leading run of `from` and in the trailing run.
std::string SwapEdgeRuns(std::string_view text, char from, char to)
{
    std::string result(text);
    const std::size_t n = result.size();
    std::size_t p = 0;
    // A text made of `from` alone is finished here; the trailing loop then stops at once, since
    // the last character is already `to`.
    for (; p < n && result[p] == from; ++p)
        result[p] = to;
    // The first character belongs to the leading run only.
    for (std::size_t q = n; q > 1 && result[q - 1] == from; --q)
        result[q - 1] = to;
    return result;
}

bool IsBlankOrControl(char c)
{
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and letters
    // outside ASCII would be trimmed as blanks.
    return static_cast<unsigned char>(c) <= 0x20;
}

std::string_view TrimBlanksAndControls(std::string_view s)
{
    while (!s.empty() && IsBlankOrControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlankOrControl(s.back()))
        s.remove_suffix(1);
    return s;
}

TEntryProperty PropertyFromLetter(std::string_view rest)
{
    if (rest.empty())
        return TEntryProperty::None;
    // Only the first character decides: "C" and "Caption" both give Caption, while "c" gives None.
    switch (rest.front()) {
    case 'C':
        return TEntryProperty::Caption;
    case 'H':
        return TEntryProperty::Hint;
    case 'T':
        return TEntryProperty::Text;
    default:
        return TEntryProperty::None;
    }
}

} // namespace

std::string FormSectionName(std::string_view language, std::string_view form)
{
    return std::string(language) + "." + std::string(form);
}

std::string ResStringSectionName(std::string_view language, std::string_view form)
{
    return FormSectionName(language, form) + ".ResStrings";
}

std::string EscapeEdgeSpaces(std::string_view text)
{
    return SwapEdgeRuns(text, Space, Backquote);
}

std::string UnescapeEdgeSpaces(std::string_view text)
{
    return SwapEdgeRuns(text, Backquote, Space);
}

std::string EncodeLineBreaks(std::string_view text)
{
    return vcl::StringReplace(text, vcl::sLineBreak, LineBreakCode);
}

std::string DecodeLineBreaks(std::string_view text)
{
    return vcl::StringReplace(text, LineBreakCode, vcl::sLineBreak);
}

namespace {

constexpr char CharsetSeparator = '|';

// The suffix that makes the value's last "|" the charset's.
std::string_view SuffixFor(std::string_view text, std::string_view charsetSuffix)
{
    // With no charset, "a|b" is stored as "a|b|", so the cut at the last bar gives back "a|b" and
    // an empty charset. A suffix such as "|204" already brings that last bar.
    if (charsetSuffix.empty() && text.find(CharsetSeparator) != std::string_view::npos)
        return "|";
    return charsetSuffix;
}

bool HasLoneLineBreakCharacter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool pairedCr = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n';
        const bool pairedLf = text[i] == '\n' && i > 0 && text[i - 1] == '\r';
        if ((text[i] == '\r' && !pairedCr) || (text[i] == '\n' && !pairedLf))
            return true;
    }
    return false;
}

} // namespace

std::string EntryValue(std::string_view text, std::string_view charsetSuffix)
{
    // The suffix goes on after escaping, while the text's own trailing spaces are still at the
    // edge: " a|b " becomes "`a|b`|".
    return EscapeEdgeSpaces(EncodeLineBreaks(text)) + std::string(SuffixFor(text, charsetSuffix));
}

std::string FormCaptionValue(std::string_view caption)
{
    return EscapeEdgeSpaces(caption) + std::string(SuffixFor(caption, {}));
}

std::string_view WhyNotCarried(std::string_view text, TStoredAs storedAs)
{
    // An INI line cannot hold these; the accessor refuses them.
    if (text.find('\0') != std::string_view::npos)
        return "it holds a NUL byte";
    // This must come before the next test, which lets a paired CR LF pass.
    if (storedAs == TStoredAs::FormCaption && text.find_first_of("\r\n") != std::string_view::npos)
        return "it holds a line break, which the form's caption entry cannot store";
    if (HasLoneLineBreakCharacter(text))
        return "it holds a CR or LF that is not part of a CR LF line break";
    const std::string encoded = storedAs == TStoredAs::Entry ? EncodeLineBreaks(text) : std::string(text);
    // "~" before a line break encodes to "~~~", which decodes from the left to a line break and
    // then "~", so the comparison fails. A caption is compared unencoded, because reading decodes
    // "~~" in it too.
    if (DecodeLineBreaks(encoded) != text)
        return "it holds \"~~\" (or \"~\" before a line break), which reads back as a line break";
    // The encoded form is tested because it is what gets escaped: a backquote right after a
    // leading line break stands behind "~~", not at the edge, and survives.
    if (UnescapeEdgeSpaces(EscapeEdgeSpaces(encoded)) != encoded)
        return "it begins or ends with a backquote, which reads back as a space";
    return {};
}

std::string CharsetSuffix(unsigned charset)
{
    return CharsetSeparator + std::to_string(charset);
}

std::string_view PropertyName(TEntryProperty property)
{
    switch (property) {
    case TEntryProperty::Caption:
        return "Caption";
    case TEntryProperty::Hint:
        return "Hint";
    case TEntryProperty::Text:
        return "Text";
    case TEntryProperty::None:
        break;
    }
    return {};
}

std::size_t CharsetPartStart(std::string_view value)
{
    return value.rfind(CharsetSeparator);
}

std::string DecodeEntryText(std::string_view value)
{
    // One copy of a long value: edge spaces are escaped as backquotes, so a
    // text without one at an edge has none.
    std::string text = DecodeLineBreaks(value);
    if (!text.empty() && (text.front() == Backquote || text.back() == Backquote))
        return UnescapeEdgeSpaces(text);
    return text;
}

TEntry ParseEntry(std::string_view line)
{
    // The first "=" ends the key, so a value may hold more of them: "A.C=x=y" has the text "x=y".
    const std::size_t eq = line.find('=');
    TEntry entry = ParseEntryKey(eq == std::string_view::npos ? std::string_view() : line.substr(0, eq));
    ParseEntryValue(eq == std::string_view::npos ? line : line.substr(eq + 1), entry);
    return entry;
}

TEntry ParseEntryKey(std::string_view key)
{
    TEntry entry;
    // "Button1.3.H" gives Button1, item 3 and Hint; "Button1.H" leaves the item part empty. A key
    // without a dot names no component, and its first letter is still read as the property.
    std::size_t dot = key.find('.');
    std::string_view rest = key;
    if (dot != std::string_view::npos) {
        entry.ComponentName = std::string(key.substr(0, dot));
        rest = key.substr(dot + 1);
    }
    std::size_t itemDot = rest.find('.');
    if (itemDot != std::string_view::npos) {
        entry.ItemPart = std::string(rest.substr(0, itemDot));
        rest = rest.substr(itemDot + 1);
    }
    entry.Property = PropertyFromLetter(rest);
    return entry;
}

void ParseEntryValue(std::string_view value, TEntry& entry)
{
    const std::size_t bar = CharsetPartStart(value);
    // Cleared first so that an entry filled before does not keep its old charset when this value
    // has no bar.
    entry.CharsetPart.clear();
    if (bar != std::string_view::npos) {
        entry.CharsetPart = std::string(TrimBlanksAndControls(value.substr(bar + 1)));
        value = value.substr(0, bar);
    }
    entry.Text = DecodeEntryText(value);
}

int TLanguagesOfSections::Add(std::string section)
{
    // "DE.Main" and "DE.Main.ResStrings" both yield DE, which the set keeps once. A section
    // without a dot adds no language.
    const std::size_t dot = section.find('.');
    if (dot != std::string::npos)
        FFound.Add(std::string_view(section).substr(0, dot));
    // The result is 0 whether or not the language was new, so it is no position in a list.
    return 0;
}

void TLanguagesOfSections::AddLanguagesOf(const TLanguagesOfSections& later)
{
    // Names already here keep their spelling and place, so parts must be joined in file order for
    // the spelling met first to win.
    FFound.AddAll(later.FFound);
}

namespace {

void AssignLanguages(const TLanguageNames& found, vcl::TStrings& languages)
{
    languages.Clear();
    for (const std::string_view language : found)
        languages.Add(std::string(language));
}

} // namespace

void CollectLanguages(const vcl::TStrings& sectionNames, vcl::TStrings& languages)
{
    TLanguagesOfSections found;
    for (const std::string& section : sectionNames)
        found.Add(section);
    AssignLanguages(found.Found(), languages);
}

void ReadLanguages(const vcl::TIniFile& ini, vcl::TStrings& languages)
{
    TLanguagesOfSections found;
    ini.ReadSections(found);
    AssignLanguages(found.Found(), languages);
}

std::string ResStringKey(std::string_view name)
{
    // The cut counts bytes and comes before lower-casing, so names that differ only after their
    // first 30 bytes share a key.
    return vcl::AnsiLowerCase(name.substr(0, MaxResStringNameLength));
}

} // namespace langfile
