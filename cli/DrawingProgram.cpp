// The drawing commands of xktlang, which is built without Cairo, Pango and
// fontconfig so that the other commands start without loading them: each
// runs the drawing program in the tool's place, which is the whole tool on
// the drawing library. It is found only where it is installed relative to
// the running program, whose path the system gives; a path from the
// environment, PATH or the current folder could start anybody's program.
#include <filesystem>
#include <ostream>

#include "Checks.h"
#include "Commands.h"
#include "ProgramExec.h"
#include "vcl/SysFiles.h"

namespace xktcli {

namespace {

namespace fs = std::filesystem;

// `command` names what needs the program in the error.
std::string DrawingProgramPath(const std::string& command)
{
    const fs::path tool = vcl::ParamStr(0);
    if (!tool.is_absolute()) {
        const std::string reason = "the system does not say where xktlang itself is";
        throw vcl::EInOutError(command + ": cannot find the drawing program: " + reason, reason);
    }
    return (tool.parent_path() / XKT_DRAWING_PROGRAM).lexically_normal().string();
}

// Returns only by raising EInOutError "COMMAND: cannot run the drawing
// program PATH: REASON".
[[noreturn]] void RunDrawingProgram(const std::string& command, const TArgs& args, std::ostream& out)
{
    const std::string program = DrawingProgramPath(command);
    out.flush(); // what the tool printed so far stays before the program's output
    const std::string reason = ExecuteProgram(program, args);
    throw vcl::EInOutError(command + ": cannot run the drawing program " + program + ": " + reason, reason);
}

TArgs CommandLineOf(const std::string& command, const TArgs& args)
{
    TArgs line { command };
    line.insert(line.end(), args.begin(), args.end());
    return line;
}

} // namespace

int RunRenderCommand(const TArgs& args, std::ostream& out, std::ostream&)
{
    RunDrawingProgram("render", CommandLineOf("render", args), out);
}

int RunReportCommand(const TArgs& args, std::ostream& out, std::ostream&)
{
    RunDrawingProgram("report", CommandLineOf("report", args), out);
}

// The check's command line as it parsed it; "--" keeps an operand that
// starts with "-" an operand.
int RunFitCheck(
    const std::vector<std::string>& formPaths, const std::string& langFile, bool json, std::ostream& out)
{
    TArgs line { "check", "--fit" };
    if (json)
        line.push_back("--json");
    line.push_back("--");
    line.push_back(langFile);
    line.insert(line.end(), formPaths.begin(), formPaths.end());
    RunDrawingProgram("check --fit", line, out);
}

} // namespace xktcli
