// A string list costs its text and a few bytes a line, however it is
// edited: this program counts every byte the heap hands out (HeapCount.cpp),
// so it has a program of its own.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "HeapCount.h"
#include "vcl/Classes.h"

namespace {

// The deque's map, the first blocks and the like, whatever the list's size.
constexpr std::size_t Constant = std::size_t(1) << 20;

TEST(StringsMemory, AMillionTinyLinesCostTheirTextAndAFewBytesEachWithTheirNamesIndexed)
{
    constexpr int Lines = 1000000;
    std::size_t text = 0;
    const std::size_t peak = xkttest::PeakHeapOf([&] {
        vcl::TStringList list;
        for (int i = 0; i < Lines; ++i) {
            const std::string line = "r" + std::to_string(i) + "=x";
            text += line.size();
            list.Add(line);
        }
        EXPECT_EQ(list.Values("R999999"), "x");
        EXPECT_EQ(list.IndexOfName("r500000"), 500000);
    });
    // A length byte, a place of four bytes and about six of the name index.
    EXPECT_LE(peak, text + 12 * std::size_t(Lines) + Constant) << peak << " bytes for " << text << " of text";
}

TEST(StringsMemory, ReplacingAndDeletingLinesAgainAndAgainCostsAtMostThriceTheirText)
{
    constexpr int Lines = 10000;
    constexpr int Rounds = 50;
    const std::string value(100, 'v');
    const std::size_t text = Lines * (value.size() + 8);
    const std::size_t peak = xkttest::PeakHeapOf([&] {
        vcl::TStringList list;
        for (int i = 0; i < Lines; ++i)
            list.Add("k" + std::to_string(i) + "=" + value);
        for (int round = 0; round < Rounds; ++round) {
            for (int i = 0; i < Lines; ++i)
                list.Put(i, "k" + std::to_string(i) + "=" + value);
            list.Delete(list.Count() - 1);
            list.Add("k" + std::to_string(Lines - 1) + "=" + value);
        }
        EXPECT_EQ(list.Count(), Lines);
        EXPECT_EQ(list.Values("k9999"), value);
    });
    // Lines no longer listed up to as many bytes as those listed, and while the
    // store is made anew from the listed ones, those once more.
    EXPECT_LE(peak, 3 * text + Constant) << peak << " bytes for " << text << " of text";
}

} // namespace
