// Several forms of one application share one language file, and build
// scripts capture several forms at once: writers in different processes
// must not lose each other's updates, and a reader must never see a
// half-written file. The writers drive the library from forked processes.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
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

} // namespace

TEST(ConcurrencyTest, WritersAtTheSameMomentLoseNoUpdate)
{
    TTempDir dir;
    const auto expected = ExpectedSections(dir);
    const std::string path = dir.File("lang.ini");
    xkttest::WriteFile(path, "; shared by every form of the application\r\n");

    // Every writer waits until the parent closes the pipe, so all start at once.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<pid_t> writers;
    for (int process = 0; process < Processes; ++process) {
        writers.push_back(xkttest::StartChild([&, process] {
            ::close(start[1]);
            char byte;
            while (::read(start[0], &byte, 1) < 0 && errno == EINTR) { }
            CapturePasses(FormName(process), path, Passes);
        }));
    }
    ::close(start[0]);
    ::close(start[1]);

    // Reads while the writers work, as a running program or a second tool would.
    int reads = 0;
    int incompleteSeen = 0;
    std::map<pid_t, int> finished;
    while (finished.size() < writers.size()) {
        TIniFile ini(path);
        incompleteSeen += IncompleteSections(ini, expected);
        ++reads;
        for (pid_t writer : writers) {
            int status = 0;
            if (!finished.contains(writer) && ::waitpid(writer, &status, WNOHANG) == writer)
                finished[writer] = status;
        }
    }
    for (const auto& [writer, status] : finished)
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "writer " << writer << " failed";
    EXPECT_EQ(incompleteSeen, 0) << "over " << reads << " reads";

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
    std::printf("%d processes x %d captures into one file: %d lost updates; %d reads during the run, %d "
                "incomplete sections seen\n",
        Processes, Passes, lostUpdates, reads, incompleteSeen);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path), {}), Processes + 1)
        << "a lock or temporary file stayed behind";
}
