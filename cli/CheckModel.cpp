#include "CheckModel.h"

#include "Errors.h"

namespace xktcli {

namespace {

constexpr std::string_view ResStringsSuffix = ".ResStrings";

bool EndsWithIniName(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && vcl::SameIniName(text.substr(text.size() - suffix.size()), suffix);
}

std::size_t NameHash(std::string_view name)
{
    return vcl::TIniNameHash {}(name);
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

[[noreturn]] void RefuseKeyLanguagePairs(
    const TCheckedFile& file, const std::string& form, std::size_t languages, bool resStrings)
{
    throw EInputError(file.FileName(),
        "form " + form + ": " + std::to_string(languages) + " languages with more "
            + (resStrings ? "resource string names" : "entry keys")
            + " between them than check compares (at most " + std::to_string(CheckMaxKeyLanguagePairs)
            + " pairs of a key and a language)");
}

} // namespace

TSectionEntries::TSectionEntries(const TCheckedFile& file, std::string_view section)
    : FFile(&file)
{
    file.ForEachFirstEntry(section, [&](std::uint32_t line) { FLines.push_back(line); });
    FLines.shrink_to_fit();
}

bool TSectionEntries::Has(std::string_view key) const
{
    auto same = [&](std::uint32_t i) { return vcl::SameIniName(Key(i), key); };
    if (!FIndexed) {
        FIndex.Reset(FLines.size());
        for (std::size_t i = 0; i < FLines.size(); ++i)
            FIndex.Add(NameHash(Key(i)), static_cast<std::uint32_t>(i),
                [&](std::uint32_t j) { return vcl::SameIniName(Key(j), Key(i)); });
        FIndexed = true;
    }
    return FIndex.Find(NameHash(key), same).has_value();
}

TKeyUniverse::TKeyUniverse(const TCheckedFile& file, const std::string& form,
    const std::vector<TLanguageOfForm>& languages, bool resStrings)
    : FFile(&file)
    , FLanguages(&languages)
{
    std::size_t entries = 0;
    for (const TLanguageOfForm& language : languages)
        entries += language.Of(resStrings).size();
    FIndex.Reset(entries);
    FKeyLines.reserve(entries);
    // Each entry's key is looked up once; a key not met before is added,
    // with a row of bits for the languages.
    for (std::size_t l = 0; l < languages.size(); ++l) {
        const TSectionEntries& section = languages[l].Of(resStrings);
        for (std::size_t i = 0; i < section.size(); ++i) {
            const std::string_view key = section.Key(i);
            const std::size_t hash = NameHash(key);
            const auto same = [&](std::uint32_t other) { return vcl::SameIniName(Key(other), key); };
            std::optional<std::uint32_t> k = FIndex.Find(hash, same);
            if (!k) {
                if ((FKeyLines.size() + 1) * languages.size() > CheckMaxKeyLanguagePairs)
                    RefuseKeyLanguagePairs(file, form, languages.size(), resStrings);
                k = static_cast<std::uint32_t>(FKeyLines.size());
                FIndex.Add(hash, *k, same);
                FKeyLines.push_back(section.Line(i));
                FHas.resize((FKeyLines.size() * languages.size() + 63) / 64);
            }
            const std::size_t bit = *k * languages.size() + l;
            FHas[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    }
}

std::optional<std::size_t> TKeyUniverse::Find(std::string_view key) const
{
    return FIndex.Find(NameHash(key), [&](std::uint32_t k) { return vcl::SameIniName(Key(k), key); });
}

const std::string& TKeyUniverse::Owner(std::size_t key) const
{
    std::size_t l = 0;
    while (!Has(key, l))
        ++l;
    return (*FLanguages)[l].Language;
}

std::size_t TKeyUniverse::Having(std::size_t key) const
{
    std::size_t count = 0;
    for (std::size_t l = 0; l < FLanguages->size(); ++l)
        count += Has(key, l);
    return count;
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
            language.Entries = TSectionEntries(file, *language.FormSection);
        if (language.ResSection)
            language.ResStrings = TSectionEntries(file, *language.ResSection);
    }
    form.EntryKeys = TKeyUniverse(file, form.Form, form.Languages, false);
    form.ResStringKeys = TKeyUniverse(file, form.Form, form.Languages, true);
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
