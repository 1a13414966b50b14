// Taking a subcommand's arguments apart: options before, after or between
// operands, "--name VALUE" or "--name=VALUE", "--" ending the options.
#pragma once

#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Commands.h"
#include "Errors.h"

namespace xktcli {

struct TOptionSpec {
    std::string_view Name; // "--lang"
    std::string_view ValueName; // "FILE"; empty for a flag
    std::string_view Alias = {}; // "-o"
};

// What a command says about itself for --help and for usage errors.
struct TCommandHelp {
    std::string_view Name; // "show"
    std::string_view Usage; // "xktlang show FORM [--lang FILE] ..."
    std::string_view Text; // what it does, its options, its exit status
    std::span<const TOptionSpec> Options;
};

class TCommandLine {
public:
    // Raises EUsageError for an unknown option, an option given twice and an
    // option without its value.
    TCommandLine(const TArgs& args, const TCommandHelp& help);

    bool Flag(std::string_view name) const;
    std::optional<std::string> Value(std::string_view name) const;
    const std::vector<std::string>& Operands() const { return FOperands; }
    // EUsageError unless there are `min` to `max` operands; `what` names them.
    void ExpectOperands(std::size_t min, std::size_t max, std::string_view what) const;
    // The option's value; EUsageError when it was not given.
    std::string Required(std::string_view name) const;

private:
    struct TGiven {
        std::string_view Name;
        std::string Value;
    };
    const TGiven* Find(std::string_view name) const;

    std::vector<TGiven> FGiven;
    std::vector<std::string> FOperands;
};

// The value of --codepage: a Windows code page number (1251, 936, ...), or
// nullopt without the option. EUsageError for anything else.
std::optional<int> CodePageOption(const TCommandLine& line);

// Runs a command's body with its arguments taken apart: "--help" or "-h"
// prints the help to `out` and returns 0; a usage error prints the message,
// the usage line and a pointer to --help to `err` and returns 2. Every other
// error propagates.
template <class F>
int RunCommand(const TArgs& args, const TCommandHelp& help, std::ostream& out, std::ostream& err, F&& body);

void PrintHelp(const TCommandHelp& help, std::ostream& out);
void PrintUsageError(const TCommandHelp& help, const std::string& message, std::ostream& err);
bool AsksForHelp(const TArgs& args);

template <class F>
int RunCommand(const TArgs& args, const TCommandHelp& help, std::ostream& out, std::ostream& err, F&& body)
{
    if (AsksForHelp(args)) {
        PrintHelp(help, out);
        return 0;
    }
    try {
        TCommandLine line(args, help);
        return body(line);
    } catch (const EUsageError& e) {
        PrintUsageError(help, e.what(), err);
        return 2;
    }
}

} // namespace xktcli
