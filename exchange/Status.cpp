#include "Status.h"

#include <unordered_map>

namespace exchange {

TUnitState StateOf(const TUnit& unit)
{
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
    return Units == 0 ? 100 : (Translated - Identical) * 100 / Units;
}

std::vector<TFormStatus> CountStatus(const TCatalog& catalog)
{
    std::vector<TFormStatus> forms;
    std::unordered_map<std::string, std::size_t> index; // IniNameKey(form)
    for (const std::string& form : catalog.Forms) {
        index.emplace(vcl::IniNameKey(form), forms.size());
        forms.push_back({ form, 0, 0, 0, 0, 0, 0, {} });
    }
    for (const TUnit& unit : catalog.Units) {
        TFormStatus& status = forms[index.at(vcl::IniNameKey(unit.Form))];
        ++status.Units;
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
        if (state != TUnitState::Translated)
            status.Open.push_back(&unit);
    }
    return forms;
}

} // namespace exchange
