// The xktlang tool, driven as a program: arguments in, exit status and the
// two output streams out, files compared before and after.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "ToolRunner.h"
#include "vcl/IniFiles.h"

namespace {

namespace fs = std::filesystem;
using xkttest::CliData;
using xkttest::ReadFile;
using xkttest::RunTool;
using xkttest::TExampleCopy;
using xkttest::TRun;
using xkttest::TTempDir;
using xkttest::WriteFile;

// Every section of the file as the component's accessor reads it, by name:
// a capture writes the resource strings anew, at the end of the file.
std::map<std::string, std::string> SectionsAsRead(const std::string& path)
{
    // The file is read through the same accessor class the component uses, so two files that
    // differ only in section order compare equal here even though their bytes differ.
    vcl::TIniFile ini(path);
    vcl::TStringList sections;
    vcl::TStringList lines;
    ini.ReadSections(sections);
    // The map is keyed by section name, which drops the order the sections have in the file. A
    // name listed twice would keep the text stored last.
    std::map<std::string, std::string> read;
    for (const std::string& section : sections) {
        ini.ReadSectionValues(section, lines);
        read[section] = lines.Text();
    }
    return read;
}

// Splits at '\n' and drops it. A '\r' before it stays part of the line, a final newline adds no
// empty line, and an empty text gives an empty vector.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Tells whether a language switch may rewrite this line of a text form, so that a test can leave
// it out of a byte comparison. The property names are searched for anywhere in the line, so
// indentation does not matter. The last test accepts a line whose first non-blank character is a
// quote; its check against npos comes first, so a blank line is never indexed and counts as
// holding no text.
bool HoldsText(const std::string& line)
{
    for (const char* property : { "Caption = ", "Hint = ", "Text = ", "ActiveLanguage = " })
        if (line.find(property) != std::string::npos)
            return true;
    // The lines of ResStrings.Strings, which a switch reloads.
    return line.find_first_not_of(' ') != std::string::npos && line[line.find_first_not_of(' ')] == '\'';
}

// Each name serves twice: as the value of --language and as part of the name of the expected
// output, so "German" needs a show-German.json in the test data.
const char* const ExampleLanguages[] = { "English", "German", "Russian" };

// Runs its tests once per example language, with the name as parameter. It has no state of its
// own; each test makes a fresh copy of the example, so one that rewrites lang.ini does not affect
// the next.
class CliLanguageTest : public testing::TestWithParam<const char*> { };

// No name generator is given, so gtest numbers the runs by their place in the array: /0 is
// English, /1 German and /2 Russian. Reordering the array renames the runs.
INSTANTIATE_TEST_SUITE_P(Example, CliLanguageTest, testing::ValuesIn(ExampleLanguages));

// Compares the whole output byte for byte with a stored JSON file, so key order and indentation
// are part of what is tested. The last check compares lang.ini with the one in the examples
// folder, because show must not write to it.
TEST_P(CliLanguageTest, ShowPrintsTheSwitchedFormAsJson)
{
    TExampleCopy example;
    const std::string language = GetParam();
    const TRun run = RunTool(example.Dir.Path, { "show", "MainForm.dfm", "--language", language, "--json" });
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(run.Out, ReadFile(CliData + "/show-" + language + ".json"));
    EXPECT_EQ(ReadFile(example.File("lang.ini")), ReadFile(std::string(XKT_EXAMPLES_DIR) + "/lang.ini"));
}

// The example's binary twin, made by convert, is shown, applied and
// captured exactly as the text form is.
TEST_P(CliLanguageTest, TheBinaryTwinIsShownAppliedAndCapturedAsTheTextForm)
{
    TExampleCopy example;
    const std::string language = GetParam();
    const TRun convert
        = RunTool(example.Dir.Path, { "convert", "MainForm.dfm", "--to", "binary", "-o", "Bin.dfm" });
    // An ASSERT and not an EXPECT, since everything below reads Bin.dfm and would only repeat this
    // failure.
    ASSERT_EQ(convert.Exit, 0) << convert.Err;
    // TPF0 is the signature that opens a binary Delphi form. Checking it proves that convert wrote
    // the binary format and did not just copy the text.
    ASSERT_EQ(ReadFile(example.File("Bin.dfm")).substr(0, 4), "TPF0");

    const TRun show = RunTool(example.Dir.Path, { "show", "Bin.dfm", "--language", language, "--json" });
    EXPECT_EQ(show.Exit, 0) << show.Err;
    // The two forms may differ in the reported format alone, so the stored JSON of the text form
    // serves for both once that field is changed. The 16 is the length of "format": "text" with
    // its quotes: 8 for the key, 2 for the colon and space, 6 for the value. If the field were
    // missing, replace would throw on npos and the test would fail.
    std::string expected = ReadFile(CliData + "/show-" + language + ".json");
    expected.replace(expected.find("\"format\": \"text\""), 16, "\"format\": \"binary\"");
    EXPECT_EQ(show.Out, expected);

    // Applies the language to both forms and leaves out-MainForm.dfm and out-Bin.dfm side by side
    // for the comparison that follows.
    for (const char* form : { "MainForm.dfm", "Bin.dfm" }) {
        const TRun apply = RunTool(
            example.Dir.Path, { "apply", form, "--language", language, "-o", std::string("out-") + form });
        ASSERT_EQ(apply.Exit, 0) << apply.Err;
    }
    // Without -o, convert writes the form to standard output. Applying and then converting must
    // give the same bytes as converting and then applying, so the order of the two steps does not
    // matter.
    const TRun twin = RunTool(example.Dir.Path, { "convert", "out-MainForm.dfm", "--to", "binary" });
    EXPECT_EQ(twin.Out, ReadFile(example.File("out-Bin.dfm")));

    // A capture writes to lang.ini, so its text is kept here and put back between the two
    // captures. Without that the second would start from the result of the first, and equal files
    // would prove nothing.
    const std::string langFile = ReadFile(example.File("lang.ini"));
    // English is captured whatever the parameter is, as neither MainForm.dfm nor Bin.dfm was
    // switched: the apply runs above wrote to other files.
    const TRun fromText = RunTool(example.Dir.Path, { "capture", "MainForm.dfm", "--language", "English" });
    ASSERT_EQ(fromText.Exit, 0) << fromText.Err;
    const std::string capturedFromText = ReadFile(example.File("lang.ini"));
    WriteFile(example.File("lang.ini"), langFile);
    const TRun fromBinary = RunTool(example.Dir.Path, { "capture", "Bin.dfm", "--language", "English" });
    ASSERT_EQ(fromBinary.Exit, 0) << fromBinary.Err;
    EXPECT_EQ(ReadFile(example.File("lang.ini")), capturedFromText);
}

TEST(CliTest, ConvertRefusesAnUnknownFormatAndAMalformedBinaryFormByItsOffset)
{
    TTempDir dir;
    // The ten bytes are the four of the signature, a length byte of 5 and the five letters of
    // TForm. The data stops right after the class name, so the reader runs out at offset 10, which
    // is the offset the message must give.
    WriteFile(dir.File("Cut.dfm"), std::string("TPF0\x05TForm", 10));
    const TRun cut = RunTool(dir.Path, { "convert", "Cut.dfm" });
    EXPECT_EQ(cut.Exit, 2);
    EXPECT_EQ(cut.Err, "xktlang: Cut.dfm: byte 10: unexpected end of the file\n");
    // The form is still the cut one, yet the message must be about the value of --to. Only a part
    // of the text is compared, so what surrounds it may change freely.
    const TRun format = RunTool(dir.Path, { "convert", "Cut.dfm", "--to", "rtf" });
    EXPECT_EQ(format.Exit, 2);
    EXPECT_NE(format.Err.find("--to takes text or binary, not 'rtf'"), std::string::npos) << format.Err;
}

// A round trip: the form is switched to a language, and capturing that switched form into the same
// language must find nothing to change. In between, the switched form is compared with its source
// line by line, leaving out the lines that HoldsText picks.
TEST_P(CliLanguageTest, ApplyThenCaptureGivesBackTheSameSections)
{
    TExampleCopy example;
    const std::string language = GetParam();
    const std::string source = ReadFile(example.File("MainForm.dfm"));
    const std::string langFile = ReadFile(example.File("lang.ini"));

    const TRun apply
        = RunTool(example.Dir.Path, { "apply", "MainForm.dfm", "--language", language, "-o", "out.dfm" });
    ASSERT_EQ(apply.Exit, 0) << apply.Err;
    EXPECT_EQ(apply.Err, "");
    const std::string translated = ReadFile(example.File("out.dfm"));
    if (language == "English") {
        // The form file already shows English: nothing to change.
        EXPECT_EQ(translated, source);
    }
    // Every line that holds no text comes through byte for byte, in order.
    const std::vector<std::string> out = Lines(translated);
    // Index of the first output line not yet matched. It only moves forward, which is what makes
    // the loop below check the order as well as the presence of the lines.
    std::size_t next = 0;
    // Checks that the textless source lines form a subsequence of the output. With source lines A,
    // Caption = 'x', B and output lines A, Caption = 'y', B, matching A sets next to 1, the
    // caption is passed over, the search steps past index 1 and finds B at 2, and next becomes 3.
    for (const std::string& line : Lines(source)) {
        if (HoldsText(line))
            continue;
        // Steps over output lines that are not the one wanted, such as translated captions. A line
        // that was lost or moved ahead of its place is not found, and next runs to the end.
        while (next < out.size() && out[next] != line)
            ++next;
        // Must stop the test here: once next has reached the end, every later line would be
        // reported as missing too.
        ASSERT_LT(next, out.size()) << "missing or reordered: " << line;
        ++next;
    }

    // The message must say that no value changed, and the byte comparison after it goes further:
    // comments, blank lines and line endings of lang.ini have to survive a capture that has
    // nothing to store.
    const TRun capture
        = RunTool(example.Dir.Path, { "capture", "out.dfm", "--language", language, "--lang", "lang.ini" });
    ASSERT_EQ(capture.Exit, 0) << capture.Err;
    EXPECT_EQ(capture.Out, "captured " + language + " of MainForm into lang.ini: no value changed\n");
    EXPECT_EQ(ReadFile(example.File("lang.ini")), langFile);
}

// Follows one form through the whole cycle: capture into a new language file, apply of a second
// language, capture back, check, and apply of the language it already shows. The steps share one
// folder and build on each other, so their order matters.
TEST(CliTest, ALargerFormIsCapturedAppliedAndChecked)
{
    TTempDir dir;
    fs::copy_file(CliData + "/Orders.dfm", dir.Path / "Orders.dfm");
    const std::string source = ReadFile(dir.File("Orders.dfm"));

    // Its LangFile 'orders.ini' resolves against the form's folder, and
    // ScanLngFile creates it there.
    const TRun capture = RunTool(dir.Path, { "capture", "Orders.dfm", "--language", "English", "--new" });
    ASSERT_EQ(capture.Exit, 0) << capture.Err;
    // The 33 keys are the 30 entries and 3 resource strings that check counts for this form
    // further down. In a new file each of them counts as changed.
    EXPECT_NE(capture.Out.find("captured English of OrdersForm into orders.ini: 33 key(s) changed\n"),
        std::string::npos)
        << capture.Out;
    // Not const, because operator[] below may insert. A section that is absent from the captured
    // file reads as an empty text and so differs from a stored section that has entries.
    auto captured = SectionsAsRead(dir.File("orders.ini"));
    auto shipped = SectionsAsRead(CliData + "/orders.ini");
    // Only the English sections are compared: the capture created the file with that language
    // alone, while the stored one also holds German.
    for (const char* section : { "English.OrdersForm", "English.OrdersForm.ResStrings" })
        EXPECT_EQ(captured[section], shipped[section]) << section;

    // The capture above has already created orders.ini, and copy_file throws on an existing target
    // unless told to overwrite. The stored file is needed from here on because it holds the German
    // texts.
    fs::copy_file(CliData + "/orders.ini", dir.Path / "orders.ini", fs::copy_options::overwrite_existing);
    const TRun apply = RunTool(dir.Path, { "apply", "Orders.dfm", "--language", "German", "-o", "de.dfm" });
    ASSERT_EQ(apply.Exit, 0) << apply.Err;
    // The German form is captured into German, so the stored file must come out unchanged, both by
    // the tool's report and byte for byte.
    const TRun back
        = RunTool(dir.Path, { "capture", "de.dfm", "--language", "German", "--lang", "orders.ini" });
    EXPECT_EQ(back.Out, "captured German of OrdersForm into orders.ini: no value changed\n");
    EXPECT_EQ(ReadFile(dir.File("orders.ini")), ReadFile(CliData + "/orders.ini"));

    // The short|long hint comes back whole: nothing to report, and applying
    // the language the form already shows changes no byte.
    const TRun check = RunTool(dir.Path, { "check", "orders.ini", "Orders.dfm" });
    EXPECT_EQ(check.Exit, 0);
    EXPECT_EQ(check.Out,
        "orders.ini:\n"
        "form OrdersForm: 2 language(s), 30 entry key(s), 3 resource string(s)\n"
        "  English  30 entries, 3 resource string(s), 100% coverage\n"
        "  German   30 entries, 3 resource string(s), 100% coverage\n"
        "no problems found\n");
    // Without -o the form goes to standard output, where it is compared with the bytes read before
    // the first step.
    const TRun english = RunTool(dir.Path, { "apply", "Orders.dfm", "--language", "English" });
    ASSERT_EQ(english.Exit, 0) << english.Err;
    EXPECT_EQ(english.Out, source);
}

// Runs apply with --prune and then capture on a form that has no language component, so the
// language file has to be named with --lang. The exact comparison of the output also shows that no
// such component appears in the written form.
TEST(CliTest, AFormWithoutTXKTLangGetsOneThatIsNeverWritten)
{
    TTempDir dir;
    WriteFile(dir.File("Plain.dfm"),
        "object PlainForm: TForm\n"
        "  Caption = 'Plain'\n"
        "  object OkButton: TButton\n"
        "    Caption = 'OK'\n"
        "    Hint = 'Confirm'\n"
        "  end\n"
        "  object Bar: TStatusBar\n"
        "    Panels = <\n"
        "      item\n"
        "        Text = 'Ready'\n"
        "      end>\n"
        "  end\n"
        "end\n");
    // Bar.0.T addresses the text of the first panel, counted from 0. OldButton has no counterpart
    // in the form, and OkButton has no German hint, which is why 'Confirm' stays in the expected
    // output.
    WriteFile(dir.File("plain.ini"),
        "[German.PlainForm]\n"
        "PlainForm.C=Schlicht\n"
        "OkButton.C=Gut\n"
        "OldButton.C=Alt\n"
        "OldButton.H=Alter Knopf\n"
        "Bar.0.T=Bereit\n");

    // No -o here, so the switched form is on standard output and the removals are reported on
    // standard error, where they cannot mix with the form.
    const TRun apply = RunTool(
        dir.Path, { "apply", "Plain.dfm", "--language", "German", "--lang", "plain.ini", "--prune" });
    EXPECT_EQ(apply.Exit, 0) << apply.Err;
    EXPECT_EQ(apply.Out,
        "object PlainForm: TForm\n"
        "  Caption = 'Schlicht'\n"
        "  object OkButton: TButton\n"
        "    Caption = 'Gut'\n"
        "    Hint = 'Confirm'\n"
        "  end\n"
        "  object Bar: TStatusBar\n"
        "    Panels = <\n"
        "      item\n"
        "        Text = 'Bereit'\n"
        "      end>\n"
        "  end\n"
        "end\n");
    // The switch removes what the form no longer has, and says so.
    EXPECT_EQ(apply.Err,
        "xktlang: plain.ini:4:1: removed OldButton.C from [German.PlainForm]: the form has no component "
        "OldButton\n"
        "xktlang: plain.ini:5:1: removed OldButton.H from [German.PlainForm]: the form has no component "
        "OldButton\n");
    // The entries left over keep their order and their LF line ends: pruning takes out the two
    // lines and leaves the rest as it was.
    EXPECT_EQ(ReadFile(dir.File("plain.ini")),
        "[German.PlainForm]\n"
        "PlainForm.C=Schlicht\n"
        "OkButton.C=Gut\n"
        "Bar.0.T=Bereit\n");

    // French exists in no file yet. With --new the capture creates new.ini and stores the texts
    // the form shows at the moment, which are the English ones, as Plain.dfm itself was never
    // rewritten.
    const TRun capture
        = RunTool(dir.Path, { "capture", "Plain.dfm", "--language", "French", "--lang", "new.ini", "--new" });
    EXPECT_EQ(capture.Exit, 0) << capture.Err;
    // A file the tool creates has CR LF line ends, unlike plain.ini above, which kept the LF it
    // came with.
    EXPECT_EQ(ReadFile(dir.File("new.ini")),
        "[French.PlainForm]\r\n"
        "PlainForm.C=Plain\r\n"
        "OkButton.C=OK\r\n"
        "OkButton.H=Confirm\r\n"
        "Bar.0.T=Ready\r\n");
    EXPECT_EQ(ReadFile(dir.File("Plain.dfm")).find("TXKTLang"), std::string::npos);
}

// The tool reads the language file again after a switch or a capture only
// when it may have changed: by its size and time of last writing, or by its
// text when it was written so recently that the time may not have moved.
// Either way every change is reported at its place, and none is invented.
class CliChangeReportTest : public testing::TestWithParam<bool> { };

// The parameter says whether the language file is made to look old, and the generator turns it
// into a readable test name in place of an index.
INSTANTIATE_TEST_SUITE_P(FileWritten, CliChangeReportTest, testing::Values(false, true),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "LongAgo" : "JustNow"; });

// Runs show, apply and capture on a small form for both ages of the language file. The expected
// messages are the same in both runs, as the way the tool detects a change must not show in its
// output.
TEST_P(CliChangeReportTest, EveryChangeIsReportedAtItsPlace)
{
    TTempDir dir;
    // Writes the form anew with the given button caption, the one text that varies, so that a
    // capture later has exactly one difference to find.
    auto writeForm = [&](const std::string& caption) {
        WriteFile(dir.File("Small.dfm"),
            "object SmallForm: TForm\n"
            "  Caption = 'Small'\n"
            "  object OkButton: TButton\n"
            "    Caption = '"
                + caption
                + "'\n"
                  "  end\n"
                  "end\n");
    };
    const std::string langFile = "[English.SmallForm]\n"
                                 "SmallForm.C=Small\n"
                                 "OkButton.C=OK\n"
                                 "\n"
                                 "[German.SmallForm]\n"
                                 "SmallForm.C=Klein\n"
                                 "; kept\n"
                                 "GoneButton.C=Weg\n"
                                 "OkButton.C=Gut\n";
    // Restores the full text, and for LongAgo moves its time of last writing back by about twenty
    // years. The tool's own write then changes the time beyond doubt, whereas in the JustNow run
    // the two writes may carry the same time.
    auto writeLangFile = [&] {
        const std::string path = dir.File("small.ini");
        WriteFile(path, langFile);
        if (GetParam())
            fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24 * 365 * 20));
    };
    const std::vector<std::string> lang = { "--lang", "small.ini" };
    // Takes the arguments by value, so that --lang small.ini can be appended without touching the
    // caller's list.
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), lang.begin(), lang.end());
        return RunTool(dir.Path, args);
    };

    writeForm("OK");
    writeLangFile();
    // A plain show must stay silent and leave the file alone, although its German section holds an
    // entry for a button the form lacks.
    const TRun clean = run({ "show", "Small.dfm", "--language", "English" });
    EXPECT_EQ(clean.Exit, 0) << clean.Err;
    EXPECT_EQ(clean.Err, "");
    EXPECT_EQ(ReadFile(dir.File("small.ini")), langFile);

    const TRun apply = run({ "apply", "Small.dfm", "--language", "German", "--prune" });
    EXPECT_EQ(apply.Exit, 0) << apply.Err;
    EXPECT_EQ(apply.Err,
        "xktlang: small.ini:8:1: removed GoneButton.C from [German.SmallForm]: the form has no component "
        "GoneButton\n");

    writeForm("Okay");
    writeLangFile();
    const TRun capture = run({ "capture", "Small.dfm", "--language", "English" });
    EXPECT_EQ(capture.Exit, 0) << capture.Err;
    // Only the button caption differs from the stored text. SmallForm.C is captured with the value
    // it already has and must not be counted or reported.
    EXPECT_EQ(capture.Out,
        "small.ini:3:1: changed OkButton.C in [English.SmallForm] from 'OK' to 'Okay'\n"
        "captured English of SmallForm into small.ini: 1 key(s) changed\n");
}

// A capture in the designer deletes an emptied text in every language of
// the file: each deletion is reported at its place, in file order, however
// many languages there are, beside the change in the language captured;
// past the few dozen form sections the scan keeps one by one, the others
// are compared section by section as the comparison reads them.
TEST(CliTest, ACaptureReportsItsDeletionInEveryLanguage)
{
    // Works on a copy of the example that is edited in two ways: three settings of the form are
    // changed, and thousands of languages are added to its language file.
    TExampleCopy example;
    std::string form = ReadFile(example.File("MainForm.dfm"));
    for (const auto& [from, to] :
        std::vector<std::pair<std::string, std::string>> { { "ScanLngFile = False", "ScanLngFile = True" },
            { "Text = 'untitled.txt'", "Text = ''" }, { "Caption = 'Text Editor'", "Caption = 'Editor'" } }) {
        // Checked before replacing, so that a changed example form fails with the text that is
        // missing and not with an exception from replace on npos.
        ASSERT_NE(form.find(from), std::string::npos) << from;
        form.replace(form.find(from), from.size(), to);
    }
    WriteFile(example.File("MainForm.dfm"), form);
    const std::string removed = " FileNameEdit.T from [";
    const std::string why = ".MainForm]: FileNameEdit shows no text for it (empty, or a caption '-')";
    // The messages in file order, which is the order the output must have. The three deletions lie
    // 28 lines apart (15, 43, 71), as each language keeps the entry at the same place in its
    // section.
    std::vector<std::string> expected
        = { "lang.ini:9:1: changed MainForm.C in [English.MainForm] from 'Text Editor' to 'Editor'",
              "lang.ini:15:1: removed" + removed + "English" + why,
              "lang.ini:43:1: removed" + removed + "German" + why,
              "lang.ini:71:1: removed" + removed + "Russian" + why };
    std::string langFile = ReadFile(example.File("lang.ini"));
    // The number of newlines is the number of the last line, given that the file ends in one. The
    // sections added below therefore begin at line + 1.
    int line = static_cast<int>(std::count(langFile.begin(), langFile.end(), '\n'));
    // Every seventh section gets a comment line, so the entries are not evenly spaced and a wrong
    // line count cannot go unnoticed. With n lines before the loop, L0 has its header at n+1, the
    // comment at n+2 and the entry at n+3; L1 has its header at n+4 and its entry at n+5.
    for (int i = 0; i < 3000; ++i) {
        const std::string language = "L" + std::to_string(i);
        langFile += "[" + language + ".MainForm]\n" + (i % 7 == 0 ? "; note\n" : "") + "FileNameEdit.T=x\n";
        line += i % 7 == 0 ? 3 : 2;
        expected.push_back("lang.ini:" + std::to_string(line) + ":1: removed" + removed + language + why);
    }
    WriteFile(example.File("lang.ini"), langFile);
    const TRun capture = RunTool(
        example.Dir.Path, { "capture", "MainForm.dfm", "--language", "English", "--lang", "lang.ini" });
    EXPECT_EQ(capture.Exit, 0) << capture.Err;
    std::string lines;
    for (const std::string& change : expected)
        lines += change + "\n";
    // The 3004 keys are the 3000 entries in the added languages, the 3 in English, German and
    // Russian, and the one changed caption. The output is compared whole, so a missing, extra or
    // misplaced message fails.
    EXPECT_EQ(capture.Out, lines + "captured English of MainForm into lang.ini: 3004 key(s) changed\n");
}

TEST(CliTest, LanguagesAndResourceStringsAnswerAsTheProgramWould)
{
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Out;
        // Has a default so that the cases which expect nothing on standard error can leave it out.
        std::string Err = {};
    };
    // A lookup that finds nothing is an answer and not an error: its text goes to standard output
    // and the exit status is 1. An absent section adds a note on standard error, while an absent
    // index in an existing section does not. The line breaks are expected as plain LF, though demo
    // shows the same strings with CR LF.
    const TCase cases[] = {
        { { "languages", "lang.ini" }, 0, "English\nGerman\nRussian\n" },
        { { "resstring", "lang.ini", "--form", "MainForm", "--language", "German", "--index", "2" }, 0,
            "Die Datei %s wurde geändert.\nÄnderungen speichern?\n" },
        { { "resstring", "lang.ini", "--form", "MainForm", "--language", "Russian", "--name", "ConfirmExit" },
            0, "Выйти сейчас?\nНесохранённые изменения будут потеряны.\n" },
        { { "resstring", "lang.ini", "--form", "MainForm", "--language", "English", "--index", "9" }, 1,
            "XKTResString not found (9)\n" },
        { { "resstring", "lang.ini", "--form", "OtherForm", "--language", "English", "--name",
              "confirmexit" },
            1, "XKTResString is not assigned\n",
            "xktlang resstring: lang.ini has no section [English.OtherForm.ResStrings]\n" },
    };
    // One copy serves all the cases because these commands only read; the comparison after the
    // loop holds them to that.
    TExampleCopy example;
    const std::string langFile = ReadFile(example.File("lang.ini"));
    for (const TCase& c : cases) {
        const TRun run = RunTool(example.Dir.Path, c.Args);
        EXPECT_EQ(run.Exit, c.Exit) << c.Args[0] << " " << c.Args.back() << ": " << run.Err;
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(run.Err, c.Err);
    }
    EXPECT_EQ(ReadFile(example.File("lang.ini")), langFile);
}

TEST(CliTest, CheckFindsEachPlantedProblemAndNothingInTheExample)
{
    TTempDir dir;
    // Exactly these two files are put into the folder, which the count of directory entries relies
    // on later.
    for (const char* name : { "Planted.dfm", "planted.ini" })
        fs::copy_file(CliData + "/" + name, dir.Path / name);
    const TRun run = RunTool(dir.Path, { "check", "planted.ini", "Planted.dfm" });
    EXPECT_EQ(run.Exit, 1) << run.Err;
    // Each text is the start of an output line, with file, line and column. The name of 39
    // characters exceeds the limit of 30, and the two long names in the last entry share their
    // first 30 letters, so they would be saved under the same lowercase name.
    const char* const planted[] = {
        "planted.ini:2:1: entry stray stands before the first section header: no section holds it",
        "planted.ini:7:1: OkButton.X applies nothing: unknown property letter \"X\" (C, H or T)",
        "planted.ini:8:1: NoDot applies nothing: the key has no \".\" between component and property",
        "planted.ini:9:1: NameEdit.T: charset part \"Opens a file\" is not a number 0-255, so the text reads "
        "as "
        "\"name\"; a text holding \"|\" (a hand-typed short|long hint) must end in \"|\" and the charset, if "
        "any: \"name|Opens a file|\"",
        "planted.ini:12:1: Header.5.T: Header has 2 section(s); the switch fails with 'List index out of "
        "bounds (5)'",
        "planted.ini:13:1: component GoneButton no longer exists: the next switch deletes GoneButton.C",
        "planted.ini:14:1: GoneButton.Caption applies nothing: the form has no component GoneButton",
        "planted.ini:15:1: duplicate key OkButton.C in [English.PlantedForm]: the platform reads only the "
        "first, at "
        "line 5",
        "planted.ini:16:1: plantedform.H applies nothing: 'plantedform' is not the form's name 'PlantedForm'",
        "planted.ini:18:1: ExitItem.T applies nothing: TMenuItem ExitItem has no string property Text",
        "planted.ini:22:1: resource string name averyveryveryverylongresourcestringname is longer than 30 "
        "characters",
        "planted.ini:23:1: [German.PlantedForm] lacks GoneButton.C, which English has",
        "planted.ini:25:1: [German.PlantedForm] OkButton.C has 0 '&' accelerator(s), English has 1",
        "planted.ini:27:1: NameEdit.T: charset part \"300\" is not a number 0-255",
        "planted.ini:32:1: [German.PlantedForm.ResStrings] lacks 2, which English has",
        "planted.ini:33:1: [German.PlantedForm.ResStrings] 1 has 0 %-placeholder(s), English has 1",
        "planted.ini:34:1: duplicate section [English.PlantedForm]: the platform reads only the first, at "
        "line 3",
        "planted.ini:36:12: bytes that are not valid UTF-8",
        "Planted.dfm:20:5: no language has NewLabel.C, the caption of NewLabel (TLabel): \"New text\"",
        "Planted.dfm:23:5: the caption of PipeLabel (TLabel) cannot be stored in a language file, so a "
        "capture "
        "leaves it out: it holds a CR or LF that is not part of a CR LF line break: \"Left\\nRight\"",
        "Planted.dfm:35:5: resource string names ResourceStringNamesAreCutAtThirtyCharacters, "
        "ResourceStringNamesAreCutAtThirtyBytes are all saved as resourcestringnamesarecutatthi",
    };
    // The leading newline ties each message to the start of a line. Only presence is checked, so
    // neither the order nor an additional message makes this loop fail; the example below is
    // compared whole to show that nothing is reported without cause.
    for (const char* problem : planted)
        EXPECT_NE(run.Out.find(std::string("\n") + problem), std::string::npos) << problem << "\n" << run.Out;
    // Reading a form resolves its LangFile, and with ScanLngFile creates a
    // missing one; check must not, nor touch the files it reads.
    EXPECT_EQ(ReadFile(dir.File("planted.ini")), ReadFile(CliData + "/planted.ini"));
    // Counts the directory entries: still the two copied files, so check has created no language
    // file and left nothing else behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 2);

    TExampleCopy example;
    const TRun clean = RunTool(example.Dir.Path, { "check", "lang.ini", "MainForm.dfm" });
    EXPECT_EQ(clean.Exit, 0) << clean.Out;
    EXPECT_EQ(clean.Out,
        "lang.ini:\n"
        "form MainForm: 3 language(s), 21 entry key(s), 5 resource string(s)\n"
        "  English  21 entries, 5 resource string(s), 100% coverage\n"
        "  German   21 entries, 5 resource string(s), 100% coverage\n"
        "  Russian  21 entries, 5 resource string(s), 100% coverage\n"
        "no problems found\n");
}

// Each case runs one failing command and expects exit status 2, an empty standard output and a
// message that names the place or the option. Status 1, by contrast, is what check gives for
// problems found and resstring for a string not found.
TEST(CliTest, BadInputAndUsageErrorsExitWithTwoAndSayWhere)
{
    struct TCase {
        const char* Name;
        std::vector<std::pair<std::string, std::string>> Files;
        std::vector<std::string> Args;
        std::string ErrStart; // the first bytes of standard error
    };
    // Has a single panel, so index 0 is the only valid one and the entry Bar.3.T is out of range.
    const std::string plainForm = "object PlainForm: TForm\n"
                                  "  object Bar: TStatusBar\n"
                                  "    Panels = <\n"
                                  "      item\n"
                                  "        Text = 'Ready'\n"
                                  "      end>\n"
                                  "  end\n"
                                  "end\n";
    // Columns count from 1, so the entry after two blanks is reported at 2:3. Several usage cases
    // name files that do not exist, yet expect the message about the option: the arguments have to
    // be judged before any file is opened.
    const TCase cases[] = {
        { "malformed form file", { { "Bad.dfm", "object BadForm: TForm\n  Caption = 'open\nend\n" } },
            { "show", "Bad.dfm" }, "xktlang: Bad.dfm:2:" },
        { "missing form file", {}, { "show", "None.dfm" }, "xktlang: None.dfm: " },
        { "header without ]", { { "P.dfm", plainForm }, { "bad.ini", "[German.PlainForm\nBar.0.T=x\n" } },
            { "show", "P.dfm", "--lang", "bad.ini", "--language", "German" },
            "xktlang: bad.ini:1:1: section header without its closing ']'\n" },
        { "line without =", { { "bad.ini", "[German.PlainForm]\n  Bar.0.T Bereit\n" } },
            { "languages", "bad.ini" },
            "xktlang: bad.ini:2:3: neither an entry (key=value), a section header nor a comment (the "
            "platform "
            "ignores it)\n" },
        { "panel out of range", { { "P.dfm", plainForm }, { "bad.ini", "[German.PlainForm]\nBar.3.T=x\n" } },
            { "apply", "P.dfm", "--lang", "bad.ini", "--language", "German" },
            "xktlang: bad.ini:2:1: Bar.3.T: List index out of bounds (3): Bar has 1 panel(s)\n" },
        { "missing language file", { { "P.dfm", plainForm } },
            { "apply", "P.dfm", "--lang", "none.ini", "--language", "German" },
            "xktlang: none.ini: no such language file\n" },
        { "unknown language", { { "P.dfm", plainForm }, { "l.ini", "[German.PlainForm]\nBar.0.T=x\n" } },
            { "show", "P.dfm", "--lang", "l.ini", "--language", "Klingon" },
            "xktlang show: l.ini has no language 'Klingon' for form PlainForm (it has German)\n" },
        { "no TXKTLang and no --lang", { { "P.dfm", plainForm } },
            { "capture", "P.dfm", "--language", "German" },
            "xktlang capture: P.dfm has no TXKTLang: --lang FILE is required\n" },
        { "unknown command", {}, { "translate" }, "xktlang: unknown command 'translate'\n" },
        { "unknown option", {}, { "languages", "l.ini", "--all" },
            "xktlang languages: unknown option '--all'\n" },
        { "missing operand", {}, { "check" }, "xktlang check: expected the language FILE\n" },
        { "missing value", {}, { "apply", "P.dfm", "--language" },
            "xktlang apply: option --language needs a value (NAME)\n" },
        { "both lookups", {},
            { "resstring", "l.ini", "--form", "F", "--language", "E", "--index", "1", "--name", "x" },
            "xktlang resstring: give either --index N or --name KEY\n" },
    };
    // Each case gets its own folder, so a file such as bad.ini from one case cannot be picked up
    // by the next.
    for (const TCase& c : cases) {
        TTempDir dir;
        for (const auto& [name, text] : c.Files)
            WriteFile(dir.File(name), text);
        const TRun run = RunTool(dir.Path, c.Args);
        EXPECT_EQ(run.Exit, 2) << c.Name;
        // Only the beginning is compared, which lets a case stop early, as the malformed form does
        // after the line number. If the message is shorter than expected, substr returns what
        // there is and the comparison fails.
        EXPECT_EQ(run.Err.substr(0, c.ErrStart.size()), c.ErrStart) << c.Name;
        // Nothing may reach standard output before the failure, so a caller that redirects it does
        // not get half a form.
        EXPECT_EQ(run.Out, "") << c.Name;
    }
}

// Checks the overview and each command's own help together, so a command in this list has to
// appear in both. A new command needs its name added here to be covered.
TEST(CliTest, EveryCommandHasHelp)
{
    TTempDir dir;
    const TRun overview = RunTool(dir.Path, { "--help" });
    EXPECT_EQ(overview.Exit, 0);
    for (const char* command :
        { "show", "apply", "capture", "convert", "languages", "resstring", "check", "ini", "demo" }) {
        // The newline and two blanks before the name and the blank after it make this match an
        // entry of the command list, not the same word inside a sentence.
        EXPECT_NE(overview.Out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
        const TRun run = RunTool(dir.Path, { command, "--help" });
        EXPECT_EQ(run.Exit, 0) << command;
        // rfind with position 0 can match only at the very start, so this tests that the output
        // begins with the usage line.
        EXPECT_EQ(run.Out.rfind(std::string("usage: xktlang ") + command, 0), 0u)
            << command << ": " << run.Out;
        EXPECT_GT(Lines(run.Out).size(), 3u) << command;
    }
}

TEST(CliTest, DemoRunsTheExampleAndLeavesItAsShipped)
{
    TExampleCopy example;
    // Both files are read before the run, since demo switches the form through several languages
    // and must do so without writing any of it back.
    const std::string form = ReadFile(example.File("MainForm.dfm"));
    const std::string langFile = ReadFile(example.File("lang.ini"));
    const TRun run = RunTool(example.Dir.Path, { "demo", "--examples", example.Dir.Path.string() });
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    // Each text covers a heading with the lines right below it, or one full result line, so a
    // caption has to appear under its own language. The \\r\\n are the escapes demo prints, not
    // real line breaks.
    const char* const expected[] = {
        "== The form as read (ActiveLanguage = 'English')\nMainForm: TMainForm\n  format = text\n  caption = "
        "\"Text Editor\"\n",
        "== ActiveLanguage := 'German'\nMainForm: TMainForm\n  format = text\n  caption = \"Texteditor\"\n",
        "== ActiveLanguage := 'Russian'\nMainForm: TMainForm\n  format = text\n  caption = \"Текстовый "
        "редактор\"\n",
        "  OpenButton: TButton\n    caption = \"&Открыть\"\n    hint = \"  Открыть файл\"\n    charset = "
        "204\n",
        "  GetResString(2) = \"Die Datei %s wurde geändert.\\r\\nÄnderungen speichern?\"\n",
        "  GetNameResString('confirmexit') = \"Выйти сейчас?\\r\\nНесохранённые изменения будут "
        "потеряны.\"\n",
        "  GetResString(4) = \"XKTResString not found (4)\"\n",
    };
    for (const char* text : expected)
        EXPECT_NE(run.Out.find(text), std::string::npos) << text << "\n" << run.Out;
    EXPECT_EQ(ReadFile(example.File("MainForm.dfm")), form);
    EXPECT_EQ(ReadFile(example.File("lang.ini")), langFile);
    // MainForm.dfm and lang.ini are the only entries allowed, so demo must leave no temporary or
    // converted file in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(example.Dir.Path), fs::directory_iterator()), 2);

    // Without --examples: the source tree's, which must stay as shipped too.
    const std::string shippedForm = ReadFile(std::string(XKT_EXAMPLES_DIR) + "/MainForm.dfm");
    const std::string shippedLangFile = ReadFile(std::string(XKT_EXAMPLES_DIR) + "/lang.ini");
    // Started in the same folder as before but without the option, so the files demo finds must
    // not depend on the current directory.
    const TRun shipped = RunTool(example.Dir.Path, { "demo" });
    EXPECT_EQ(shipped.Exit, 0) << shipped.Err;
    // The first line of each output is cut off before comparing, so it may differ between the two
    // runs. Everything from the first newline on must be the same, as both runs work on equal
    // files.
    EXPECT_EQ(shipped.Out.substr(shipped.Out.find('\n')), run.Out.substr(run.Out.find('\n')));
    EXPECT_EQ(ReadFile(std::string(XKT_EXAMPLES_DIR) + "/MainForm.dfm"), shippedForm);
    EXPECT_EQ(ReadFile(std::string(XKT_EXAMPLES_DIR) + "/lang.ini"), shippedLangFile);
}

} // namespace
