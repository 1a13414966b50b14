// The language file is months of work: a writer killed at any moment, or a
// write-back that fails, must leave it whole, as it was before or after some
// whole operation, with no temporary file behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "TestSupport.h"
#include "ToolRunner.h"
#include "WriterProcesses.h"
#include "vcl/IniFiles.h"

using xkttest::FolderEntries;
using xkttest::ReadFile;
using xkttest::TDesignedForm;
using xkttest::TTempDir;
using xkttest::WriteFile;

namespace {

const char* const FormNames[] = { "MainForm", "OptionsForm", "AboutForm" };
constexpr int FormCount = 3;

// Operation `number` on the file: a capture in one of two languages or a
// save of resource strings, for one of three forms, with texts of its own.
// What it writes depends only on the number and on the file it finds.
void RunOperation(std::vector<std::unique_ptr<TDesignedForm>>& forms, int number, const std::string& path)
{
    TDesignedForm& form = *forms[number % FormCount];
    form.SetPass(number);
    if (number % 4 == 3)
        form.Lang().SaveResStrings("English", path);
    else
        form.Lang().SaveLanguage(number % 2 ? "English" : "German", path);
}

std::vector<std::unique_ptr<TDesignedForm>> MakeForms(const std::string& path)
{
    std::vector<std::unique_ptr<TDesignedForm>> forms;
    for (const char* name : FormNames)
        forms.push_back(std::make_unique<TDesignedForm>(name, path));
    return forms;
}

} // namespace

TEST(CrashSafetyTest, KilledWriterLeavesTheStateBeforeOrAfterAWholeOperation)
{
    constexpr int Operations = 300;
    constexpr int Kills = 250;
    // Kills that find the writer between making its temporary file and
    // renaming it over the old one: the window this test is about. About
    // half of all kills land there; a tenth is required.
    constexpr int KillsInWriteBack = Kills / 10;
    TTempDir reference;
    TTempDir dir;
    const std::string path = dir.File("lang.ini");
    const std::string initial = "; texts of the editor\r\n[English.PrintForm]\r\nPrintForm.C=Print\r\n";

    // Every state the file can be in: states[k] follows operations 0 .. k-1.
    std::vector<std::string> states { initial };
    const std::string referencePath = reference.File("lang.ini");
    WriteFile(referencePath, initial);
    auto forms = MakeForms(referencePath);
    const auto begin = std::chrono::steady_clock::now();
    for (int number = 0; number < Operations; ++number) {
        RunOperation(forms, number, referencePath);
        states.push_back(ReadFile(referencePath));
    }
    const auto perOperation = (std::chrono::steady_clock::now() - begin) / Operations;

    // Kills land from before the first operation to a few operations in.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<long long> delay(
        0, std::chrono::duration_cast<std::chrono::microseconds>(perOperation).count() * 4 + 200);
    WriteFile(path, initial);
    int done = 0;
    int kills = 0;
    int killedInWriteBack = 0;
    int torn = 0;
    std::set<std::string> temporariesSeen;
    for (int round = 0; kills < Kills; ++round) {
        ASSERT_LT(round, 4 * Kills) << "the writer keeps finishing before it is killed";
        const int first = done;
        pid_t writer = xkttest::StartChild([&] {
            auto childForms = MakeForms(path);
            for (int number = first; number < Operations; ++number)
                RunOperation(childForms, number, path);
        });
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(writer, SIGKILL);
        const int status = xkttest::WaitChild(writer);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            ++kills;
        else
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";

        const std::string bytes = ReadFile(path);
        auto found = std::find(states.begin() + first, states.end(), bytes);
        if (found == states.end()) {
            ++torn;
            ADD_FAILURE() << "after kill " << kills << ", with " << first
                          << " operations done before, the file (" << bytes.size()
                          << " bytes) is no whole state:\n"
                          << bytes;
            // Counted; the run goes on from a known state.
            WriteFile(path, initial);
            found = states.begin();
        }
        done = static_cast<int>(found - states.begin());

        // Only the killed writer's lock and temporary file may be left, for
        // the next writer to clear away.
        int leftovers = 0;
        for (const std::string& name : FolderEntries(dir.Path)) {
            if (name == "lang.ini")
                continue;
            ++leftovers;
            const bool temporary = name.starts_with(".lang.ini.") && name.ends_with(".xkt-new");
            EXPECT_TRUE(name == "lang.ini.lock" || temporary) << name;
            // A temporary file that an earlier writer left is counted once.
            killedInWriteBack += temporary && temporariesSeen.insert(name).second;
        }
        EXPECT_LE(leftovers, 2);
        if (done == Operations) {
            WriteFile(path, initial);
            done = 0;
        }
    }

    auto lastForms = MakeForms(path);
    RunOperation(lastForms, done, path);
    EXPECT_EQ(ReadFile(path), states[done + 1]);
    EXPECT_EQ(FolderEntries(dir.Path), std::vector<std::string> { "lang.ini" })
        << "the next writer must clear away what killed writers left";
    EXPECT_GE(killedInWriteBack, KillsInWriteBack)
        << "too few kills landed inside a write-back to show that one leaves a whole file";
    // The figures `make soak` adds up over its rounds.
    std::printf("kills: %d made, %d inside a write-back, %d torn files\n", kills, killedInWriteBack, torn);
}

// --- Write-backs that fail ------------------------------------------------

namespace {

bool RunsAsRoot()
{
    return ::geteuid() == 0;
}

struct TFailureCase {
    const char* Name;
    int Error;
    // Prepares the folder and returns the path of the language file.
    std::function<std::string(const TTempDir&)> Prepare;
    bool NeedsPermissionBits = false; // root writes anyway
    rlim_t FileSizeLimit = RLIM_INFINITY;
};

const std::string OldFile = "; the translator's notes\r\n[English.MainForm]\r\nMainForm.C=Old caption\r\n";

std::string PutOldFile(const TTempDir& dir)
{
    WriteFile(dir.File("lang.ini"), OldFile);
    return dir.File("lang.ini");
}

const TFailureCase FailureCases[] = {
    { "ReadOnlyFile", EACCES,
        [](const TTempDir& d) {
            const std::string path = PutOldFile(d);
            std::filesystem::permissions(path, std::filesystem::perms::owner_read);
            return path;
        },
        true },
    { "MissingFolder", ENOENT, [](const TTempDir& d) { return d.File("missing/lang.ini"); } },
    { "FolderIsAFile", ENOTDIR,
        [](const TTempDir& d) {
            WriteFile(d.File("plain"), "x");
            return d.File("plain/lang.ini");
        } },
    { "PastTheFileSizeLimit", EFBIG, PutOldFile, false, static_cast<rlim_t>(OldFile.size()) },
};

enum class TOperation { Capture, SaveResStrings };

struct TChildResult {
    int Status = 0;
    std::string Message;
};

// The operation runs in a child, which may lower its file-size limit
// without touching the test program. Exit 0: it raised EIniFileException
// (the message comes through the pipe); 2: it did not raise.
TChildResult RunFailingOperation(TOperation operation, const std::string& path, rlim_t fileSizeLimit)
{
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid_t child = xkttest::StartChild([&] {
        ::close(out[0]);
        TDesignedForm form("MainForm", path);
        form.SetPass(1);
        if (fileSizeLimit != RLIM_INFINITY) {
            // Past the limit the kernel also sends SIGXFSZ, which would end the child.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit { fileSizeLimit, fileSizeLimit };
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                throw std::system_error(errno, std::generic_category(), "setrlimit");
        }
        try {
            if (operation == TOperation::Capture)
                form.Lang().SaveLanguage("English", path);
            else
                form.Lang().SaveResStrings("English", path);
        } catch (const vcl::EIniFileException& e) {
            const std::string message = e.Message();
            if (::write(out[1], message.data(), message.size()) != static_cast<ssize_t>(message.size()))
                ::_exit(3);
            return;
        }
        ::_exit(2);
    });
    ::close(out[1]);
    TChildResult result;
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        result.Message.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    result.Status = xkttest::WaitChild(child);
    return result;
}

void PrintTo(const TFailureCase& c, std::ostream* out)
{
    *out << c.Name;
}

class WriteFailure : public testing::TestWithParam<std::tuple<TFailureCase, TOperation>> { };

} // namespace

TEST_P(WriteFailure, RaisesNamingTheFileAndLeavesTheOldOne)
{
    const auto& [c, operation] = GetParam();
    if (c.NeedsPermissionBits && RunsAsRoot())
        GTEST_SKIP() << "runs as root, where permission bits do not stop writes; the other rows make the "
                        "write-back fail in ways that stop root too";
    TTempDir dir;
    const std::string path = c.Prepare(dir);
    const bool existed = std::filesystem::exists(path);
    const std::string before = existed ? ReadFile(path) : "";
    const std::vector<std::string> entries = FolderEntries(dir.Path);

    const TChildResult result = RunFailingOperation(operation, path, c.FileSizeLimit);
    ASSERT_TRUE(WIFEXITED(result.Status)) << "the writer died";
    ASSERT_NE(WEXITSTATUS(result.Status), 2) << "the write-back succeeded";
    ASSERT_EQ(WEXITSTATUS(result.Status), 0) << "the writer failed otherwise";
    EXPECT_EQ(result.Message, "Unable to write to " + path + ": " + std::generic_category().message(c.Error));

    EXPECT_EQ(std::filesystem::exists(path), existed);
    if (existed) {
        EXPECT_EQ(ReadFile(path), before);
    }
    EXPECT_EQ(FolderEntries(dir.Path), entries) << "a lock or temporary file stayed behind";
    std::error_code ec;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, ec);
}

INSTANTIATE_TEST_SUITE_P(Cases, WriteFailure,
    testing::Combine(
        testing::ValuesIn(FailureCases), testing::Values(TOperation::Capture, TOperation::SaveResStrings)),
    [](const testing::TestParamInfo<std::tuple<TFailureCase, TOperation>>& info) {
        return std::string(std::get<0>(info.param).Name)
            + (std::get<1>(info.param) == TOperation::Capture ? "Capture" : "SaveResStrings");
    });

// The tool under a file-size limit (`ulimit -f`): where the write-back
// would pass it, the kernel sends SIGXFSZ, which would end the tool with
// no word and a temporary left. It says why and exits with 2 instead.
TEST(CrashSafetyTest, ToolPastTheFileSizeLimitSaysSoAndLeavesTheOldFile)
{
    TTempDir dir;
    const std::string path = dir.File("lang.ini");
    const std::string old = OldFile + "; " + std::string(4000, 'n') + "\r\n";
    WriteFile(path, old);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    if (saved.rlim_max != RLIM_INFINITY && saved.rlim_max < old.size())
        GTEST_SKIP() << "the file-size limit is already below the test's file";
    // The test program writes nothing meanwhile; the tool inherits the limit.
    rlimit limit { static_cast<rlim_t>(old.size()), saved.rlim_max };
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const xkttest::TRun run = xkttest::RunTool(
        dir.Path, { "ini", "lang.ini", "set", "English.MainForm", "MainForm.C", std::string(8000, 'x') });
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(run.Exit, 2);
    EXPECT_EQ(
        run.Err, "xktlang: Unable to write to lang.ini: " + std::generic_category().message(EFBIG) + "\n");
    EXPECT_EQ(ReadFile(path), old);
    EXPECT_EQ(FolderEntries(dir.Path), std::vector<std::string> { "lang.ini" });
}
