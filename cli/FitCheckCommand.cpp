// check --fit: whether every text of the forms fits its control in each
// language of the language file.
#include <ostream>

#include "Checks.h"
#include "FitFindings.h"
#include "TextOut.h"

namespace xktcli {

namespace {

// The separator stands before an item, so the last one has no comma after it: two findings give
// "\n  {...},\n  {...}", none gives {"problems": []}. A "line" of 0 means that "file" is the form
// file.
void PrintJson(const std::vector<TFitFinding>& findings, std::ostream& out)
{
    bool lossy = false;
    out << "{\"problems\": [";
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const TFitFinding& f = findings[i];
        out << (i ? ",\n  " : "\n  ") << "{\"file\": " << JsonString(f.FileName, lossy)
            << ", \"line\": " << f.Line << ", \"language\": " << JsonString(f.Language, lossy)
            << ", \"component\": " << JsonString(f.Problem.Component, lossy)
            << ", \"key\": " << JsonString(f.Problem.Key, lossy)
            << ", \"message\": " << JsonString(f.Problem.Message, lossy) << "}";
    }
    out << (findings.empty() ? "]}\n" : "\n]}\n");
}

} // namespace

// Findings of all forms are gathered before anything is printed, so a form that raises leaves no
// partial list. The result is 1 when a text does not fit, else 0.
int RunFitCheck(
    const std::vector<std::string>& formPaths, const std::string& langFile, bool json, std::ostream& out)
{
    std::vector<TFitFinding> findings;
    TDrawOptions options;
    options.LangFile = langFile;
    for (const std::string& path : formPaths) {
        const TFormDrawing drawing(path, options);
        // DrawLanguages returns its vector by value and the loop keeps it alive, so the findings
        // can be moved out of it.
        for (TLanguageDrawing& d : DrawLanguages(drawing))
            for (TFitFinding& f : d.Findings)
                findings.push_back(std::move(f));
    }
    if (json) {
        PrintJson(findings, out);
    } else {
        for (const TFitFinding& f : findings)
            out << FitLine(f) << '\n';
        if (findings.empty())
            out << "every text fits\n";
        else
            out << findings.size() << " text(s) do not fit\n";
    }
    return findings.empty() ? 0 : 1;
}

} // namespace xktcli
