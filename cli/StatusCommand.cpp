// status: how far each language's translation has come, and what is left.
#include <algorithm>
#include <functional>
#include <ostream>
#include <unordered_set>

#include "CommandLine.h"
#include "Commands.h"
#include "ExchangeSupport.h"
#include "LangFileChanges.h"
#include "TextOut.h"
#include "exchange/Status.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace {

constexpr TOptionSpec StatusOptions[] = {
    { "--source", "LANG" },
    { "--todo", "" },
    { "--json", "" },
};

constexpr TCommandHelp StatusHelp {
    "status",
    "xktlang status FILE --source LANG [FORM ...] [--todo] [--json]",
    "Counts, per form and language of the language file FILE, the units of the source\n"
    "language (its keys with a text) that the language has translated, of those how\n"
    "many are identical to the source text (translated, or copied by a capture of the\n"
    "source language), how many are untranslated (missing or empty), and how many are\n"
    "stale: translated from a source text that has changed since. \"done\" is the\n"
    "share translated with a text of its own and not stale. The counts are those\n"
    "gettext tools give for an export: stale units are fuzzy.\n"
    "\n"
    "  --source LANG  the language translated from\n"
    "  FORM           form files: texts of the form that the source language lacks\n"
    "                 are counted as well (no language can have them translated)\n"
    "  --todo         list each open unit (untranslated, stale, identical) with its\n"
    "                 source text\n"
    "  --json         print {\"file\", \"source\", \"forms\": [{\"form\", \"units\",\n"
    "                 \"missingFromSource\", \"languages\": [{\"language\", \"translated\",\n"
    "                 \"identical\", \"untranslated\", \"stale\", \"done\", \"todo\": [{\"key\",\n"
    "                 \"state\", \"source\"}]}]}]}\n"
    "\n"
    "Exit status 2 for usage errors and files that cannot be read.\n",
    StatusOptions,
};

// Each language's status of one form at a time, counted when asked for:
// a file of many languages is never held as a status per language and form.
class TStatusCounts {
public:
    // `languages`: those of the file's sections. Raises what reading the
    // source language's catalog raises, before any status is counted.
    TStatusCounts(const vcl::TIniFile& ini, const std::string& source,
        const langfile::TLanguagesOfSections& languages, const TExchangeForms& formFiles, bool todo)
        : FSource(ini, source, {}, source)
        , FFormFiles(formFiles)
        , FTodo(todo)
        , FLanguages(languages)
    {
        FSource.CheckForms();
        if (HasTargets())
            FFormFileForms = FFormFiles.FormsNotIn(FSource);
    }

    // The catalog's forms, with those of form files the source lacks where
    // there is a language to count them for.
    std::size_t FormCount() const { return FSource.FormCount() + FFormFileForms.size(); }
    std::string_view Form(std::size_t form) const
    {
        const std::size_t inSource = FSource.FormCount();
        return form < inSource ? FSource.FormName(form) : std::string_view(FFormFileForms[form - inSource]);
    }
    bool HasTargets() const
    {
        return std::any_of(FLanguages.Found().begin(), FLanguages.Found().end(),
            [&](std::string_view language) { return !IsSource(language); });
    }
    // Passes each language but the source to `visit`, in the file's order
    // of languages.
    void ForEachTarget(const std::function<void(std::string_view language)>& visit) const
    {
        for (const std::string_view language : FLanguages.Found())
            if (!IsSource(language))
                visit(language);
    }
    // Passes each language but the source with its status of form `form`,
    // in the file's order of languages. Without a to-do list the form's
    // units are read once for all languages whose sections have none of
    // their keys, and those are counted from their own sections.
    void ForEachStatus(std::size_t form,
        const std::function<void(std::string_view language, const exchange::TFormStatus& status)>& visit)
        const
    {
        if (FTodo) {
            ForEachTarget(
                [&](std::string_view language) { visit(language, Count(form, std::string(language))); });
            return;
        }
        const std::string name(Form(form));
        const bool inSource = form < FSource.FormCount();
        std::size_t notInSource = 0;
        const exchange::TFormUnits units = UnitsOf(form, name, notInSource);
        const std::size_t total = units.Count + notInSource;
        ForEachTarget([&](std::string_view language) {
            const std::string languageName(language);
            if (inSource && units.Held)
                visit(language, CountHeld(form, languageName, units, total, notInSource));
            else if (!inSource || !FSource.MayTranslate(languageName, form, units))
                visit(language, { name, total, 0, 0, total, 0, notInSource, {} });
            else
                visit(language, Count(form, languageName));
        });
    }

private:
    bool IsSource(std::string_view language) const { return SameIniName(language, FSource.SourceLanguage()); }
    // The source's units of the form, and how many texts of a form file's
    // form the source lacks.
    exchange::TFormUnits UnitsOf(std::size_t form, const std::string& name, std::size_t& notInSource) const
    {
        const bool inFormFile = FFormFiles.HasForm(name);
        std::unordered_set<std::string> formContexts; // IniNameKey(context) of the form file's form
        exchange::TFormUnits units;
        if (form < FSource.FormCount())
            units = FSource.FormUnits(form, [&](exchange::TUnit&& unit) {
                if (inFormFile)
                    formContexts.insert(IniNameKey(unit.Context));
            });
        notInSource = 0;
        if (inFormFile)
            FFormFiles.VisitTextsNotInSource(
                name, std::move(formContexts), [&](exchange::TUnit&&) { ++notInSource; });
        return units;
    }
    // Counted from the units the language has an entry for; the others, and
    // the form file's texts the source lacks, are untranslated.
    exchange::TFormStatus CountHeld(std::size_t form, const std::string& language,
        const exchange::TFormUnits& units, std::size_t total, std::size_t notInSource) const
    {
        exchange::TStatusCounter counter(false);
        FSource.VisitTranslatedUnits(
            language, form, units, [&](exchange::TUnit&& unit) { counter.Count(unit); });
        exchange::TFormStatus status = std::move(counter.Take({ std::string(Form(form)) }).front());
        status.Untranslated += total - status.Units;
        status.Units = total;
        status.NotInSource = notInSource;
        return status;
    }
    exchange::TFormStatus Count(std::size_t form, const std::string& language) const
    {
        exchange::TStatusCounter counter(FTodo);
        std::unordered_set<std::string> formContexts; // IniNameKey(context) of the form file's form
        const std::string name(Form(form));
        const bool inFormFile = FFormFiles.HasForm(name);
        if (form < FSource.FormCount())
            FSource.VisitForm(language, form, [&](exchange::TUnit&& unit) {
                if (inFormFile)
                    formContexts.insert(IniNameKey(unit.Context));
                counter.Count(unit);
            });
        if (inFormFile)
            FFormFiles.VisitTextsNotInSource(
                name, std::move(formContexts), [&](exchange::TUnit&& unit) { counter.Count(unit); });
        return std::move(counter.Take({ name }).front());
    }

    exchange::TCatalogSource FSource;
    const TExchangeForms& FFormFiles;
    bool FTodo;
    std::vector<std::string> FFormFileForms; // of form files, the source has no section of
    const langfile::TLanguagesOfSections& FLanguages;
};

void PrintTodo(const exchange::TFormStatus& form, std::ostream& out)
{
    for (const exchange::TOpenUnit& unit : form.Open) {
        const std::string_view state = exchange::StateName(unit.State);
        out << "    " << state << std::string(13 - state.size(), ' ') << unit.Context << " "
            << QuotedText(unit.Source) << '\n';
    }
}

void PrintPlain(const std::string& fileName, const TStatusCounts& counts, const std::string& source,
    bool todo, std::ostream& out)
{
    out << fileName << ": translated from " << source << '\n';
    std::size_t width = 0;
    counts.ForEachTarget([&](std::string_view language) { width = std::max(width, language.size()); });
    for (std::size_t f = 0; f < counts.FormCount(); ++f) {
        out << "form " << counts.Form(f);
        bool first = true;
        counts.ForEachStatus(f, [&](std::string_view language, const exchange::TFormStatus& s) {
            if (first) {
                out << ": " << s.Units << " unit(s)";
                if (s.NotInSource > 0)
                    out << ", " << s.NotInSource
                        << " of them only in the form file (the source language lacks them)";
                out << '\n';
                first = false;
            }
            out << "  " << language << std::string(width - language.size(), ' ') << "  " << s.Translated
                << " translated (" << s.Identical << " identical), " << s.Untranslated << " untranslated, "
                << s.Stale << " stale: " << s.DonePercent() << "% done\n";
            if (todo)
                PrintTodo(s, out);
        });
        if (first)
            out << '\n';
    }
    if (!counts.HasTargets())
        out << "no language but the source\n";
}

void PrintJsonLanguage(
    std::string_view language, const exchange::TFormStatus& s, bool todo, bool& lossy, std::ostream& out)
{
    out << "{\"language\": " << JsonString(language, lossy) << ", \"translated\": " << s.Translated
        << ", \"identical\": " << s.Identical << ", \"untranslated\": " << s.Untranslated
        << ", \"stale\": " << s.Stale << ", \"done\": " << s.DonePercent();
    if (todo) {
        out << ", \"todo\": [";
        for (std::size_t u = 0; u < s.Open.size(); ++u)
            out << (u ? ", " : "") << "{\"key\": " << JsonString(s.Open[u].Context, lossy)
                << ", \"state\": \"" << exchange::StateName(s.Open[u].State)
                << "\", \"source\": " << JsonString(s.Open[u].Source, lossy) << "}";
        out << "]";
    }
    out << "}";
}

void PrintJson(const std::string& fileName, const TStatusCounts& counts, const std::string& source, bool todo,
    std::ostream& out)
{
    bool lossy = false;
    out << "{\"file\": " << JsonString(fileName, lossy) << ", \"source\": " << JsonString(source, lossy)
        << ", \"forms\": [";
    for (std::size_t f = 0; f < counts.FormCount(); ++f) {
        out << (f ? ", " : "") << "{\"form\": " << JsonString(counts.Form(f), lossy);
        bool first = true;
        counts.ForEachStatus(f, [&](std::string_view language, const exchange::TFormStatus& s) {
            if (first)
                out << ", \"units\": " << s.Units << ", \"missingFromSource\": " << s.NotInSource
                    << ", \"languages\": [";
            else
                out << ", ";
            first = false;
            PrintJsonLanguage(language, s, todo, lossy, out);
        });
        if (first)
            out << ", \"units\": 0, \"missingFromSource\": 0, \"languages\": [";
        out << "]}";
    }
    out << "]}\n";
}

} // namespace

int RunStatusCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, StatusHelp, out, err, [&](const TCommandLine& line) {
        line.ExpectOperands(1, std::size_t(-1), "the language FILE");
        const std::string source = line.Required("--source");
        const std::string& fileName = line.Operands()[0];
        // The languages are collected by the file's line check, before the
        // accessor holds any of the file: the set and the file are never
        // both growing.
        langfile::TLanguagesOfSections languages;
        const std::string path = ExistingLangFilePath(fileName, languages);
        languages.Compact();
        const TExchangeForms formFiles({ line.Operands().begin() + 1, line.Operands().end() });

        const vcl::TIniFile ini(path);
        const bool todo = line.Flag("--todo");
        const TStatusCounts counts(ini, source, languages, formFiles, todo);
        if (line.Flag("--json"))
            PrintJson(fileName, counts, source, todo, out);
        else
            PrintPlain(fileName, counts, source, todo, out);
        return 0;
    });
}

} // namespace xktcli
