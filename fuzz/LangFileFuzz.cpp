// The value codec: ParseEntry takes any line apart, and what the writer
// stores for a text reads back as that text wherever the file can carry it.
//
// Input: a choice byte, a length byte and that many bytes of component
// name, then the text (the rest). The whole input is also parsed as a line.
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "langfile/LangFile.h"

using namespace langfile;
using xktfuzz::Check;
using xktfuzz::Shown;

namespace {

bool HasEdgeBackquote(std::string_view text)
{
    std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return false;
    std::size_t last = text.find_last_not_of(' ');
    return text[first] == '`' || text[last] == '`';
}

bool HasLoneLineBreakCharacter(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            return true;
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            return true;
    }
    return false;
}

// The limits of the encoding: every "~~" reads as a line break (a "~" just
// before a line break makes one with the break's first "~"), and
// backquotes at the edges read as spaces. NUL, lone CR and LF cannot stand
// in an INI line. A "|" is no limit: the writer ends such a text in "|".
bool CarriedByEntries(std::string_view text)
{
    return text.find('\0') == std::string_view::npos && text.find("~~") == std::string_view::npos
        && text.find("~\r\n") == std::string_view::npos && !HasEdgeBackquote(text)
        && !HasLoneLineBreakCharacter(text);
}

// The form's own caption is stored with edge spaces escaped only.
bool CarriedByCaption(std::string_view text)
{
    return text.find_first_of(std::string_view("\0\r\n", 3)) == std::string_view::npos
        && text.find("~~") == std::string_view::npos && !HasEdgeBackquote(text);
}

void CheckAnyLine(std::string_view line)
{
    const TEntry entry = ParseEntry(line);
    Check(entry.ComponentName.find('.') == std::string::npos, "the component name holds no '.'", Shown(line));
    Check(entry.ItemPart.find('.') == std::string::npos, "the item part holds no '.'", Shown(line));
    const std::string& charset = entry.CharsetPart;
    // As the platform's Trim: blanks and controls are the characters up to ' '.
    auto edgeIsTrimmed = [](unsigned char c) { return c > ' '; };
    Check(charset.empty() || (edgeIsTrimmed(charset.front()) && edgeIsTrimmed(charset.back())),
        "the charset part is trimmed of blanks and controls", Shown(line));
    Check(EscapeEdgeSpaces(line).size() == line.size() && UnescapeEdgeSpaces(line).size() == line.size(),
        "edge escaping keeps the length", Shown(line));
}

const TEntryProperty Properties[]
    = { TEntryProperty::Caption, TEntryProperty::Hint, TEntryProperty::Text, TEntryProperty::None };
const char PropertyLetters[] = { 'C', 'H', 'T', 'x' };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CheckAnyLine({ reinterpret_cast<const char*>(data), size });

    xktfuzz::TInput input(data, size);
    const std::uint8_t choice = input.Byte();
    std::string component(input.Bytes(input.Byte() % 16));
    for (char& c : component)
        if (c == '.' || c == '=')
            c = '_';
    const std::string text(input.Rest());

    const bool withItem = choice & 1;
    const std::string item = withItem ? std::to_string(choice >> 4) : std::string();
    const int property = (choice >> 1) & 3;
    const bool withCharset = choice & 8;
    const std::string charset = std::to_string(choice);
    const std::string key
        = component + "." + (withItem ? item + "." : std::string()) + PropertyLetters[property];

    const std::string stored = EntryValue(text, withCharset ? CharsetSuffix(choice) : "");
    const std::string line = key + "=" + stored;
    const TEntry entry = ParseEntry(line);
    const std::string shown = Shown(text) + " stored as " + Shown(line);
    Check(entry.ComponentName == component, "the component name reads back", shown);
    Check(entry.ItemPart == item, "the item part reads back", shown);
    Check(entry.Property == Properties[property], "the property reads back", shown);
    Check(WhyNotCarried(text, TStoredAs::Entry).empty() == CarriedByEntries(text),
        "the writer knows which texts the file carries", Shown(text));
    Check(WhyNotCarried(text, TStoredAs::FormCaption).empty() == CarriedByCaption(text),
        "the writer knows which captions the file carries", Shown(text));
    if (CarriedByEntries(text)) {
        Check(entry.Text == text, "a text the file can carry reads back",
            shown + " read as " + Shown(entry.Text));
        Check(entry.CharsetPart == (withCharset ? charset : ""), "the charset reads back", shown);
    }
    if (CarriedByCaption(text)) {
        const TEntry caption = ParseEntry(component + ".C=" + FormCaptionValue(text));
        Check(caption.Text == text, "a form caption the file can carry reads back",
            Shown(text) + " read as " + Shown(caption.Text));
    }
    return 0;
}
