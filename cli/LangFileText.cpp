#include "LangFileText.h"

#include <fstream>
#include <iterator>

#include "Errors.h"
#include "TextOut.h"

namespace xktcli {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view Utf16LeBom = "\xFF\xFE";
// Marks an unpaired surrogate in a converted UTF-16 file: never valid UTF-8.
constexpr char NotUtf8 = '\xFF';

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char AsciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// The accessor reads UTF-16LE files as their UTF-8 text; so do we.
std::string Utf16LeToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    auto unit = [&](std::size_t i) {
        return static_cast<char16_t>(
            static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            const char16_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u <= 0xDFFF)
            out += NotUtf8;
        else
            AppendUtf8(out, u);
    }
    return out;
}

// Column of the first byte that is not valid UTF-8, or 0.
int FirstInvalidUtf8(std::string_view line)
{
    for (std::size_t p = 0; p < line.size();) {
        const std::size_t n = Utf8SequenceLength(line, p);
        if (n == 0)
            return static_cast<int>(p) + 1;
        p += n;
    }
    return 0;
}

std::string ReadBytes(const std::string& path, const std::string& fileName)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EInputError(fileName, "cannot open the language file");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw EInputError(fileName, "cannot read the language file");
    return bytes;
}

std::string DecodedText(std::string bytes)
{
    if (bytes.starts_with(Utf16LeBom))
        return Utf16LeToUtf8(std::string_view(bytes).substr(Utf16LeBom.size()));
    if (bytes.starts_with(Utf8Bom))
        bytes.erase(0, Utf8Bom.size());
    return bytes;
}

// The lines of `text`, split at LF, CR and CR LF.
std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n')
            continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

} // namespace

bool SameIniName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

std::string IniNameKey(std::string_view name)
{
    std::string key(name);
    for (char& c : key)
        c = AsciiLower(c);
    return key;
}

const TTextSection* TLangFileText::FindSection(std::string_view name) const
{
    auto it = FirstSections.find(IniNameKey(name));
    return it == FirstSections.end() ? nullptr : &Sections[it->second];
}

const TTextEntry* TLangFileText::FindEntry(std::string_view section, std::string_view key) const
{
    const TTextSection* s = FindSection(section);
    if (!s)
        return nullptr;
    auto it = s->FirstEntries.find(IniNameKey(key));
    return it == s->FirstEntries.end() ? nullptr : &s->Entries[it->second];
}

TLangFileText ReadLangFileText(const std::string& path, const std::string& fileName)
{
    const std::string text = DecodedText(ReadBytes(path, fileName));
    TLangFileText file;
    file.FileName = fileName;
    file.Sections.emplace_back();
    file.FirstSections.emplace("", 0);
    int lineNo = 0;
    for (std::string_view line : SplitLines(text)) {
        ++lineNo;
        if (int column = FirstInvalidUtf8(line))
            file.InvalidUtf8.push_back({ lineNo, column });
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] == ';')
            continue;
        const int column = static_cast<int>(first) + 1;
        if (line[first] == '[') {
            const std::size_t close = line.rfind(']');
            if (close == std::string_view::npos || close < first)
                throw EInputError(fileName, lineNo, column, "section header without its closing ']'");
            if (!TrimBlanks(line.substr(close + 1)).empty())
                throw EInputError(fileName, lineNo, static_cast<int>(close) + 2,
                    "text after the section header's ']' (the platform ignores it)");
            TTextSection section;
            section.Name = std::string(TrimBlanks(line.substr(first + 1, close - first - 1)));
            if (section.Name.empty())
                throw EInputError(fileName, lineNo, column, "section header without a name");
            section.Place = { lineNo, column };
            auto [earlier, isFirst] = file.FirstSections.emplace(IniNameKey(section.Name), file.Sections.size());
            if (!isFirst)
                section.FirstLine = file.Sections[earlier->second].Place.Line;
            file.Sections.push_back(std::move(section));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            throw EInputError(fileName, lineNo, column,
                "neither an entry (key=value), a section header nor a comment (the platform ignores it)");
        TTextSection& section = file.Sections.back();
        TTextEntry entry { std::string(TrimBlanks(line.substr(0, eq))), { lineNo, column }, 0 };
        auto [earlier, isFirst] = section.FirstEntries.emplace(IniNameKey(entry.Key), section.Entries.size());
        if (!isFirst)
            entry.FirstLine = section.Entries[earlier->second].Place.Line;
        section.Entries.push_back(std::move(entry));
    }
    return file;
}

} // namespace xktcli
