/*
 * Sorts a command's arguments into options and operands according to the option list in its
 * TCommandHelp, and answers questions about them afterwards. The constructor does all the parsing
 * and throws EUsageError at the first argument that does not fit. Options are stored under their
 * spec's main name, so later lookups must use that name and not the alias. The remaining functions
 * print usage texts and read the code page option.
 */
#include "CommandLine.h"

#include <algorithm>
#include <charconv>

namespace xktcli {

namespace {

constexpr std::string_view EndOfOptions = "--";

bool LooksLikeOption(std::string_view arg)
{
    // A lone "-" is an operand, as it is for most tools.
    return arg.size() > 1 && arg.front() == '-';
}

const TOptionSpec* FindSpec(const TCommandHelp& help, std::string_view name)
{
    for (const TOptionSpec& option : help.Options)
        if (option.Name == name || (!option.Alias.empty() && option.Alias == name))
            return &option;
    return nullptr;
}

} // namespace

bool AsksForHelp(const TArgs& args)
{
    // Works on the raw arguments, without the option list, so help is found even in a line the
    // parser would refuse. After "--" the same words are operands.
    for (const std::string& arg : args) {
        if (arg == EndOfOptions)
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

TCommandLine::TCommandLine(const TArgs& args, const TCommandHelp& help)
{
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Operands may stand between options. Once "--" has been seen, everything is an operand, a
        // second "--" included.
        if (optionsEnded || !LooksLikeOption(arg)) {
            FOperands.push_back(arg);
            continue;
        }
        if (arg == EndOfOptions) {
            optionsEnded = true;
            continue;
        }
        const std::size_t eq = arg.find('=');
        // Only the first "=" splits, so a value may hold more of them. Without one, eq is npos and
        // the name is the whole argument.
        const std::string_view name = std::string_view(arg).substr(0, eq);
        const TOptionSpec* option = FindSpec(help, name);
        if (!option)
            throw EUsageError("unknown option '" + std::string(name) + "'");
        // Looks for the main name, so an option given once by its alias and once in full also
        // counts as given twice.
        if (Find(option->Name))
            throw EUsageError("option " + std::string(option->Name) + " given twice");
        TGiven given { option->Name, {} };
        if (option->ValueName.empty()) {
            if (eq != std::string::npos)
                throw EUsageError("option " + std::string(option->Name) + " takes no value");
        } else if (eq != std::string::npos) {
            given.Value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken as it is, even if it starts with "-", and the step of i
            // keeps it from being read again as an option or operand.
            given.Value = args[++i];
        } else {
            throw EUsageError("option " + std::string(option->Name) + " needs a value ("
                + std::string(option->ValueName) + ")");
        }
        FGiven.push_back(std::move(given));
    }
}

const TCommandLine::TGiven* TCommandLine::Find(std::string_view name) const
{
    auto it = std::find_if(FGiven.begin(), FGiven.end(), [&](const TGiven& g) { return g.Name == name; });
    return it == FGiven.end() ? nullptr : &*it;
}

bool TCommandLine::Flag(std::string_view name) const
{
    return Find(name) != nullptr;
}

std::optional<std::string> TCommandLine::Value(std::string_view name) const
{
    // An option that was given without taking a value yields an empty string here, while nullopt
    // means it was not given.
    if (const TGiven* given = Find(name))
        return given->Value;
    return std::nullopt;
}

std::string TCommandLine::Required(std::string_view name) const
{
    if (const TGiven* given = Find(name))
        return given->Value;
    throw EUsageError("option " + std::string(name) + " is required");
}

void TCommandLine::ExpectOperands(std::size_t min, std::size_t max, std::string_view what) const
{
    if (FOperands.size() < min)
        throw EUsageError("expected " + std::string(what));
    // Both limits are inclusive, so FOperands[max] is the first operand too many.
    if (FOperands.size() > max)
        throw EUsageError("unexpected operand '" + FOperands[max] + "'");
}

void PrintHelp(const TCommandHelp& help, std::ostream& out)
{
    out << "usage: " << help.Usage << "\n\n" << help.Text;
}

void PrintUsageError(const TCommandHelp& help, const std::string& message, std::ostream& err)
{
    err << "xktlang " << help.Name << ": " << message << "\n"
        << "usage: " << help.Usage << "\n"
        << "Run 'xktlang " << help.Name << " --help' for details.\n";
}

std::optional<int> CodePageOption(const TCommandLine& line)
{
    const std::optional<std::string> page = line.Value("--codepage");
    if (!page)
        return std::nullopt;
    int number = 0;
    const auto [end, ec] = std::from_chars(page->data(), page->data() + page->size(), number);
    // The number must fill the whole text: "1251x" stops early and is refused, and an empty text
    // sets ec. "70000" parses but is above 65535, and "-5" parses but is not positive.
    if (ec != std::errc() || end != page->data() + page->size() || number <= 0 || number > 65535)
        throw EUsageError("--codepage " + *page + ": a Windows code page number expected, such as 1251");
    return number;
}

} // namespace xktcli
