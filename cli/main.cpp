#include <exception>
#include <iostream>
#include <string_view>

#include "Commands.h"
#include "vcl/System.h"

namespace {

struct TCommand {
    std::string_view Name;
    int (*Run)(const xktcli::TArgs&, std::ostream&, std::ostream&);
    std::string_view Summary;
};

constexpr TCommand Commands[] = {
    { "show", xktcli::RunShowCommand, "print a form as the application or the designer reads it" },
    { "apply", xktcli::RunApplyCommand, "write a form file translated into a language" },
    { "capture", xktcli::RunCaptureCommand, "store a form's texts into the language file as a language" },
    { "languages", xktcli::RunLanguagesCommand, "list the languages of a language file" },
    { "resstring", xktcli::RunResStringCommand, "look up a resource string by number or by name" },
    { "check", xktcli::RunCheckCommand, "report missing, orphaned and doubtful entries of a language file" },
    { "ini", xktcli::RunIniCommand, "read and change an INI file as the component's accessor sees it" },
    { "demo", xktcli::RunDemoCommand,
        "run the shipped example: show, switch languages, look up resource strings" },
};

constexpr std::size_t SummaryColumn = 12;

void PrintUsage(std::ostream& out)
{
    out << "usage: xktlang COMMAND [ARGS...]\n\ncommands:\n";
    for (const TCommand& c : Commands)
        out << "  " << c.Name << std::string(SummaryColumn - c.Name.size(), ' ') << c.Summary << '\n';
    out << "\n'xktlang COMMAND --help' describes a command; 'xktlang --version' prints the version.\n"
           "Exit status: 0 done, 1 a negative answer (check found problems, a key is absent),\n"
           "2 a usage error or input that cannot be read.\n";
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        PrintUsage(std::cerr);
        return 2;
    }
    std::string_view name = argv[1];
    if (name == "--help" || name == "-h") {
        PrintUsage(std::cout);
        return 0;
    }
    if (name == "--version") {
        std::cout << "xktlang 1.31\n";
        return 0;
    }
    for (const TCommand& c : Commands)
        if (c.Name == name) {
            try {
                return c.Run(xktcli::TArgs(argv + 2, argv + argc), std::cout, std::cerr);
            } catch (const vcl::Exception& e) {
                std::cerr << "xktlang: " << e.what() << '\n';
            } catch (const std::exception& e) {
                // Outside the libraries' own errors: the file system, memory.
                std::cerr << "xktlang: " << name << ": " << e.what() << '\n';
            }
            return 2;
        }
    std::cerr << "xktlang: unknown command '" << name << "'\n";
    PrintUsage(std::cerr);
    return 2;
}
