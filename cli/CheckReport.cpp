#include "CheckReport.h"

#include <algorithm>
#include <ostream>
#include <tuple>

#include "Errors.h"

namespace xktcli {

void TReport::Add(int file, const std::string& fileName, TTextPlace place, const std::string& text)
{
    FProblems.push_back(
        { file, place.Line, place.Column, PlacePrefix(fileName, place.Line, place.Column) + text });
}

void TReport::Print(std::ostream& out)
{
    std::stable_sort(FProblems.begin(), FProblems.end(), [](const TProblem& a, const TProblem& b) {
        return std::tie(a.File, a.Line, a.Column) < std::tie(b.File, b.Line, b.Column);
    });
    for (const TProblem& p : FProblems)
        out << p.Text << '\n';
}

TTextPlace TLangFileReport::PlaceOf(const std::optional<std::string>& section, const std::string& key) const
{
    if (!section)
        return {};
    if (const TTextEntry* entry = FText.FindEntry(*section, key))
        return entry->Place;
    return SectionPlace(section);
}

TTextPlace TLangFileReport::SectionPlace(const std::optional<std::string>& section) const
{
    const TTextSection* s = section ? FText.FindSection(*section) : nullptr;
    return s ? s->Place : TTextPlace {};
}

void TLangFileReport::Problem(TTextPlace place, const std::string& text) const
{
    FReport.Add(0, FText.FileName, place, text);
}

} // namespace xktcli
