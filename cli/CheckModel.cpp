#include "CheckModel.h"

#include <algorithm>
#include <bit>
#include <utility>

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

// The part of a dotted section's name before its first ".".
std::string_view LanguageOfSection(std::string_view section)
{
    return section.substr(0, section.find('.'));
}

bool IsResStringSection(std::string_view section)
{
    return EndsWithIniName(section.substr(section.find('.') + 1), ResStringsSuffix);
}

// The part after the first ".", without a ".ResStrings" at its end.
std::string_view FormOfSection(std::string_view section)
{
    const std::string_view form = section.substr(section.find('.') + 1);
    return IsResStringSection(section) ? form.substr(0, form.size() - ResStringsSuffix.size()) : form;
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

// Which hashes of a form's keys more than one entry has, told apart by a
// slot of a few bits each: two entries of one key always share a slot, an
// entry alone in its slot has a key no other entry has. A key mistaken for
// a repeated one is only indexed when it need not be.
class TRepeatedHashes {
public:
    template <class FEachKey> explicit TRepeatedHashes(std::size_t keys, FEachKey&& eachKey)
        : FMask(std::bit_ceil(std::max<std::size_t>(4 * keys, 64)) - 1)
        , FOnce((FMask + 1) / 64)
        , FMore((FMask + 1) / 64)
    {
        eachKey([&](std::string_view key) {
            const std::size_t slot = Slot(key);
            std::uint64_t& once = FOnce[slot / 64];
            const std::uint64_t bit = std::uint64_t(1) << (slot % 64);
            if (once & bit)
                FMore[slot / 64] |= bit;
            once |= bit;
        });
    }

    bool MayRepeat(std::string_view key) const
    {
        const std::size_t slot = Slot(key);
        return (FMore[slot / 64] >> (slot % 64)) & 1;
    }

private:
    std::size_t Slot(std::string_view key) const { return vcl::IniNameHash32(key) & FMask; }

    std::size_t FMask;
    std::vector<std::uint64_t> FOnce;
    std::vector<std::uint64_t> FMore;
};

TKeyUniverse::TKeyUniverse(const TCheckedFile& file, const TFormOfFile& form, bool resStrings)
    : FFile(&file)
    , FForm(&form)
    , FLanguageCount(form.LanguageCount())
{
    const auto eachKey = [&](auto&& key) {
        for (std::size_t r = 0; r < form.FRead.size(); ++r) {
            const auto [begin, end] = form.LinesOf(r, resStrings);
            for (std::uint32_t position = begin; position < end; ++position)
                key(FFile->KeyAt(form.FLines[position]));
        }
    };
    std::size_t entries = 0;
    eachKey([&](std::string_view) { ++entries; });
    const TRepeatedHashes repeated(entries, eachKey);
    std::size_t indexed = 0;
    eachKey([&](std::string_view key) { indexed += repeated.MayRepeat(key); });
    // Languages mostly have the same keys: the index starts with room for
    // a few of the entries and has room for all only when they need it.
    FIndex.Fill(indexed, [&] { return AddKeys(form, resStrings, repeated); });
}

bool TKeyUniverse::AddKeys(const TFormOfFile& form, bool resStrings, const TRepeatedHashes& repeated)
{
    const std::size_t languages = FLanguageCount;
    FCount = 0;
    FFirst.clear();
    FFirstBefore.clear();
    FHas.clear();
    // Each entry's key is looked up once; a key not met before is added,
    // with a row of bits for the languages.
    for (std::size_t r = 0; r < form.FRead.size(); ++r) {
        const std::size_t l = form.FRead[r].Language;
        const auto [begin, end] = form.LinesOf(r, resStrings);
        for (std::uint32_t position = begin; position < end; ++position) {
            const std::string_view key = FFile->KeyAt(form.FLines[position]);
            vcl::TIniOffsetIndex::TPlaced placed { vcl::TIniOffsetIndex::TAdded::Added, position };
            if (repeated.MayRepeat(key)) {
                const auto same = [&](std::uint32_t other) {
                    return vcl::SameIniName(FFile->KeyAt(form.FLines[other]), key);
                };
                placed = FIndex.Place(NameHash(key), position, same);
                if (placed.Result == vcl::TIniOffsetIndex::TAdded::Full)
                    return false;
            }
            if (placed.Result == vcl::TIniOffsetIndex::TAdded::Added) {
                if ((FCount + 1) * languages > CheckMaxKeyLanguagePairs)
                    RefuseKeyLanguagePairs(*FFile, form.Form, languages, resStrings);
                AddFirst(position);
                FHas.resize((FCount * languages + 63) / 64);
            }
            const std::size_t bit = KeyAt(placed.Offset) * languages + l;
            FHas[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    }
    return true;
}

void TKeyUniverse::AddFirst(std::size_t position)
{
    // Positions come in order: a word is made with the count of the keys
    // before it.
    while (FFirst.size() <= position / 64) {
        FFirst.push_back(0);
        FFirstBefore.push_back(static_cast<std::uint32_t>(FCount));
    }
    FFirst[position / 64] |= std::uint64_t(1) << (position % 64);
    ++FCount;
}

std::size_t TKeyUniverse::KeyAt(std::size_t position) const
{
    const std::uint64_t before = FFirst[position / 64] & ((std::uint64_t(1) << (position % 64)) - 1);
    return FFirstBefore[position / 64] + static_cast<std::size_t>(std::popcount(before));
}

std::string_view TKeyUniverse::Key(std::size_t key) const
{
    // The word where the key's bit is, then the bit: those of the keys
    // before it in the word cleared.
    const auto word = std::size_t(
        std::upper_bound(FFirstBefore.begin(), FFirstBefore.end(), key) - FFirstBefore.begin() - 1);
    std::uint64_t bits = FFirst[word];
    for (std::size_t k = FFirstBefore[word]; k < key; ++k)
        bits &= bits - 1;
    return FFile->KeyAt(FForm->FLines[word * 64 + static_cast<std::size_t>(std::countr_zero(bits))]);
}

std::size_t TKeyUniverse::KeyOfEntry(std::size_t position) const
{
    if (position / 64 < FFirst.size() && ((FFirst[position / 64] >> (position % 64)) & 1))
        return KeyAt(position);
    // A key met before: its hash repeats, and the index has its first entry.
    const std::string_view key = FFile->KeyAt(FForm->FLines[position]);
    return KeyAt(*FIndex.Find(NameHash(key),
        [&](std::uint32_t at) { return vcl::SameIniName(FFile->KeyAt(FForm->FLines[at]), key); }));
}

std::string_view TKeyUniverse::Owner(std::size_t key) const
{
    std::size_t l = 0;
    while (!Has(key, l))
        ++l;
    return FForm->LanguageName(l);
}

std::size_t TKeyUniverse::Having(std::size_t key) const
{
    std::size_t count = 0;
    for (std::size_t l = 0; l < FLanguageCount; ++l)
        count += Has(key, l);
    return count;
}

std::uint32_t TFormOfFile::FirstHeader(std::size_t l) const
{
    return std::min(FLanguages[l].FormHeader, FLanguages[l].ResHeader);
}

std::string_view TFormOfFile::LanguageName(std::size_t l) const
{
    return LanguageOfSection(FFile->SectionNameAt(FirstHeader(l)));
}

TLanguageOfForm TFormOfFile::Language(std::size_t l) const
{
    const TLanguageSections& sections = FLanguages[l];
    const auto nameAt = [&](std::uint32_t header) {
        return header == NoSection ? std::nullopt : std::optional(FFile->SectionNameAt(header));
    };
    const auto read = std::lower_bound(FRead.begin(), FRead.end(), l,
        [](const TReadLanguage& r, std::size_t language) { return r.Language < language; });
    if (read == FRead.end() || read->Language != l)
        return { LanguageName(l), nameAt(sections.FormHeader), nameAt(sections.ResHeader), {}, {} };
    const auto lines = [&](bool resStrings) {
        const auto [begin, end] = LinesOf(std::size_t(read - FRead.begin()), resStrings);
        return TSectionEntries(*FFile, FLines.data(), begin, end - begin);
    };
    return { LanguageName(l), nameAt(sections.FormHeader), nameAt(sections.ResHeader), lines(false),
        lines(true) };
}

std::pair<std::uint32_t, std::uint32_t> TFormOfFile::LinesOf(std::size_t read, bool resStrings) const
{
    if (!resStrings)
        return { FRead[read].Entries, FRead[read].ResStrings };
    return { FRead[read].ResStrings,
        read + 1 == FRead.size() ? static_cast<std::uint32_t>(FLines.size()) : FRead[read + 1].Entries };
}

TFormsOfFile::TFormsOfFile(TCheckedFile& file)
    : FFile(&file)
{
    const std::vector<std::uint32_t> dotted = file.TakeDottedHeaders();
    vcl::TIniOffsetIndex index; // of the forms, by name
    index.Reset(dotted.size());
    std::vector<std::uint32_t> firstHeaders; // of each form
    const auto formOf = [&](std::uint32_t header) {
        const std::string_view name = FormOfSection(file.SectionNameAt(header));
        const auto same = [&](std::uint32_t form) {
            return vcl::SameIniName(FormOfSection(file.SectionNameAt(firstHeaders[form])), name);
        };
        if (const std::optional<std::uint32_t> form = index.Find(NameHash(name), same))
            return *form;
        const auto form = static_cast<std::uint32_t>(firstHeaders.size());
        index.Add(NameHash(name), form, same);
        firstHeaders.push_back(header);
        return form;
    };
    // Counted by form, then placed: FStarts[f] is first where the next of
    // form f goes, and so at the end where form f + 1 starts.
    for (const std::uint32_t header : dotted) {
        const std::uint32_t form = formOf(header);
        if (form == FStarts.size())
            FStarts.push_back(0);
        ++FStarts[form];
    }
    std::uint32_t start = 0;
    for (std::uint32_t& count : FStarts)
        start += std::exchange(count, start);
    FHeaders.resize(dotted.size());
    for (const std::uint32_t header : dotted)
        FHeaders[FStarts[formOf(header)]++] = header;
    FStarts.insert(FStarts.begin(), 0);
    FStarts.shrink_to_fit();
}

std::string_view TFormsOfFile::Name(std::size_t form) const
{
    return FormOfSection(FFile->SectionNameAt(FHeaders[FStarts[form]]));
}

TFormOfFile TFormsOfFile::Read(std::size_t f) const
{
    TFormOfFile form;
    form.Form = std::string(Name(f));
    form.FFile = FFile;
    // A language's sections are the form's and the resource strings' of
    // one name but the suffix: the language is taken where the first of
    // them stands. Counted first, so that the list is made once at its size.
    const auto forEachLanguage = [&](auto&& language) {
        for (std::size_t i = FStarts[f]; i < FStarts[f + 1]; ++i) {
            const std::uint32_t header = FHeaders[i];
            const std::string_view section = FFile->SectionNameAt(header);
            const bool res = IsResStringSection(section);
            const std::optional<std::uint32_t> other = FFile->SectionHeader(res
                    ? std::string(section.substr(0, section.size() - ResStringsSuffix.size()))
                    : std::string(section) + std::string(ResStringsSuffix));
            if (other && *other < header)
                continue;
            const std::uint32_t otherHeader = other ? *other : TFormOfFile::NoSection;
            language(res ? TFormOfFile::TLanguageSections { otherHeader, header }
                         : TFormOfFile::TLanguageSections { header, otherHeader });
        }
    };
    std::size_t languages = 0;
    forEachLanguage([&](const TFormOfFile::TLanguageSections&) { ++languages; });
    form.FLanguages.reserve(languages);
    forEachLanguage(
        [&](const TFormOfFile::TLanguageSections& sections) { form.FLanguages.push_back(sections); });
    return form;
}

void ReadEntries(TFormOfFile& form, const TCheckedFile& file)
{
    // Counted first, so that the lists are made once at their size and not
    // grown to twice it: a form may have hundreds of thousands of languages.
    std::size_t reading = 0;
    std::size_t lines = 0;
    const auto count = [&](std::uint32_t header) {
        const std::size_t before = lines;
        if (header != TFormOfFile::NoSection)
            file.ForEachFirstEntry(header, [&](std::uint32_t) { ++lines; });
        return lines != before;
    };
    for (const TFormOfFile::TLanguageSections& sections : form.FLanguages) {
        const bool entries = count(sections.FormHeader);
        const bool resStrings = count(sections.ResHeader);
        reading += entries || resStrings;
    }
    form.FRead.reserve(reading);
    form.FLines.reserve(lines);

    const auto read = [&](std::uint32_t header) {
        if (header != TFormOfFile::NoSection)
            file.ForEachFirstEntry(header, [&](std::uint32_t line) { form.FLines.push_back(line); });
        return static_cast<std::uint32_t>(form.FLines.size());
    };
    for (std::size_t l = 0; l < form.FLanguages.size(); ++l) {
        const auto entries = static_cast<std::uint32_t>(form.FLines.size());
        const std::uint32_t resStrings = read(form.FLanguages[l].FormHeader);
        if (read(form.FLanguages[l].ResHeader) != entries)
            form.FRead.push_back({ static_cast<std::uint32_t>(l), entries, resStrings });
    }
    form.EntryKeys = TKeyUniverse(file, form, false);
    form.ResStringKeys = TKeyUniverse(file, form, true);
}

std::string LanguageLabel(std::string_view language)
{
    return language.empty() ? std::string("(empty name)") : std::string(language);
}

} // namespace xktcli
