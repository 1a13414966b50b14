/*
 * Runs the command named by the first argument and turns its outcome into an exit status. RunTool
 * calls Dispatch, which answers help and version requests itself and passes a known command to
 * RunGuarded. Errors from a command become a message on err and status 2, but EOutputError travels
 * on to RunTool, so a failed write is reported in one place whether it came from a command, the
 * usage text or the last flush.
 */
#include <exception>
#include <ostream>
#include <string_view>

#include "Commands.h"
#include "StandardOutput.h"
#include "component/XKTLang.h"
#include "vcl/System.h"

namespace xktcli {

namespace {

struct TCommand {
    std::string_view Name;
    int (*Run)(const TArgs&, std::ostream&, std::ostream&);
    std::string_view Summary;
};

// The rows come from CommandTable.def, and their order there is the order in the usage text.
constexpr TCommand Commands[] = {
#define XKT_COMMAND(name, function, summary) { name, function, summary },
#include "CommandTable.def"
#undef XKT_COMMAND
};

// Must not be less than the longest command name: the padding is an unsigned subtraction, which
// would wrap to a huge count. A name of 6 characters gets 6 spaces.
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

int RunGuarded(const TCommand& command, const TArgs& args, std::ostream& out, std::ostream& err)
{
    // EOutputError derives from vcl::Exception, so its handler has to come first or the next one
    // would swallow it.
    try {
        return command.Run(args, out, err);
    } catch (const EOutputError&) {
        throw; // RunTool reports it, once
    } catch (const vcl::Exception& e) {
        err << "xktlang: " << e.what() << '\n';
    } catch (const std::exception& e) {
        // Outside the libraries' own errors: the file system, memory.
        err << "xktlang: " << command.Name << ": " << e.what() << '\n';
    }
    return 2;
}

int Dispatch(const TArgs& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        PrintUsage(err);
        return 2;
    }
    const std::string_view name = args[0];
    if (name == "--help" || name == "-h") {
        PrintUsage(out);
        return 0;
    }
    if (name == "--version") {
        out << "xktlang " << XKTLang::sVersion << '\n';
        return 0;
    }
    // The command's own name is dropped, so Run sees just the arguments after it.
    for (const TCommand& c : Commands)
        if (c.Name == name)
            return RunGuarded(c, TArgs(args.begin() + 1, args.end()), out, err);
    err << "xktlang: unknown command '" << name << "'\n";
    PrintUsage(err);
    return 2;
}

} // namespace

int RunTool(const TArgs& args, std::ostream& out, std::ostream& err)
{
    try {
        const int status = Dispatch(args, out, err);
        // Flushed before the status is returned, since buffered text may fail only now and a
        // status of 0 would hide the loss.
        out.flush();
        // Catches a stream that recorded a failure in its state without throwing.
        if (out.fail())
            throw EOutputError("cannot write to standard output: the stream failed");
        return status;
    } catch (const EOutputError& e) {
        err << "xktlang: " << e.what() << '\n';
        return 2;
    }
}

} // namespace xktcli
