/*
 * Each unit is given one state and added to the totals of its form. Count gets the form's running
 * status from StatusOf, and Take moves the statuses out in the order its caller lists the forms,
 * leaving the counter empty.
 */
#include "Status.h"

#include <unordered_map>

namespace exchange {

TUnitState StateOf(const TUnit& unit)
{
    // This test comes first because the last line dereferences Translation. Staleness comes before
    // the comparison, so a stale text that equals its source is Stale, not Identical.
    if (!unit.Translated())
        return TUnitState::Untranslated;
    if (unit.Stale)
        return TUnitState::Stale;
    return *unit.Translation == unit.Source ? TUnitState::Identical : TUnitState::Translated;
}

std::string_view StateName(TUnitState state)
{
    switch (state) {
    case TUnitState::Translated:
        return "translated";
    case TUnitState::Identical:
        return "identical";
    case TUnitState::Untranslated:
        return "untranslated";
    case TUnitState::Stale:
        return "stale";
    }
    return {};
}

std::size_t TFormStatus::DonePercent() const
{
    // Translated includes Identical, hence the subtraction: 3 units with 2 translated, 1 of them
    // identical, give 1 * 100 / 3 = 33. A form without units counts as done.
    return Units == 0 ? 100 : (Translated - Identical) * 100 / Units;
}

// A form's source units come together, so that only a text of a form file
// is looked for among the forms counted before.
TFormStatus& TStatusCounter::StatusOf(const TUnit& unit)
{
    if (!FCounted.empty() && vcl::SameIniName(FCounted.back().Form, unit.Form))
        return FCounted.back();
    if (unit.NotInSource)
        for (TFormStatus& status : FCounted)
            if (vcl::SameIniName(status.Form, unit.Form))
                return status;
    FCounted.push_back({ unit.Form, 0, 0, 0, 0, 0, 0, {} });
    return FCounted.back();
}

void TStatusCounter::Count(const TUnit& unit)
{
    TFormStatus& status = StatusOf(unit);
    ++status.Units;
    // Counted beside the state, not instead of it, so such a unit also appears in one of the state
    // totals.
    status.NotInSource += unit.NotInSource ? 1 : 0;
    const TUnitState state = StateOf(unit);
    switch (state) {
    case TUnitState::Identical:
        ++status.Identical;
        ++status.Translated;
        break;
    case TUnitState::Translated:
        ++status.Translated;
        break;
    case TUnitState::Untranslated:
        ++status.Untranslated;
        break;
    case TUnitState::Stale:
        ++status.Stale;
        break;
    }
    if (FListOpen && state != TUnitState::Translated)
        status.Open.push_back({ unit.Context, unit.Source, state });
}

std::vector<TFormStatus> TStatusCounter::Take(const std::vector<std::string>& forms)
{
    std::unordered_map<std::string, std::size_t> counted; // IniNameKey(form)
    for (std::size_t i = 0; i < FCounted.size(); ++i)
        counted.emplace(vcl::IniNameKey(FCounted[i].Form), i);
    std::vector<TFormStatus> statuses;
    statuses.reserve(forms.size());
    for (const std::string& form : forms) {
        auto it = counted.find(vcl::IniNameKey(form));
        if (it == counted.end())
            statuses.push_back({ form, 0, 0, 0, 0, 0, 0, {} });
        else
            statuses.push_back(std::move(FCounted[it->second]));
    }
    FCounted.clear();
    return statuses;
}

} // namespace exchange
