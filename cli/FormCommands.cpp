// show, apply and capture: the commands that read a form file.
#include <ostream>
#include <unordered_set>

#include "CommandLine.h"
#include "Commands.h"
#include "FormSession.h"
#include "FormView.h"
#include "LangFileText.h"
#include "vcl/IniFiles.h"

namespace xktcli {

namespace {

constexpr std::string_view Report = "xktlang: ";

constexpr TOptionSpec ShowOptions[] = {
    { "--lang", "FILE" },
    { "--language", "NAME" },
    { "--design", "" },
    { "--json", "" },
    { "--base", "DIR" },
};

constexpr TCommandHelp ShowHelp {
    "show",
    "xktlang show FORM [--lang FILE] [--language NAME] [--design] [--json] [--base DIR]",
    "Reads the form file FORM as the application would and prints the form as a tree:\n"
    "each component's name and class, its caption, hint and text, the texts of header\n"
    "sections and status panels, and its font's character set, where it has them.\n"
    "Texts are quoted, a line break shows as \\r\\n; empty texts are left out.\n"
    "\n"
    "  --language NAME  assign ActiveLanguage NAME first, as the program does; the\n"
    "                   switch deletes the entries of components the form no longer\n"
    "                   has, and every key it removes is named on standard error\n"
    "  --lang FILE      the language file; default: the form's LangFile, resolved\n"
    "                   against the form file's folder. Required with --language\n"
    "                   for a form without a TXKTLang\n"
    "  --base DIR       the application's folder for resolving LangFile\n"
    "  --design         read the form in the designing state (DIR is then the\n"
    "                   project's folder); a switch first captures the active\n"
    "                   language into the file, as the designer does\n"
    "  --json           print {\"form\", \"class\", \"caption\", \"components\": [{\"name\",\n"
    "                   \"class\", \"caption\", \"hint\", \"text\", \"charset\", \"items\"}]}\n"
    "\n"
    "Exit status 2 for usage errors and files that cannot be read.\n",
    ShowOptions,
};

constexpr TOptionSpec ApplyOptions[] = {
    { "--language", "NAME" },
    { "--lang", "FILE" },
    { "--base", "DIR" },
    { "--output", "OUT", "-o" },
};

constexpr TCommandHelp ApplyHelp {
    "apply",
    "xktlang apply FORM --language NAME [--lang FILE] [--base DIR] [-o OUT]",
    "Reads the form file FORM as the running application, assigns ActiveLanguage NAME\n"
    "and writes the translated form file to standard output, or to OUT. Lines whose\n"
    "values did not change are written exactly as they were read.\n"
    "\n"
    "  --language NAME  the language to apply\n"
    "  --lang FILE      the language file; default: the form's LangFile, resolved\n"
    "                   against the form file's folder. Required for a form without\n"
    "                   a TXKTLang; the one the tool adds is not written\n"
    "  --base DIR       the application's folder for resolving LangFile\n"
    "  -o, --output OUT write the form file to OUT (replaced whole, never half written)\n"
    "\n"
    "The switch deletes the entries of components the form no longer has, as in the\n"
    "application; every key it removes is named on standard error.\n"
    "Exit status 2 for usage errors and files that cannot be read or written.\n",
    ApplyOptions,
};

constexpr TOptionSpec CaptureOptions[] = {
    { "--language", "NAME" },
    { "--lang", "FILE" },
    { "--base", "DIR" },
};

constexpr TCommandHelp CaptureHelp {
    "capture",
    "xktlang capture FORM --language NAME [--lang FILE] [--base DIR]",
    "Reads the form file FORM in the designing state and stores its current texts into\n"
    "the language file as NAME, exactly as switching away from NAME in the designer\n"
    "does: captions, hints, texts, header sections and status panels (with charsets\n"
    "when the form's TXKTLang has UseCharset), then the resource strings. Empty texts\n"
    "and \"-\" captions are removed from every language in Languages. Prints each key\n"
    "added, changed or removed, and each section the component wrote anew.\n"
    "\n"
    "  --language NAME  the language to store the texts as\n"
    "  --lang FILE      the language file, made if missing; default: the form's\n"
    "                   LangFile, resolved against the form file's folder (the\n"
    "                   project's folder). Required for a form without a TXKTLang\n"
    "  --base DIR       the project's folder for resolving LangFile\n"
    "\n"
    "The form file is not changed. Exit status 2 for usage errors and files that\n"
    "cannot be read or written.\n",
    CaptureOptions,
};

TFormOptions FormOptionsFrom(const TCommandLine& line, bool designing, TLangFileNeed need)
{
    line.ExpectOperands(1, 1, "one FORM");
    TFormOptions options;
    options.FormPath = line.Operands()[0];
    options.Designing = designing;
    options.LangFile = line.Value("--lang");
    options.BaseDir = line.Value("--base");
    options.Need = need;
    return options;
}

// The languages the file has a section for, for this form.
std::vector<std::string> FormLanguages(const TFormSession& session)
{
    const std::vector<std::string> sections = session.LangFileSections();
    const std::string& form = session.Form().Name();
    std::vector<std::string> languages;
    std::unordered_set<std::string> known; // IniNameKey of each
    for (const std::string& section : sections) {
        const std::size_t dot = section.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string rest = section.substr(dot + 1);
        if (!SameIniName(rest, form) && !SameIniName(rest, form + ".ResStrings"))
            continue;
        const std::string language = section.substr(0, dot);
        if (known.insert(IniNameKey(language)).second)
            languages.push_back(language);
    }
    return languages;
}

// A switch to a language the file does not have applies nothing and
// empties ResStrings: almost always a misspelt name.
void RequireLanguage(const TFormSession& session, const std::string& language)
{
    const std::vector<std::string> languages = FormLanguages(session);
    for (const std::string& l : languages)
        if (SameIniName(l, language))
            return;
    std::string known;
    for (const std::string& l : languages)
        known += (known.empty() ? "" : ", ") + l;
    throw EUsageError(session.LangFileName() + " has no language '" + language + "' for form "
        + session.Form().Name()
        + (known.empty() ? std::string(" (it has none)") : " (it has " + known + ")"));
}

} // namespace

int RunShowCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, ShowHelp, out, err, [&](const TCommandLine& line) {
        const std::optional<std::string> language = line.Value("--language");
        const bool needsFile = language || line.Value("--lang");
        TFormSession session(FormOptionsFrom(
            line, line.Flag("--design"), needsFile ? TLangFileNeed::Existing : TLangFileNeed::None));
        if (language) {
            RequireLanguage(session, *language);
            session.Switch(*language, err, std::string(Report));
        }
        if (line.Flag("--json"))
            PrintFormJson(session, out, err);
        else
            PrintFormTree(session, out);
        return 0;
    });
}

int RunApplyCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, ApplyHelp, out, err, [&](const TCommandLine& line) {
        const std::string language = line.Required("--language");
        TFormSession session(FormOptionsFrom(line, false, TLangFileNeed::Existing));
        RequireLanguage(session, language);
        session.Switch(language, err, std::string(Report));
        if (const std::optional<std::string> output = line.Value("--output"))
            session.SaveForm(*output);
        else
            out << session.WriteForm() << std::flush;
        return 0;
    });
}

int RunCaptureCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, CaptureHelp, out, err, [&](const TCommandLine& line) {
        const std::string language = line.Required("--language");
        TFormSession session(FormOptionsFrom(line, true, TLangFileNeed::MayCreate));
        // The designer captures the language the form shows; storing it as
        // another is allowed, but rarely meant.
        const std::string& shown = session.Lang()->ActiveLanguage();
        if (!shown.empty() && !SameIniName(shown, language))
            err << Report << session.FormFileName() << ": the form shows ActiveLanguage '" << shown
                << "'; its texts are stored as " << language << '\n';
        const int changes = session.Capture(language, out, "");
        out << "captured " << language << " of " << session.Form().Name() << " into "
            << session.LangFileName() << ": "
            << (changes == 0 ? std::string("no value changed") : std::to_string(changes) + " key(s) changed")
            << '\n';
        return 0;
    });
}

} // namespace xktcli
