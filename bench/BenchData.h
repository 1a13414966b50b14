// The benchmark's data: a deterministic generator of language files and of
// the matching form files, and the forms themselves built in memory.
#pragma once

#include <string>
#include <vector>

#include "vcl/Forms.h"

namespace xktbench {

// How big a generated application is. The file grows with the product of
// all three; resource strings per section grow with the components.
struct TBenchShape {
    std::string Label; // "0.5MB", "5MB", "50MB"
    int Languages = 20;
    int Forms = 10;
    int Components = 2000;

    int ResStrings() const { return Components / 2; }
    // The form the switching workloads work on: in the middle of the file.
    int WorkForm() const { return Forms / 2; }
    // The language whose section the Section workload reads: in the middle too.
    int MiddleLanguage() const { return Languages / 2; }
};

// The three sizes, each ten times the one before.
const std::vector<TBenchShape>& StandardShapes();
// A standard size or the one ten times the largest (500MB, 20,000
// components), which is only generated when asked for; null if none.
const TBenchShape* FindShape(const std::string& label);

std::string LanguageName(int language);
std::string FormName(int form);
std::string ComponentName(int component);

// Every tenth component is a header control with this many sections.
inline constexpr int HeaderSections = 5;
bool IsHeaderControl(int component);

// The components whose Caption (Text for edit boxes, the first section for
// header controls) the Capture workload empties: a quarter of them.
bool IsEmptiedInCapture(int component);

// The file's line ending; what a Windows tool writes.
inline constexpr const char* LangFileLineBreak = "\r\n";

// Writes the language file of the whole application; returns its size in bytes.
std::size_t WriteLangFile(const std::string& path, const TBenchShape& shape);
// Writes the form file of one form as it looks with the language's texts;
// returns its size in bytes.
std::size_t WriteFormFile(const std::string& path, const TBenchShape& shape, int form, int language);

// Names `form` and gives it the components of that form, texts empty.
void BuildForm(vcl::TForm& form, const TBenchShape& shape, int formIndex);
// Empties the texts that IsEmptiedInCapture selects.
void EmptyCapturedTexts(vcl::TForm& form, const TBenchShape& shape);

// The names a program looks its resource strings up by: the numbers, and
// the other names in another case than the file stores them.
std::vector<int> ResStringNumbers(const TBenchShape& shape);
std::vector<std::string> ResStringNames(const TBenchShape& shape);

} // namespace xktbench
