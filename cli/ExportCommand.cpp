// export: a language's texts as PO or XLIFF for translators' tools.
#include <functional>
#include <ostream>
#include <string_view>

#include "CommandLine.h"
#include "Commands.h"
#include "ExchangeSupport.h"
#include "exchange/PoFormat.h"
#include "exchange/XliffFormat.h"
#include "vcl/SysFiles.h"

namespace xktcli {

namespace {

// All of these take a value, named by the second string. The option names must match the strings
// RunExportCommand asks for.
constexpr TOptionSpec ExportOptions[] = {
    { "--source", "LANG" },
    { "--language", "LANG" },
    { "--form", "NAMES" },
    { "--format", "po|xliff" },
    { "--output", "OUT", "-o" },
};

// The promise that a refused text leaves nothing written rests on the checking pass in
// RunExportCommand; keep the two in step.
constexpr TCommandHelp ExportHelp {
    "export",
    "xktlang export FILE --source LANG --language LANG [--form NAMES] [FORM ...] --format po|xliff [-o OUT]",
    "Writes the texts of the language file FILE for a translator: one unit per key of\n"
    "the source language's sections (form texts and resource strings, in file order),\n"
    "with the language's text as its translation, empty where the language lacks it;\n"
    "a language the file does not have yet gives a template with every target empty.\n"
    "Texts are as the component shows them: line breaks as line breaks, edge spaces as\n"
    "spaces, no charset part. A unit whose source text changed since its translation\n"
    "was made is marked for review (PO fuzzy, XLIFF needs-review-translation).\n"
    "\n"
    "  --source LANG     the language translated from\n"
    "  --language LANG   the language translated into\n"
    "  --form NAMES      only these forms, separated by commas\n"
    "  FORM              form files: their components' classes go into the notes\n"
    "  --format po       gettext PO: msgctxt the unit's key (MainForm.OpenButton.C,\n"
    "                    MainForm.ResStrings.confirmexit), msgid the source text,\n"
    "                    msgstr the translation, a note and the entry's FILE:LINE\n"
    "  --format xliff    XLIFF 1.2: a <file> per form, a <trans-unit> per unit\n"
    "  -o, --output OUT  write to OUT (replaced whole, never half written); default:\n"
    "                    standard output\n"
    "\n"
    "Exit status 2 for usage errors, files that cannot be read or written and texts\n"
    "the format cannot carry: a text of a unit stored in more than 1 MiB, the longest\n"
    "string a form file holds, is refused, before anything is written.\n",
    ExportOptions,
};

enum class TFormat { Po, Xliff };

// The comparison is exact: "PO" is refused like an unknown format.
TFormat FormatOption(const std::string& value)
{
    if (value == "po")
        return TFormat::Po;
    if (value == "xliff")
        return TFormat::Xliff;
    throw EUsageError("--format " + value + ": po or xliff");
}

} // namespace

// Works in two passes over the same catalog source: the first asks each text whether the format
// can carry it, the second writes. Arguments come before files, so a wrong --format is reported
// without reading anything.
int RunExportCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, ExportHelp, out, err, [&](const TCommandLine& line) {
        // size_t(-1) is the largest value, so there is no practical upper limit: the first operand
        // is the language file and the others are form files.
        line.ExpectOperands(1, std::size_t(-1), "the language FILE");
        const TFormat format = FormatOption(line.Required("--format"));
        const std::string source = line.Required("--source");
        const std::string language = line.Required("--language");
        const std::vector<std::string> forms = FormNames(line.Value("--form"));
        const std::string& fileName = line.Operands()[0];
        // Units are placed only at entries of the two languages' sections.
        const TExistingLangFile langFile = ReadExistingLangFile(fileName, [&](std::string_view section) {
            // "German.MainForm" gives the prefix "German". In a name without a dot find returns
            // npos, the prefix is the whole name, and the size test below rejects it.
            const std::string_view prefix = section.substr(0, section.find('.'));
            return prefix.size() < section.size()
                && (SameIniName(prefix, source) || SameIniName(prefix, language));
        });
        const TEntryLines& entries = langFile.Entries;
        // With the language file as the only operand this list is empty, and NameClass then leaves
        // the units as they are.
        const TExchangeForms formFiles({ line.Operands().begin() + 1, line.Operands().end() });

        const vcl::TIniFile ini(langFile.Path);
        const TScratchFolder work("export");
        const std::optional<std::string> output = line.Value("--output");
        // Every text asked once before a byte is written, so that a failure
        // leaves no part of a file behind; then the units go out as they are
        // read, never held whole.
        const exchange::TCatalogSource catalogSource(
            ini, source, forms, language, exchange::MaxExchangeTextLength);
        // Used by the writing pass alone: the checks need neither line nor class. The unit is
        // completed before it is moved on to the writer.
        auto visitPlaced = [&](std::size_t form, const exchange::TUnitVisitor& visit) {
            catalogSource.VisitForm(language, form, [&](exchange::TUnit&& unit) {
                PlaceUnit(unit, source, entries);
                formFiles.NameClass(unit);
                visit(std::move(unit));
            });
        };
        // Holds the chosen format's writing pass until the checks are done. It captures by
        // reference and so must run inside this function, while the catalog source, the forms and
        // the scratch folder still live.
        std::function<void(const std::function<void(std::string_view)>&)> writeFile;
        if (format == TFormat::Xliff) {
            // Built over a sink that drops its bytes, so that anything the constructor refuses
            // about the two languages is raised before the output is touched.
            const exchange::TXliffWriter check(source, language, [](std::string_view) {});
            catalogSource.Visit(language, [](exchange::TUnit&& unit) { exchange::RequireXliffText(unit); });
            writeFile = [&](const std::function<void(std::string_view)>& write) {
                exchange::TXliffWriter writer(source, language, write);
                for (std::size_t form = 0; form < catalogSource.FormCount(); ++form) {
                    writer.StartForm(std::string(catalogSource.FormName(form)));
                    visitPlaced(form, [&](exchange::TUnit&& unit) { writer.Add(unit); });
                }
                writer.Finish();
            };
        } else {
            // The same pass for PO, with that format's own rule for what it can carry.
            catalogSource.Visit(language, [](exchange::TUnit&& unit) { exchange::RequirePoText(unit); });
            writeFile = [&](const std::function<void(std::string_view)>& write) {
                // Carries just the two language names to the writer; the units are not collected
                // in it but go to the writer one at a time.
                exchange::TCatalog languages;
                languages.SourceLanguage = source;
                languages.Language = language;
                exchange::TPoWriter writer(languages, fileName, work.Path(), write);
                // No start of a form here: in PO the units of all forms follow one another in one
                // list.
                for (std::size_t form = 0; form < catalogSource.FormCount(); ++form)
                    visitPlaced(form, [&](exchange::TUnit&& unit) { writer.Add(unit); });
                writer.Finish();
            };
        }
        // Both ways run the same writeFile and differ in where the bytes go. With -o the bytes go
        // to the sink ReplaceFile supplies, and standard output gets none of them.
        if (output)
            vcl::ReplaceFile(*output,
                [&](vcl::TByteSink& sink) { writeFile([&](std::string_view bytes) { sink.Write(bytes); }); });
        else
            writeFile([&](std::string_view bytes) { out << bytes; });
        out << std::flush;
        return 0;
    });
}

} // namespace xktcli
