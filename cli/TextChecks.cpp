/*
 * Words the problems found in a language file's text and adds them to the report under the file
 * name given at construction. The caller finds the problem and its place; nothing is looked up
 * here.
 */
#include "Checks.h"

namespace xktcli {

TTextChecks::TTextChecks(const std::string& fileName, TReport& report)
    : FFileName(fileName)
    , FReport(report)
{
}

void TTextChecks::InvalidUtf8(TTextPlace place)
{
    FReport.Add(0, FFileName, place, "bytes that are not valid UTF-8");
}

void TTextChecks::DuplicateSection(TTextPlace place, std::string_view name, int firstLine)
{
    FReport.Add(0, FFileName, place,
        "duplicate section [" + std::string(name) + "]: the platform reads only the first, at line "
            + std::to_string(firstLine));
}

void TTextChecks::DuplicateKey(
    TTextPlace place, std::string_view section, std::string_view key, int firstLine)
{
    FReport.Add(0, FFileName, place,
        "duplicate key " + Shown(key) + " in [" + std::string(section)
            + "]: the platform reads only the first, at line " + std::to_string(firstLine));
}

void TTextChecks::EntryBeforeFirstSection(TTextPlace place, std::string_view key)
{
    FReport.Add(0, FFileName, place,
        "entry " + Shown(key) + " stands before the first section header: no section holds it");
}

} // namespace xktcli
