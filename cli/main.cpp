#include <cstring>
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
    { "ini", xktcli::RunIniCommand, "read and change an INI file as the component's accessor sees it" },
};

void PrintUsage(std::ostream& out)
{
    out << "usage: xktlang COMMAND [ARGS...]\n\ncommands:\n";
    for (const TCommand& c : Commands)
        out << "  " << c.Name << std::string(12 - c.Name.size(), ' ') << c.Summary << '\n';
    out << "\n'xktlang COMMAND --help' describes a command; 'xktlang --version' prints the version.\n";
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
                return 2;
            }
        }
    std::cerr << "xktlang: unknown command '" << name << "'\n";
    PrintUsage(std::cerr);
    return 2;
}
