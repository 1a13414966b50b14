// demo: the main job on the shipped example.
#include <filesystem>
#include <ostream>

#include "CommandLine.h"
#include "Commands.h"
#include "Errors.h"
#include "FormSession.h"
#include "FormView.h"
#include "ScratchFolder.h"
#include "TextOut.h"

namespace xktcli {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view ExampleForm = "MainForm.dfm";
constexpr std::string_view ExampleLangFile = "lang.ini";

constexpr TOptionSpec DemoOptions[] = {
    { "--examples", "DIR" },
};

constexpr TCommandHelp DemoHelp {
    "demo",
    "xktlang demo [--examples DIR]",
    "Runs the component on the shipped example: reads MainForm.dfm (whose TXKTLang has\n"
    "LangFile = 'lang.ini') as the application does, shows the form, then assigns\n"
    "ActiveLanguage each language of its Languages in turn, showing the form again\n"
    "and looking up its resource strings by number (GetResString) and by name\n"
    "(GetNameResString), one of them missing.\n"
    "\n"
    "  --examples DIR   the folder holding MainForm.dfm and lang.ini; default: the\n"
    "                   source tree's examples/, else examples/ beside the program\n"
    "\n"
    "The two files are copied to a scratch folder first, so the examples stay as\n"
    "shipped whatever the switches do. Exit status 2 when they cannot be read.\n",
    DemoOptions,
};

// The first folder that applies wins: the one given, the one set at build time if it exists, then
// examples beside the program. Neither the given folder nor the last one is checked here; a wrong
// one shows when RunDemoCommand looks for the files.
fs::path ExamplesFolder(const std::optional<std::string>& given)
{
    if (given)
        return *given;
    std::error_code ec;
#ifdef XKT_EXAMPLES_DIR
    // With the error code passed in, a folder that cannot be examined gives false instead of an
    // exception, and the search goes on.
    if (fs::is_directory(XKT_EXAMPLES_DIR, ec))
        return XKT_EXAMPLES_DIR;
#endif
    return fs::path(vcl::ParamStr(0)).parent_path() / "examples";
}

// Every resource string of the active language, looked up the way its name
// asks for (by number when it is one), then a number the list lacks.
void PrintResStrings(const XKTLang::TXKTLang& lang, std::ostream& out)
{
    // Starting at 0 makes a list without numbered names end by asking for number 1.
    std::int32_t highest = 0;
    const vcl::TStrings& strings = *lang.ResStrings();
    for (int i = 0; i < strings.Count(); ++i) {
        const std::string name = strings.Names(i);
        const std::int32_t number = vcl::StrToIntDef(name, 0);
        // A name counts as a number only if it survives the round trip: "12" gives 12 and "12"
        // again, while "012" comes back as "12" and "abc" as "0", so those two are looked up by
        // name.
        if (vcl::IntToStr(number) == name) {
            highest = std::max(highest, number);
            out << "  GetResString(" << number << ") = " << QuotedText(lang.GetResString(number)) << '\n';
        } else {
            out << "  GetNameResString('" << name << "') = " << QuotedText(lang.GetNameResString(name))
                << '\n';
        }
    }
    // One past the largest number met: after 1, 2 and 7 it asks for 8, which shows what a failed
    // lookup returns.
    out << "  GetResString(" << highest + 1 << ") = " << QuotedText(lang.GetResString(highest + 1)) << '\n';
}

} // namespace

int RunDemoCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, DemoHelp, out, err, [&](const TCommandLine& line) {
        line.ExpectOperands(0, 0, "no operands");
        const fs::path examples = ExamplesFolder(line.Value("--examples"));
        // Declared before the session, so the session is destroyed first and does not outlive the
        // folder it reads from.
        TScratchFolder scratch("demo");
        for (std::string_view name : { ExampleForm, ExampleLangFile }) {
            const fs::path source = examples / name;
            // Tested before copying, so that the error names the missing file and the option to
            // give, not just what copy_file would raise.
            if (!vcl::FileExists(source.string()))
                throw EInputError(
                    source.string(), "no such file (give the examples folder with --examples DIR)");
            fs::copy_file(source, scratch.Path() / name);
        }

        TFormOptions options;
        // The session works on the copy, while the heading printed below names the folder the
        // files came from.
        options.FormPath = (scratch.Path() / ExampleForm).string();
        options.Need = TLangFileNeed::Existing;
        TFormSession session(options);
        XKTLang::TXKTLang& lang = *session.Lang();
        out << "Reading " << (examples / ExampleForm).string() << " as the application does; its "
            << lang.ClassName() << " " << lang.Name() << " has LangFile = '" << lang.LangFile() << "'.\n\n"
            << "== The form as read (ActiveLanguage = '" << lang.ActiveLanguage() << "')\n";
        PrintFormTree(session, out);
        PrintResStrings(lang, out);

        // The names are copied out first, so that the loop does not walk the component's own list
        // while Switch acts on that component.
        vcl::TStringList languages;
        languages.Assign(*lang.Languages());
        for (const std::string& language : languages) {
            out << "\n== ActiveLanguage := '" << language << "'\n";
            session.Switch(language, { err, "xktlang: " });
            PrintFormTree(session, out);
            PrintResStrings(lang, out);
        }
        return 0;
    });
}

} // namespace xktcli
