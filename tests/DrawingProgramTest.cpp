// xktlang runs its drawing commands by starting the drawing program in its
// place: they answer as the commands do in one process, and where the
// program is missing they say so while every other command works.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ToolRunner.h"
#include "cli/Commands.h"

namespace {

namespace fs = std::filesystem;
using xkttest::ReadFile;
using xkttest::TTempDir;

// Runs the drawing commands through the xktlang program and again through xktcli::RunTool in this
// process, and compares exit code, both output streams and the file written. A second test copies
// the tool alone into an empty folder and checks its answer when the drawing program beside it is
// absent or cannot be executed. Both runs of a command use the same output path, so the file of
// one has to be read and removed before the other starts.
const std::string RenderData = std::string(XKT_TEST_DATA) + "/render";

// Works on copies in a temporary directory, so the commands neither touch the shared test data nor
// leave files beside it.
struct TDrawingFixture {
    TTempDir Dir;
    std::string Form = Dir.File("FitForm.dfm");
    std::string Lang = Dir.File("fit.ini");
    std::string Output = Dir.File("out");

    TDrawingFixture()
    {
        fs::copy_file(RenderData + "/FitForm.dfm", Form);
        fs::copy_file(RenderData + "/fit.ini", Lang);
    }
};

// The command's answer and the file it wrote (removed after reading).
struct TAnswer {
    xkttest::TRun Run;
    std::string Written;
};

// Reads the file and removes it at once; a file left by the first run would otherwise pass for the
// second one's. An empty path stands for a command without output file and gives empty content.
TAnswer Taken(xkttest::TRun run, const std::string& output)
{
    TAnswer answer { std::move(run), fs::exists(output) ? ReadFile(output) : "" };
    fs::remove(output);
    return answer;
}

TAnswer InProcess(const std::vector<std::string>& args, const std::string& output)
{
    std::ostringstream out, err;
    const int exit = xktcli::RunTool(args, out, err);
    return Taken({ exit, out.str(), err.str() }, output);
}

TEST(DrawingProgramTest, DrawingCommandsAnswerAsInOneProcess)
{
    TDrawingFixture f;
    const std::vector<std::vector<std::string>> commands = {
        { "render", f.Form, "--lang", f.Lang, "--language", "German", "-o", f.Output + ".png" },
        { "render", f.Form, "--scale", "2", "-o", f.Output + ".png" },
        { "render", f.Form, "-o", f.Output + ".gif" },
        { "render", "--help" },
        { "report", f.Lang, f.Form, "-o", f.Output + ".html" },
        { "check", f.Lang, f.Form, "--fit" },
        { "check", "--json", f.Lang, "--fit", f.Form },
        { "check", f.Lang, f.Dir.File("missing.dfm"), "--fit" },
    };
    for (const std::vector<std::string>& args : commands) {
        // The path is taken from the arguments when the last but one is "-o". The size is tested
        // first to keep the index valid; "render --help" has two arguments and so gives no path.
        const std::string output = args.size() > 2 && args[args.size() - 2] == "-o" ? args.back() : "";
        const TAnswer program = Taken(xkttest::RunTool(f.Dir.Path, args), output);
        const TAnswer direct = InProcess(args, output);
        SCOPED_TRACE(args[0] + " " + args[1]);
        EXPECT_EQ(program.Run.Exit, direct.Run.Exit);
        EXPECT_EQ(program.Run.Out, direct.Run.Out);
        EXPECT_EQ(program.Run.Err, direct.Run.Err);
        EXPECT_EQ(program.Written, direct.Written);
        // Two runs that fail in the same way would satisfy the comparisons above. This also
        // demands a non-empty file exactly when the command succeeded and was given -o, and none
        // after a failure.
        EXPECT_EQ(!program.Written.empty(), program.Run.Exit == 0 && !output.empty());
    }
}

// The tool copied alone into a folder of its own, with or without a file
// where the drawing program belongs.
struct TLoneTool {
    TTempDir Dir;
    // Symbolic links in the temporary path are resolved because the tool's message is later
    // compared letter for letter with the path in Program.
    fs::path Tool = fs::canonical(Dir.Path) / "bin" / "xktlang";
    // Carries the built layout over to the copy by text alone, without looking at the disk. With
    // the tool at /b/cli/xktlang and the program at /b/draw/p, the relative path is ../draw/p;
    // joined to the copy's bin folder and normalised it becomes draw/p beside bin.
    fs::path Program = (Tool.parent_path()
        / fs::path(XKT_DRAWING_PROGRAM).lexically_relative(fs::path(XKT_TOOL).parent_path()))
                           .lexically_normal();

    TLoneTool()
    {
        fs::create_directories(Tool.parent_path());
        fs::copy_file(XKT_TOOL, Tool);
    }

    xkttest::TRun Run(const std::vector<std::string>& args) const
    {
        std::string command = xkttest::ShellQuoted(Tool.string());
        for (const std::string& arg : args)
            command += " " + xkttest::ShellQuoted(arg);
        const std::string out = Dir.File("out"), err = Dir.File("err");
        const int status = std::system((command + " >" + out + " 2>" + err + " </dev/null").c_str());
        // A tool ended by a signal has no exit code; it is reported as -1, which none of the
        // expected codes equals.
        return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err) };
    }
};

TEST(DrawingProgramTest, WithoutTheProgramTheDrawingCommandsSaySoAndTheOthersWork)
{
    TDrawingFixture f;
    struct TCase {
        const char* Name;
        bool Present; // a file that is no program where the program belongs
        std::string Reason;
    };
    const TCase cases[] = {
        { "missing", false, "No such file or directory" },
        { "not a program", true, "Permission denied" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TLoneTool lone;
        if (c.Present) {
            fs::create_directories(lone.Program.parent_path());
            std::ofstream(lone.Program) << "#!/bin/sh\necho drawn\n";
            // The content would run as a script, but no execute bit is set, so starting it fails
            // with "Permission denied" and "drawn" is never printed.
            fs::permissions(lone.Program, fs::perms::owner_read | fs::perms::owner_write);
        }
        const std::pair<std::vector<std::string>, std::string> drawing[] = {
            { { "render", f.Form, "-o", f.Output + ".png" }, "render" },
            { { "report", f.Lang, f.Form, "-o", f.Output + ".html" }, "report" },
            { { "check", f.Lang, f.Form, "--fit" }, "check --fit" },
        };
        for (const auto& [args, command] : drawing) {
            const xkttest::TRun run = lone.Run(args);
            EXPECT_EQ(run.Exit, 2);
            EXPECT_EQ(run.Out, "");
            EXPECT_EQ(run.Err,
                "xktlang: " + command + ": cannot run the drawing program " + lone.Program.string() + ": "
                    + c.Reason + "\n");
        }
        // A refused command must not leave an empty or partial output file behind.
        EXPECT_FALSE(fs::exists(f.Output + ".png") || fs::exists(f.Output + ".html"));
        const xkttest::TRun languages = lone.Run({ "languages", f.Lang });
        EXPECT_EQ(languages.Exit, 0) << languages.Err;
        EXPECT_EQ(languages.Out, "English\nGerman\n");
        // Without --fit the check draws nothing. Exit code 1 together with the count of problems
        // is its normal verdict on this file, unlike the 2 for a program that cannot be run.
        const xkttest::TRun check = lone.Run({ "check", f.Lang, f.Form });
        EXPECT_EQ(check.Exit, 1) << check.Err;
        EXPECT_NE(check.Out.find("problem(s) found"), std::string::npos);
    }
}

} // namespace
