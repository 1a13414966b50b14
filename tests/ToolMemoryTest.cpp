// The tool's commands read a language file in memory bounded by the file,
// whatever the file holds: this program counts every byte the heap hands
// out (HeapCount.cpp), so it has a program of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "HeapCount.h"
#include "TestSupport.h"
#include "cli/Commands.h"
#include "vcl/SysFiles.h"

namespace {

// About this many bytes of each kind of content.
constexpr std::size_t FileSize = std::size_t(4) << 20;
// Read buffers, the form, the component and the like, whatever the file's size.
constexpr std::size_t Constant = std::size_t(4) << 20;

// Takes what a command prints without keeping it.
class TDiscard : public std::streambuf {
protected:
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

std::string ExampleLangFile()
{
    return xkttest::ReadFile(std::string(XKT_EXAMPLES_DIR) + "/lang.ini");
}

template <class F> std::string Repeat(std::string text, F&& line)
{
    for (std::size_t i = 0; text.size() < FileSize; ++i)
        text += line(i);
    return text;
}

// The shipped example's language file with `lines` after its English form
// texts, so that every command reads them as part of a form's section.
std::string InEnglishForm(const std::function<std::string(std::size_t)>& lines)
{
    const std::string example = ExampleLangFile();
    const std::size_t next = example.find("[English.MainForm.ResStrings]");
    std::string text = Repeat(example.substr(0, next), lines);
    return text + example.substr(next);
}

// The same with `lines` at the start of the example's section `header`.
std::string InSection(const std::string& header, const std::function<std::string(std::size_t)>& lines)
{
    const std::string example = ExampleLangFile();
    const std::size_t next = example.find(header) + header.size();
    std::string text = Repeat(example.substr(0, next), lines);
    return text + example.substr(next);
}

// At the start of the English resource strings, which a capture writes
// anew with the form's own strings only.
std::string InEnglishResStrings(const std::function<std::string(std::size_t)>& lines)
{
    return InSection("[English.MainForm.ResStrings]\n", lines);
}

const std::vector<std::string> AllCommands = { "languages", "check", "show", "capture", "status", "export",
    "ini sections", "ini section", "resstring", "apply" };

struct TContent {
    const char* Kind;
    std::function<std::string()> Make;
    std::vector<std::string> Commands; // those held to the bound
    bool Streamed = false; // met only where the accessor keeps the file open, not read whole
    // The example form's text as the commands read it, where it is not the example's.
    std::function<std::string(std::string)> EditForm = {};
};

// The example form with ScanLngFile on and its Help menu's caption emptied:
// a capture deletes that text from every language the file has.
std::string WithHelpMenuEmptied(std::string form)
{
    for (const auto& [from, to] :
        { std::pair<std::string, std::string> { "ScanLngFile = False", "ScanLngFile = True" },
            { "Caption = '&Help'", "Caption = ''" } })
        form.replace(form.find(from), from.size(), to);
    return form;
}

const TContent Contents[] = {
    { "blank lines", [] { return InEnglishForm([](std::size_t) { return "\n"; }); }, AllCommands },
    { "comment lines", [] { return InEnglishForm([](std::size_t) { return ";c\n"; }); }, AllCommands },
    { "one huge line",
        [] {
            return InEnglishForm([](std::size_t i) {
                return i == 0 ? "Huge.C=" + std::string(FileSize, 'v') + "\n" : std::string();
            });
        },
        { "languages", "check", "show", "capture", "status", "ini sections", "ini section", "resstring",
            "apply" },
        true },
    { "tiny entries",
        [] { return InEnglishForm([](std::size_t i) { return "k" + std::to_string(i) + "=\n"; }); },
        { "languages", "check", "show", "capture", "status", "export", "ini sections", "ini section",
            "resstring", "apply" } },
    { "tiny entries and a text the capture changes",
        [] {
            std::string text = InEnglishForm([](std::size_t i) { return "k" + std::to_string(i) + "=\n"; });
            const std::string caption = "MainForm.C=Text Editor\n";
            return text.replace(text.find(caption), caption.size(), "MainForm.C=Old title\n");
        },
        { "languages", "check", "show", "capture", "status", "export", "ini sections", "ini section",
            "resstring" },
        true },
    { "duplicate keys", [] { return InEnglishForm([](std::size_t) { return "MainForm.C=x\n"; }); },
        AllCommands },
    { "duplicate sections",
        [] { return Repeat(ExampleLangFile(), [](std::size_t) { return "[English.MainForm]\n"; }); },
        AllCommands },
    { "duplicate sections with entries",
        [] {
            return Repeat(
                ExampleLangFile(), [](std::size_t) { return "[English.MainForm]\nMainForm.C=x\n"; });
        },
        AllCommands },
    { "duplicate resource-string sections, which a capture erases",
        [] {
            return Repeat(ExampleLangFile(), [](std::size_t) { return "[English.MainForm.ResStrings]\n"; });
        },
        AllCommands },
    { "tiny resource strings",
        [] { return InEnglishResStrings([](std::size_t i) { return "r" + std::to_string(i) + "=x\n"; }); },
        { "languages", "check", "show", "capture", "status", "export", "ini sections", "ini section",
            "resstring", "apply" } },
    { "tiny entries in the form section of the language translated into",
        [] {
            return InSection(
                "[German.MainForm]\n", [](std::size_t i) { return "k" + std::to_string(i) + "=\n"; });
        },
        { "check", "show", "status", "export", "resstring", "apply" } },
    { "many changed entries",
        [] {
            return InEnglishResStrings([](std::size_t i) {
                const std::string n = std::to_string(i);
                return "Message" + n + "=The text of message " + n + ", which the form does not have\n";
            });
        },
        { "languages", "check", "show", "capture", "status", "export", "ini sections", "ini section",
            "resstring", "apply" } },
    { "tiny sections",
        [] {
            return Repeat(ExampleLangFile(), [](std::size_t i) { return "[a" + std::to_string(i) + "]\n"; });
        },
        { "languages", "check", "show", "capture", "status", "export", "ini sections", "ini section",
            "resstring", "apply" } },
    { "tiny form sections",
        [] {
            return Repeat(
                ExampleLangFile(), [](std::size_t i) { return "[English.F" + std::to_string(i) + "]\n"; });
        },
        { "languages", "check", "show", "capture", "status", "export", "ini sections", "ini section",
            "resstring", "apply" } },
    { "tiny languages",
        [] {
            return Repeat(
                ExampleLangFile(), [](std::size_t i) { return "[L" + std::to_string(i) + ".MainForm]\n"; });
        },
        { "languages", "check", "show", "capture", "status", "export", "ini sections", "ini section",
            "resstring", "apply" },
        true },
    { "tiny languages of short names",
        [] {
            return Repeat(
                ExampleLangFile(), [](std::size_t i) { return "[L" + std::to_string(i) + ".F]\n"; });
        },
        { "languages", "check", "show", "capture", "status", "export", "ini sections", "ini section",
            "resstring", "apply" },
        true },
    { "tiny languages with entries",
        [] {
            return Repeat(ExampleLangFile(), [](std::size_t i) {
                const std::string n = std::to_string(i);
                return "[L" + n + ".MainForm]\nMainForm.Caption=x" + n + "\n";
            });
        },
        { "languages", "check", "show", "capture", "status", "export", "ini sections", "ini section",
            "resstring", "apply" } },
    { "tiny languages, each losing the text the form emptied",
        [] {
            return Repeat(ExampleLangFile(), [](std::size_t i) {
                const std::string n = std::to_string(i);
                return "[L" + n + ".MainForm]\nHelpMenu.C=x" + n + "\n";
            });
        },
        { "languages", "check", "show", "capture", "status", "export", "ini sections" }, true,
        WithHelpMenuEmptied },
};

std::string ExampleForm()
{
    return std::string(XKT_EXAMPLES_DIR) + "/MainForm.dfm";
}

// The form the commands read: the example's, or the one a content kind makes.
std::string FormPath = ExampleForm();

std::string Form()
{
    return FormPath;
}

struct TCommand {
    const char* Name;
    std::function<std::vector<std::string>(const std::string& langFile)> Args;
    bool Built = true; // false where the build leaves the command out
    bool Streamed = false; // held only where the accessor keeps the file open, not read whole
    const char* HeldWith = nullptr; // held on the kinds that list this command, where not on its own

    std::string ListedAs() const { return HeldWith ? HeldWith : Name; }
};

const TCommand Commands[] = {
    { "languages",
        [](const std::string& langFile) {
            return std::vector<std::string> { "languages", langFile };
        } },
    { "check",
        [](const std::string& langFile) {
            return std::vector<std::string> { "check", langFile };
        } },
    { "show",
        [](const std::string& langFile) {
            return std::vector<std::string> { "show", Form(), "--lang", langFile, "--language", "German" };
        } },
    { "capture",
        [](const std::string& langFile) {
            return std::vector<std::string> { "capture", Form(), "--lang", langFile, "--language", "English",
                "--force" };
        } },
    { "capture --dry-run",
        [](const std::string& langFile) {
            return std::vector<std::string> { "capture", Form(), "--lang", langFile, "--language", "English",
                "--force", "--dry-run" };
        },
        true, false, "capture" },
    { "status",
        [](const std::string& langFile) {
            return std::vector<std::string> { "status", langFile, "--source", "English" };
        },
        XKT_HAS_EXCHANGE },
    { "export",
        [](const std::string& langFile) {
            return std::vector<std::string> { "export", langFile, "--source", "English", "--language",
                "German", "--format", "po", "-o", langFile + ".po" };
        },
        XKT_HAS_EXCHANGE },
    { "apply",
        [](const std::string& langFile) {
            return std::vector<std::string> { "apply", Form(), "--lang", langFile, "--language", "English",
                "-o", langFile + ".dfm" };
        },
        true, true },
    { "resstring",
        [](const std::string& langFile) {
            return std::vector<std::string> { "resstring", langFile, "--form", "MainForm", "--language",
                "English", "--index", "1" };
        } },
    { "ini sections",
        [](const std::string& langFile) {
            return std::vector<std::string> { "ini", langFile, "sections" };
        } },
    { "ini section",
        [](const std::string& langFile) {
            return std::vector<std::string> { "ini", langFile, "section", "English.MainForm" };
        } },
};

TEST(ToolMemory, EveryCommandStaysWithinTwiceTheFileWhateverItHolds)
{
    xkttest::TTempDir dir;
    TDiscard discard;
    std::ostream out(&discard);
    // Where a reader must not hold the file open (Windows), the accessor
    // reads it whole, and a line as long as the file is held by it and by
    // the tool's line check at once, and a switch's lists beside it.
    const bool readWhole = !vcl::CanReplaceOpenFiles();
    for (const TContent& content : Contents) {
        if (content.Streamed && readWhole)
            continue;
        const std::string text = content.Make();
        const std::string path = dir.File("lang.ini");
        FormPath = ExampleForm();
        if (content.EditForm) {
            FormPath = dir.File("MainForm.dfm");
            xkttest::WriteFile(FormPath, content.EditForm(xkttest::ReadFile(ExampleForm())));
        }
        for (const TCommand& command : Commands) {
            if (!command.Built || (command.Streamed && readWhole)
                || std::find(content.Commands.begin(), content.Commands.end(), command.ListedAs())
                    == content.Commands.end())
                continue;
            xkttest::WriteFile(path, text);
            const std::vector<std::string> args = command.Args(path);
            int exit = -1;
            const std::size_t peak = xkttest::PeakHeapOf([&] { exit = xktcli::RunTool(args, out, out); });
            EXPECT_LE(exit, 1) << content.Kind << ", " << command.Name;
            EXPECT_LE(peak, 2 * text.size() + Constant)
                << content.Kind << ", " << command.Name << ": " << peak << " bytes at peak for a file of "
                << text.size();
        }
    }
}

} // namespace
