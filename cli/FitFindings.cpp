/*
 * Lays a form out in each of its languages and pairs each text that does not fit with its place.
 * DrawLanguages gathers the findings per language, and FitLine turns one into a line of output.
 */
#include "FitFindings.h"

#include "Errors.h"

namespace xktcli {

std::vector<TLanguageDrawing> DrawLanguages(const TFormDrawing& drawing)
{
    std::vector<TLanguageDrawing> drawings;
    for (const std::string& language : drawing.Languages()) {
        TLanguageDrawing d { language, drawing.LayOut(language), {} };
        for (xktrender::TFitProblem& problem : xktrender::CheckFit(d.Layout, drawing.Measure())) {
            // Looked up before the problem is moved into the finding, because the lookup needs its
            // key. A line of 0 selects the form file's name.
            const TTextPlace place = drawing.EntryPlace(language, problem.Key);
            d.Findings.push_back({ language, place.Line > 0 ? drawing.LangFileName() : drawing.FormFileName(),
                place.Line, place.Column, std::move(problem) });
        }
        drawings.push_back(std::move(d));
    }
    return drawings;
}

std::string FitLine(const TFitFinding& finding)
{
    return PlacePrefix(finding.FileName, finding.Line, finding.Column) + finding.Language + ": "
        + finding.Problem.Key + ": " + finding.Problem.Message;
}

} // namespace xktcli
