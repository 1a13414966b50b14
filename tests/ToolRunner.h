// Runs the built xktlang as a program, for the tests that drive it as a
// user does: arguments in, exit status and the two output streams out.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#if defined(_WIN32)
// Without the drawing interface, whose charset macros would hide the VCL's
// charset constants that TestSupport.h brings in.
#define NOGDI
#include <windows.h>
#else
#include <sys/wait.h>
#endif

#include "TestSupport.h"
#include "vcl/System.h"

namespace xkttest {

namespace fs = std::filesystem;

inline const std::string CliData = std::string(XKT_TEST_DATA) + "/cli";

struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

#if defined(_WIN32)
// One argument as the started program's C runtime splits its command line
// again: in double quotes, doubling the backslashes that precede a quote.
inline std::string CommandLineQuoted(const std::string& arg)
{
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

// Runs the tool in `folder` with `args`, without a shell: cmd.exe quotes
// differently. The tool's streams are in text mode, as every console
// program's there, so each of its line breaks arrives as CR LF.
inline TRun RunTool(const fs::path& folder, const std::vector<std::string>& args)
{
    TTempDir streams;
    std::string command = CommandLineQuoted(XKT_TOOL);
    for (const std::string& arg : args)
        command += " " + CommandLineQuoted(arg);
    SECURITY_ATTRIBUTES inherited { sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE };
    auto open = [&](const std::string& path, DWORD access, DWORD disposition) {
        return ::CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    };
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = open("NUL", GENERIC_READ, OPEN_EXISTING);
    startup.hStdOutput = open(streams.File("out"), GENERIC_WRITE, CREATE_ALWAYS);
    startup.hStdError = open(streams.File("err"), GENERIC_WRITE, CREATE_ALWAYS);
    PROCESS_INFORMATION process {};
    TRun run;
    if (::CreateProcessA(XKT_TOOL, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
            folder.string().c_str(), &startup, &process)) {
        ::WaitForSingleObject(process.hProcess, INFINITE);
        DWORD exitCode = 0;
        if (::GetExitCodeProcess(process.hProcess, &exitCode))
            run.Exit = static_cast<int>(exitCode);
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
    }
    for (HANDLE handle : { startup.hStdInput, startup.hStdOutput, startup.hStdError })
        ::CloseHandle(handle);
    run.Out = vcl::StringReplace(ReadFile(streams.File("out")), "\r\n", "\n");
    run.Err = vcl::StringReplace(ReadFile(streams.File("err")), "\r\n", "\n");
    return run;
}
#else
inline std::string ShellQuoted(const std::string& arg)
{
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// Runs the tool in `folder` with `args`, its standard output going to the
// file `outPath`, which may be a device made for the test; Out stays empty.
inline TRun RunToolWritingTo(
    const fs::path& folder, const std::vector<std::string>& args, const std::string& outPath)
{
    TTempDir streams;
    std::string command = "cd " + ShellQuoted(folder.string()) + " && " + ShellQuoted(XKT_TOOL);
    for (const std::string& arg : args)
        command += " " + ShellQuoted(arg);
    command += " >" + ShellQuoted(outPath) + " 2>" + ShellQuoted(streams.File("err")) + " </dev/null";
    const int status = std::system(command.c_str());
    TRun run;
    run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.Err = ReadFile(streams.File("err"));
    return run;
}

// Runs the tool in `folder` with `args`.
inline TRun RunTool(const fs::path& folder, const std::vector<std::string>& args)
{
    TTempDir streams;
    TRun run = RunToolWritingTo(folder, args, streams.File("out"));
    run.Out = ReadFile(streams.File("out"));
    return run;
}
#endif

// The shipped example copied into a scratch folder, so that nothing a test
// does can reach the examples themselves.
struct TExampleCopy {
    TExampleCopy()
    {
        for (const char* name : { "MainForm.dfm", "lang.ini" })
            fs::copy_file(fs::path(XKT_EXAMPLES_DIR) / name, Dir.Path / name);
    }
    std::string File(const std::string& name) const { return Dir.File(name); }
    TTempDir Dir;
};

} // namespace xkttest
