#include <algorithm>

#include "Checks.h"
#include "LangFileText.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace {

// Two edits make a typo; more make another name.
constexpr std::size_t MaxTypoDistance = 2;
// Keys only one language has, times the keys it lacks, per language: past
// this the file is no translation of one form by another, and no key is
// taken for a typo.
constexpr std::size_t MaxTypoComparisons = 100000;

std::string TypoIndexName(std::string_view language, std::string_view key)
{
    return std::string(language) + "\n" + std::string(key);
}

// The names the typo indexes hold, for TNameIndex to compare.
auto TypoKeyAt(const TFormOfFile& form)
{
    return [&form](std::size_t i) { return TypoIndexName(form.Typos[i].Language, form.Typos[i].Key); };
}

auto TypoMeantAt(const TFormOfFile& form)
{
    return [&form](std::size_t i) { return TypoIndexName(form.Typos[i].Language, form.Typos[i].Meant); };
}

// Whether only one language of the form has each of its keys.
std::vector<bool> OnlyOneHas(const TFormOfFile& form)
{
    const TKeyUniverse& keys = form.EntryKeys;
    std::vector<bool> only(keys.Count());
    for (std::size_t k = 0; k < only.size(); ++k)
        only[k] = keys.Having(k) == 1;
    return only;
}

bool NamesAComponentOfTheForm(const TFormOfFile& form, std::string_view key)
{
    const std::string component = langfile::ParseEntry(std::string(key) + "=").ComponentName;
    return form.Root && (SameIniName(component, form.Root->Name()) || form.Root->FindComponent(component));
}

// The one lacked key of `keys` nearest to `key`, within MaxTypoDistance;
// none when two are as near.
const std::size_t* NearestKey(
    std::string_view key, const std::vector<std::size_t>& lacked, const TKeyUniverse& keys)
{
    const std::size_t* nearest = nullptr;
    std::size_t best = MaxTypoDistance + 1;
    bool tie = false;
    for (const std::size_t& candidate : lacked) {
        const std::size_t distance
            = EditDistance(IniNameKey(key), IniNameKey(keys.Key(candidate)), MaxTypoDistance);
        if (distance < best) {
            best = distance;
            nearest = &candidate;
            tie = false;
        } else if (distance == best) {
            tie = true;
        }
    }
    return tie ? nullptr : nearest;
}

void FindTyposOf(TFormOfFile& form, std::size_t l, const std::vector<bool>& onlyOneHas)
{
    const TLanguageOfForm language = form.Language(l);
    const TKeyUniverse& keys = form.EntryKeys;
    const auto isOwn = [&](std::size_t k) {
        return keys.Has(k, l) && onlyOneHas[k] && !NamesAComponentOfTheForm(form, keys.Key(k));
    };
    // Counted before they are listed, so that no list grows past the comparisons made.
    std::size_t lacking = 0;
    std::size_t owning = 0;
    for (std::size_t k = 0; k < keys.Count(); ++k) {
        lacking += !keys.Has(k, l);
        owning += isOwn(k);
    }
    if (lacking == 0 || owning == 0 || owning * lacking > MaxTypoComparisons)
        return;
    std::vector<std::size_t> lacked;
    std::vector<std::string_view> own; // in the language's order: it is the first to have them
    for (std::size_t k = 0; k < keys.Count(); ++k) {
        if (!keys.Has(k, l))
            lacked.push_back(k);
        else if (isOwn(k))
            own.push_back(keys.Key(k));
    }
    for (const std::string_view key : own) {
        const std::size_t* meant = NearestKey(key, lacked, keys);
        if (!meant)
            continue;
        const std::string_view meantKey = keys.Key(*meant);
        // A pair of keys each only one language has: the later language's is the typo.
        if (form.TypoFor(language.Language, meantKey) || form.TypoOf(keys.Owner(*meant), meantKey))
            continue;
        form.TypoKeys.Add(TypoIndexName(language.Language, key), form.Typos.size(), TypoKeyAt(form));
        form.TypoMeant.Add(TypoIndexName(language.Language, meantKey), form.Typos.size(), TypoMeantAt(form));
        form.Typos.push_back(
            { l, std::string(language.Language), std::string(key), std::string(meantKey), *meant });
    }
}

} // namespace

std::size_t EditDistance(std::string_view a, std::string_view b, std::size_t limit)
{
    const std::size_t longer = std::max(a.size(), b.size());
    if (longer - std::min(a.size(), b.size()) > limit)
        return limit + 1;
    // Only the cells within `limit` of the diagonal can stay within it.
    const std::size_t far = limit + 1;
    std::vector<std::size_t> previous(b.size() + 1, far), current(b.size() + 1, far);
    for (std::size_t j = 0; j <= std::min(b.size(), limit); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::fill(current.begin(), current.end(), far);
        if (i <= limit)
            current[0] = i;
        const std::size_t from = i > limit ? i - limit : 1;
        const std::size_t to = std::min(b.size(), i + limit);
        std::size_t rowBest = current[0];
        for (std::size_t j = from; j <= to; ++j) {
            const std::size_t substitution = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({ substitution, previous[j] + 1, current[j - 1] + 1, far });
            rowBest = std::min(rowBest, current[j]);
        }
        if (rowBest > limit)
            return far;
        std::swap(previous, current);
    }
    return std::min(previous[b.size()], far);
}

const TKeyTypo* TFormOfFile::TypoOf(std::string_view language, std::string_view key) const
{
    if (Typos.empty())
        return nullptr;
    const std::optional<std::size_t> index = TypoKeys.Find(TypoIndexName(language, key), TypoKeyAt(*this));
    return index ? &Typos[*index] : nullptr;
}

const TKeyTypo* TFormOfFile::TypoFor(std::string_view language, std::string_view meant) const
{
    if (Typos.empty())
        return nullptr;
    const std::optional<std::size_t> index
        = TypoMeant.Find(TypoIndexName(language, meant), TypoMeantAt(*this));
    return index ? &Typos[*index] : nullptr;
}

void FindTypos(TFormOfFile& form)
{
    if (form.LanguageCount() < 2)
        return;
    const std::vector<bool> onlyOneHas = OnlyOneHas(form);
    // Later languages first: the first is most often the one translated from.
    for (std::size_t l = form.LanguageCount(); l-- > 0;)
        FindTyposOf(form, l, onlyOneHas);
}

void CheckTypos(const TFormOfFile& form, const TLangFileReport& report)
{
    for (const TKeyTypo& typo : form.Typos) {
        const TLanguageOfForm language = form.Language(typo.Position);
        std::string text = Shown(typo.Key) + ": did you mean " + Shown(typo.Meant) + "? ["
            + std::string(*language.FormSection) + "] lacks " + Shown(typo.Meant) + ", which "
            + LanguageLabel(form.EntryKeys.Owner(typo.MeantKey)) + " has";
        if (form.Root)
            text += "; the next switch deletes " + Shown(typo.Key);
        report.Problem(report.PlaceOf(language.FormSection, typo.Key), text);
    }
}

} // namespace xktcli
