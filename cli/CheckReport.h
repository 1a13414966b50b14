// The problems a check finds, each at its place, printed in the order of
// the files and then of the places, those of one place in the order found.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CheckedFile.h"
#include "LangFileText.h"
#include "ProblemRuns.h"

namespace xktcli {

// The longest key, name or value a problem shows whole. A longer one is
// cut there, at a character's start, and its length follows.
inline constexpr std::size_t MaxShownLength = 200;
// "KEY" or "FIRST 200 BYTES... (N bytes)".
std::string Shown(std::string_view text);
// QuotedText of the text, cut the same way.
std::string ShownQuoted(std::string_view text);

// A report holds about RunBytes of problems; more go, sorted, to a scratch
// file as runs, which Print merges.
class TReport {
public:
    static constexpr std::size_t RunBytes = std::size_t(256) << 10;

    // `file` orders the files: 0 the language file, then the FORM operands.
    void Add(int file, const std::string& fileName, TTextPlace place, const std::string& text);
    std::size_t Count() const { return FCount; }
    void Print(std::ostream& out);

private:
    void SortRun();
    void PrintProblem(std::ostream& out, const TPlacedProblem& p) const;

    std::vector<std::string> FFileNames; // by file; a problem's text goes without its file's name
    std::vector<TPlacedProblem> FRun; // the problems not in FRuns
    std::size_t FRunBytes = 0;
    std::size_t FCount = 0;
    std::optional<TProblemRuns> FRuns; // made at the first run that goes out
};

// Problems of the language file, placed where its text has the section or
// entry they are about.
class TLangFileReport {
public:
    TLangFileReport(const TCheckedFile& file, TReport& report)
        : FFile(file)
        , FReport(report)
    {
    }

    const TCheckedFile& File() const { return FFile; }
    TReport& Report() const { return FReport; }
    // The entry's place, else its section's; no place without a section.
    TTextPlace PlaceOf(const std::optional<std::string_view>& section, std::string_view key) const;
    TTextPlace SectionPlace(const std::optional<std::string_view>& section) const;
    void Problem(TTextPlace place, const std::string& text) const;

private:
    const TCheckedFile& FFile;
    TReport& FReport;
};

} // namespace xktcli
