// What the xktlang tool does to a user's files: a command that only looks
// writes nothing, one that deletes or overwrites translations says so first
// and does it only when asked, and what the tool does not know it keeps.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#if !defined(_WIN32)
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#include "TestSupport.h"
#include "ToolRunner.h"

namespace {

using xkttest::ReadFile;
using xkttest::RunTool;
using xkttest::TRun;
using xkttest::TTempDir;
using xkttest::WriteFile;

// The form shows English, so storing its texts as German would overwrite translations. With
// ScanLngFile off, a missing language file is not made by the form itself. The button's properties
// are indented by four blanks, which the tests of printed forms rely on.
const std::string EditForm = "object EditForm: TForm\n"
                             "  Caption = 'Editor'\n"
                             "  object XKTLang1: TXKTLang\n"
                             "    ActiveLanguage = 'English'\n"
                             "    Languages.Strings = (\n"
                             "      'English'\n"
                             "      'German')\n"
                             "    LangFile = 'lang.ini'\n"
                             "    ScanLngFile = False\n"
                             "    UseCharset = False\n"
                             "    Version = '1.31'\n"
                             "  end\n"
                             "  object OpenButton: TButton\n"
                             "    Caption = 'Open'\n"
                             "  end\n"
                             "end\n";

// A translator's file with a typo'd key in German (line 8).
const std::string EditLangFile = "; the translator's notes\n"
                                 "[English.EditForm]\n"
                                 "EditForm.C=Editor\n"
                                 "OpenButton.C=Open\n"
                                 "[German.EditForm]\n"
                                 "EditForm.C=Bearbeiten\n"
                                 "OpenButton.C=Oeffnen\n"
                                 "OpenButon.C=Oeffnen!\n"
                                 "[German.EditForm.ResStrings]\n"
                                 "1=Datei fehlt\n";

// Without a line end, because the commands finish it in different ways: apply without --prune adds
// a hint, the others end the line here. The place is the typo'd key's line in EditLangFile, so a
// line added above that key changes this text too.
const std::string TypoWouldGo
    = "lang.ini:8:1: would delete OpenButon.C from [German.EditForm]: the form has no component OpenButon";

// The form 'EditForm' with its TXKTLang on `lang.ini`, both as above.
struct TUserFilesTest : testing::Test {
    // A folder of its own for each test, so nothing a command leaves behind reaches the next one.
    TTempDir Dir;

    void SetUp() override
    {
        // Written anew before each test. The tests below compare the files byte for byte with
        // these two constants.
        WriteFile(Dir.File("Edit.dfm"), EditForm);
        WriteFile(Dir.File("lang.ini"), EditLangFile);
    }
    // Runs the tool in the test's folder, which is why the arguments and the expected messages
    // have bare file names.
    TRun Run(const std::vector<std::string>& args) const { return RunTool(Dir.Path, args); }
    std::string LangFile() const { return ReadFile(Dir.File("lang.ini")); }
};

// The first line of a usage error, which the usage itself follows.
std::string FirstLine(const std::string& text)
{
    // Keeps the line end, so an expected line ends in one as well. For text without a line end the
    // result is empty: npos + 1 wraps around to 0.
    return text.substr(0, text.find('\n') + 1);
}

} // namespace

TEST_F(TUserFilesTest, ReadingCommandsNeverWrite)
{
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Err;
    };
    // Showing German applies it to the form in memory, where the typo'd key would be deleted, so
    // it is announced. English has no such key, and the last two commands load no form, so they
    // have nothing to say.
    const TCase cases[] = {
        { { "show", "Edit.dfm", "--language", "German" }, 0, "xktlang: " + TypoWouldGo + "\n" },
        { { "show", "Edit.dfm", "--language", "German", "--json" }, 0, "xktlang: " + TypoWouldGo + "\n" },
        // The designer captures English first: the form shows what the file has.
        { { "show", "Edit.dfm", "--language", "German", "--design" }, 0, "xktlang: " + TypoWouldGo + "\n" },
        { { "show", "Edit.dfm", "--language", "English" }, 0, "" },
        { { "languages", "lang.ini" }, 0, "" },
        { { "resstring", "lang.ini", "--form", "EditForm", "--language", "German", "--index", "1" }, 0, "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.Exit, c.Exit) << run.Err;
        EXPECT_EQ(run.Err, c.Err);
        // Compared after each command, not once at the end, so that a write is blamed on the
        // command that made it.
        EXPECT_EQ(LangFile(), EditLangFile);
        // The folder's list catches what the comparison above cannot: a new file beside the two,
        // such as a temporary or a backup.
        EXPECT_EQ(xkttest::FolderEntries(Dir.Path), (std::vector<std::string> { "Edit.dfm", "lang.ini" }));
    }
}

// With ScanLngFile on, the form's TXKTLang creates its language file where
// it is missing; a command run on another file, or one that writes nothing,
// leaves none behind, and a capture into the missing file makes it whole.
TEST_F(TUserFilesTest, AScanningFormsMissingLanguageFileIsMadeOnlyByACapture)
{
    std::string form = EditForm;
    const std::string scanOff = "ScanLngFile = False", ownFile = "LangFile = 'lang.ini'";
    // The search must succeed: replace throws if the text is not in the form, so a change to
    // EditForm that drops these lines shows at once.
    form.replace(form.find(scanOff), scanOff.size(), "ScanLngFile = True");
    form.replace(form.find(ownFile), ownFile.size(), "LangFile = 'own.ini'");
    WriteFile(Dir.File("Edit.dfm"), form);
    // The first five name another language file, so own.ini is not theirs to make. The last two do
    // mean own.ini, but one only shows the form and the other is a dry run.
    const std::vector<std::string> commands[] = {
        { "show", "Edit.dfm", "--lang", "lang.ini", "--language", "German" },
        { "show", "Edit.dfm", "--lang", "lang.ini", "--language", "German", "--design" },
        { "apply", "Edit.dfm", "--lang", "lang.ini", "--language", "German" },
        { "capture", "Edit.dfm", "--lang", "lang.ini", "--language", "German", "--force", "--dry-run" },
        { "capture", "Edit.dfm", "--lang", "lang.ini", "--language", "German", "--force" },
        { "show", "Edit.dfm", "--language", "German" },
        { "capture", "Edit.dfm", "--language", "German", "--force", "--dry-run" },
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(testing::PrintToString(args));
        // The exit code is left unchecked, since the folder's content is the point here whether or
        // not a command succeeds.
        Run(args);
        EXPECT_EQ(xkttest::FolderEntries(Dir.Path), (std::vector<std::string> { "Edit.dfm", "lang.ini" }));
    }
    // The first run that is allowed to write into own.ini. --new is given because a file that does
    // not exist yet has no German.
    const TRun made = Run({ "capture", "Edit.dfm", "--language", "German", "--force", "--new" });
    EXPECT_EQ(made.Exit, 0) << made.Err;
    // The values are the English captions, because those are the texts the form shows while they
    // are stored as German. A file made from nothing gets CR LF line ends; an existing file keeps
    // its own, as the tests with LF files show.
    EXPECT_EQ(
        ReadFile(Dir.File("own.ini")), "[German.EditForm]\r\nEditForm.C=Editor\r\nOpenButton.C=Open\r\n");
}

TEST_F(TUserFilesTest, ApplyDeletesOnlyWithPrune)
{
    const std::string pruned = "; the translator's notes\n"
                               "[English.EditForm]\n"
                               "EditForm.C=Editor\n"
                               "OpenButton.C=Open\n"
                               "[German.EditForm]\n"
                               "EditForm.C=Bearbeiten\n"
                               "OpenButton.C=Oeffnen\n"
                               "[German.EditForm.ResStrings]\n"
                               "1=Datei fehlt\n";
    struct TCase {
        std::vector<std::string> Options;
        std::string Err;
        std::string LangFile;
    };
    // The dry run is combined with --prune and -o to show that it wins over both: the key stays in
    // the file and out.dfm is not made. Only the last case may change the file, and its message
    // says "removed" instead of "would delete".
    const TCase cases[] = {
        { {}, "xktlang: " + TypoWouldGo + " (use --prune)\n", EditLangFile },
        { { "--dry-run", "--prune", "-o", "out.dfm" },
            "xktlang: " + TypoWouldGo
                + "\nxktlang: dry run: out.dfm is not written; the form follows on standard output\n",
            EditLangFile },
        { { "--prune" },
            "xktlang: lang.ini:8:1: removed OpenButon.C from [German.EditForm]: the form has no component "
            "OpenButon\n",
            pruned },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Options));
        // The last case really deletes the key, so each case starts from the full file and does
        // not depend on the order of the table.
        WriteFile(Dir.File("lang.ini"), EditLangFile);
        std::vector<std::string> args = { "apply", "Edit.dfm", "--language", "German" };
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRun run = Run(args);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Err, c.Err);
        // Whether or not the key is deleted, the form printed has the German text.
        EXPECT_NE(run.Out.find("    Caption = 'Oeffnen'\n"), std::string::npos) << run.Out;
        EXPECT_EQ(LangFile(), c.LangFile);
        EXPECT_EQ(xkttest::FolderEntries(Dir.Path), (std::vector<std::string> { "Edit.dfm", "lang.ini" }));
    }
}

TEST_F(TUserFilesTest, CaptureRefusesANewOrAnotherLanguageUnlessAsked)
{
    struct TCase {
        std::vector<std::string> Options;
        std::string Refusal;
    };
    // The first name is a slip for a language that exists nowhere in the file; the refusal lists
    // those that do. In the third, --new does not help: "german" is the existing German but for
    // case, so its translations are at stake and --force is what is missing. The messages repeat
    // the language as it was typed.
    const TCase cases[] = {
        { { "--language", "Frnech" },
            "xktlang capture: lang.ini has no language 'Frnech' (it has English, German); --new starts "
            "it\n" },
        { { "--language", "German" },
            "xktlang capture: Edit.dfm shows ActiveLanguage 'English': storing its texts as German "
            "overwrites "
            "German's translations (use --force)\n" },
        { { "--language", "german", "--new" },
            "xktlang capture: Edit.dfm shows ActiveLanguage 'English': storing its texts as german "
            "overwrites "
            "german's translations (use --force)\n" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Options));
        std::vector<std::string> args = { "capture", "Edit.dfm" };
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRun run = Run(args);
        // A refusal has an exit code of its own, apart from 1 for problems found by a check.
        EXPECT_EQ(run.Exit, 2);
        // The usage text follows the refusal, so only the first line is compared.
        EXPECT_EQ(FirstLine(run.Err), c.Refusal);
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(LangFile(), EditLangFile);
    }
}

// The values a report shows are the accessor's: outer quotes and blanks
// gone, a duplicate key read as its first entry.
TEST_F(TUserFilesTest, ReportedValuesReadAsTheAccessorReadsThem)
{
    WriteFile(Dir.File("lang.ini"),
        "[English.EditForm]\n"
        "EditForm.C=Editor\n"
        "OpenButton.C=Open\n"
        "[German.EditForm]\n"
        "EditForm.C =  \"Editor\"  \n"
        "OpenButton.C=\"Oeffnen\"\n"
        "OpenButton.C=Open\n");
    const TRun run = Run({ "capture", "Edit.dfm", "--language", "German", "--force", "--dry-run" });
    EXPECT_EQ(run.Exit, 0) << run.Err;
    EXPECT_EQ(run.Out,
        "lang.ini:6:1: would change OpenButton.C in [German.EditForm] from 'Oeffnen' to 'Open'\n"
        "dry run: capturing German of EditForm into lang.ini would change 1 key(s); nothing is written\n");
}

TEST_F(TUserFilesTest, CaptureDryRunPrintsWhatWouldChangeAndWritesNothing)
{
    // The working copy is the whole file where the form's sections of the
    // other languages are many for its size, else an outline of the file.
    std::string notes = "[Notes]\n";
    // Padding of at least 4096 bytes makes the form's own sections a small part of the file, so
    // that the second pass takes the other kind of working copy.
    while (notes.size() < 4096)
        notes += "; a note\n";
    // Both kinds of working copy must give the same report. The notes stand after the form's
    // sections, so the line numbers are the same too.
    for (const std::string& text : { EditLangFile, EditLangFile + notes }) {
        SCOPED_TRACE(text.size());
        WriteFile(Dir.File("lang.ini"), text);
        const TRun over = Run({ "capture", "Edit.dfm", "--language", "German", "--force", "--dry-run" });
        EXPECT_EQ(over.Exit, 0) << over.Err;
        // With --force the mismatch of languages is no longer refused, but it is still mentioned.
        EXPECT_EQ(over.Err,
            "xktlang: Edit.dfm: the form shows ActiveLanguage 'English'; its texts are stored as German\n");
        EXPECT_EQ(over.Out,
            "lang.ini:6:1: would change EditForm.C in [German.EditForm] from 'Bearbeiten' to 'Editor'\n"
            "lang.ini:7:1: would change OpenButton.C in [German.EditForm] from 'Oeffnen' to 'Open'\n"
            "lang.ini:10:1: would delete 1 from [German.EditForm.ResStrings]\n"
            "dry run: capturing German of EditForm into lang.ini would change 3 key(s); nothing is "
            "written\n");
        EXPECT_EQ(LangFile(), text);
    }
    // The last pass left the padded text behind; the rest of the test expects the plain one.
    WriteFile(Dir.File("lang.ini"), EditLangFile);

    // A new language overwrites nothing, so --new is enough without --force. The keys do not exist
    // yet, so their messages name the file without a line.
    const TRun fresh = Run({ "capture", "Edit.dfm", "--language", "French", "--new", "--dry-run" });
    EXPECT_EQ(fresh.Exit, 0) << fresh.Err;
    EXPECT_EQ(fresh.Out,
        "lang.ini: would add EditForm.C=Editor to [French.EditForm]\n"
        "lang.ini: would add OpenButton.C=Open to [French.EditForm]\n"
        "dry run: capturing French of EditForm into lang.ini would change 2 key(s); nothing is written\n");
    EXPECT_EQ(LangFile(), EditLangFile);
    EXPECT_EQ(xkttest::FolderEntries(Dir.Path), (std::vector<std::string> { "Edit.dfm", "lang.ini" }));

    // The same command without --dry-run makes just the two additions announced above.
    const TRun made = Run({ "capture", "Edit.dfm", "--language", "French", "--new" });
    EXPECT_EQ(made.Exit, 0) << made.Err;
    // The old content stays as it was, byte for byte, and the new section follows it with LF line
    // ends like the rest of the file.
    EXPECT_EQ(LangFile(), EditLangFile + "[French.EditForm]\nEditForm.C=Editor\nOpenButton.C=Open\n");
}

// Without a TXKTLang on the form, the tool adds one for the capture. It has
// no resource strings and no UseCharset of the form's, so it must not
// take the file's for nothing.
TEST(CliCaptureWithoutComponentTest, KeepsCharsetsAndResourceStrings)
{
    // The button has a charset but no Hint. The first shows up in stored values where charsets are
    // used, the second makes a stored hint one to remove. The form itself has no charset of its
    // own, so its caption stays plain.
    const std::string form = "object PlainForm: TForm\n"
                             "  Caption = 'Plain'\n"
                             "  object OkButton: TButton\n"
                             "    Caption = 'Okay'\n"
                             "    Font.Charset = RUSSIAN_CHARSET\n"
                             "  end\n"
                             "end\n";
    // The number after the bar is the charset of the text; 204 is RUSSIAN_CHARSET, the one the
    // button's font has. The caption differs from the form's so that the capture has something to
    // change.
    const std::string withCharsets = "[English.PlainForm]\n"
                                     "PlainForm.C=Plain\n"
                                     "OkButton.C=OK|204\n"
                                     "OkButton.H=Confirm|204\n"
                                     "[English.PlainForm.ResStrings]\n"
                                     "Greeting=Hello\n";
    // The same texts without charsets, so that the tool finds no sign in the file that they are
    // used.
    const std::string plain = "[English.PlainForm]\n"
                              "PlainForm.C=Plain\n"
                              "OkButton.C=OK\n"
                              "[English.PlainForm.ResStrings]\n"
                              "Greeting=Hello\n";
    struct TCase {
        // Shown in the trace of a failure, since the options alone do not tell the first two cases
        // apart.
        const char* Name;
        std::string Before;
        std::vector<std::string> Options;
        std::string Out;
        std::string After;
    };
    // Charsets follow the file unless asked for: found in its values, they are written again
    // (Okay|204), otherwise left out (Okay), and --use-charset adds them to a file without any.
    // The count in the first case is 2 because a removed key counts as a change. Greeting survives
    // in all three, although the form has no resource strings to store.
    const TCase cases[] = {
        { "CharsetsInTheFile", withCharsets, {},
            "plain.ini:3:1: changed OkButton.C in [English.PlainForm] from 'OK|204' to 'Okay|204'\n"
            "plain.ini:4:1: removed OkButton.H from [English.PlainForm]: OkButton shows no text for it "
            "(empty, "
            "or a caption '-')\n"
            "captured English of PlainForm into plain.ini: 2 key(s) changed\n",
            "[English.PlainForm]\n"
            "PlainForm.C=Plain\n"
            "OkButton.C=Okay|204\n"
            "[English.PlainForm.ResStrings]\n"
            "Greeting=Hello\n" },
        { "NoCharsetsInTheFile", plain, {},
            "plain.ini:3:1: changed OkButton.C in [English.PlainForm] from 'OK' to 'Okay'\n"
            "captured English of PlainForm into plain.ini: 1 key(s) changed\n",
            "[English.PlainForm]\n"
            "PlainForm.C=Plain\n"
            "OkButton.C=Okay\n"
            "[English.PlainForm.ResStrings]\n"
            "Greeting=Hello\n" },
        { "UseCharsetAsked", plain, { "--use-charset" },
            "plain.ini:3:1: changed OkButton.C in [English.PlainForm] from 'OK' to 'Okay|204'\n"
            "captured English of PlainForm into plain.ini: 1 key(s) changed\n",
            "[English.PlainForm]\n"
            "PlainForm.C=Plain\n"
            "OkButton.C=Okay|204\n"
            "[English.PlainForm.ResStrings]\n"
            "Greeting=Hello\n" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A folder for each case, so that a capture never starts from the file an earlier one
        // changed.
        TTempDir dir;
        WriteFile(dir.File("Plain.dfm"), form);
        WriteFile(dir.File("plain.ini"), c.Before);
        std::vector<std::string> args
            = { "capture", "Plain.dfm", "--language", "English", "--lang", "plain.ini" };
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const TRun run = RunTool(dir.Path, args);
        EXPECT_EQ(run.Exit, 0) << run.Err;
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(ReadFile(dir.File("plain.ini")), c.After);
        // The component added for the capture lives in memory only and must not end up in the
        // user's form.
        EXPECT_EQ(ReadFile(dir.File("Plain.dfm")), form);
    }
}

TEST_F(TUserFilesTest, UseCharsetIsOnlyForAFormWithoutTXKTLang)
{
    // English is the language the form shows and the file has, so neither --new nor --force is
    // missing and the refusal can only be about the charset option.
    const TRun run = Run({ "capture", "Edit.dfm", "--language", "English", "--use-charset" });
    EXPECT_EQ(run.Exit, 2);
    // The message names the component and its present setting, because that setting is the one
    // that decides for such a form.
    EXPECT_EQ(FirstLine(run.Err),
        "xktlang capture: --use-charset is for a form without a TXKTLang; Edit.dfm's XKTLang1 has UseCharset "
        "= "
        "False\n");
    EXPECT_EQ(LangFile(), EditLangFile);
}

// --- Failures are reported as failures ---------------------------------------

#if !defined(_WIN32)
TEST_F(TUserFilesTest, AFailedWriteToStandardOutputExitsWithTwo)
{
    // Stands in the test's own folder and takes the place of standard output in the runs below.
    const std::string full = Dir.File("full");
    // A device like the system's full one, made here: every write to it fails with ENOSPC.
    if (::mknod(full.c_str(), S_IFCHR | 0600, makedev(1, 7)) != 0)
        GTEST_SKIP() << "cannot make a device node here (needs root): " << std::strerror(errno);
    // Commands that print by different ways: a form, a report, a list and the help texts. Help is
    // included because it too must not claim success when nobody could read it.
    const std::vector<std::string> commands[] = {
        { "show", "Edit.dfm" },
        { "apply", "Edit.dfm", "--language", "English" },
        { "check", "lang.ini", "Edit.dfm" },
        { "languages", "lang.ini" },
        { "--help" },
        { "languages", "--help" },
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(testing::PrintToString(args));
        // Standard output goes to the device, so only the exit code and the error text are left to
        // look at.
        const TRun run = xkttest::RunToolWritingTo(Dir.Path, args, full);
        // 2 also where the command's own result would be another: the check of this file has a
        // problem to report, which alone would give 1.
        EXPECT_EQ(run.Exit, 2);
        // The system's own words for the error are asked for here, since they differ between C
        // libraries.
        EXPECT_EQ(run.Err,
            "xktlang: cannot write to standard output: " + std::generic_category().message(ENOSPC) + "\n");
        EXPECT_EQ(LangFile(), EditLangFile);
    }
}
#endif

TEST_F(TUserFilesTest, AFolderGivenAsAFileIsNamed)
{
    // A folder can often be opened like a file and fails only when it is read, so it could pass
    // for an empty file if it were not checked for.
    std::filesystem::create_directory(Dir.Path / "sub");
    // The folder takes each role a file can have: form, language file, one of several files to
    // check, and the file of the ini command. Where another file is named as well, that one is
    // good, so the error must single out the folder.
    const std::vector<std::string> commands[] = {
        { "show", "sub" },
        { "check", "lang.ini", "sub" },
        { "languages", "sub" },
        { "check", "sub" },
        { "resstring", "sub", "--form", "EditForm", "--language", "German", "--index", "1" },
        { "show", "Edit.dfm", "--language", "German", "--lang", "sub" },
        { "capture", "Edit.dfm", "--language", "English", "--lang", "sub" },
        { "ini", "sub", "sections" },
    };
    for (const std::vector<std::string>& args : commands) {
        SCOPED_TRACE(testing::PrintToString(args));
        const TRun run = Run(args);
        EXPECT_EQ(run.Exit, 2);
        // One wording for all of them, without the name of the command.
        EXPECT_EQ(run.Err, "xktlang: sub: is a directory\n");
        EXPECT_EQ(run.Out, "");
        EXPECT_EQ(LangFile(), EditLangFile);
    }
}

TEST_F(TUserFilesTest, MissingFilesAndSectionsAreNamed)
{
    struct TCase {
        std::vector<std::string> Args;
        int Exit;
        std::string Out;
        std::string Err;
    };
    const std::string missing = "xktlang ini: missing.ini: no such file; it reads as empty\n";
    // A missing ini file reads as empty. Getting a key from it fails with 1, while listing no
    // sections and deleting a key that is not there succeed. A resource string not found still
    // prints the text a program would show in its place, and the reason goes to standard error. In
    // the last case form and language are found in another case.
    const TCase cases[] = {
        { { "ini", "missing.ini", "get", "German.EditForm", "EditForm.C" }, 1, "", missing },
        { { "ini", "missing.ini", "sections" }, 0, "", missing },
        { { "ini", "missing.ini", "delete", "German.EditForm", "EditForm.C" }, 0, "", missing },
        { { "resstring", "lang.ini", "--form", "OtherForm", "--language", "German", "--index", "1" }, 1,
            "XKTResString is not assigned\n",
            "xktlang resstring: lang.ini has no section [German.OtherForm.ResStrings]\n" },
        { { "resstring", "lang.ini", "--form", "EditForm", "--language", "English", "--index", "1" }, 1,
            "XKTResString is not assigned\n",
            "xktlang resstring: lang.ini has no section [English.EditForm.ResStrings]\n" },
        { { "resstring", "lang.ini", "--form", "editform", "--language", "GERMAN", "--index", "1" }, 0,
            "Datei fehlt\n", "" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        const TRun run = Run(c.Args);
        EXPECT_EQ(run.Exit, c.Exit);
        EXPECT_EQ(run.Out, c.Out);
        EXPECT_EQ(run.Err, c.Err);
        // Deleting from a missing file must not create it, nor may any other command here.
        EXPECT_EQ(xkttest::FolderEntries(Dir.Path), (std::vector<std::string> { "Edit.dfm", "lang.ini" }));
    }
}

// A translator's typo'd key is one problem, with the key meant, not a key
// missing in every language and a deleted one in this.
TEST_F(TUserFilesTest, CheckNamesATypoOnceWithTheKeyMeant)
{
    // Both languages together have three keys, as the typo'd one counts as a key of its own. Each
    // language has two of them, and 2 of 3 is 66 percent, rounded down. The same header fits all
    // the cases, since each has one key in German that English lacks.
    const std::string header = "lang.ini:\n"
                               "form EditForm: 2 language(s), 3 entry key(s), 0 resource string(s)\n"
                               "  English  2 entries, 0 resource string(s), 66% coverage (lacks 1)\n"
                               "  German   2 entries, 0 resource string(s), 66% coverage (lacks 1)\n";
    // The place is that of the typo'd key, where the translator has to make the correction, not
    // that of the section that lacks the right one.
    const std::string typo = "lang.ini:6:1: OpenButon.C: did you mean OpenButton.C? [German.EditForm] lacks "
                             "OpenButton.C, which English has";
    struct TCase {
        std::string LangFile;
        std::vector<std::string> Args;
        std::string Problems;
    };
    // With the form given, the check also knows that no component has the typo'd name, so it adds
    // what the next switch would do to the key. It is still counted as one problem. In the last
    // case the two gaps are reported at the headers of their sections, as there is no key to point
    // at.
    const TCase cases[] = {
        { "[English.EditForm]\nEditForm.C=Editor\nOpenButton.C=Open\n"
          "[German.EditForm]\nEditForm.C=Bearbeiten\nOpenButon.C=Oeffnen\n",
            { "check", "lang.ini" }, typo + "\n1 problem(s) found\n" },
        { "[English.EditForm]\nEditForm.C=Editor\nOpenButton.C=Open\n"
          "[German.EditForm]\nEditForm.C=Bearbeiten\nOpenButon.C=Oeffnen\n",
            { "check", "lang.ini", "Edit.dfm" },
            typo + "; the next switch deletes OpenButon.C\n1 problem(s) found\n" },
        // Three edits away, the key is another name: both gaps are reported.
        { "[English.EditForm]\nEditForm.C=Editor\nOpenButton.C=Open\n"
          "[German.EditForm]\nEditForm.C=Bearbeiten\nOpnBttn.C=Auf\n",
            { "check", "lang.ini" },
            "lang.ini:1:1: [English.EditForm] lacks OpnBttn.C, which German has\n"
            "lang.ini:4:1: [German.EditForm] lacks OpenButton.C, which English has\n"
            "2 problem(s) found\n" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.Args));
        WriteFile(Dir.File("lang.ini"), c.LangFile);
        const TRun run = Run(c.Args);
        // Problems found give 1, which keeps them apart from the 2 of a command that could not do
        // its work.
        EXPECT_EQ(run.Exit, 1);
        EXPECT_EQ(run.Out, header + c.Problems);
    }
}

TEST_F(TUserFilesTest, CheckCutsLongKeysAndValuesWithTheirLength)
{
    // With ".C" after it the key has 302 bytes, so the name and the key are cut at the same place
    // but show different lengths.
    const std::string name(300, 'N'); // a component name of 300 bytes
    // 199 + 2 + 99 makes 300 bytes, and the two-byte letter takes the 200th and the 201st. A cut
    // at 200 would leave half of it, so the text has to end after 199.
    const std::string text = std::string(199, 't') + "\xC3\xA4" + std::string(99, 't'); // "ä" across the cut
    // Both languages have the long key, so it is not reported as lacking in either; the one thing
    // wrong with it is that the form has no such component.
    WriteFile(Dir.File("lang.ini"),
        "[English.EditForm]\nEditForm.C=Editor\nOpenButton.C=Open\n" + name
            + ".C=x\n"
              "[German.EditForm]\nEditForm.C=Bearbeiten\nOpenButton.C=Oeffnen\n"
            + name + ".C=y\n");
    WriteFile(Dir.File("Edit.dfm"),
        "object EditForm: TForm\n  Caption = 'Editor'\n  object OpenButton: TButton\n"
        "    Caption = 'Open'\n    Hint = '"
            + text + "'\n  end\nend\n");
    const TRun run = Run({ "check", "lang.ini", "Edit.dfm" });
    EXPECT_EQ(run.Exit, 1);
    // The length in brackets is that of the whole name, not of the part cut off.
    const std::string cutName = std::string(200, 'N') + "... (300 bytes)";
    for (const std::string& problem : {
             "lang.ini:4:1: component " + cutName + " no longer exists: the next switch deletes "
                 + std::string(200, 'N') + "... (302 bytes)",
             "Edit.dfm:5:5: no language has OpenButton.H, the hint of OpenButton (TButton): \""
                 + std::string(199, 't') + "\"... (300 bytes)",
         })
        EXPECT_NE(run.Out.find("\n" + problem + "\n"), std::string::npos) << problem << "\n" << run.Out;
    // Looks for one byte more than the limit anywhere in the output, so a message other than the
    // two above that showed the name uncut would be caught as well.
    EXPECT_EQ(run.Out.find(std::string(201, 'N')), std::string::npos) << "a name shown whole";
}
