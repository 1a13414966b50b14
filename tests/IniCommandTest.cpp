// `xktlang ini`: its usage errors and the operations that change the file.
// What it reads is checked against the measured cases in IniCasesTest.
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "IniTestSupport.h"
#include "TestSupport.h"
#include "cli/Commands.h"
#include "vcl/IniFiles.h"

namespace {

struct TRun {
    int Exit;
    std::string Out;
    std::string Err;
};

// Runs the command in this process with string streams in place of the console. An exception from
// the command passes straight through, which is what the two Raises tests at the end wait for.
TRun RunIni(const xktcli::TArgs& args)
{
    std::ostringstream out, err;
    int exit = xktcli::RunIniCommand(args, out, err);
    return { exit, out.str(), err.str() };
}

struct TUsageCase {
    const char* Name;
    xktcli::TArgs Args;
    // Just the beginning of the error text, so the usage text may grow; the first row alone also
    // pins the usage line that follows the message.
    std::string ErrStart;
};

void PrintTo(const TUsageCase& c, std::ostream* os)
{
    *os << c.Name;
}

const TUsageCase UsageCases[] = {
    { "NoArguments", {}, "xktlang ini: expected FILE and an operation\nusage: xktlang ini FILE OPERATION\n" },
    { "NoOperation", { "lang.ini" }, "xktlang ini: expected FILE and an operation\n" },
    { "UnknownOperation", { "lang.ini", "list" }, "xktlang ini: unknown operation 'list'\n" },
    { "TooFewOperands", { "lang.ini", "get", "s" }, "xktlang ini: 'get' takes 2 operand(s)\n" },
    { "TooManyOperands", { "lang.ini", "sections", "s" }, "xktlang ini: 'sections' takes 0 operand(s)\n" },
    { "SetWithoutValue", { "lang.ini", "set", "s", "k" }, "xktlang ini: 'set' takes 3 operand(s)\n" },
};

class IniCommandUsage : public testing::TestWithParam<TUsageCase> { };

TEST_P(IniCommandUsage, ExitsWithTwoAndSaysWhy)
{
    TRun run = RunIni(GetParam().Args);
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(run.Out, "");
    EXPECT_TRUE(run.Err.starts_with(GetParam().ErrStart)) << run.Err;
}

// GoogleTest wants these names unique and free of blanks and punctuation, so a new row needs such
// a Name.
INSTANTIATE_TEST_SUITE_P(Errors, IniCommandUsage, testing::ValuesIn(UsageCases),
    [](const testing::TestParamInfo<TUsageCase>& info) { return std::string(info.param.Name); });

TEST(IniCommand, HelpGoesToStandardOutput)
{
    for (const char* flag : { "--help", "-h" }) {
        TRun run = RunIni({ flag });
        EXPECT_EQ(run.Exit, 0);
        EXPECT_TRUE(run.Out.starts_with("usage: xktlang ini FILE OPERATION\n")) << run.Out;
        EXPECT_NE(run.Out.find("  erase S "), std::string::npos);
        EXPECT_EQ(run.Err, "");
    }
}

TEST(IniCommand, ChangesReachTheFile)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    xkttest::WriteFile(path, "; kept\r\n[a]\r\nx=1\r\n[b]\r\ny=2\r\n");
    // Reading trims blanks around a value, so this one has to be stored in quotes; the get further
    // down strips them and returns the blanks.
    EXPECT_EQ(RunIni({ path, "set", "a", "z", " spaced " }).Exit, 0);
    EXPECT_EQ(RunIni({ path, "delete", "a", "x" }).Exit, 0);
    EXPECT_EQ(RunIni({ path, "erase", "b" }).Exit, 0);
    // No section c exists yet, so its header and entry go to the end of the file with the file's
    // own CR LF.
    EXPECT_EQ(RunIni({ path, "set", "c", "k", "v" }).Exit, 0);
    EXPECT_EQ(xkttest::ReadFile(path), "; kept\r\n[a]\r\nz=\" spaced \"\r\n[c]\r\nk=v\r\n");

    TRun get = RunIni({ path, "get", "A", "Z" });
    EXPECT_EQ(get.Exit, 0);
    EXPECT_EQ(get.Out, " spaced \n");
    // An absent key shows as exit code 1 and no output at all, which tells it from an empty value.
    TRun absent = RunIni({ path, "get", "a", "x" });
    EXPECT_EQ(absent.Exit, 1);
    EXPECT_EQ(absent.Out, "");
    EXPECT_EQ(RunIni({ path, "sections" }).Out, "a\nc\n");
    EXPECT_EQ(RunIni({ path, "section", "c" }).Out, "k=v\n");
}

TEST(IniCommand, RefusedChangeRaises)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    xkttest::WriteFile(path, "[a]\r\nx=1\r\n");
    // The refusal leaves the command as an exception, not as an exit code, and the file keeps its
    // bytes.
    EXPECT_EQ(xkttest::RaisedMessage<vcl::EIniFileException>([&] {
        RunIni({ path, "set", "a", ";x", "1" });
    }),
        "Cannot write section [a], key \";x\" to " + path + ": the key begins with \";\"");
    EXPECT_EQ(xkttest::ReadFile(path), "[a]\r\nx=1\r\n");
}

// Unlike a running application, whoever runs `delete` must learn that the
// file did not change.
TEST(IniCommand, DeleteThatCannotBeWrittenRaises)
{
    if (xkttest::NoFileSizeLimit)
        GTEST_SKIP() << xkttest::NoFileSizeLimit;
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    // The value alone is twice the limit of 4096 bytes set below, so the file cannot be written
    // even without x=1. The limit has to come after WriteFile, which writes more than that itself.
    const std::string bytes = "[a]\r\nbig=" + std::string(8192, 'v') + "\r\nx=1\r\n";
    xkttest::WriteFile(path, bytes);
    xkttest::TFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.Set());
    EXPECT_EQ(xkttest::RaisedMessage<vcl::EIniFileException>([&] {
        RunIni({ path, "delete", "a", "x" });
    }),
        "Unable to write to " + path + ": " + std::generic_category().message(EFBIG));
    EXPECT_EQ(xkttest::ReadFile(path), bytes);
}

} // namespace
