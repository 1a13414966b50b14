// What `xktlang check` reports, run in the test process: the rules behind
// its messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/CheckModel.h"
#include "cli/Checks.h"
#include "cli/Commands.h"
#include "cli/ProblemRuns.h"

namespace {

TEST(CheckTest, EditDistanceCountsEditsUpToTheLimit)
{
    const struct {
        std::string A;
        std::string B;
        std::size_t Limit;
        std::size_t Distance;
    } cases[] = {
        { "openbutton.c", "openbutton.c", 2, 0 },
        { "openbuton.c", "openbutton.c", 2, 1 }, // a letter left out
        { "opnebutton.c", "openbutton.c", 2, 2 }, // two letters swapped
        { "openbutton.h", "openbutton.c", 2, 1 },
        { "", "ab", 2, 2 },
        { "", "abc", 2, 3 }, // beyond the limit: limit + 1
        { "abcdef", "badcfe", 2, 3 },
        { std::string(5000, 'x') + "a", std::string(5000, 'x') + "b", 2, 1 },
        { "kitten", "sitting", 3, 3 },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xktcli::EditDistance(c.A, c.B, c.Limit), c.Distance)
            << c.A.substr(0, 20) << " " << c.B.substr(0, 20);
        EXPECT_EQ(xktcli::EditDistance(c.B, c.A, c.Limit), c.Distance) << "the other way";
    }
}

// More runs than are merged at once, each sorted, with places that recur
// across runs: merged, they come in the order of their places, those of one
// place in the order they were added, as one stable sort of them all.
TEST(CheckTest, ProblemRunsMergeIntoTheOrderOfOneStableSort)
{
    xktcli::TProblemRuns runs;
    std::vector<xktcli::TPlacedProblem> all;
    for (int r = 0; r < 300; ++r) {
        std::vector<xktcli::TPlacedProblem> run;
        for (int i = 0; i < 5; ++i)
            run.push_back({ (r + i) % 2, (r * 7 + i * 13) % 11, i % 3,
                "run " + std::to_string(r) + " problem " + std::to_string(i) });
        std::stable_sort(run.begin(), run.end(), xktcli::PlacedBefore);
        runs.Add(run);
        all.insert(all.end(), run.begin(), run.end());
    }
    std::stable_sort(all.begin(), all.end(), xktcli::PlacedBefore);
    std::vector<std::string> merged;
    runs.Merge([&](const xktcli::TPlacedProblem& p) { merged.push_back(p.Text); });
    ASSERT_EQ(merged.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(merged[i], all[i].Text) << i;
}

// More problems than a report holds in memory, found out of the order of
// their places: a line's bytes that are not UTF-8 before its duplicate key,
// which stands left of them, and the sections' coverage after the text's
// problems, the first section's before all of them. Printed, they are in
// the order of their places, as they are when few.
TEST(CheckTest, ManyProblemsArePrintedInTheOrderOfTheirPlaces)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    constexpr int Lines = 6000;
    std::string text = "[A.F]\n";
    for (int i = 0; i < Lines; ++i)
        text += "k.C=\xFF\n";
    xkttest::WriteFile(path, text + "[B.F]\nOtherKey.C=x\n");
    const auto at = [&](int line, int column) {
        return path + ":" + std::to_string(line) + ":" + std::to_string(column) + ": ";
    };
    std::string expected
        = at(1, 1) + "[A.F] lacks OtherKey.C, which B has\n" + at(2, 5) + "bytes that are not valid UTF-8\n";
    for (int line = 3; line <= Lines + 1; ++line)
        expected += at(line, 1) + "duplicate key k.C in [A.F]: the platform reads only the first, at line 2\n"
            + at(line, 5) + "bytes that are not valid UTF-8\n";
    expected += at(Lines + 2, 1) + "[B.F] lacks k.C, which A has\n";
    ASSERT_GT(expected.size(), 4 * xktcli::TReport::RunBytes) << "the report holds them all";
    std::ostringstream out, err;
    EXPECT_EQ(xktcli::RunTool({ "check", path }, out, err), 1) << err.str();
    const std::string printed = out.str();
    const std::size_t first = printed.find(at(1, 1));
    ASSERT_NE(first, std::string::npos) << printed.substr(0, 500);
    EXPECT_EQ(printed.substr(first), expected + std::to_string(2 * Lines + 1) + " problem(s) found\n");
}

// Many languages of one form, each with keys of its own: every language
// lacks every other's keys, a report of the square of the file. Check
// refuses the form with the limit named, before it holds the pairs.
TEST(CheckTest, AFormOfMoreKeyAndLanguagePairsThanTheLimitIsRefused)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    const std::size_t languages = 16385; // its square is just over the limit
    ASSERT_GT(languages * languages, xktcli::CheckMaxKeyLanguagePairs);
    std::string text;
    for (std::size_t i = 0; i < languages; ++i)
        text += "[L" + std::to_string(i) + ".F]\nk" + std::to_string(i) + ".C=x\n";
    xkttest::WriteFile(path, text);
    std::ostringstream out, err;
    EXPECT_EQ(xktcli::RunTool({ "check", path }, out, err), 2);
    EXPECT_EQ(err.str(),
        "xktlang: " + path
            + ": form F: 16385 languages with more entry keys between them than check compares (at most "
            + std::to_string(xktcli::CheckMaxKeyLanguagePairs) + " pairs of a key and a language)\n");
}

// Names that saving folds into one key: a name within the length folded
// with a longer one, and letters beyond ASCII that the key lowers and the
// accessor's names do not. Names of one spelling but ASCII case are one
// name, whatever their length; a name cut is reported at its own place,
// a fold at its second name's, else where the names stand. Of one place,
// the folds come in the order of their keys, after the names cut.
TEST(CheckTest, ResourceStringNamesFoldedBySavingAreReportedByKey)
{
    const std::string exact = "abcdefghijklmnopqrstuvwxyz0123";
    const std::vector<std::string> names = { "\xC3\x84rger", "Title", exact, "\xC3\xA4rger", "TITLE",
        "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123Tail", "Other", exact + "tail", exact + "TAIL" };
    xktcli::TReport report;
    xktcli::CheckResStringNames({ names.size(), [&](std::size_t i) { return std::string_view(names[i]); },
                                    [](std::size_t i) {
                                        return xktcli::TTextPlace { i < 6 ? 7 : 0, 1 };
                                    } },
        1, "F.dfm", { 3, 5 }, report);
    std::ostringstream out;
    report.Print(out);
    const std::string longer
        = " is longer than 30 characters: saving keeps " + exact + ", and the full name is then not found\n";
    EXPECT_EQ(out.str(),
        "F.dfm: resource string name " + exact + "tail" + longer + "F.dfm: resource string name " + exact
            + "TAIL" + longer + "F.dfm:7:1: resource string name ABCDEFGHIJKLMNOPQRSTUVWXYZ0123Tail" + longer
            + "F.dfm:7:1: resource string names " + exact
            + ", ABCDEFGHIJKLMNOPQRSTUVWXYZ0123Tail are all saved as " + exact
            + ": only the last value is kept\n"
            + "F.dfm:7:1: resource string names \xC3\x84rger, \xC3\xA4rger are all saved as \xC3\xA4rger: "
              "only "
              "the last value is kept\n");
}

} // namespace
