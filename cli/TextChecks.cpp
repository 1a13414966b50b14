#include "Checks.h"

namespace xktcli {

namespace {

void CheckEntriesOfSection(const TTextSection& section, bool beforeFirstHeader, const TLangFileReport& report)
{
    for (const TTextEntry& entry : section.Entries) {
        if (beforeFirstHeader)
            report.Problem(entry.Place,
                "entry " + Shown(section.Key(entry))
                    + " stands before the first section header: no section holds it");
        else if (entry.FirstLine != 0)
            report.Problem(entry.Place,
                "duplicate key " + Shown(section.Key(entry)) + " in [" + section.Name
                    + "]: the platform reads only the first, at line " + std::to_string(entry.FirstLine));
    }
}

} // namespace

void CheckText(const TLangFileReport& report)
{
    const TLangFileText& text = report.Text();
    for (const TTextPlace& place : text.InvalidUtf8)
        report.Problem(place, "bytes that are not valid UTF-8");
    for (std::size_t i = 0; i < text.Sections.size(); ++i) {
        const TTextSection& section = text.Sections[i];
        if (section.FirstLine != 0)
            report.Problem(section.Place,
                "duplicate section [" + section.Name + "]: the platform reads only the first, at line "
                    + std::to_string(section.FirstLine));
        else
            CheckEntriesOfSection(section, i == 0, report);
    }
}

} // namespace xktcli
