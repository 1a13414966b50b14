// status: how far each language's translation has come, and what is left.
#include <algorithm>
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

struct TLanguageStatus {
    std::string Language;
    std::vector<exchange::TFormStatus> Forms;
};

std::vector<std::string> TargetLanguages(const vcl::TIniFile& ini, const std::string& source)
{
    vcl::TStringList languages;
    langfile::ReadLanguages(ini, languages);
    std::vector<std::string> targets;
    for (const std::string& language : languages)
        if (!SameIniName(language, source))
            targets.push_back(language);
    return targets;
}

// The language's status per form, counted as its units are read; `forms`
// the catalog's forms, with those of form files the source lacks.
std::vector<exchange::TFormStatus> CountLanguage(const vcl::TIniFile& ini, const std::string& source,
    const std::string& language, const TExchangeForms& formFiles, bool todo, std::vector<std::string>& forms)
{
    exchange::TStatusCounter counter(todo);
    std::unordered_set<std::string> formContexts; // IniNameKey(context) of the form files' forms
    exchange::TCatalog catalog
        = exchange::VisitCatalog(ini, source, language, {}, [&](exchange::TUnit&& unit) {
              if (formFiles.HasForm(unit.Form))
                  formContexts.insert(IniNameKey(unit.Context));
              counter.Count(unit);
          });
    formFiles.VisitTextsNotInSource(
        catalog.Forms, std::move(formContexts), [&](exchange::TUnit&& unit) { counter.Count(unit); });
    forms = std::move(catalog.Forms);
    return counter.Take(forms);
}

void PrintTodo(const exchange::TFormStatus& form, std::ostream& out)
{
    for (const exchange::TOpenUnit& unit : form.Open) {
        const std::string_view state = exchange::StateName(unit.State);
        out << "    " << state << std::string(13 - state.size(), ' ') << unit.Context << " "
            << QuotedText(unit.Source) << '\n';
    }
}

void PrintPlain(const std::string& fileName, const std::string& source, const std::vector<std::string>& forms,
    const std::vector<TLanguageStatus>& languages, bool todo, std::ostream& out)
{
    out << fileName << ": translated from " << source << '\n';
    std::size_t width = 0;
    for (const TLanguageStatus& language : languages)
        width = std::max(width, language.Language.size());
    for (std::size_t f = 0; f < forms.size(); ++f) {
        out << "form " << forms[f];
        if (!languages.empty()) {
            const exchange::TFormStatus& first = languages[0].Forms[f];
            out << ": " << first.Units << " unit(s)";
            if (first.NotInSource > 0)
                out << ", " << first.NotInSource
                    << " of them only in the form file (the source language lacks them)";
        }
        out << '\n';
        for (const TLanguageStatus& language : languages) {
            const exchange::TFormStatus& s = language.Forms[f];
            out << "  " << language.Language << std::string(width - language.Language.size(), ' ') << "  "
                << s.Translated << " translated (" << s.Identical << " identical), " << s.Untranslated
                << " untranslated, " << s.Stale << " stale: " << s.DonePercent() << "% done\n";
            if (todo)
                PrintTodo(s, out);
        }
    }
    if (languages.empty())
        out << "no language but the source\n";
}

void PrintJson(const std::string& fileName, const std::string& source, const std::vector<std::string>& forms,
    const std::vector<TLanguageStatus>& languages, bool todo, std::ostream& out)
{
    bool lossy = false;
    out << "{\"file\": " << JsonString(fileName, lossy) << ", \"source\": " << JsonString(source, lossy)
        << ", \"forms\": [";
    for (std::size_t f = 0; f < forms.size(); ++f) {
        const exchange::TFormStatus* first = languages.empty() ? nullptr : &languages[0].Forms[f];
        out << (f ? ", " : "") << "{\"form\": " << JsonString(forms[f], lossy)
            << ", \"units\": " << (first ? first->Units : 0)
            << ", \"missingFromSource\": " << (first ? first->NotInSource : 0) << ", \"languages\": [";
        for (std::size_t l = 0; l < languages.size(); ++l) {
            const exchange::TFormStatus& s = languages[l].Forms[f];
            out << (l ? ", " : "") << "{\"language\": " << JsonString(languages[l].Language, lossy)
                << ", \"translated\": " << s.Translated << ", \"identical\": " << s.Identical
                << ", \"untranslated\": " << s.Untranslated << ", \"stale\": " << s.Stale
                << ", \"done\": " << s.DonePercent();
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
        const std::string path = ExistingLangFilePath(fileName);
        const TExchangeForms formFiles({ line.Operands().begin() + 1, line.Operands().end() });

        const vcl::TIniFile ini(path);
        const bool todo = line.Flag("--todo");
        std::vector<std::string> forms;
        std::vector<TLanguageStatus> languages;
        for (const std::string& language : TargetLanguages(ini, source))
            languages.push_back({ language, CountLanguage(ini, source, language, formFiles, todo, forms) });
        if (languages.empty())
            forms = exchange::VisitCatalog(ini, source, source, {}, [](exchange::TUnit&&) {}).Forms;
        if (line.Flag("--json"))
            PrintJson(fileName, source, forms, languages, todo, out);
        else
            PrintPlain(fileName, source, forms, languages, todo, out);
        return 0;
    });
}

} // namespace xktcli
