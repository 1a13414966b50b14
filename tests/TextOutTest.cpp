// How the tool quotes texts in its plain and JSON output.
#include <gtest/gtest.h>

#include <string>

#include "cli/TextOut.h"

namespace {

using xktcli::JsonString;
using xktcli::QuotedText;

struct TQuotingCase {
    const char* Name;
    std::string Text;
    std::string Quoted;
    std::string Json;
    bool Lossy;
};

class QuotingTest : public testing::TestWithParam<TQuotingCase> { };

TEST_P(QuotingTest, QuotesAsTheOutputPromises)
{
    const TQuotingCase& c = GetParam();
    EXPECT_EQ(QuotedText(c.Text), c.Quoted);
    // Starting from false, a lossy case passes only if JsonString itself raises the flag.
    bool lossy = false;
    EXPECT_EQ(JsonString(c.Text, lossy), c.Json);
    EXPECT_EQ(lossy, c.Lossy);
}

// The control characters are passed with their length of 4, as the leading zero byte would
// otherwise end the text. CutSequence splits its literal so that the hex escape does not take in
// the "b". The last argument turns Name into the test's name, so names must be unique.
INSTANTIATE_TEST_SUITE_P(Texts, QuotingTest,
    testing::Values(TQuotingCase { "Plain", "Open", "\"Open\"", "\"Open\"", false },
        TQuotingCase { "QuoteAndBackslash", "a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")", false },
        TQuotingCase { "LineBreakAndTab", "a\r\n\tb", R"("a\r\n\tb")", R"("a\r\n\tb")", false },
        TQuotingCase { "OtherControls", std::string("\0\x01\x1F\x7F", 4), R"("\x00\x01\x1F\x7F")",
            "\"\\u0000\\u0001\\u001F\x7F\"", false },
        TQuotingCase { "Utf8PassesAsItIs", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
            "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"", false },
        TQuotingCase { "NotUtf8", "a\xFF", R"("a\xFF")", R"("a\uFFFD")", true },
        TQuotingCase { "CutSequence",
            "\xC3"
            "b",
            R"("\xC3b")", R"("\uFFFDb")", true },
        TQuotingCase { "Surrogate", "\xED\xA0\x80", R"("\xED\xA0\x80")", R"("\uFFFD\uFFFD\uFFFD")", true }),
    [](const testing::TestParamInfo<TQuotingCase>& info) { return std::string(info.param.Name); });

} // namespace
