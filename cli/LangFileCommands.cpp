// languages and resstring: the commands that read only a language file.
#include <ostream>

#include "CommandLine.h"
#include "Commands.h"
#include "Errors.h"
#include "LangFileChanges.h"
#include "LangFileText.h"
#include "TextOut.h"
#include "component/XKTLang.h"
#include "langfile/LangFile.h"
#include "vcl/Forms.h"

namespace xktcli {

namespace {

// The empty last member is the list of options, so this command has none; ResStringHelp puts its
// table there.
constexpr TCommandHelp LanguagesHelp {
    "languages",
    "xktlang languages FILE",
    "Prints the language names found in the language file FILE, one a line, as the\n"
    "component collects them with ScanLngFile: the part of each section name before\n"
    "its first \".\", sorted ignoring case, each once.\n"
    "\n"
    "Exit status 2 for usage errors and files that cannot be read.\n",
    {},
};

// The table gives only names and value placeholders. Which options are required, and that --index
// and --name exclude each other, is enforced in RunResStringCommand.
constexpr TOptionSpec ResStringOptions[] = {
    { "--form", "NAME" },
    { "--language", "NAME" },
    { "--index", "N" },
    { "--name", "KEY" },
};

constexpr TCommandHelp ResStringHelp {
    "resstring",
    "xktlang resstring FILE --form NAME --language NAME (--index N | --name KEY)",
    "Looks up a resource string of form NAME in the language file FILE as the program\n"
    "does: loads the language's resource strings (and nothing else, so the file is\n"
    "never changed), then asks GetResString(N) or GetNameResString(KEY). Each \"|\" of\n"
    "the stored text is a line break.\n"
    "\n"
    "  --form NAME      the form's Name\n"
    "  --language NAME  the language\n"
    "  --index N        look up by number (a 32-bit signed integer)\n"
    "  --name KEY       look up by name, ignoring case\n"
    "\n"
    "When the component answers with one of its fixed texts (\"XKTResString is not\n"
    "assigned\", \"XKTResString not found (...)\"), that text is printed and the exit\n"
    "status is 1; a resource-string section the file lacks for that form and\n"
    "language is named on standard error. Exit status 2 for usage errors and files\n"
    "that cannot be read.\n",
    ResStringOptions,
};

// An empty answer from a section the file lacks is almost always a
// misspelt form or language name: say which section that is.
void NameMissingSection(
    const std::string& path, const std::string& fileName, const std::string& section, std::ostream& err)
{
    vcl::TStringList sections;
    vcl::TIniFile(path).ReadSections(sections);
    // A section that is there but holds no strings also brings the caller here. It is found by
    // this loop, and nothing is reported.
    for (const std::string& s : sections)
        if (SameIniName(s, section))
            return;
    err << "xktlang resstring: " << fileName << " has no section [" << section << "]\n";
}

} // namespace

int RunLanguagesCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, LanguagesHelp, out, err, [&](const TCommandLine& line) {
        line.ExpectOperands(1, 1, "one FILE");
        // Refused when missing or malformed; the languages are collected as
        // the component's scan collects them, in the same read of the file.
        langfile::TLanguagesOfSections languages;
        // The returned path is dropped: the call is made for its check and to fill `languages`.
        // Nothing is printed before it returns.
        ExistingLangFilePath(line.Operands()[0], languages);
        for (const std::string_view language : languages.Found())
            out << language << '\n';
        // Finding no language at all is still a success, with no output.
        return 0;
    });
}

// The options are checked before the file is looked at, so a usage error is reported even when
// FILE is missing too.
int RunResStringCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, ResStringHelp, out, err, [&](const TCommandLine& line) {
        line.ExpectOperands(1, 1, "one FILE");
        const std::string formName = line.Required("--form");
        const std::string language = line.Required("--language");
        const std::optional<std::string> index = line.Value("--index");
        const std::optional<std::string> name = line.Value("--name");
        // Equal means both or neither: with --index 3 --name OK it compares true with true, with
        // neither false with false. Past this line exactly one is set, which the later uses of
        // *name rely on.
        if (index.has_value() == name.has_value())
            throw EUsageError("give either --index N or --name KEY");
        // Stays 0 with --name, where it is not read.
        std::int32_t number = 0;
        if (index) {
            // Rethrown as a usage error so that the message names the option at fault.
            try {
                number = vcl::StrToInt(*index);
            } catch (const vcl::EConvertError& e) {
                throw EUsageError(std::string("--index: ") + e.what());
            }
        }
        // Refused before the component reads it when missing or malformed.
        const std::string path = ExistingLangFilePath(line.Operands()[0]);

        vcl::TForm form(nullptr);
        // Must come before LoadResStrings, which is given only the language and the path: the
        // form's name can reach it only through the owner.
        form.SetName(formName);
        // Not deleted here: as usual in the VCL, the owner frees its components, so `form` has to
        // outlive every use of `lang`.
        auto* lang = vcl::Create<XKTLang::TXKTLang>(&form);
        lang->LoadResStrings(language, path);
        // Only adds a message; the lookup below still runs and its answer is printed.
        if (lang->ResStrings()->Count() == 0)
            NameMissingSection(
                path, line.Operands()[0], langfile::ResStringSectionName(language, formName), err);
        const std::string text = index ? lang->GetResString(number) : lang->GetNameResString(*name);
        out << WithNativeLineBreaks(text) << '\n';
        const vcl::TStrings& strings = *lang->ResStrings();
        // Judged from the stored strings, not from the printed text, so a stored string that reads
        // like a fixed text still gives status 0. A key with an empty value counts as one not
        // found. The number is turned back into text because the keys are text: an index typed as
        // 007 is looked up as "7".
        const bool fixedText
            = strings.Count() == 0 || strings.Values(index ? vcl::IntToStr(number) : *name).empty();
        return fixedText ? 1 : 0;
    });
}

} // namespace xktcli
