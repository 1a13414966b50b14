// The problems a check finds, each at its place, printed in the order of
// the files and then of the places.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "CheckedFile.h"
#include "LangFileText.h"

namespace xktcli {

// The longest key, name or value a problem shows whole. A longer one is
// cut there, at a character's start, and its length follows.
inline constexpr std::size_t MaxShownLength = 200;
// "KEY" or "FIRST 200 BYTES... (N bytes)".
std::string Shown(std::string_view text);
// QuotedText of the text, cut the same way.
std::string ShownQuoted(std::string_view text);

class TReport {
public:
    // `file` orders the files: 0 the language file, then the FORM operands.
    void Add(int file, const std::string& fileName, TTextPlace place, const std::string& text);
    std::size_t Count() const { return FProblems.size(); }
    void Print(std::ostream& out);

private:
    struct TProblem {
        int File;
        int Line;
        int Column;
        std::string Text; // with its place prefix
    };
    std::vector<TProblem> FProblems;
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
    TTextPlace PlaceOf(const std::optional<std::string>& section, std::string_view key) const;
    TTextPlace SectionPlace(const std::optional<std::string>& section) const;
    void Problem(TTextPlace place, const std::string& text) const;

private:
    const TCheckedFile& FFile;
    TReport& FReport;
};

} // namespace xktcli
