// Export, import and status against the tools translators use: gettext's
// msgfmt and msgcat, translate-toolkit's pocount and xliff2po, libxml2's
// xmllint, and a translator's edit made through polib. A test whose tool is
// missing is skipped and says which package has it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>

#include "TestSupport.h"
#include "cli/Commands.h"
#include "cli/FormSession.h"
#include "exchange/Catalog.h"
#include "exchange/PoFormat.h"
#include "langfile/LangFile.h"
#include "vcl/IniFiles.h"
#include "vcl/TypInfo.h"

// Runs the export, import, status, check, apply and capture commands on scratch copies of an
// example and compares their results with other programs and with a live form. Xkt calls the tool
// inside this process, while RunProgram starts a real child and collects its streams from files.
// The fixture gives each test its own folder holding a language file and a form file. Tests change
// that language file in place, so the order of edits, exports and imports within a test decides
// what is expected. StatusCounts is the common yardstick after such steps.
extern char** environ;

namespace {

using xkttest::ReadFile;
using xkttest::TTempDir;
using xkttest::WriteFile;

// Holds the Python scripts that the tests run with the PolibPython interpreter.
const std::string ExchangeData = std::string(XKT_TEST_DATA) + "/exchange";

// Exit keeps -1 when there is no normal exit code, which RunProgram also returns for a child ended
// by a signal.
struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// The tool, run in this process as its main runs it.
TRun Xkt(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int exit = xktcli::RunTool(args, out, err);
    return { exit, out.str(), err.str() };
}

// Another program, with its two streams caught in files of `dir`.
TRun RunProgram(const std::vector<std::string>& argv, const TTempDir& dir)
{
    // The two names are fixed, so a later run in the same folder overwrites them. That does no
    // harm because the contents are read into the result before returning.
    const std::string outPath = dir.File("program.out");
    const std::string errPath = dir.File("program.err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the files in the child as descriptors 1 and 2. O_TRUNC matters because a shorter
    // output would otherwise keep the tail of an earlier run.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> args;
    // The pointers borrow the strings of argv, which outlive the call. The const_cast is there
    // only because posix_spawn takes pointers to non-const char.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // The argument array has no length, so the child finds its end by this null pointer.
    args.push_back(nullptr);
    pid_t pid = 0;
    // This variant does not search PATH, so argv[0] must be a path to the program. It returns the
    // error number itself, with 0 for success.
    const int spawned = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    // Done before the check so that the throwing path releases the actions too.
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw std::runtime_error("cannot start " + argv[0]);
    int status = 0;
    // The child must have ended before the files are read, or the output could be cut short.
    waitpid(pid, &status, 0);
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(outPath), ReadFile(errPath) };
}

// Path comes from the build configuration and is empty when the tool was not found there. Package
// is used only in the skip message.
struct TTool {
    const char* Path;
    const char* Package;
};

const TTool Msgfmt { XKT_MSGFMT, "gettext" };
const TTool Msgcat { XKT_MSGCAT, "gettext" };
const TTool Pocount { XKT_POCOUNT, "translate-toolkit" };
const TTool Xliff2po { XKT_XLIFF2PO, "translate-toolkit" };
const TTool Xmllint { XKT_XMLLINT, "libxml2-utils" };
const TTool PolibPython { XKT_POLIB_PYTHON, "python3-polib" };

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave only the helper, and the test would run on without its tool.
#define REQUIRE_TOOL(tool)                                                                                   \
    if (std::string((tool).Path).empty())                                                                    \
    GTEST_SKIP() << #tool " not found at configuration (Debian package " << (tool).Package << ")"

// The shipped example in a scratch folder: English, German and Russian.
class ExchangeToolsTest : public testing::Test {
protected:
    // The members below are initialised before this body runs, so both paths are ready. Tests edit
    // these copies, and the shipped example stays as it is.
    ExchangeToolsTest()
    {
        WriteFile(LangFile, ReadFile(std::string(XKT_EXAMPLES_DIR) + "/lang.ini"));
        WriteFile(FormFile, ReadFile(std::string(XKT_EXAMPLES_DIR) + "/MainForm.dfm"));
    }

    // Exports twice, first to the standard output and then with -o, and requires the same bytes
    // from both and nothing printed by the second. The checks are EXPECTs, so the path is returned
    // even after a failure.
    std::string Export(const std::string& language, const std::string& format, const std::string& name)
    {
        const std::string out = Dir.File(name);
        const std::vector<std::string> args { "export", LangFile, "--source", "English", "--language",
            language, FormFile, "--format", format };
        const TRun printed = Xkt(args);
        EXPECT_EQ(printed.Exit, 0) << printed.Err;
        std::vector<std::string> toFile = args;
        toFile.insert(toFile.end(), { "-o", out });
        const TRun written = Xkt(toFile);
        EXPECT_EQ(written.Exit, 0) << written.Err;
        EXPECT_EQ(written.Out, "");
        EXPECT_EQ(ReadFile(out), printed.Out);
        return out;
    }

    // Returns nothing because ASSERT_EQ needs a void function. A failed assertion leaves only this
    // helper, and the calling test goes on with its next line.
    void Import(const std::vector<std::string>& extra)
    {
        std::vector<std::string> args { "import", LangFile };
        args.insert(args.end(), extra.begin(), extra.end());
        const TRun run = Xkt(args);
        ASSERT_EQ(run.Exit, 0) << run.Err;
    }

    // Changes only the English text and leaves the record of what a translation was made from
    // alone. That mismatch is what turns a recorded translation stale.
    void SetSourceText(const std::string& key, const std::string& value)
    {
        vcl::TIniFile ini(LangFile);
        ini.WriteString("English.MainForm", key, value);
        ini.UpdateFile();
    }

    // translated, fuzzy (stale), untranslated, as status counts them.
    std::vector<int> StatusCounts(const std::string& language)
    {
        const TRun run = Xkt({ "status", LangFile, "--source", "English", "--json" });
        EXPECT_EQ(run.Exit, 0) << run.Err;
        // The name goes into the pattern unescaped, so it must hold no characters special to a
        // regex. The identical count is matched but not captured.
        const std::regex counts("\"language\": \"" + language
            + "\", \"translated\": (\\d+), \"identical\": \\d+, \"untranslated\": (\\d+), \"stale\": (\\d+)");
        std::smatch m;
        // A language that status does not list gives an empty vector, which fails a comparison
        // with three counts.
        if (!std::regex_search(run.Out, m, counts))
            return {};
        // The JSON puts untranslated before stale, and the result swaps them to follow pocount's
        // order. With 24 translated, 1 untranslated and 1 stale, the groups are 24, 1, 1 and the
        // result is m[1], m[3], m[2].
        return { std::stoi(m[1]), std::stoi(m[3]), std::stoi(m[2]) };
    }

    // Reduces a PO file to the units a polib script prints, so that two files can be compared by
    // content and not by bytes.
    std::string PoUnits(const std::string& po)
    {
        const TRun run = RunProgram({ PolibPython.Path, ExchangeData + "/po_units.py", po }, Dir);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        return run.Out;
    }

    // Must stay declared before the two paths, since their initialisers call Dir.File and members
    // are initialised in order of declaration.
    TTempDir Dir;
    std::string LangFile = Dir.File("lang.ini");
    std::string FormFile = Dir.File("MainForm.dfm");
};

TEST_F(ExchangeToolsTest, ExportedPoPassesMsgfmtMsgcatKeepsItAndPocountCountsAsStatus)
{
    REQUIRE_TOOL(Msgfmt);
    REQUIRE_TOOL(Msgcat);
    REQUIRE_TOOL(Pocount);
    // German with one stale and one missing translation; French new.
    SetSourceText("OpenButton.C", "&Open...");
    {
        // The block ends the TIniFile before the tool reads the same file. The two edits provide
        // the one stale and the one untranslated German unit that the last line of the test
        // counts.
        vcl::TIniFile ini(LangFile);
        ini.WriteString(
            std::string("XKTLangSourceTexts"), "German.MainForm.OpenButton.C", "0000000000000000 English");
        ini.DeleteKey("German.MainForm", "SaveButton.H");
        ini.UpdateFile();
    }
    for (const std::string language : { "German", "Russian", "French" }) {
        SCOPED_TRACE(language);
        const std::string po = Export(language, "po", language + ".po");
        // The empty error stream is checked as well as the exit code, so a mere warning from
        // msgfmt fails the test.
        const TRun check
            = RunProgram({ Msgfmt.Path, "--check", "--check-format", "-o", "/dev/null", po }, Dir);
        EXPECT_EQ(check.Exit, 0);
        EXPECT_EQ(check.Err, "");
        const TRun cat = RunProgram({ Msgcat.Path, po }, Dir);
        EXPECT_EQ(cat.Exit, 0) << cat.Err;
        // Msgcat rewrites the catalog in its own layout, so equal bytes mean the export already
        // wraps, escapes and orders as gettext does.
        EXPECT_EQ(cat.Out, ReadFile(po));

        const TRun count = RunProgram({ Pocount.Path, "--csv", po }, Dir);
        ASSERT_EQ(count.Exit, 0) << count.Err;
        // "FILE, translated, words, words, fuzzy, words, untranslated, ..."
        std::smatch m;
        // The groups pick the three message counts and pass over the word counts between them.
        // Starting at ".po," skips the heading row and the folder part of the name.
        ASSERT_TRUE(std::regex_search(
            count.Out, m, std::regex("\\.po,\\s*(\\d+), \\d+, \\d+, (\\d+), \\d+, (\\d+),")))
            << count.Out;
        const std::vector<int> pocount { std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]) };
        // French has no section in the file yet, so its numbers are written out here and not asked
        // of status: the 26 units are all untranslated.
        if (language == "French")
            EXPECT_EQ(pocount, (std::vector<int> { 0, 0, 26 }));
        else
            EXPECT_EQ(pocount, StatusCounts(language));
    }
    // 24 + 1 + 1 gives the 26 units of the example, so the two edits moved exactly one unit each.
    EXPECT_EQ(StatusCounts("German"), (std::vector<int> { 24, 1, 1 }));
}

TEST_F(ExchangeToolsTest, ExportedXliffIsWellFormedAndXliff2poGivesThePoExportsUnits)
{
    REQUIRE_TOOL(Xmllint);
    REQUIRE_TOOL(Xliff2po);
    REQUIRE_TOOL(PolibPython);
    SetSourceText("OpenButton.C", "&Open...");
    {
        vcl::TIniFile ini(LangFile);
        ini.WriteString(
            std::string("XKTLangSourceTexts"), "German.MainForm.OpenButton.C", "0000000000000000 English");
        // The entry stays with an empty value here, where the PO test deletes the key. Both are
        // ways for a translation to be missing.
        ini.WriteString("German.MainForm", "SaveButton.H", "");
        ini.UpdateFile();
    }
    const std::string xliff = Export("German", "xliff", "de.xlf");
    const TRun lint = RunProgram({ Xmllint.Path, "--noout", xliff }, Dir);
    EXPECT_EQ(lint.Exit, 0);
    EXPECT_EQ(lint.Err, "");
    const std::string converted = Dir.File("converted.po");
    const TRun convert = RunProgram({ Xliff2po.Path, xliff, converted }, Dir);
    ASSERT_EQ(convert.Exit, 0) << convert.Err;
    const std::string units = PoUnits(Export("German", "po", "de.po"));
    // Pins the stale unit by its text before the two lists are compared. Without it, two lists
    // that both lost the unit or its mark would still be equal.
    EXPECT_NE(
        units.find("\"MainForm.OpenButton.C\",\n  \"&Open...\",\n  \"Ö&ffnen\",\n  true"), std::string::npos)
        << units;
    EXPECT_EQ(PoUnits(converted), units);
}

// Sets `text` as the text the key's target shows: caption, hint, text or an
// item's text. Returns the text the component applied.
std::string AppliedText(const vcl::TComponent& form, const std::string& key)
{
    // The added "=" makes the key a whole entry line, so the library's own parser splits it.
    // "StatusBar1.0.T" gives the component StatusBar1, the item part 0 and the property T.
    const langfile::TEntry entry = langfile::ParseEntry(key + "=");
    // The form's own caption is keyed by the form's name, and FindComponent looks among the
    // components the form owns, not at the form itself.
    if (key == form.Name() + ".C")
        return vcl::GetStrProp(form, "Caption");
    const vcl::TComponent* component = form.FindComponent(entry.ComponentName);
    // The message comes back as if it were the text, so the caller's comparison fails and shows
    // which component was missing.
    if (!component)
        return "(no component " + entry.ComponentName + ")";
    const std::string property(langfile::PropertyName(entry.Property));
    if (entry.ItemPart.empty())
        return vcl::GetStrProp(*component, property);
    const vcl::TCollection* items = XKTLang::TextItemsOf(component).Items;
    return vcl::GetStrProp(*items->Items(std::stoi(entry.ItemPart)), property);
}

// Expects bare line feeds: a text that already has CR LF would get a second CR.
std::string WithCrLf(std::string text)
{
    // Steps by 2 to pass the inserted pair. In "a\nb" the feed is at 1, the text becomes "a\r\nb"
    // and the search goes on at 3. A step of 1 would find the same feed again and never end.
    for (std::size_t p = 0; (p = text.find('\n', p)) != std::string::npos; p += 2)
        text.replace(p, 1, "\r\n");
    return text;
}

TEST_F(ExchangeToolsTest, ATranslationEditedThroughPolibIsAppliedByTheComponentExactly)
{
    REQUIRE_TOOL(PolibPython);
    const std::string po = Export("French", "po", "template.po");
    const std::string edited = Dir.File("edited.po");
    const TRun fill
        = RunProgram({ PolibPython.Path, ExchangeData + "/fill_translations.py", po, edited }, Dir);
    ASSERT_EQ(fill.Exit, 0) << fill.Err;
    // Without --new a language the file lacks is refused, so a mistyped language name cannot start
    // a section unnoticed.
    const TRun refused = Xkt({ "import", LangFile, edited });
    EXPECT_EQ(refused.Exit, 2);
    EXPECT_EQ(refused.Err,
        "xktlang: " + LangFile + ": the file has no language French yet; give --new to start it\n");
    Import({ edited, "--new" });

    const exchange::TExchangeFile expected = exchange::ReadPo(edited, "edited.po");
    // Fixes the number of units, so the loop below cannot pass by having nothing to compare.
    ASSERT_EQ(expected.Units.size(), 26u);
    xktcli::TFormOptions options;
    options.FormPath = FormFile;
    options.LangFile = LangFile;
    options.BaseDir = Dir.Path.string();
    options.Need = xktcli::TLangFileNeed::Existing;
    xktcli::TFormSession session(options);
    std::ostringstream report;
    // The switch applies the imported French texts to the form's components, which the loop then
    // reads back.
    session.Switch("French", { report, "" });
    const std::string resStrings = "MainForm.ResStrings.";
    for (const exchange::TTranslatedUnit& unit : expected.Units) {
        SCOPED_TRACE(unit.Context);
        // Cuts the context after its first dot, which leaves the key as the language file has it:
        // "MainForm.MainForm.C" becomes "MainForm.C", the form's own caption.
        const std::string key = unit.Context.substr(unit.Context.find('.') + 1);
        // Resource strings belong to no component, so they are looked up by name through the
        // session's language object. Line feeds of the PO file are expected as CR LF in both
        // branches.
        if (unit.Context.starts_with(resStrings))
            EXPECT_EQ(session.Lang()->GetNameResString(unit.Context.substr(resStrings.size())),
                WithCrLf(unit.Translation));
        else
            EXPECT_EQ(AppliedText(session.Form(), key), WithCrLf(unit.Translation));
    }
    EXPECT_EQ(StatusCounts("French"), (std::vector<int> { 26, 0, 0 }));
}

TEST_F(ExchangeToolsTest, FormFilesNameTheClassesAndAddTheTextsTheSourceLacksToTheCount)
{
    {
        vcl::TIniFile ini(LangFile);
        // Takes the hint out of the source language while the form file still has it. The export
        // then has no such unit, because English decides what the units are.
        ini.DeleteKey("English.MainForm", "OpenButton.H");
        ini.UpdateFile();
    }
    const std::string po = ReadFile(Export("German", "po", "de.po"));
    EXPECT_NE(po.find("#. MainForm: component StatusBar1 (TStatusBar), Text of item 0\n"), std::string::npos);
    EXPECT_EQ(po.find("OpenButton.H"), std::string::npos);

    const TRun without = Xkt({ "status", LangFile, "--source", "English", "--json" });
    // With no form file given, status cannot know of the lost text: it counts 25 units and none
    // missing.
    EXPECT_NE(without.Out.find("\"units\": 25, \"missingFromSource\": 0"), std::string::npos) << without.Out;
    const TRun with = Xkt({ "status", LangFile, "--source", "English", FormFile, "--todo" });
    ASSERT_EQ(with.Exit, 0) << with.Err;
    // The form file brings the count back to 26. The 92% is (25 - 1) / 26, so the translation
    // identical to its source is not counted as done; 25 / 26 would give 96%.
    EXPECT_NE(with.Out.find("form MainForm: 26 unit(s), 1 of them only in the form file (the source language "
                            "lacks them)\n"
                            "  German   25 translated (1 identical), 1 untranslated, 0 stale: 92% done\n"
                            "    identical    MainForm.HeaderControl1.0.T \"Name\"\n"
                            "    untranslated MainForm.OpenButton.H \"  Open a file\"\n"),
        std::string::npos)
        << with.Out;
}

TEST_F(ExchangeToolsTest, ACaptureWithASourceRecordsTheSourceOfWhatItChanged)
{
    const std::string german = Dir.File("de.dfm");
    ASSERT_EQ(Xkt({ "apply", FormFile, "--language", "German", "-o", german }).Exit, 0);
    std::string form = ReadFile(german);
    // The 8 covers the six letters and both quotes. If the example no longer held this text,
    // replace would throw on the failed search.
    form.replace(form.find("'Bereit'"), 8, "'Fertig'");
    WriteFile(german, form);
    // One text differs from what the language file held, so one source record is expected and not
    // one for every text of the form.
    const TRun capture = Xkt({ "capture", german, "--language", "German", "--source", "English" });
    ASSERT_EQ(capture.Exit, 0) << capture.Err;
    EXPECT_NE(capture.Out.find("recorded the English source text of 1 changed translation(s) in "
                               "[XKTLangSourceTexts]\n"),
        std::string::npos)
        << capture.Out;
    EXPECT_EQ(StatusCounts("German"), (std::vector<int> { 26, 0, 0 }));
    // This is the translation captured above, the one with a record, so changing its source makes
    // it the single stale unit.
    SetSourceText("StatusBar1.0.T", "Ready.|1");
    SetSourceText("StatusBar1.1.T", "Insert.|1"); // translated before any record: never stale
    EXPECT_EQ(StatusCounts("German"), (std::vector<int> { 25, 1, 0 }));
}

TEST_F(ExchangeToolsTest, RefusalsExitWithTwoSayWhyAndLeaveTheLanguageFileAsItWas)
{
    WriteFile(Dir.File("bad.po"),
        "msgid \"\"\nmsgstr \"X-Source-Language: English\\n\"\n\nmsgctxt \"a\"\nmsgid \"x\n");
    // The key is misspelt so that the refusal can suggest the nearest real one. The German header
    // also serves the case that asks for Russian.
    WriteFile(Dir.File("typo.po"),
        "msgid \"\"\nmsgstr \"Language: German\\nX-Source-Language: English\\n\"\n\n"
        "msgctxt \"MainForm.OpenButon.C\"\nmsgid \"&Open\"\nmsgstr \"Auf\"\n");
    WriteFile(Dir.File("notes.txt"), "");
    // Compared after every case, so a refusal that wrote anything would show up at once.
    const std::string before = ReadFile(LangFile);
    struct TCase {
        std::vector<std::string> Args;
        std::string Err;
    };
    const TCase cases[] = {
        { { "export", LangFile, "--source", "English", "--language", "German", "--format", "csv" },
            "xktlang export: --format csv: po or xliff\n" },
        { { "export", LangFile, "--source", "Klingon", "--language", "German", "--format", "po" },
            "xktlang: the language file has no section of the source language Klingon\n" },
        { { "export", LangFile, "--source", "English", "--language", "German", "--format", "po", "-o",
              Dir.File("missing/de.po") },
            "xktlang: Unable to write to " + Dir.File("missing/de.po") + ": No such file or directory\n" },
        { { "import", LangFile, Dir.File("notes.txt") },
            "xktlang import: " + Dir.File("notes.txt")
                + ": not a PO (.po) or XLIFF (.xlf, .xliff) file by its name\n" },
        { { "import", LangFile, Dir.File("bad.po") },
            "xktlang: " + Dir.File("bad.po") + ":6: end-of-line within string\n" + Dir.File("bad.po")
                + ":5: missing 'msgstr' section\n" },
        { { "import", LangFile, Dir.File("typo.po"), "--language", "Russian" },
            "xktlang: " + Dir.File("typo.po") + ": the file holds the language German, not Russian\n" },
        { { "import", LangFile, Dir.File("typo.po") },
            "xktlang: nothing imported from " + Dir.File("typo.po") + ":\n" + Dir.File("typo.po")
                + ": MainForm.OpenButon.C: the language file has no such key in the source language English; "
                  "did "
                  "you mean MainForm.OpenButton.C?\n" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
        const TRun run = Xkt(c.Args);
        EXPECT_EQ(run.Exit, 2);
        // A usage error goes on with the usage line, not compared here.
        const std::size_t usage = run.Err.find("\nusage:");
        // Keeps the line feed that ends the message, since the expected texts end with one, and
        // cuts off the usage part.
        EXPECT_EQ(usage == std::string::npos ? run.Err : run.Err.substr(0, usage + 1), c.Err);
        EXPECT_EQ(ReadFile(LangFile), before);
    }
    // Help that was asked for goes to the standard output with exit 0, unlike the refusals above
    // with their exit 2 and error stream.
    for (const char* command : { "export", "import", "status" }) {
        const TRun help = Xkt({ command, "--help" });
        EXPECT_EQ(help.Exit, 0);
        EXPECT_EQ(help.Out.rfind(std::string("usage: xktlang ") + command, 0), 0u) << help.Out;
    }
}

// A text longer than a translator's file carries, in the source or as the
// translation of a unit, stops the export before a byte is written; one as
// long goes out whole, and status counts either.
TEST_F(ExchangeToolsTest, AnExportRefusesATextLongerThanTheLimitNamingItsKey)
{
    const std::string example = ReadFile(LangFile);
    // Exactly the limit, so one more "v" in the cases below is the smallest text that is too long.
    // A run of one letter offers no place to wrap, so it can be searched for in one piece.
    const std::string longest(exchange::MaxExchangeTextLength, 'v');
    // Works on a fresh copy of the example each time. The entry goes directly under the header,
    // ahead of an existing one of the same key, because the first entry of a key is the one read.
    auto withEntry = [&](const std::string& header, const std::string& entry) {
        std::string text = example;
        return text.insert(text.find(header) + header.size(), entry + "\n");
    };
    struct TCase {
        std::string Text;
        std::string Err; // empty where the export succeeds
        bool Exported = false; // the longest text is one of the file's
    };
    // The third text is over the limit, but its key is not in English. It is no unit, so the
    // export succeeds and leaves the text out.
    const TCase cases[] = {
        { withEntry("[English.MainForm]\n", "Long.C=" + longest), "", true },
        { withEntry("[German.MainForm]\n", "OpenButton.C=" + longest), "", true },
        { withEntry("[German.MainForm]\n", "NotInEnglish.C=" + longest + "v"), "" },
        { withEntry("[English.MainForm]\n", "Long.C=" + longest + "v"), "[English.MainForm] Long.C" },
        { withEntry("[German.MainForm]\n", "OpenButton.C=" + longest + "v"),
            "[German.MainForm] OpenButton.C" },
    };
    const std::string out = Dir.File("de.po");
    for (const TCase& c : cases)
        for (const std::string format : { "po", "xliff" }) {
            SCOPED_TRACE(c.Err + " " + format);
            WriteFile(LangFile, c.Text);
            // Removes the previous round's output, so the check that no file exists speaks of this
            // run alone.
            std::remove(out.c_str());
            const TRun run = Xkt({ "export", LangFile, "--source", "English", "--language", "German",
                "--format", format, "-o", out });
            EXPECT_EQ(Xkt({ "status", LangFile, "--source", "English" }).Exit, 0);
            if (c.Err.empty()) {
                EXPECT_EQ(run.Exit, 0) << run.Err;
                // Compares two truth values, so it also fails when a text that should be left out
                // turns up in the file.
                EXPECT_EQ(ReadFile(out).find(longest) != std::string::npos, c.Exported);
                continue;
            }
            EXPECT_EQ(run.Exit, 2);
            EXPECT_EQ(run.Err,
                "xktlang: " + LangFile + ": " + c.Err + ": a text longer than "
                    + std::to_string(exchange::MaxExchangeTextLength)
                    + " bytes, more than a translator's file carries\n");
            EXPECT_FALSE(std::filesystem::exists(out));
        }
}

TEST_F(ExchangeToolsTest, ExportThenImportWithoutEditsChangesNoByte)
{
    const std::string before = ReadFile(LangFile);
    for (const std::string language : { "German", "Russian", "French" })
        for (const std::string format : { "po", "xliff" }) {
            SCOPED_TRACE(language + " " + format);
            // The ending matters: import tells the two formats apart by the file's name.
            const std::string file = Export(language, format, language + (format == "po" ? ".po" : ".xlf"));
            // The French file holds no translations, so its import succeeds without --new and
            // starts no section.
            const TRun run = Xkt({ "import", LangFile, file });
            EXPECT_EQ(run.Exit, 0) << run.Err;
            EXPECT_EQ(ReadFile(LangFile), before);
        }
}

// Each unit's reference is the line of the entry the accessor reads: the
// language's first one of the key in its first section of the name, else
// the source language's; a section met again and a key met again add none.
TEST_F(ExchangeToolsTest, AUnitsReferenceIsTheLineOfTheEntryTheAccessorReads)
{
    WriteFile(LangFile,
        "[English.F]\nF.C=Title\nF.A.C=a\nF.A.C=again\nF.B.C=\nF.B.C=b\nF.D.C=d\n"
        "[German.F]\nF.D.C=dd\nF.X.C=x\nF.D.C=dup\n[German.F]\nF.A.C=ignored\n[english.f]\nF.E.C=e\n"
        "[English.F.ResStrings]\nr1=one\n[German.F.ResStrings]\nR1=eins\n");
    const TRun run
        = Xkt({ "export", LangFile, "--source", "English", "--language", "German", "--format", "po" });
    ASSERT_EQ(run.Exit, 0) << run.Err;
    // Captures the line number and the context. The optional middle part lets a flags line stand
    // between them.
    const std::regex unit("#: [^\n]*:(\\d+)\n(?:#,[^\n]*\n)?msgctxt \"([^\"]*)\"");
    std::string references;
    for (std::sregex_iterator it(run.Out.begin(), run.Out.end(), unit), end; it != end; ++it)
        references += (*it)[2].str() + "@" + (*it)[1].str() + " ";
    EXPECT_EQ(references, "F.F.C@2 F.F.A.C@3 F.F.D.C@9 F.ResStrings.r1@19 ");
}

// Written through the library in parts: msgcat, reading it as one
// catalog, writes the same bytes, so the parts joined are the file the
// library writes; texts that are not ASCII come after the first part.
TEST_F(ExchangeToolsTest, AnExportOfThousandsOfUnitsIsTheOneCatalogMsgcatWrites)
{
    REQUIRE_TOOL(Msgfmt);
    REQUIRE_TOOL(Msgcat);
    std::string text = ReadFile(LangFile);
    std::vector<std::string> english;
    std::vector<std::string> german;
    for (int i = 0; i < 2500; ++i) {
        english.push_back("r" + std::to_string(i) + "=Größe " + std::to_string(i) + "\n");
        // Skips 0, 3, 6 and so on up to 2499, which leaves 833 + 1 = 834 of the 2500 strings
        // without a German text.
        if (i % 3 != 0)
            german.push_back("r" + std::to_string(i) + "=Maß " + std::to_string(i) + "\n");
    }
    // Searches for its header on every call, so the earlier insertion may shift the later section
    // freely.
    auto insertAfter = [&](const std::string& header, const std::vector<std::string>& lines) {
        const std::size_t at = text.find(header) + header.size();
        std::string joined;
        for (const std::string& line : lines)
            joined += line;
        text.insert(at, joined);
    };
    insertAfter("[English.MainForm.ResStrings]\n", english);
    insertAfter("[German.MainForm.ResStrings]\n", german);
    WriteFile(LangFile, text);

    const std::string po = Export("German", "po", "de.po");
    const TRun check = RunProgram({ Msgfmt.Path, "--check", "-o", "/dev/null", po }, Dir);
    EXPECT_EQ(check.Exit, 0) << check.Err;
    const TRun cat = RunProgram({ Msgcat.Path, po }, Dir);
    EXPECT_EQ(cat.Exit, 0) << cat.Err;
    EXPECT_EQ(cat.Out, ReadFile(po));
    EXPECT_EQ(StatusCounts("German")[2], 834); // untranslated: a third of the new ones
    const TRun run = Xkt({ "import", LangFile, po });
    EXPECT_EQ(run.Exit, 0) << run.Err;
    // The unedited round trip must also keep a file of this size byte for byte, including the
    // strings left untranslated.
    EXPECT_EQ(ReadFile(LangFile), text);
}

TEST_F(ExchangeToolsTest, AChangedSourceMarksItsTranslationStaleUntilItIsImportedAgain)
{
    REQUIRE_TOOL(PolibPython);
    const std::string po = Export("German", "po", "de.po");
    const std::string edited = Dir.File("edited.po");
    ASSERT_EQ(
        RunProgram({ PolibPython.Path, ExchangeData + "/fill_translations.py", po, edited }, Dir).Exit, 0);
    // The import records the English source of what it brings in. This has to come before the
    // source is changed, because a translation without a record is never stale.
    Import({ edited });
    EXPECT_EQ(StatusCounts("German"), (std::vector<int> { 26, 0, 0 }));

    // The two backquotes stand for leading spaces, as the source text expected in the XLIFF export
    // below shows.
    SetSourceText("SaveButton.H", "``Save the file");
    EXPECT_EQ(StatusCounts("German"), (std::vector<int> { 25, 1, 0 }));
    const std::string staleProblem = "[German.MainForm] SaveButton.H is stale: its English source text has "
                                     "changed since it was translated (export marks it for review)\n";
    EXPECT_NE(Xkt({ "check", LangFile }).Out.find(staleProblem), std::string::npos);
    const std::string stale = Export("German", "po", "stale.po");
    std::vector<std::string> fuzzy;
    // Collects the marked units by context, to show that the changed one is fuzzy and no other.
    for (const exchange::TTranslatedUnit& unit : exchange::ReadPo(stale, "stale.po").Units)
        if (unit.NeedsReview)
            fuzzy.push_back(unit.Context);
    EXPECT_EQ(fuzzy, (std::vector<std::string> { "MainForm.SaveButton.H" }));
    EXPECT_NE(ReadFile(Export("German", "xliff", "stale.xlf"))
                  .find("<trans-unit id=\"MainForm.SaveButton.H\" "
                        "xml:space=\"preserve\">\n        <source>  Save "
                        "the file</source>\n        <target "
                        "state=\"needs-review-translation\">"),
        std::string::npos);

    // Still fuzzy: not imported, and still stale.
    const TRun fuzzyImport = Xkt({ "import", LangFile, stale });
    EXPECT_NE(fuzzyImport.Out.find("not imported, marked for review: 1\n  MainForm.SaveButton.H (fuzzy)\n"),
        std::string::npos)
        << fuzzyImport.Out;
    EXPECT_EQ(StatusCounts("German"), (std::vector<int> { 25, 1, 0 }));
    const std::string confirmed = Dir.File("confirmed.po");
    // The extra "confirm" argument has the script clear the review mark, which the import below
    // needs to accept the unit.
    ASSERT_EQ(
        RunProgram(
            { PolibPython.Path, ExchangeData + "/fill_translations.py", stale, confirmed, "confirm" }, Dir)
            .Exit,
        0);
    Import({ confirmed });
    // Importing the confirmed unit records the new English text, so the translation counts as
    // current again and check no longer reports it.
    EXPECT_EQ(StatusCounts("German"), (std::vector<int> { 26, 0, 0 }));
    EXPECT_EQ(Xkt({ "check", LangFile }).Out.find(staleProblem), std::string::npos);
}

} // namespace
