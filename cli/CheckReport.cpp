/*
 * Gathers the problems that checks find and writes them out sorted by place. Problems pile up in
 * FRun; when their estimated size reaches RunBytes, they are sorted and handed to FRuns as one
 * run. Print sorts the rest and writes it directly, or adds it as the last run and merges them
 * all. A problem carries only its file's number, which is turned back into a name when it is
 * printed.
 */
#include "CheckReport.h"

#include <algorithm>
#include <ostream>
#include <tuple>

#include "Errors.h"
#include "TextOut.h"

namespace xktcli {

namespace {

// Where a text longer than MaxShownLength is cut: not inside a UTF-8 sequence.
std::size_t CutAt(std::string_view text)
{
    std::size_t cut = MaxShownLength;
    // The text is longer than MaxShownLength, so text[cut], the first byte left out, exists. While
    // it is a continuation byte the cut moves back: a three-byte character at bytes 199 to 201
    // moves it from 200 to 199.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return cut;
}

std::string LengthNote(std::string_view text)
{
    return "... (" + std::to_string(text.size()) + " bytes)";
}

} // namespace

std::string Shown(std::string_view text)
{
    if (text.size() <= MaxShownLength)
        return std::string(text);
    return std::string(text.substr(0, CutAt(text))) + LengthNote(text);
}

std::string ShownQuoted(std::string_view text)
{
    if (text.size() <= MaxShownLength)
        return QuotedText(text);
    return QuotedText(text.substr(0, CutAt(text))) + LengthNote(text);
}

void TReport::Add(int file, const std::string& fileName, TTextPlace place, const std::string& text)
{
    // File numbers may arrive in any order. If file 3 comes first, the table grows to four names,
    // and the other three stay empty until a problem names them.
    if (FFileNames.size() <= static_cast<std::size_t>(file))
        FFileNames.resize(static_cast<std::size_t>(file) + 1);
    if (FFileNames[static_cast<std::size_t>(file)].empty())
        FFileNames[static_cast<std::size_t>(file)] = fileName;
    FRun.push_back({ file, place.Line, place.Column, text });
    FRunBytes += sizeof(TPlacedProblem) + FRun.back().Text.size();
    ++FCount;
    if (FRunBytes < RunBytes)
        return;
    if (!FRuns)
        FRuns.emplace();
    SortRun();
    FRuns->Add(FRun);
    FRun.clear();
    FRunBytes = 0;
}

void TReport::SortRun()
{
    // The sort has to be stable: problems that PlacedBefore does not tell apart keep the order in
    // which they were added.
    std::stable_sort(FRun.begin(), FRun.end(), PlacedBefore);
}

void TReport::Print(std::ostream& out)
{
    SortRun();
    // No run has gone out, so everything is still in FRun and there is nothing to merge.
    if (!FRuns) {
        for (const TPlacedProblem& p : FRun)
            PrintProblem(out, p);
        return;
    }
    if (!FRun.empty())
        FRuns->Add(FRun);
    FRun = {};
    FRuns->Merge([&](const TPlacedProblem& p) { PrintProblem(out, p); });
}

void TReport::PrintProblem(std::ostream& out, const TPlacedProblem& p) const
{
    out << PlacePrefix(FFileNames[static_cast<std::size_t>(p.File)], p.Line, p.Column) << p.Text << '\n';
}

TTextPlace TLangFileReport::PlaceOf(
    const std::optional<std::string_view>& section, std::string_view key) const
{
    return section ? FFile.PlaceOf(*section, key) : TTextPlace {};
}

TTextPlace TLangFileReport::SectionPlace(const std::optional<std::string_view>& section) const
{
    return section ? FFile.SectionPlace(*section) : TTextPlace {};
}

void TLangFileReport::Problem(TTextPlace place, const std::string& text) const
{
    FReport.Add(0, FFile.FileName(), place, text);
}

} // namespace xktcli
