// The tool's index of names in file order, matched as the INI accessor
// matches them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/NameIndex.h"

namespace {

using xktcli::TNameIndex;

// A list of names with its index, as the tool keeps them.
struct TNames {
    std::vector<std::string> List;
    TNameIndex Index;

    auto NameAt() const
    {
        return [this](std::size_t i) { return std::string_view(List[i]); };
    }

    std::size_t Add(const std::string& name)
    {
        const std::size_t first = Index.Add(name, List.size(), NameAt());
        List.push_back(name);
        return first;
    }
    std::optional<std::size_t> Find(const std::string& name) const { return Index.Find(name, NameAt()); }
};

TEST(NameIndexTest, TheFirstOfNamesThatMatchIgnoringAsciiCaseIsFound)
{
    struct TCase {
        const char* Name;
        std::optional<std::size_t> Found;
    };
    TNames names;
    for (const char* name : { "Button1.C", "BUTTON1.c", "Grüße", "", "Button1.H" })
        names.Add(name);
    const TCase cases[] = {
        { "button1.c", 0 },
        { "BUTTON1.C", 0 },
        { "Grüße", 2 },
        { "GRÜSSE", std::nullopt },
        { "GRüSSE", std::nullopt },
        { "grüße", 2 },
        { "", 3 },
        { "button1.h", 4 },
        { "Button1", std::nullopt },
        { "Button1.C ", std::nullopt },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(names.Find(c.Name), c.Found) << '"' << c.Name << '"';
    // Adding a name that is there gives the first position back.
    EXPECT_EQ(names.Add("button1.H"), 4u);
    EXPECT_EQ(names.Add("New"), 6u);
}

TEST(NameIndexTest, EveryNameIsFoundAfterTheIndexGrew)
{
    TNames names;
    constexpr std::size_t Count = 20000;
    for (std::size_t i = 0; i < Count; ++i)
        ASSERT_EQ(names.Add("Key" + std::to_string(i)), i);
    for (std::size_t i = 0; i < Count; ++i) {
        EXPECT_EQ(names.Add("KEY" + std::to_string(i)), i);
        EXPECT_EQ(names.Find("key" + std::to_string(i)), i);
    }
    EXPECT_EQ(names.Find("Key" + std::to_string(Count)), std::nullopt);
    EXPECT_EQ(TNameIndex().Find("Key0", names.NameAt()), std::nullopt);
}

} // namespace
