// import: translations from a PO or XLIFF file into the language file.
#include <filesystem>
#include <ostream>

#include "CommandLine.h"
#include "Commands.h"
#include "LangFileChanges.h"
#include "LangFileText.h"
#include "exchange/ExchangeErrors.h"
#include "exchange/Import.h"
#include "exchange/PoFormat.h"
#include "exchange/XliffFormat.h"

namespace xktcli {

namespace {

// An empty second field marks an option without a value: those two are read with Flag, while
// --language is read with Value.
constexpr TOptionSpec ImportOptions[] = {
    { "--language", "LANG" },
    { "--dry-run", "" },
    { "--new", "" },
};

constexpr TCommandHelp ImportHelp {
    "import",
    "xktlang import FILE IN.po|IN.xlf [--language LANG] [--dry-run] [--new]",
    "Writes the translations of IN (gettext PO, or XLIFF 1.2 for .xlf and .xliff)\n"
    "into the language file FILE, each key as capture writes it, the entry's charset\n"
    "part kept, in one write-back that changes only the lines of changed texts. The\n"
    "source text each translation was made from is recorded, so that status, check\n"
    "and export can tell when it changes. A unit without a translation, or marked for\n"
    "review (PO fuzzy, an XLIFF state other than translated, signed-off or final), is\n"
    "not imported; each is named. Every change is listed.\n"
    "\n"
    "  --language LANG  the language to import into; default: the one IN names\n"
    "  --dry-run        list the changes, write nothing\n"
    "  --new            allow a language the file does not have yet\n"
    "\n"
    "Refused, with nothing written: a key the source language does not have, a text\n"
    "the language file cannot carry (\"~~\", an edge backquote, \"|\" in a resource\n"
    "string), a language other than IN's, a malformed IN.\n"
    "Exit status 2 for usage errors, refusals and files that cannot be read or written.\n",
    ImportOptions,
};

// Only the file's extension goes through IniNameKey, not the list, so the entries must be spelled
// as that function returns them, with the leading dot. Only the last extension counts:
// "form.de.po" gives ".po".
bool HasExtension(const std::string& fileName, std::initializer_list<std::string_view> extensions)
{
    const std::string extension = IniNameKey(std::filesystem::path(fileName).extension().string());
    for (std::string_view e : extensions)
        if (extension == e)
            return true;
    return false;
}

// The name alone picks the reader; the content is not looked at to tell the formats apart. Any
// other extension is a usage error, raised before the file is opened.
exchange::TExchangeFile ReadExchangeFile(const std::string& fileName)
{
    if (HasExtension(fileName, { ".xlf", ".xliff" }))
        return exchange::ReadXliffFile(fileName, fileName);
    if (HasExtension(fileName, { ".po", ".pot" }))
        return exchange::ReadPo(fileName, fileName);
    throw EUsageError(fileName + ": not a PO (.po) or XLIFF (.xlf, .xliff) file by its name");
}

// Prints nothing for an empty list, so the caller need not test for it.
void PrintNames(const std::string& what, const std::vector<std::string>& names, std::ostream& out)
{
    if (names.empty())
        return;
    out << "not imported, " << what << ": " << names.size() << '\n';
    for (const std::string& name : names)
        out << "  " << name << '\n';
}

// The change lines come from what is pending in ini, so this must run after ApplyImport and before
// UpdateFile. The summary and the name lists come from the plan instead, so the number of
// translations need not equal the number of lines above it.
void PrintPlan(const std::string& fileName, const vcl::TIniFile& ini, const exchange::TImportPlan& plan,
    bool dryRun, std::ostream& out)
{
    for (const vcl::TIniChange& change : ini.PendingChanges())
        out << fileName << ": " << (dryRun ? "would set " : "set ") << change.Key << "=" << change.Value
            << " in [" << change.Section << "]\n";
    out << (dryRun ? "would import " : "imported ") << plan.Imported.size() << " translation(s); "
        << plan.Unchanged << " unchanged";
    if (!plan.Confirmed.empty())
        out << "; " << plan.Confirmed.size() << " stale one(s) confirmed as they stand";
    out << '\n';
    if (!plan.FromOlderSource.empty()) {
        out << "made from a source text that has changed since, so still stale: "
            << plan.FromOlderSource.size() << '\n';
        for (const std::string& name : plan.FromOlderSource)
            out << "  " << name << '\n';
    }
    PrintNames("without a translation", plan.Empty, out);
    PrintNames("marked for review", plan.NeedsReview, out);
}

} // namespace

// Reads both files, works out a plan, applies it to ini, lists the result and only then writes.
// The steps that can refuse the import come before UpdateFile, so a refusal leaves the language
// file as it was.
int RunImportCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, ImportHelp, out, err, [&](const TCommandLine& line) {
        line.ExpectOperands(2, 2, "the language FILE and the file IN to import");
        const std::string& fileName = line.Operands()[0];
        const std::string path = ExistingLangFilePath(fileName);
        const exchange::TExchangeFile in = ReadExchangeFile(line.Operands()[1]);
        const std::string language = exchange::ImportLanguage(in, line.Value("--language"));

        vcl::TIniFile ini(path);
        // The source language is the one IN names, not an option, so the plan compares IN with the
        // texts of that language in the file.
        const exchange::TCatalog catalog = exchange::ReadCatalog(ini, in.SourceLanguage, language, {});
        const exchange::TImportPlan plan = exchange::PlanImport(catalog, in);
        // A new language needs --new only when there is something to write. An IN whose units are
        // all untranslated passes without it and is merely listed.
        if (!catalog.LanguageExists && !plan.Writes.empty() && !line.Flag("--new"))
            throw exchange::EExchangeError(
                fileName + ": the file has no language " + language + " yet; give --new to start it");
        // Runs for a dry run too, since it changes only ini in memory: both modes then list the
        // same pending changes.
        exchange::ApplyImport(ini, plan);
        const bool dryRun = line.Flag("--dry-run");
        PrintPlan(fileName, ini, plan, dryRun, out);
        // The command's one write to the language file, and the only step that a dry run leaves
        // out.
        if (!dryRun)
            ini.UpdateFile(vcl::TDeletionFailure::Raise);
        return 0;
    });
}

} // namespace xktcli
