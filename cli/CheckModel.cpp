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

// A language's sections are the form's and the resource strings' of one
// name but the suffix: where the other of the two stands, if the file has it.
std::optional<std::uint32_t> OtherSectionOf(const TCheckedFile& file, std::uint32_t header)
{
    const std::string_view section = file.SectionNameAt(header);
    return file.SectionHeader(IsResStringSection(section)
            ? std::string(section.substr(0, section.size() - ResStringsSuffix.size()))
            : std::string(section) + std::string(ResStringsSuffix));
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
    template <class FEachKey>
    explicit TRepeatedHashes(std::size_t keys, FEachKey&& eachKey)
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
    // With the keys known, the bits are made once at their size.
    FHas.assign((FCount * FLanguageCount + 63) / 64, 0);
    for (std::size_t r = 0; r < form.FRead.size(); ++r) {
        const auto [begin, end] = form.LinesOf(r, resStrings);
        for (std::uint32_t position = begin; position < end; ++position) {
            const std::size_t bit = KeyOfEntry(position) * FLanguageCount + form.FRead[r].Language;
            FHas[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
    }
}

bool TKeyUniverse::AddKeys(const TFormOfFile& form, bool resStrings, const TRepeatedHashes& repeated)
{
    const std::size_t languages = FLanguageCount;
    FCount = 0;
    FFirst.clear();
    FFirstBefore.clear();
    // A key not met before is added, where it is first met.
    for (std::size_t r = 0; r < form.FRead.size(); ++r) {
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
            }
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

TFormOfFile::TLanguageSections TFormOfFile::SectionsOf(std::size_t l) const
{
    const std::uint32_t header = FLanguageHeaders[l];
    const std::uint32_t other
        = (*FHasOther)[FFirstLanguage + l] ? OtherSectionOf(*FFile, header).value() : NoSection;
    if (IsResStringSection(FFile->SectionNameAt(header)))
        return { other, header };
    return { header, other };
}

std::string_view TFormOfFile::LanguageName(std::size_t l) const
{
    return LanguageOfSection(FFile->SectionNameAt(FLanguageHeaders[l]));
}

TLanguageOfForm TFormOfFile::Language(std::size_t l) const
{
    const TLanguageSections sections = SectionsOf(l);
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
    , FHeaders(file.TakeDottedHeaders())
{
    const auto formNameAt = [&](std::size_t i) { return FormOfSection(file.SectionNameAt(FHeaders[i])); };
    const auto eachFormName = [&](auto&& name) {
        for (std::size_t i = 0; i < FHeaders.size(); ++i)
            name(formNameAt(i));
    };
    // Only forms whose hash repeats are indexed: a file of many forms of
    // one section each takes no index of them.
    const TRepeatedHashes repeated(FHeaders.size(), eachFormName);
    std::size_t indexed = 0;
    eachFormName([&](std::string_view name) { indexed += repeated.MayRepeat(name); });
    // First FStarts[f] is where the first header of form f stands in
    // FHeaders, which is in file order.
    vcl::TIniOffsetIndex index; // of the forms, by name
    const auto sameForm = [&](std::string_view name) {
        return [&, name](std::uint32_t form) { return vcl::SameIniName(formNameAt(FStarts[form]), name); };
    };
    // The form of the header at `i`, once the index is made: a form whose hash
    // is its own is first met there.
    const auto formOf = [&](std::size_t i) {
        const std::string_view name = formNameAt(i);
        if (repeated.MayRepeat(name))
            return *index.Find(NameHash(name), sameForm(name));
        return static_cast<std::uint32_t>(
            std::lower_bound(FStarts.begin(), FStarts.end(), i) - FStarts.begin());
    };
    bool grouped = true; // each form's headers stand together: FHeaders is in form order already
    index.Fill(indexed, [&] {
        FStarts.clear();
        FStarts.reserve(FHeaders.size() - indexed + index.Room() + 1);
        grouped = true;
        for (std::size_t i = 0; i < FHeaders.size(); ++i) {
            const std::string_view name = formNameAt(i);
            vcl::TIniOffsetIndex::TPlaced placed { vcl::TIniOffsetIndex::TAdded::Added,
                static_cast<std::uint32_t>(FStarts.size()) };
            if (repeated.MayRepeat(name))
                placed = index.Place(NameHash(name), placed.Offset, sameForm(name));
            if (placed.Result == vcl::TIniOffsetIndex::TAdded::Full)
                return false;
            if (placed.Result == vcl::TIniOffsetIndex::TAdded::Added)
                FStarts.push_back(static_cast<std::uint32_t>(i));
            grouped = grouped && placed.Offset + 1 == FStarts.size();
        }
        return true;
    });
    if (!grouped)
        GroupByForm(formOf);
    FStarts.push_back(static_cast<std::uint32_t>(FHeaders.size()));
    KeepFirstOfEachLanguage();
}

template <class FFormOf> void TFormsOfFile::GroupByForm(FFormOf&& formOf)
{
    // Counted by form, then placed: next[f] is first where the next of form
    // f goes, and so at the end where form f + 1 starts.
    std::vector<std::uint32_t> next(FStarts.size());
    for (std::size_t i = 0; i < FHeaders.size(); ++i)
        ++next[formOf(i)];
    std::uint32_t start = 0;
    for (std::uint32_t& count : next)
        start += std::exchange(count, start);
    std::vector<std::uint32_t> starts = next;
    std::vector<std::uint32_t> byForm(FHeaders.size());
    for (std::size_t i = 0; i < FHeaders.size(); ++i)
        byForm[next[formOf(i)]++] = FHeaders[i];
    FHeaders = std::move(byForm);
    FStarts = std::move(starts);
}

void TFormsOfFile::KeepFirstOfEachLanguage()
{
    FHasOther.reserve(FHeaders.size());
    std::uint32_t kept = 0;
    std::uint32_t begin = 0;
    for (std::size_t f = 0; f + 1 < FStarts.size(); ++f) {
        const std::uint32_t end = FStarts[f + 1];
        FStarts[f] = kept;
        for (std::uint32_t i = begin; i < end; ++i) {
            const std::optional<std::uint32_t> other = OtherSectionOf(*FFile, FHeaders[i]);
            if (!other || *other > FHeaders[i]) {
                FHasOther.push_back(other.has_value());
                FHeaders[kept++] = FHeaders[i];
            }
        }
        begin = end;
    }
    FStarts.back() = kept;
    FHeaders.resize(kept);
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
    form.FLanguageHeaders = FHeaders.data() + FStarts[f];
    form.FHasOther = &FHasOther;
    form.FFirstLanguage = FStarts[f];
    form.FLanguageCount = FStarts[f + 1] - FStarts[f];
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
    for (std::size_t l = 0; l < form.FLanguageCount; ++l) {
        const TFormOfFile::TLanguageSections sections = form.SectionsOf(l);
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
    for (std::size_t l = 0; l < form.FLanguageCount; ++l) {
        const TFormOfFile::TLanguageSections sections = form.SectionsOf(l);
        const auto entries = static_cast<std::uint32_t>(form.FLines.size());
        const std::uint32_t resStrings = read(sections.FormHeader);
        if (read(sections.ResHeader) != entries)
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
