/*
 * Works out which writes bring a translated file into the language file, and applies them as a
 * separate step. The planner looks up each given unit by its case-folded context, sorts it into
 * one of the plan's lists or counts it as unchanged, and collects refusals instead of stopping at
 * the first. One refusal is enough to discard the plan, so the INI object is touched only by a
 * plan in which every unit was accepted or deliberately passed over.
 */
#include "Import.h"

#include <algorithm>
#include <unordered_map>

#include "ExchangeErrors.h"
#include "SourceRecord.h"

namespace exchange {

namespace {

// Limits both the refusals listed in the message and the searches for a similar name.
constexpr std::size_t MaxReportedRefusals = 10;

// Levenshtein distance of the two names, ignoring ASCII case.
std::size_t NameDistance(std::string_view a, std::string_view b)
{
    // Only one row of the distance table is kept. For "ab" and "ac" it starts as 0 1 2, becomes 1
    // 0 1 after "a" and 2 1 1 after "b", so the distance is 1.
    const std::string x = vcl::IniNameKey(a);
    const std::string y = vcl::IniNameKey(b);
    std::vector<std::size_t> row(y.size() + 1);
    for (std::size_t j = 0; j <= y.size(); ++j)
        row[j] = j;
    for (std::size_t i = 1; i <= x.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= y.size(); ++j) {
            // The old value is saved before it is overwritten, because the next column needs it as
            // its diagonal.
            const std::size_t above = row[j];
            row[j] = std::min({ row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1) });
            diagonal = above;
        }
    }
    return row[y.size()];
}

std::string NearestContext(const TCatalog& catalog, std::string_view context)
{
    const TUnit* nearest = nullptr;
    std::size_t best = 0;
    for (const TUnit& unit : catalog.Units) {
        const std::size_t distance = NameDistance(unit.Context, context);
        // The strict comparison lets the first unit win a tie. The result is empty when the
        // catalog has no units.
        if (!nearest || distance < best) {
            nearest = &unit;
            best = distance;
        }
    }
    return nearest ? nearest->Context : std::string();
}

// Plans one import and is used once, since Plan moves the result out. It keeps references to the
// catalog and the file, and FUnits points into catalog.Units, so both must outlive it and the
// units must not be moved meanwhile.
class TImportPlanner {
public:
    TImportPlanner(const TCatalog& catalog, const TExchangeFile& file)
        : FCatalog(catalog)
        , FFile(file)
    {
        // emplace keeps the first unit when two contexts differ only in case.
        for (const TUnit& unit : catalog.Units)
            FUnits.emplace(vcl::IniNameKey(unit.Context), &unit);
    }

    TImportPlan Plan()
    {
        // All units are planned before anything is raised, so that one run reports the refusals
        // together.
        for (const TTranslatedUnit& given : FFile.Units)
            PlanUnit(given);
        if (!FRefusals.empty())
            RaiseRefusals();
        return std::move(FPlan);
    }

private:
    std::string Place(const TTranslatedUnit& given) const
    {
        return FFile.FileName + (given.Line > 0 ? ":" + std::to_string(given.Line) : "") + ": ";
    }

    void Refuse(const std::string& text) { FRefusals.push_back(text); }

    // The order of the tests matters: an unknown context is refused even when its translation is
    // empty, and an empty translation is listed as empty even when it is marked for review.
    void PlanUnit(const TTranslatedUnit& given)
    {
        auto it = FUnits.find(vcl::IniNameKey(given.Context));
        if (it == FUnits.end()) {
            RefuseUnknown(given);
            return;
        }
        const TUnit& unit = *it->second;
        if (given.Translation.empty()) {
            FPlan.Empty.push_back(unit.Context);
            return;
        }
        if (given.NeedsReview) {
            FPlan.NeedsReview.push_back(unit.Context + " (" + given.ReviewState + ")");
            return;
        }
        const bool sameText = unit.Translation && *unit.Translation == given.Translation;
        // The same text still needs a write when the stored translation is stale and the
        // translator worked from the current source: that confirms it. If it was made from another
        // source, it counts as unchanged and stays stale.
        if (sameText && !(unit.Stale && given.Source == unit.Source)) {
            ++FPlan.Unchanged;
            return;
        }
        // The fingerprint is of the source the translator saw, not the catalog's current one, so a
        // translation of an older text is not recorded as made from the new one.
        const TSourceMark mark { SourceFingerprint(given.Source), FCatalog.SourceLanguage };
        const TImportWrite record { std::string(SourceRecordSection),
            SourceRecordKey(FCatalog.Language, unit.Context), SourceRecordValue(mark) };
        // A confirmed translation gets a new record only; its text is already in place.
        if (sameText) {
            FPlan.Writes.push_back(record);
            FPlan.Confirmed.push_back(unit.Context);
            return;
        }
        try {
            // The encoder throws before anything is appended, so a refused text leaves neither a
            // value nor a record in the plan.
            FPlan.Writes.push_back({ unit.Section, unit.Key,
                EncodeStoredText(given.Translation, unit.Kind, unit.CharsetTail, unit.Context) });
        } catch (const EExchangeError& e) {
            Refuse(Place(given) + e.what());
            return;
        }
        FPlan.Writes.push_back(record);
        FPlan.Imported.push_back(unit.Context);
        if (given.Source != unit.Source)
            FPlan.FromOlderSource.push_back(unit.Context);
    }

    void RefuseUnknown(const TTranslatedUnit& given)
    {
        std::string text = Place(given) + given.Context
            + ": the language file has no such key in the source language " + FCatalog.SourceLanguage;
        // A suggestion costs a pass over the units: only for those reported.
        if (FRefusals.size() < MaxReportedRefusals) {
            const std::string nearest = NearestContext(FCatalog, given.Context);
            if (!nearest.empty())
                text += "; did you mean " + nearest + "?";
        }
        Refuse(text);
    }

    // With 13 refusals the message lists 10 and ends with "and 3 more unit(s) refused".
    [[noreturn]] void RaiseRefusals() const
    {
        std::string text = "nothing imported from " + FFile.FileName + ":";
        for (std::size_t i = 0; i < std::min(FRefusals.size(), MaxReportedRefusals); ++i)
            text += "\n" + FRefusals[i];
        if (FRefusals.size() > MaxReportedRefusals)
            text += "\nand " + std::to_string(FRefusals.size() - MaxReportedRefusals)
                + " more unit(s) refused";
        throw EExchangeError(text);
    }

    const TCatalog& FCatalog;
    const TExchangeFile& FFile;
    std::unordered_map<std::string, const TUnit*> FUnits; // IniNameKey(context)
    std::vector<std::string> FRefusals;
    TImportPlan FPlan;
};

} // namespace

std::string ImportLanguage(const TExchangeFile& file, const std::optional<std::string>& given)
{
    // Needed even when the language is given, because a source record names the source language as
    // well.
    if (file.SourceLanguage.empty())
        throw EExchangeError(file.FileName
            + ": the file does not name its source language (PO header X-Source-Language, XLIFF "
              "source-language)");
    // The comparison ignores case, and the spelling given by the caller is the one returned below.
    if (given && !file.Language.empty() && !vcl::SameIniName(*given, file.Language))
        throw EExchangeError(
            file.FileName + ": the file holds the language " + file.Language + ", not " + *given);
    if (given)
        return *given;
    if (file.Language.empty())
        throw EExchangeError(file.FileName + ": the file does not name its language; give --language");
    return file.Language;
}

TImportPlan PlanImport(const TCatalog& catalog, const TExchangeFile& file)
{
    return TImportPlanner(catalog, file).Plan();
}

void ApplyImport(vcl::TIniFile& ini, const TImportPlan& plan)
{
    // Writes go in plan order, so if a key occurs twice the later value is written last.
    for (const TImportWrite& write : plan.Writes)
        ini.WriteString(write.Section, write.Key, write.Value);
}

} // namespace exchange
