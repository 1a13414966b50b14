#include "CheckModel.h"

namespace xktcli {

namespace {

constexpr std::string_view ResStringsSuffix = ".ResStrings";

bool EndsWithIniName(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && vcl::SameIniName(text.substr(text.size() - suffix.size()), suffix);
}

TSectionEntries ReadSectionEntries(const TCheckedFile& file, const std::string& section)
{
    TSectionEntries entries;
    file.ForEachEntry(
        section, [&](std::string_view key, std::string_view value) { entries.Add(key, value); });
    return entries;
}

template <class T, class FName>
T& FindOrAdd(std::vector<T>& list, TNameIndex& index, const std::string& name, T&& item, FName&& nameOf)
{
    const std::size_t position
        = index.Add(name, list.size(), [&](std::size_t i) { return std::string_view(nameOf(list[i])); });
    if (position == list.size())
        list.push_back(std::move(item));
    return list[position];
}

} // namespace

void TSectionEntries::Add(std::string_view key, std::string_view value)
{
    if (FIndex.Add(key, FList.size(), NameAt()) == FList.size())
        FList.emplace_back(key, value);
}

const std::string_view* TSectionEntries::Find(std::string_view key) const
{
    const std::optional<std::size_t> index = FIndex.Find(key, NameAt());
    return index ? &FList[*index].second : nullptr;
}

const std::string& TKeyUniverse::Owner(std::string_view key) const
{
    return *FOwners[FIndex.Find(key, NameAt()).value()];
}

TKeyUniverse::TKeyUniverse(const std::vector<TLanguageOfForm>& languages, bool resStrings)
    : FLanguages(languages.size())
{
    // Each entry's key is looked up once, as it is added: its place in
    // FKeys, for every language in turn.
    FKeysOf.resize(languages.size());
    for (std::size_t l = 0; l < languages.size(); ++l)
        for (const auto& [key, value] : languages[l].Of(resStrings)) {
            const std::size_t k = FIndex.Add(key, FKeys.size(), NameAt());
            if (k == FKeys.size()) {
                FKeys.push_back(key);
                FOwners.push_back(&languages[l].Language);
            }
            FKeysOf[l].push_back(static_cast<std::uint32_t>(k));
        }
    FValues.assign(FKeys.size() * FLanguages, nullptr);
    for (std::size_t l = 0; l < languages.size(); ++l) {
        std::size_t i = 0;
        for (const auto& entry : languages[l].Of(resStrings))
            FValues[FKeysOf[l][i++] * FLanguages + l] = &entry.second;
    }
}

std::vector<TFormOfFile> ReadFormsOfFile(const TCheckedFile& file)
{
    std::vector<TFormOfFile> forms;
    TNameIndex formIndex;
    for (const std::string_view section : file.DottedSections()) {
        const std::size_t dot = section.find('.');
        const std::string language(section.substr(0, dot));
        std::string formName(section.substr(dot + 1));
        const bool res = EndsWithIniName(formName, ResStringsSuffix);
        if (res)
            formName.resize(formName.size() - ResStringsSuffix.size());
        TFormOfFile& form = FindOrAdd(forms, formIndex, formName,
            TFormOfFile { formName, {}, {}, nullptr, {}, {}, {}, {}, {} },
            [](const TFormOfFile& f) -> const std::string& { return f.Form; });
        TLanguageOfForm& l = FindOrAdd(form.Languages, form.LanguageIndex, language,
            TLanguageOfForm { language, {}, {}, {}, {} },
            [](const TLanguageOfForm& l) -> const std::string& { return l.Language; });
        (res ? l.ResSection : l.FormSection) = std::string(section);
    }
    return forms;
}

void ReadEntries(TFormOfFile& form, const TCheckedFile& file)
{
    for (TLanguageOfForm& language : form.Languages) {
        if (language.FormSection)
            language.Entries = ReadSectionEntries(file, *language.FormSection);
        if (language.ResSection)
            language.ResStrings = ReadSectionEntries(file, *language.ResSection);
    }
    form.EntryKeys = TKeyUniverse(form.Languages, false);
    form.ResStringKeys = TKeyUniverse(form.Languages, true);
}

void DropEntries(TFormOfFile& form)
{
    for (TLanguageOfForm& language : form.Languages) {
        language.Entries = {};
        language.ResStrings = {};
    }
    form.EntryKeys = {};
    form.ResStringKeys = {};
}

std::string LanguageLabel(const std::string& language)
{
    return language.empty() ? std::string("(empty name)") : language;
}

} // namespace xktcli
