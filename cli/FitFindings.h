// The fit of a form's texts in each language its language file has for it.
#pragma once

#include <string>
#include <vector>

#include "FormDrawing.h"

namespace xktcli {

struct TFitFinding {
    std::string Language;
    std::string FileName; // the language file where it holds the key, else the form file
    int Line = 0; // of the key's entry; 0 when the language file lacks it
    int Column = 0;
    xktrender::TFitProblem Problem;
};

struct TLanguageDrawing {
    std::string Language;
    xktrender::TFormLayout Layout;
    std::vector<TFitFinding> Findings;
};

// The form switched to each language in the file's order, laid out and
// checked.
std::vector<TLanguageDrawing> DrawLanguages(const TFormDrawing& drawing);

// "lang.ini:12:1: German: OkButton.C: text 97 px wide, control 67 px (+45%)".
std::string FitLine(const TFitFinding& finding);

} // namespace xktcli
