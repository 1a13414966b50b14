// The INI accessor's memory is bounded by the file whatever the file holds:
// this program counts every byte the heap hands out (HeapCount.cpp), so it
// has a program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "HeapCount.h"
#include "TestSupport.h"
#include "vcl/Classes.h"
#include "vcl/IniFiles.h"

namespace {

using vcl::TIniFile;

// Counts what the accessor lists without keeping it: the list is the
// caller's memory, not the accessor's.
class TCountedStrings : public vcl::TStrings {
public:
    // The index handed back is the count before this string, so the first call returns 0 and
    // leaves Count at 1. The string itself is dropped when the call returns.
    int Add(std::string) override { return Count++; }
    int Count = 0;
};

// About this many bytes of each kind of content.
constexpr std::size_t FileSize = std::size_t(4) << 20;
// Read buffers, the write-back's buffer and the like, whatever the file's size.
constexpr std::size_t Constant = std::size_t(2) << 20;

// Starts from the prefix in `text` and appends lines until FileSize is reached, so the result may
// overshoot by part of the last line. `line` gets a running number to build distinct names from,
// and must return at least one byte or the loop never ends.
template <class F> std::string Repeat(std::string text, F&& line)
{
    for (std::size_t i = 0; text.size() < FileSize; ++i)
        text += line(i);
    return text;
}

// Make builds the text only when called, so the test holds one content of some 4 MiB at a time
// instead of all of them.
struct TContent {
    const char* Kind;
    std::function<std::string()> Make;
};

// Short lines make per-line bookkeeping show: the blank lines number about 4.2 million, and the
// limit of about 10 MiB leaves some 2.5 bytes for each, so even one pointer per line would fail.
const TContent Contents[] = {
    { "blank lines", [] { return Repeat("[a]\nk=v\n", [](std::size_t) { return "\n"; }); } },
    { "comment lines", [] { return Repeat("[a]\nk=v\n", [](std::size_t) { return ";c\n"; }); } },
    { "one huge line", [] { return "[a]\nk=" + std::string(FileSize, 'v') + "\n"; } },
    { "tiny entries",
        [] { return Repeat("[a]\n", [](std::size_t i) { return "k" + std::to_string(i) + "=\n"; }); } },
    { "duplicate keys", [] { return Repeat("[a]\n", [](std::size_t) { return "k=v\n"; }); } },
    { "tiny sections",
        [] { return Repeat("", [](std::size_t i) { return "[a" + std::to_string(i) + "]\n"; }); } },
    { "duplicate sections", [] { return Repeat("", [](std::size_t) { return "[a]\n"; }); } },
    { "duplicate sections with entries",
        [] { return Repeat("", [](std::size_t) { return "[a]\nk=v\n"; }); } },
    { "language file",
        [] {
            return Repeat("", [](std::size_t i) {
                std::string section = "[Form" + std::to_string(i) + "]\r\n";
                for (int c = 0; c < 20; ++c)
                    section += "Component" + std::to_string(c) + ".Caption=Some text " + std::to_string(c)
                        + "\r\n";
                return section;
            });
        } },
};

struct TOperation {
    const char* Name;
    // The file's path and its section names, which are the caller's memory.
    std::function<void(const std::string&, const vcl::TStringList&)> Run;
};

// Each operation builds its own accessor inside the measured call, so opening the file counts
// towards every peak.
const TOperation Operations[] = {
    { "open", [](const std::string& path, const vcl::TStringList&) { TIniFile ini(path); } },
    { "ReadSections",
        [](const std::string& path, const vcl::TStringList&) {
            TCountedStrings names;
            TIniFile(path).ReadSections(names);
        } },
    { "ReadSectionValues of every section",
        [](const std::string& path, const vcl::TStringList& names) {
            // One accessor serves all the sections, so anything it holds on to from one section to
            // the next adds to the peak.
            TIniFile ini(path);
            TCountedStrings values;
            for (const std::string& name : names)
                ini.ReadSectionValues(name, values);
        } },
    { "ReadString",
        [](const std::string& path, const vcl::TStringList&) { TIniFile(path).ReadString("a", "k", ""); } },
    { "WriteString",
        [](const std::string& path, const vcl::TStringList&) {
            TIniFile ini(path);
            ini.WriteString("a", "k", "new");
            ini.WriteString("a", "added", "new");
            // Called inside the measured function so that the write-back's memory is counted too.
            ini.UpdateFile();
        } },
    { "EraseSection",
        [](const std::string& path, const vcl::TStringList&) {
            TIniFile ini(path);
            ini.EraseSection("a");
            ini.UpdateFile();
        } },
    { "DeleteKey",
        [](const std::string& path, const vcl::TStringList&) {
            TIniFile ini(path);
            ini.DeleteKey("a", "k");
            ini.UpdateFile();
        } },
};

TEST(IniMemory, EveryOperationStaysWithinTwiceTheFileWhateverItHolds)
{
    xkttest::TTempDir dir;
    for (const TContent& content : Contents) {
        const std::string text = content.Make();
        const std::string path = dir.File("memory.ini");
        xkttest::WriteFile(path, text);
        vcl::TStringList names;
        // Listed before measuring starts, so building this list is not part of any operation's
        // peak.
        TIniFile(path).ReadSections(names);
        for (const TOperation& operation : Operations) {
            // Some operations edit the file, so it is written afresh for each; otherwise the next
            // would run on other content than `text`, whose size sets the limit.
            xkttest::WriteFile(path, text);
            std::size_t peak = xkttest::PeakHeapOf([&] { operation.Run(path, names); });
            // For the huge line, 4194311 bytes long, the limit is 2 * 4194311 + 2097152 = 10485774
            // bytes.
            EXPECT_LE(peak, 2 * text.size() + Constant)
                << content.Kind << ", " << operation.Name << ": " << peak << " bytes at peak for a file of "
                << text.size();
        }
    }
}

} // namespace
