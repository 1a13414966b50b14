#include "CheckModel.h"

namespace xktcli {

namespace {

constexpr std::string_view ResStringsSuffix = ".ResStrings";

bool EndsWithIniName(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && vcl::SameIniName(text.substr(text.size() - suffix.size()), suffix);
}

TSectionEntries ReadEntries(const vcl::TIniFile& ini, const std::string& section)
{
    vcl::TStringList lines;
    ini.ReadSectionValues(section, lines);
    TSectionEntries entries;
    for (int i = 0; i < lines.Count(); ++i)
        entries.Add(lines.Names(i), lines.ValueFromIndex(i));
    return entries;
}

template <class T> T& FindOrAdd(std::vector<T>& list, TNameIndex& index, const std::string& name, T&& item)
{
    const std::size_t position = index.Add(name, list.size());
    if (position == list.size())
        list.push_back(std::move(item));
    return list[position];
}

TKeyUniverse UniverseOf(const std::vector<TLanguageOfForm>& languages, bool resStrings)
{
    TKeyUniverse universe;
    for (const TLanguageOfForm& language : languages)
        for (const auto& entry : language.Of(resStrings))
            universe.Add(entry.first, language.Language);
    return universe;
}

} // namespace

void TSectionEntries::Add(std::string key, std::string value)
{
    if (FIndex.Add(key, FList.size()) == FList.size())
        FList.emplace_back(std::move(key), std::move(value));
}

const std::string* TSectionEntries::Find(std::string_view key) const
{
    const std::optional<std::size_t> index = FIndex.Find(key);
    return index ? &FList[*index].second : nullptr;
}

void TKeyUniverse::Add(const std::string& key, const std::string& language)
{
    if (FIndex.Add(key, FKeys.size()) != FKeys.size())
        return;
    FKeys.push_back(key);
    FOwners.push_back(language);
}

const std::string& TKeyUniverse::Owner(std::string_view key) const
{
    return FOwners[FIndex.Find(key).value()];
}

std::vector<TFormOfFile> ReadFormsOfFile(const vcl::TIniFile& ini)
{
    vcl::TStringList sections;
    ini.ReadSections(sections);
    std::vector<TFormOfFile> forms;
    TNameIndex formIndex;
    for (const std::string& section : sections) {
        const std::size_t dot = section.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string language = section.substr(0, dot);
        std::string formName = section.substr(dot + 1);
        const bool res = EndsWithIniName(formName, ResStringsSuffix);
        if (res)
            formName.resize(formName.size() - ResStringsSuffix.size());
        TFormOfFile& form = FindOrAdd(
            forms, formIndex, formName, TFormOfFile { formName, {}, {}, nullptr, {}, {}, {}, {}, {} });
        TLanguageOfForm& l = FindOrAdd(
            form.Languages, form.LanguageIndex, language, TLanguageOfForm { language, {}, {}, {}, {} });
        (res ? l.ResSection : l.FormSection) = section;
        (res ? l.ResStrings : l.Entries) = ReadEntries(ini, section);
    }
    for (TFormOfFile& form : forms) {
        form.EntryKeys = UniverseOf(form.Languages, false);
        form.ResStringKeys = UniverseOf(form.Languages, true);
    }
    return forms;
}

std::string LanguageLabel(const std::string& language)
{
    return language.empty() ? std::string("(empty name)") : language;
}

} // namespace xktcli
