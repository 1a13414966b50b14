// Whether each text of a laid-out form fits its control, measured as the
// form is drawn: a caption wider than its button, check box or radio button
// (after the box), a fixed-size label's text cut, an AutoSize label that
// runs past its parent or over a neighbour, a tab caption, header section,
// status panel or group caption wider than its item, a word-wrapped text
// taller than its control.
#pragma once

#include <string>
#include <vector>

#include "FormLayout.h"

namespace xktrender {

struct TFitProblem {
    std::string Component;
    // The language-file key that holds the text: "OkButton.C",
    // "HeaderControl1.1.T".
    std::string Key;
    // "text 97 px wide, control 75 px (+29%)": the control's figure is the
    // room its text has inside the border, box or margins.
    std::string Message;
    TRect Outline; // the control or item, in client coordinates
};

// The problems in the order of the form's controls.
std::vector<TFitProblem> CheckFit(const TFormLayout& layout, const TTextMeasure& measure);

} // namespace xktrender
