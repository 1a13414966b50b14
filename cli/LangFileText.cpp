#include "LangFileText.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "Errors.h"
#include "TextOut.h"

namespace xktcli {

namespace {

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

const TTextSection* TLangFileText::FindSection(std::string_view name) const
{
    const std::optional<std::size_t> index = SectionIndex.Find(name);
    return index ? &Sections[*index] : nullptr;
}

const TTextEntry* TLangFileText::FindEntry(std::string_view section, std::string_view key) const
{
    const TTextSection* s = FindSection(section);
    if (!s)
        return nullptr;
    const std::optional<std::size_t> index = s->EntryIndex.Find(key);
    return index ? &s->Entries[*index] : nullptr;
}

std::string ReadLangFileBytes(const std::string& path, const std::string& fileName)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EInputError(fileName, "cannot open the language file");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw EInputError(fileName, "cannot read the language file");
    return bytes;
}

TLangFileText ReadLangFileText(const std::string& path, const std::string& fileName)
{
    return ParseLangFileText(ReadLangFileBytes(path, fileName), fileName);
}

TLangFileText ParseLangFileText(std::string_view bytes, const std::string& fileName)
{
    const std::string text = vcl::IniFileText(bytes);
    TLangFileText file;
    file.FileName = fileName;
    file.Sections.emplace_back();
    file.SectionIndex.Add("", 0);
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
            if (!vcl::TrimIniBlanks(line.substr(close + 1)).empty())
                throw EInputError(fileName, lineNo, static_cast<int>(close) + 2,
                    "text after the section header's ']' (the platform ignores it)");
            TTextSection section;
            section.Name = std::string(vcl::TrimIniBlanks(line.substr(first + 1, close - first - 1)));
            if (section.Name.empty())
                throw EInputError(fileName, lineNo, column, "section header without a name");
            section.Place = { lineNo, column };
            const std::size_t firstSection = file.SectionIndex.Add(section.Name, file.Sections.size());
            if (firstSection != file.Sections.size())
                section.FirstLine = file.Sections[firstSection].Place.Line;
            file.Sections.push_back(std::move(section));
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            throw EInputError(fileName, lineNo, column,
                "neither an entry (key=value), a section header nor a comment (the platform ignores it)");
        TTextSection& section = file.Sections.back();
        TTextEntry entry { std::string(vcl::TrimIniBlanks(line.substr(0, eq))), { lineNo, column }, 0 };
        const std::size_t firstEntry = section.EntryIndex.Add(entry.Key, section.Entries.size());
        if (firstEntry != section.Entries.size())
            entry.FirstLine = section.Entries[firstEntry].Place.Line;
        section.Entries.push_back(std::move(entry));
    }
    return file;
}

TExistingLangFile ReadExistingLangFile(const std::string& fileName)
{
    std::string path = std::filesystem::absolute(fileName).string();
    if (!vcl::FileExists(path))
        throw EInputError(fileName, "no such language file");
    TLangFileText text = ReadLangFileText(path, fileName);
    return { std::move(path), std::move(text) };
}

} // namespace xktcli
