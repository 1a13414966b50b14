// show, apply and capture: the commands that read a form file.
#include <optional>
#include <ostream>

#include "Checks.h"
#include "CommandLine.h"
#include "Commands.h"
#include "ExchangeSupport.h"
#include "FormSession.h"
#include "FormView.h"
#include "LangFileText.h"
#include "TextOut.h"
#include "langfile/LangFile.h"
#include "vcl/IniFiles.h"

namespace xktcli {

namespace {

// Starts the messages these commands put on standard error, the keys a switch deletes included, so
// that they can be told from the form on standard output.
constexpr std::string_view Report = "xktlang: ";

// An empty second string marks an option without a value; RunShowCommand reads those with Flag and
// the others with Value.
constexpr TOptionSpec ShowOptions[] = {
    { "--lang", "FILE" },
    { "--language", "NAME" },
    { "--design", "" },
    { "--json", "" },
    { "--base", "DIR" },
    { "--codepage", "N" },
};

// The statement that show never writes a file holds because RunShowCommand asks for a copy of the
// language file in each case, also with --design.
constexpr TCommandHelp ShowHelp {
    "show",
    "xktlang show FORM [--lang FILE] [--language NAME] [--design] [--json] [--base DIR]\n"
    "       [--codepage N]",
    "Reads the form file FORM (text or binary) as the application would and prints the\n"
    "form as a tree: the file's format, each component's name and class, its caption,\n"
    "hint and text, the texts of header sections and status panels, and its font's\n"
    "character set, where it has them.\n"
    "Texts are quoted, a line break shows as \\r\\n; empty texts are left out.\n"
    "\n"
    "  --language NAME  assign ActiveLanguage NAME first, as the program does, on a\n"
    "                   copy of the language file: show never writes a file. Each\n"
    "                   key the switch would delete (the entries of components the\n"
    "                   form no longer has) is named on standard error\n"
    "  --lang FILE      the language file; default: the form's LangFile, resolved\n"
    "                   against the form file's folder. Required with --language\n"
    "                   for a form without a TXKTLang\n"
    "  --base DIR       the application's folder for resolving LangFile\n"
    "  --codepage N     read the raw bytes of the form's strings as text of Windows\n"
    "                   code page N (1251, 936, ...), so that they become UTF-8\n"
    "  --design         read the form in the designing state (DIR is then the\n"
    "                   project's folder); a switch first captures the active\n"
    "                   language, as the designer does, and names what that would\n"
    "                   change\n"
    "  --json           print {\"form\", \"class\", \"format\", \"caption\",\n"
    "                   \"components\": [{\"name\",\n"
    "                   \"class\", \"caption\", \"hint\", \"text\", \"charset\", \"items\"}]}\n"
    "\n"
    "Exit status 2 for usage errors and files that cannot be read.\n",
    ShowOptions,
};

// --prune and --dry-run together decide whether the switch works on the language file itself; see
// RunApplyCommand.
constexpr TOptionSpec ApplyOptions[] = {
    { "--language", "NAME" },
    { "--lang", "FILE" },
    { "--base", "DIR" },
    { "--codepage", "N" },
    { "--output", "OUT", "-o" },
    { "--prune", "" },
    { "--dry-run", "" },
};

// The suffix "(use --prune)" quoted in this text is passed to Switch by RunApplyCommand; change
// both together.
constexpr TCommandHelp ApplyHelp {
    "apply",
    "xktlang apply FORM --language NAME [--lang FILE] [--base DIR] [-o OUT] [--prune] [--dry-run]\n"
    "       [--codepage N]",
    "Reads the form file FORM as the running application, assigns ActiveLanguage NAME\n"
    "and writes the translated form file to standard output, or to OUT. Lines whose\n"
    "values did not change are written exactly as they were read.\n"
    "\n"
    "  --language NAME  the language to apply\n"
    "  --lang FILE      the language file; default: the form's LangFile, resolved\n"
    "                   against the form file's folder. Required for a form without\n"
    "                   a TXKTLang; the one the tool adds is not written\n"
    "  --base DIR       the application's folder for resolving LangFile\n"
    "  --codepage N     read the raw bytes of the form's strings as text of Windows\n"
    "                   code page N (1251, 936, ...), so that they become UTF-8\n"
    "  -o, --output OUT write the form file to OUT (replaced whole, never half written)\n"
    "  --prune          let the switch delete from the language file the entries of\n"
    "                   components the form no longer has, as in the application;\n"
    "                   without it the language file is left exactly as it is and\n"
    "                   each such key is named: \"would delete ... (use --prune)\"\n"
    "  --dry-run        write neither the language file nor OUT: name what would be\n"
    "                   deleted and print the translated form to standard output\n"
    "\n"
    "Every key the switch removes, or would remove, is named on standard error.\n"
    "Exit status 2 for usage errors and files that cannot be read or written.\n",
    ApplyOptions,
};

// --new and --force answer two different refusals in RequireCaptureIsMeant, and neither stands in
// for the other.
constexpr TOptionSpec CaptureOptions[] = {
    { "--language", "NAME" },
    { "--lang", "FILE" },
    { "--base", "DIR" },
    { "--codepage", "N" },
    { "--new", "" },
    { "--force", "" },
    { "--dry-run", "" },
    { "--use-charset", "" },
    { "--source", "LANG" },
};

// Exit status 1 is this command's own: the capture has run, but at least one text was left out.
// Refusals are raised as EUsageError before it runs.
constexpr TCommandHelp CaptureHelp {
    "capture",
    "xktlang capture FORM --language NAME [--lang FILE] [--base DIR] [--new] [--force]\n"
    "       [--dry-run] [--use-charset] [--source LANG] [--codepage N]",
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
    "  --codepage N     read the raw bytes of the form's strings as text of Windows\n"
    "                   code page N (1251, 936, ...), so that they become UTF-8\n"
    "  --new            NAME is a new language: without it, a language the file does\n"
    "                   not have is refused (a misspelt name would start one)\n"
    "  --force          store the texts as NAME although the form shows another\n"
    "                   ActiveLanguage: NAME's translations are overwritten with them\n"
    "  --dry-run        print what would change and write nothing\n"
    "  --use-charset    for a form without a TXKTLang: capture charsets. Without it,\n"
    "                   they are captured when the form's entries in the file carry\n"
    "                   them. The resource strings of such a form are left as they are\n"
    "  --source LANG    NAME is a translation from LANG: for each text the capture\n"
    "                   changes, record LANG's text it was made from, as import does,\n"
    "                   so that status, check and export tell when that text changes\n"
    "\n"
    "A text the language file cannot carry (a NUL byte, a lone CR or LF, \"~~\", a\n"
    "backquote at an edge) is left out, its entry kept as it was, and named on\n"
    "standard error; the other texts are stored. Components without a name are left\n"
    "out, and the form's caption where the form's class has none (a data module, a\n"
    "frame).\n"
    "\n"
    "The form file is not changed. Exit status 1 when a text was left out, 2 for\n"
    "usage errors (also a refused --new or --force) and files that cannot be read or\n"
    "written.\n",
    CaptureOptions,
};

// The options show, apply and capture have in common. The caller must still set SwitchTo,
// CaptureAs or UseCharset before it builds the session from them. `designing` chooses the state
// the form is read in, and `onCopy` keeps changes away from the real language file.
TFormOptions FormOptionsFrom(const TCommandLine& line, bool designing, TLangFileNeed need, bool onCopy)
{
    // Exactly one operand, checked first, because the next line takes element 0 without looking.
    line.ExpectOperands(1, 1, "one FORM");
    TFormOptions options;
    options.FormPath = line.Operands()[0];
    options.Designing = designing;
    // Without the option this stays empty, which is how the session can tell a default from a file
    // the user named.
    options.LangFile = line.Value("--lang");
    options.BaseDir = line.Value("--base");
    options.Need = need;
    options.OnCopy = onCopy;
    options.CodePage = CodePageOption(line);
    return options;
}

// The part of a dotted section name before its first ".", by the rule of
// the scan; none for a name without a dot.
std::optional<std::string_view> LanguageOfSection(std::string_view section)
{
    // "German.MainForm" gives "German", and "German.Main.Sub" gives "German" too, as the first dot
    // counts. The result is a view into `section` and must not outlive it.
    const std::size_t dot = section.find('.');
    return dot == std::string_view::npos ? std::nullopt : std::optional(section.substr(0, dot));
}

// True when a section of the file belongs to the language.
bool FileHasLanguage(const TFormSession& session, const std::string& language)
{
    // A section of another form is enough here, unlike in RequireLanguage: a capture may add this
    // form to a language the file has for other forms.
    return session.LangFileHasSection([&](std::string_view section) {
        const std::optional<std::string_view> of = LanguageOfSection(section);
        return of && SameIniName(*of, language);
    });
}

// Worded to stand inside the brackets of a message: "it has German, French", or "it has none" when
// no language is found.
std::string FileLanguages(const TFormSession& session)
{
    vcl::TStringList sections;
    for (const std::string& section : session.LangFileSections())
        sections.Add(section);
    vcl::TStringList languages;
    langfile::CollectLanguages(sections, languages);
    std::string known;
    for (const std::string& l : languages)
        known += (known.empty() ? "" : ", ") + l;
    return known.empty() ? std::string("it has none") : "it has " + known;
}

// A capture overwrites the language's texts with the form's: refused for a
// language the file lacks without --new, and for another language than the
// one the form shows without --force.
void RequireCaptureIsMeant(const TFormSession& session, const TCommandLine& line, const std::string& language)
{
    // Found in the file itself, not in the form's list of languages, since what counts is whether
    // there are translations to lose.
    const bool exists = FileHasLanguage(session, language);
    // Tested first, and --force does not help here: a misspelt "Germann" is refused with the list
    // of known languages unless --new says that it is meant.
    if (!exists && !line.Flag("--new"))
        throw EUsageError(session.LangFileName() + " has no language '" + language + "' ("
            + FileLanguages(session) + "); --new starts it");
    const std::string& shown = session.Lang()->ActiveLanguage();
    // With German in the file and the form showing English, capturing as German needs --force. A
    // form that shows no language passes, and so does a language just started with --new, which
    // has no translations to overwrite.
    if (exists && !shown.empty() && !SameIniName(shown, language) && !line.Flag("--force"))
        throw EUsageError(session.FormFileName() + " shows ActiveLanguage '" + shown
            + "': storing its texts as " + language + " overwrites " + language
            + "'s translations (use --force)");
}

// A switch to a language the file does not have applies nothing and
// empties ResStrings: almost always a misspelt name.
void RequireLanguage(const TFormSession& session, const std::string& language)
{
    // The order of the two tests matters: the dereference needs a name with a dot, so
    // IsFormSectionOf must have accepted the section as one of this form's before it.
    if (session.LangFileHasSection([&](std::string_view section) {
            return IsFormSectionOf(section, session.Form().Name())
                && SameIniName(*LanguageOfSection(section), language);
        }))
        return;
    std::string known;
    // Only for the message: a file may have hundreds of thousands of them.
    for (const std::string& l : session.FormLanguages())
        known += (known.empty() ? "" : ", ") + l;
    throw EUsageError(session.LangFileName() + " has no language '" + language + "' for form "
        + session.Form().Name()
        + (known.empty() ? std::string(" (it has none)") : " (it has " + known + ")"));
}

// A text of the form that is not UTF-8: raw bytes of the code page an
// older IDE saved the form in.
bool HoldsCodePageBytes(const TFormSession& session)
{
    // Stops at the first text that is not UTF-8, since one is enough for the warning. A form with
    // plain ASCII texts gives false.
    for (const TCapturedText& text : CapturedTexts(session.Form(), session, false))
        for (std::size_t i = 0; i < text.Text.size();) {
            // The length of the sequence at `i`, with 0 for bytes that do not form one. The bytes
            // C3 A9 give 2 and the scan moves past both; a lone E9 before a letter gives 0.
            // Returning on 0 also keeps the loop from standing still.
            const std::size_t n = Utf8SequenceLength(text.Text, i);
            if (n == 0)
                return true;
            i += n;
        }
    return false;
}

} // namespace

int RunShowCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, ShowHelp, out, err, [&](const TCommandLine& line) {
        const std::optional<std::string> language = line.Value("--language");
        // A plain show of a form needs no language file, so a missing one is no error then. Naming
        // a file or a language makes it required.
        const bool needsFile = language || line.Value("--lang");
        TFormOptions options = FormOptionsFrom(
            line, line.Flag("--design"), needsFile ? TLangFileNeed::Existing : TLangFileNeed::None, true);
        // Set before the session is built, so that the session knows the coming switch while it
        // opens its files.
        options.SwitchTo = language;
        TFormSession session(options);
        if (language) {
            // Must come before the switch: for an unknown language the switch would apply nothing,
            // and the form would be printed as if it had been translated.
            RequireLanguage(session, *language);
            // The keys the switch would delete are reported on `err`, so standard output holds the
            // tree or the JSON alone.
            session.Switch(*language, { err, std::string(Report) });
        }
        // Both printers show the session's present state, so after a switch they print the
        // translated texts.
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
        const bool prune = line.Flag("--prune");
        const bool dryRun = line.Flag("--dry-run");
        // The last argument is true except for --prune without --dry-run: that is the one
        // combination in which the switch works on the real language file. With both options, or
        // with neither, it works on a copy.
        TFormOptions options = FormOptionsFrom(line, false, TLangFileNeed::Existing, dryRun || !prune);
        options.SwitchTo = language;
        TFormSession session(options);
        // Checked before the switch, as in show; here a misspelt name would otherwise end in an
        // untranslated form written to OUT.
        RequireLanguage(session, language);
        // The suffix follows each reported key. It is empty with --prune, where the advice to use
        // that option would make no sense.
        session.Switch(language, { err, std::string(Report), prune ? "" : " (use --prune)" });
        const std::optional<std::string> output = line.Value("--output");
        // Said on standard error, because standard output is about to carry the form and must hold
        // nothing else.
        if (dryRun && output)
            err << Report << "dry run: " << *output
                << " is not written; the form follows on standard output\n";
        // OUT is written when it is given and this is no dry run. In the other three cases the
        // form goes to standard output: no -o, with or without --dry-run, and -o with --dry-run.
        if (output && !dryRun)
            session.SaveForm(*output);
        else {
            session.WriteForm(out);
            out << std::flush;
        }
        return 0;
    });
}

int RunCaptureCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, CaptureHelp, out, err, [&](const TCommandLine& line) {
        const std::string language = line.Required("--language");
        const bool dryRun = line.Flag("--dry-run");
        // The form is read in the designing state. The language file may be missing, as a first
        // capture can start it, and a dry run works on a copy so that the real file stays as it
        // is.
        TFormOptions options = FormOptionsFrom(line, true, TLangFileNeed::MayCreate, dryRun);
        options.UseCharset = line.Flag("--use-charset");
        // Told to the session before it is built; the same name goes to Capture below, and the two
        // must agree.
        options.CaptureAs = language;
        TFormSession session(options);
        // Must precede the capture, which overwrites the language's texts. A refusal leaves them
        // as they were.
        RequireCaptureIsMeant(session, line, language);
        const std::string& shown = session.Lang()->ActiveLanguage();
        // Reached with a differing language in two cases: --force was given, or the language is
        // new. The user is told in both, since the texts may be in the wrong language.
        if (!shown.empty() && !SameIniName(shown, language))
            err << Report << session.FormFileName() << ": the form shows ActiveLanguage '" << shown
                << "'; its texts are stored as " << language << '\n';
        // A warning, not a refusal: the bytes are captured as they stand. With --codepage given
        // the test is skipped, because the strings have then been read as text of that page.
        if (!options.CodePage && HoldsCodePageBytes(session))
            err << Report << session.FormFileName()
                << ": its texts are stored as raw bytes of a code page and are captured as those bytes; "
                   "--codepage N reads them as text of code page N\n";
        const std::optional<std::string> source = line.Value("--source");
        // Kept as a function so that CaptureRecordingSources can read the old translations first
        // and run the capture after that. It returns the number of keys changed.
        auto capture = [&] { return session.Capture(language, { out, "" }); };
        // The source is recorded when one is given, the run is real and the source is another
        // language: a text is no translation of itself, and a dry run must not write records. In
        // the other cases the capture runs alone and --source has no effect.
        const int changes = source && !dryRun && !SameIniName(*source, language)
            ? CaptureRecordingSources(session.Lang()->FullLangFile(), *source, language, capture, out)
            : capture();
        // For 3 changes this is "3 key(s)"; for 0 the messages below use "no value" instead.
        const std::string counted = std::to_string(changes) + " key(s)";
        if (dryRun)
            out << "dry run: capturing " << language << " of " << session.Form().Name() << " into "
                << session.LangFileName() << " would change " << (changes == 0 ? "no value" : counted)
                << "; nothing is written\n";
        else
            out << "captured " << language << " of " << session.Form().Name() << " into "
                << session.LangFileName() << ": "
                << (changes == 0 ? "no value changed" : counted + " changed") << '\n';
        // Asked after the capture, which is what fills the list; before it there would be nothing
        // to report.
        const std::vector<XKTLang::TTextLeftOut>& leftOut = session.Lang()->TextsLeftOut();
        for (const XKTLang::TTextLeftOut& text : leftOut)
            err << Report << session.FormFileName() << ": " << text.Property << " of " << text.Component
                << " left out (" << text.Key << "): " << text.Reason << '\n';
        // Status 1 tells a script that the stored language is incomplete although the capture went
        // through. A dry run gives the same status, so it can serve as a test beforehand.
        return leftOut.empty() ? 0 : 1;
    });
}

} // namespace xktcli
