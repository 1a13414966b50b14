// What `xktlang check` reports, run in the test process: the rules behind
// its messages.
#include <gtest/gtest.h>

#include <string>

#include "cli/Checks.h"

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

} // namespace
