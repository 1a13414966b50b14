// Several forms of one application share one language file, and build
// scripts capture several forms at once: writers in different processes
// must not lose each other's updates, and a reader must never see a
// half-written file. The writers drive the library from forked processes,
// or run the tool.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ToolRunner.h"
#include "WriterProcesses.h"
#include "langfile/LangFile.h"
#include "vcl/IniFiles.h"

using namespace vcl;
using xkttest::TDesignedForm;
using xkttest::TTempDir;

namespace {

constexpr int Processes = 8;
constexpr int Passes = 50;

std::string FormName(int process)
{
    return "Form" + std::to_string(process);
}

// Each pass captures into a language of its own, so every pass leaves two
// sections that no later pass rewrites: an update lost in the middle of the
// run would still be missing at the end.
std::string PassLanguage(int pass)
{
    return "Pass" + std::to_string(pass);
}

void CapturePasses(const std::string& formName, const std::string& path, int passes)
{
    TDesignedForm form(formName, path);
    for (int pass = 0; pass < passes; ++pass) {
        form.SetPass(pass);
        form.Lang().SaveLanguage(PassLanguage(pass), path);
    }
}

std::vector<std::string> SectionValues(const TIniFile& ini, const std::string& section)
{
    TStringList lines;
    ini.ReadSectionValues(section, lines);
    return { lines.begin(), lines.end() };
}

// What each section must hold: every form captured alone into a file of its own.
std::map<std::string, std::vector<std::string>> ExpectedSections(const TTempDir& dir)
{
    std::map<std::string, std::vector<std::string>> expected;
    for (int process = 0; process < Processes; ++process) {
        const std::string path = dir.File("alone-" + std::to_string(process) + ".ini");
        CapturePasses(FormName(process), path, Passes);
        TIniFile ini(path);
        for (int pass = 0; pass < Passes; ++pass) {
            for (const std::string& section :
                { langfile::FormSectionName(PassLanguage(pass), FormName(process)),
                    langfile::ResStringSectionName(PassLanguage(pass), FormName(process)) }) {
                expected[section] = SectionValues(ini, section);
                EXPECT_FALSE(expected[section].empty()) << section;
            }
        }
    }
    return expected;
}

// Sections that a reader found present but not as they are meant to be.
int IncompleteSections(const TIniFile& ini, const std::map<std::string, std::vector<std::string>>& expected)
{
    TStringList sections;
    ini.ReadSections(sections);
    int incomplete = 0;
    for (const std::string& section : sections) {
        auto it = expected.find(section);
        if (it == expected.end() || SectionValues(ini, section) != it->second)
            ++incomplete;
    }
    return incomplete;
}

// Runs `work(0)` .. `work(count - 1)` in child processes that all start
// at once: each waits until the parent closes the pipe.
std::vector<pid_t> StartTogether(int count, const std::function<void(int)>& work)
{
    int start[2];
    EXPECT_EQ(::pipe(start), 0);
    std::vector<pid_t> children;
    for (int child = 0; child < count; ++child) {
        children.push_back(xkttest::StartChild([&, child] {
            ::close(start[1]);
            char byte;
            while (::read(start[0], &byte, 1) < 0 && errno == EINTR) { }
            work(child);
        }));
    }
    ::close(start[0]);
    ::close(start[1]);
    return children;
}

// Calls `read` over and over until every writer has ended; their statuses.
std::map<pid_t, int> ReadUntilFinished(const std::vector<pid_t>& writers, const std::function<void()>& read)
{
    std::map<pid_t, int> finished;
    while (finished.size() < writers.size()) {
        read();
        for (pid_t writer : writers) {
            int status = 0;
            if (!finished.contains(writer) && ::waitpid(writer, &status, WNOHANG) == writer)
                finished[writer] = status;
        }
    }
    return finished;
}

} // namespace

TEST(ConcurrencyTest, WritersAtTheSameMomentLoseNoUpdate)
{
    TTempDir dir;
    const auto expected = ExpectedSections(dir);
    const std::string path = dir.File("lang.ini");
    xkttest::WriteFile(path, "; shared by every form of the application\r\n");

    const std::vector<pid_t> writers
        = StartTogether(Processes, [&](int process) { CapturePasses(FormName(process), path, Passes); });

    // Reads while the writers work, as a running program or a second tool would.
    int reads = 0;
    int partialReads = 0;
    const std::map<pid_t, int> finished = ReadUntilFinished(writers, [&] {
        TIniFile ini(path);
        partialReads += IncompleteSections(ini, expected) > 0;
        ++reads;
    });
    for (const auto& [writer, status] : finished)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << writer << " failed";
    EXPECT_EQ(partialReads, 0) << "over " << reads << " reads";

    TIniFile ini(path);
    int lostUpdates = 0;
    for (const auto& [section, values] : expected) {
        if (SectionValues(ini, section) != values) {
            ++lostUpdates;
            ADD_FAILURE() << "section [" << section << "] is missing or not as captured";
        }
    }
    TStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections.Count(), static_cast<int>(expected.size()));
    EXPECT_EQ(lostUpdates, 0);
    EXPECT_TRUE(xkttest::ReadFile(path).starts_with("; shared by every form of the application\r\n"));
    // The figures `make soak` adds up over its rounds.
    std::printf("captures: %d writers x %d, %d sections lost of %zu; %d reads, %d saw a partial file\n",
        Processes, Passes, lostUpdates, expected.size(), reads, partialReads);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path), {}), Processes + 1)
        << "a lock or temporary file stayed behind";
}

// Build scripts run `apply -o` for one output from several jobs at once:
// each run fully replaces the file, so a reader finds one run's whole
// output at every moment, never an empty or mixed file, and no run fails.
TEST(ConcurrencyTest, ApplyRunsIntoOneOutputLeaveAWholeFileAtEveryMoment)
{
    constexpr int Writers = 4;
    constexpr int Runs = 40;
    const char* const languages[] = { "English", "German", "Russian" };
    xkttest::TExampleCopy example;
    auto apply = [&](const char* language, const std::string& out) {
        return xkttest::RunTool(
            example.Dir.Path, { "apply", "MainForm.dfm", "--language", language, "-o", out });
    };
    std::set<std::string> outputs;
    for (const char* language : languages) {
        const std::string alone = example.File(std::string("alone-") + language + ".dfm");
        ASSERT_EQ(apply(language, alone).Exit, 0) << language;
        outputs.insert(xkttest::ReadFile(alone));
    }
    ASSERT_EQ(outputs.size(), std::size(languages)) << "the languages must give outputs that differ";
    const std::string out = example.File("out.dfm");
    xkttest::WriteFile(out, *outputs.begin());
    const std::vector<std::string> entries = xkttest::FolderEntries(example.Dir.Path);

    // A writer's exit status is the number of its runs that failed.
    const std::vector<pid_t> writers = StartTogether(Writers, [&](int writer) {
        int failed = 0;
        for (int run = 0; run < Runs; ++run) {
            const xkttest::TRun result = apply(languages[(writer + run) % std::size(languages)], out);
            if (result.Exit != 0) {
                ++failed;
                std::fprintf(
                    stderr, "run %d of writer %d: exit %d: %s", run, writer, result.Exit, result.Err.c_str());
            }
        }
        std::fflush(nullptr);
        ::_exit(failed);
    });
    int reads = 0;
    int badReads = 0;
    const std::map<pid_t, int> finished = ReadUntilFinished(writers, [&] {
        badReads += !outputs.contains(xkttest::ReadFile(out));
        ++reads;
    });
    int failedRuns = 0;
    for (const auto& [writer, status] : finished) {
        ASSERT_TRUE(WIFEXITED(status)) << "writer " << writer << " died";
        failedRuns += WEXITSTATUS(status);
    }
    EXPECT_EQ(failedRuns, 0);
    EXPECT_EQ(badReads, 0) << "over " << reads << " reads";
    EXPECT_TRUE(outputs.contains(xkttest::ReadFile(out)));
    EXPECT_EQ(xkttest::FolderEntries(example.Dir.Path), entries) << "a temporary file stayed behind";
    // The figures `make soak` adds up over its rounds.
    std::printf("apply -o: %d writers x %d runs into one file, %d failed; %d reads, %d saw an empty or "
                "mixed file\n",
        Writers, Runs, failedRuns, reads, badReads);
}
