/*
 * Exercises the language component from construction to form loading. The construction and path
 * tests stand alone; those on TSwitchTest write a language file, switch to a language and compare
 * the controls and the file's bytes afterwards, because a switch can also delete entries. The form
 * reading tests parse a saved form instead and check that loading restores settings without
 * applying them. The application path and the project name are shared by the whole program, so the
 * tests that change them put them back or empty them.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "component/XKTLang.h"
#include "vcl/ComCtrls.h"
#include "vcl/FormFiles.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"
#include "vcl/ToolIntf.h"

using namespace vcl;
using XKTLang::TXKTLang;
using xkttest::Named;
using xkttest::RaisedMessage;
using xkttest::ReadFile;
using xkttest::TDerivedLang;
using xkttest::TOddControl;
using xkttest::TTempDir;
using xkttest::WriteFile;

namespace {

// The form 'MainForm' with a button, an edit box, a menu item, a header
// control with three sections, a status bar with three panels and a control
// of odd property kinds, and its TXKTLang on the language file `lang.ini`.
struct TSwitchTest : xkttest::TLangFormTest {
    TButton* OkButton = nullptr;
    TEdit* Edit1 = nullptr;
    TMenuItem* Item = nullptr;
    THeaderControl* Header = nullptr;
    TStatusBar* Bar = nullptr;
    TOddControl* Odd = nullptr;

    // "Editor" is the caption that several tests expect to find unchanged when a switch applies
    // nothing to the form.
    void SetUp() override
    {
        Form.SetCaption("Editor");
        OkButton = Named<TButton>(&Form, "OkButton");
        Edit1 = Named<TEdit>(&Form, "Edit1");
        Item = Named<TMenuItem>(&Form, "FileItem");
        Header = Named<THeaderControl>(&Form, "HeaderControl1");
        Bar = Named<TStatusBar>(&Form, "StatusBar1");
        Odd = Named<TOddControl>(&Form, "Odd1");
        // Three of each give valid indices 0 to 2; AListIndexErrorEndsTheApply relies on 7 lying
        // outside. The differing texts make an untouched item recognisable.
        for (int i = 0; i < 3; ++i) {
            Header->Sections()->Add()->SetText("h" + std::to_string(i));
            Bar->Panels()->Add()->SetText("p" + std::to_string(i));
        }
    }

    // Replaces the whole file with the language's section for MainForm, followed by an empty
    // section of the given name, and then switches. Lines must end with a newline, or the last one
    // would swallow the next section's header. The trailing section shows in the file tests that a
    // deletion stops at the section's end.
    void Switch(const std::string& section, const std::string& lines, const std::string& language = "English")
    {
        WriteFile(LangPath, "[" + language + ".MainForm]\n" + lines + "[" + section + "]\n");
        Lang->SetActiveLanguage(language);
    }
};

} // namespace

TEST(ConstructionTest, OwnerMustBeAForm)
{
    TDataModule module(nullptr);
    EXPECT_EQ(RaisedMessage([&] { Create<TXKTLang>(&module); }), "TXKTLang can be placed on TForm only");
    // A refused component must not stay behind in its owner's list.
    EXPECT_EQ(module.ComponentCount(), 0);
    EXPECT_EQ(RaisedMessage([] { Create<TXKTLang>(nullptr); }), "TXKTLang can be placed on TForm only");
}

// One form holds the base class and the other the derived one. Each refuses both classes, so an
// instance of either counts as the one permitted, while the message names the class being made,
// not the one already there.
TEST(ConstructionTest, OneInstancePerFormAndDerivedClassesNameThemselves)
{
    TForm form(nullptr);
    Create<TXKTLang>(&form);
    TForm other(nullptr);
    Create<TDerivedLang>(&other);
    TDataModule module(nullptr);
    struct TCase {
        std::function<void()> Make;
        const char* Message;
    };
    const TCase cases[] = {
        { [&] { Create<TXKTLang>(&form); },
            "Only single instance of TXKTLang is permitted to exist on form" },
        { [&] { Create<TDerivedLang>(&form); },
            "Only single instance of TDerivedLang is permitted to exist on form" },
        { [&] { Create<TXKTLang>(&other); },
            "Only single instance of TXKTLang is permitted to exist on form" },
        // The form test comes first.
        { [&] { Create<TDerivedLang>(&module); }, "TDerivedLang can be placed on TForm only" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(RaisedMessage(c.Make), c.Message);
    // The refused attempts leave no component behind: each form still owns just its first one.
    EXPECT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(other.ComponentCount(), 1);
}

TEST(ConstructionTest, DefaultsAndVersion)
{
    TForm form(nullptr);
    TXKTLang& lang = *Create<TXKTLang>(&form);
    EXPECT_EQ(lang.FullLangFile(), "");
    EXPECT_EQ(lang.Version(), "1.31");
    // Writing the version is accepted and has no effect, so a form saved with another number, like
    // the '0.9' in SavedForm, still loads.
    SetStrProp(lang, "Version", "x");
    EXPECT_EQ(lang.Version(), "1.31");
    EXPECT_FALSE(lang.ScanLngFile());
    EXPECT_FALSE(lang.UseCharset());
    const TPropInfo* active = GetPropInfo(lang, "ActiveLanguage");
    // The property has a type of its own, although its kind is that of an ordinary string.
    EXPECT_EQ(active->PropType, &XKTLang::TypeInfoLanguage());
    EXPECT_EQ(active->Kind(), TTypeKind::tkLString);
    std::vector<std::string> order;
    for (const TPropInfo* p : TXKTLang::StaticClass().AllProps())
        order.push_back(p->Name);
    // The order is compared too, so a property added or moved in the class has to be entered here.
    EXPECT_EQ(order,
        (std::vector<std::string> { "Name", "ActiveLanguage", "Languages", "LangFile", "ScanLngFile",
            "UseCharset", "ResStrings", "Version" }));
}

TEST(PathTest, LangFileIsResolvedAgainstTheBaseFolder)
{
    TForm form(nullptr);
    TXKTLang& lang = *Create<TXKTLang>(&form);
    const std::string exeFolder = ExtractFilePath(ParamStr(0));
    struct TCase {
        const char* LangFile;
        std::string Full;
    };
    // A drive letter makes a path complete on any platform, a leading slash only outside Windows.
    // A path that starts with two backslashes counts as relative and gets the folder in front, and
    // an empty value gives the folder alone.
    const TCase cases[]
        = { { "C:\\Lang\\app.lng", "C:\\Lang\\app.lng" },
              { "lang\\app.lng", exeFolder + "lang\\app.lng" },
              { "\\\\server\\share\\app.lng", exeFolder + "\\\\server\\share\\app.lng" },
              { "", exeFolder },
#if defined(_WIN32)
              { "/srv/lang/app.lng", exeFolder + "/srv/lang/app.lng" },
#else
              { "/srv/lang/app.lng", "/srv/lang/app.lng" },
#endif
          };
    for (const TCase& c : cases) {
        lang.SetLngFile(c.LangFile);
        EXPECT_EQ(lang.FullLangFile(), c.Full) << c.LangFile;
    }
}

TEST(PathTest, TheDesignerResolvesAgainstTheProjectFolder)
{
    TForm form(nullptr);
    form.SetDesigning(true);
    TXKTLang& lang = *Create<TXKTLang>(&form);
    // The name is a full project path; only its folder is used, in place of the program's.
    ToolServices().SetProjectName("D:\\Work\\Editor\\Editor.dpr");
    lang.SetLngFile("lang.ini");
    EXPECT_EQ(lang.FullLangFile(), "D:\\Work\\Editor\\lang.ini");
    // The project name outlives this test's form, so it is emptied for the tests that follow.
    ToolServices().SetProjectName("");
}

TEST(ScanTest, ScanningCreatesAMissingFileAndCollectsLanguages)
{
    TTempDir dir;
    TForm form(nullptr);
    TXKTLang& lang = *Create<TXKTLang>(&form);
    const std::string path = dir.File("app.lng");
    // An entry that no file contains, to show that a scan replaces the list instead of adding to
    // it.
    lang.Languages()->Add("Stale");
    lang.SetScan(true);
    EXPECT_EQ(lang.Languages()->Count(), 1); // setting the flag does not scan
    // With the flag on, setting the path scans at once, which creates the missing file and,
    // finding no languages, empties the list.
    lang.SetLngFile(path);
    EXPECT_TRUE(FileExists(path));
    EXPECT_EQ(lang.Languages()->Count(), 0);

    // The language is the part before the first dot. English has two sections but is listed once,
    // and [Options] has no dot and names no language.
    WriteFile(path, "[English.Main]\n[English.Main.ResStrings]\n[Russian.Main]\n[Options]\n");
    lang.SetLngFile(path); // the same value scans again
    EXPECT_EQ(lang.Languages()->Text(), "English\r\nRussian\r\n");
}

// The setter copies the lines into the list the component holds, as they
// come: no sorting, no scan, no switch, no file access.
TEST_F(TSwitchTest, SetLanguagesCopiesTheLinesAndDoesNothingElse)
{
    // The file holds a language and a caption, so a scan would change the list and a switch the
    // form's caption.
    WriteFile(LangPath, "[German.MainForm]\nMainForm.C=Bearbeiten\n");
    Lang->SetScan(true);
    TStrings* held = Lang->Languages();
    held->Add("Stale");
    TStringList value;
    // Unsorted, with a duplicate in another case and an empty line, so that any tidying of the
    // list would show.
    value.SetText("Russian\r\nEnglish\r\nenglish\r\n\r\n");
    Lang->SetLanguages(value);
    // Added after the call: the held list must not follow later changes to the caller's.
    value.Add("Later");

    // The same object as before, so a pointer taken from Languages() stays valid across the
    // setter.
    EXPECT_EQ(Lang->Languages(), held);
    EXPECT_EQ(held->Text(), "Russian\r\nEnglish\r\nenglish\r\n\r\n");
    EXPECT_EQ(Lang->ActiveLanguage(), "");
    EXPECT_EQ(Form.Caption(), "Editor");
    EXPECT_EQ(ReadFile(LangPath), "[German.MainForm]\nMainForm.C=Bearbeiten\n");

    Lang->SetLanguages(TStringList());
    EXPECT_EQ(held->Count(), 0);
}

TEST_F(TSwitchTest, AppliesCaptionsHintsTextsAndItems)
{
    // Each backquote becomes a space and "~~" a line break. An unknown letter such as X is
    // ignored. For the header and the status bar a key without an index goes to item 0, which is
    // why "Title" lands in the first section and the header's hint stays empty.
    Switch("English.MainForm.ResStrings",
        "MainForm.C=Editor EN\n"
        "OkButton.C=``OK``\n"
        "OkButton.H=Confirm~~now\n"
        "Edit1.T=Hello\n"
        "Edit1.X=ignored\n"
        "FileItem.Caption=&File\n"
        "HeaderControl1.1.T=Name\n"
        "HeaderControl1.C=Title\n"
        "StatusBar1.2.T=Ready\n"
        "StatusBar1.T=First\n");
    EXPECT_EQ(Lang->ActiveLanguage(), "English");
    EXPECT_EQ(Form.Caption(), "Editor EN");
    EXPECT_EQ(OkButton->Caption(), "  OK  ");
    EXPECT_EQ(OkButton->Hint(), "Confirm\r\nnow");
    EXPECT_EQ(Edit1->Text(), "Hello");
    EXPECT_EQ(Item->Caption(), "&File");
    EXPECT_EQ(Header->Sections()->Items(0)->Text(), "Title");
    EXPECT_EQ(Header->Sections()->Items(1)->Text(), "Name");
    EXPECT_EQ(Header->Hint(), "");
    EXPECT_EQ(Bar->Panels()->Items(0)->Text(), "First");
    EXPECT_EQ(Bar->Panels()->Items(2)->Text(), "Ready");
}

TEST_F(TSwitchTest, LinesApplyInFileOrderAndTheFormTestCountsCase)
{
    // For the form itself any letter sets the caption, even H. The form's name is compared with
    // case, so "mainform" is not taken for it, and the caption keeps the earlier value.
    Switch("x",
        "OkButton.C=A\n"
        "OkButton.Caption=B\n"
        "MainForm.H=via any letter\n"
        "mainform.C=not the form\n");
    EXPECT_EQ(OkButton->Caption(), "B");
    EXPECT_EQ(Form.Caption(), "via any letter");
}

TEST_F(TSwitchTest, CharsetsComeFromTheValue)
{
    struct TCase {
        const char* Value;
        int Charset;
    };
    // The part after "|" is cut off the text and read as a number, spaces allowed. Only the low
    // byte is kept: 260 - 256 = 4, and -1 becomes 255.
    const TCase cases[] = {
        { "OK|204", 204 },
        { "OK|abc", 1 },
        { "OK|260", 4 },
        { "OK|-1", 255 },
        { "OK| 0 ", 0 },
    };
    for (const TCase& c : cases) {
        // Set back in each round, so a character set left by the row before cannot make the next
        // one pass.
        OkButton->Font()->SetCharset(1);
        Switch("x", std::string("OkButton.C=") + c.Value + "\n");
        EXPECT_EQ(OkButton->Caption(), "OK") << c.Value;
        EXPECT_EQ(OkButton->Font()->Charset(), c.Charset) << c.Value;
    }
    // With nothing after the bar, the bar is still cut off but the font keeps its character set.
    OkButton->Font()->SetCharset(77);
    Switch("x", "OkButton.C=OK|\n");
    EXPECT_EQ(OkButton->Font()->Charset(), 77);

    // For the form and for header items the suffix is removed but not applied; their fonts stay at
    // 0.
    Form.Font()->SetCharset(0);
    Header->Font()->SetCharset(0);
    Switch("x", "MainForm.C=Editor|204\nHeaderControl1.0.T=A|204\nFileItem.C=Menu|204\n");
    EXPECT_EQ(Form.Caption(), "Editor");
    EXPECT_EQ(Form.Font()->Charset(), 0);
    EXPECT_EQ(Header->Sections()->Items(0)->Text(), "A");
    EXPECT_EQ(Header->Font()->Charset(), 0);
    EXPECT_EQ(Item->Caption(), "Menu"); // no font, caption only
}

TEST_F(TSwitchTest, PropertiesOfAnotherKindAreLeftAlone)
{
    // Odd's caption and hint properties are not ordinary strings. Neither is written, not even the
    // number that "5" would give, and the "|204" of a value that was not applied does not reach
    // the font either.
    Odd->Font()->SetCharset(0);
    Switch("x", "Odd1.C=new|204\nOdd1.H=5\n");
    EXPECT_EQ(Odd->FShortCaption, "short");
    EXPECT_EQ(Odd->FNumber, 7);
    EXPECT_EQ(Odd->Font()->Charset(), 0);
}

// A missing component's plain keys go wherever they stand in the section,
// in any spelling, also before its first entry; the form's own go where a
// missing component's name is the form's spelt otherwise.
TEST_F(TSwitchTest, EntriesOfMissingComponentsAreDeleted)
{
    // Deletion takes only the keys C, H and T right after the name, in any case, so "OLDBUTTON.c"
    // goes while ".Caption", ".1.T" and ".C.T" stay. "mainform" counts as a missing component, and
    // removing its keys in any spelling also takes "MainForm.T" from the top. ".C" belongs to a
    // component with an empty name and goes too, while "Orphan" has no dot and stays.
    Switch("English.MainForm.ResStrings",
        "MainForm.T=Form text before\n"
        "OldButton.1.T=Item stays\n"
        "OldButton.C=Old\n"
        "OldButton.H=Old hint\n"
        "OldButton.T=Old text\n"
        "OldButton.Caption=Spelled out stays\n"
        "mainform.C=Lower case\n"
        "Orphan=x\n"
        ".C=dot\n"
        "OkButton.C=OK\n"
        "OLDBUTTON.c=Spelt otherwise\n"
        "OldButton.C.T=Deeper stays\n");
    EXPECT_EQ(ReadFile(LangPath),
        "[English.MainForm]\n"
        "OldButton.1.T=Item stays\n"
        "OldButton.Caption=Spelled out stays\n"
        "Orphan=x\n"
        "OkButton.C=OK\n"
        "OldButton.C.T=Deeper stays\n"
        "[English.MainForm.ResStrings]\n");
}

TEST_F(TSwitchTest, EntriesOfManyMissingComponentsAreDeleted)
{
    std::string lines;
    std::string kept;
    for (int i = 0; i < 5000; ++i) {
        const std::string n = std::to_string(i);
        lines += "Gone" + n + ".Caption=" + n + "\n";
        kept += "Gone" + n + ".Caption=" + n + "\n";
    }
    // Spelt in lower case, unlike the kept entries, with T for even numbers and h for odd ones:
    // 5000 separate names, each with one entry to delete among as many that stay.
    for (int i = 0; i < 5000; ++i)
        lines += "gone" + std::to_string(i) + (i % 2 ? ".h" : ".T") + "=x\n";
    Switch("English.MainForm.ResStrings", lines + "OkButton.C=OK\n");
    EXPECT_EQ(
        ReadFile(LangPath), "[English.MainForm]\n" + kept + "OkButton.C=OK\n[English.MainForm.ResStrings]\n");
}

TEST_F(TSwitchTest, AListIndexErrorEndsTheApply)
{
    WriteFile(LangPath,
        "[German.MainForm.ResStrings]\n1=Eins\n"
        "[English.MainForm.ResStrings]\n1=One\n");
    // A first switch loads English strings, so that the check for "One" below can tell that the
    // failed switch did not load the German ones.
    Lang->SetActiveLanguage("English");
    ASSERT_EQ(Lang->GetResString(1), "One");
    // One index above the three panels and one below zero.
    for (const char* bad : { "StatusBar1.7.T=x", "StatusBar1.-1.T=x" }) {
        // OldButton has an entry on each side of the bad line, while NewButton first appears after
        // it. Both OldButton entries go, since the component was met before the error; NewButton's
        // stays, since the apply never got that far.
        WriteFile(LangPath,
            std::string("[German.MainForm]\nOkButton.C=Vorher\nOldButton.C=weg\n") + bad
                + "\nEdit1.T=Nachher\nOldButton.H=weg\nNewButton.C=bleibt\n"
                + "[German.MainForm.ResStrings]\n1=Eins\n");
        EXPECT_THROW(Lang->SetActiveLanguage("German"), EListError) << bad;
        // The language is already set when the apply fails, and what was applied before the bad
        // line stays; nothing is rolled back.
        EXPECT_EQ(Lang->ActiveLanguage(), "German");
        EXPECT_EQ(OkButton->Caption(), "Vorher");
        EXPECT_EQ(Edit1->Text(), "");
        EXPECT_EQ(Lang->GetResString(1), "One"); // not reloaded
        // Every entry of a component met before the error goes, and only those.
        EXPECT_EQ(ReadFile(LangPath),
            std::string("[German.MainForm]\nOkButton.C=Vorher\n") + bad
                + "\nEdit1.T=Nachher\nNewButton.C=bleibt\n[German.MainForm.ResStrings]\n1=Eins\n");
    }
}

TEST_F(TSwitchTest, MissingSectionsApplyNothingAndReloadResourceStrings)
{
    // There is no section for the form itself, so its caption stays, yet the strings are loaded
    // all the same.
    WriteFile(LangPath, "[French.MainForm.ResStrings]\n1=Un\n");
    Lang->SetActiveLanguage("French");
    EXPECT_EQ(Form.Caption(), "Editor");
    EXPECT_EQ(Lang->ResStrings()->Text(), "1=Un\r\n");
    Lang->SetActiveLanguage("Klingon");
    // A language without any section empties the list instead of leaving the French strings in
    // place.
    EXPECT_EQ(Lang->ResStrings()->Count(), 0);

    std::filesystem::remove(LangPath);
    Lang->SetActiveLanguage("English");
    EXPECT_EQ(Lang->ResStrings()->Count(), 0);
    EXPECT_FALSE(FileExists(LangPath)) << "applying never creates the file";
}

TEST_F(TSwitchTest, TheEmptyLanguageIsAppliedLikeAnyOther)
{
    // With an empty name the sections are called [.MainForm] and [.MainForm.ResStrings].
    Switch(".MainForm.ResStrings", "OkButton.C=Nameless\n", "");
    EXPECT_EQ(OkButton->Caption(), "Nameless");
}

TEST_F(TSwitchTest, ARunTimeSwitchNeverCaptures)
{
    const std::string bytes = "[English.MainForm]\nOkButton.C=OK\n[German.MainForm]\nOkButton.C=Ja\n";
    WriteFile(LangPath, bytes);
    Lang->SetActiveLanguage("English");
    // A change made by the program: switching away and back overwrites it from the file and must
    // not write it there.
    OkButton->SetCaption("edited");
    Lang->SetActiveLanguage("German");
    Lang->SetActiveLanguage("English");
    EXPECT_EQ(OkButton->Caption(), "OK");
    EXPECT_EQ(ReadFile(LangPath), bytes);
}

namespace {

// The stored values differ from what the file or the component gives, so each shows where it came
// from: 'Stale' has to give way to the scan, '0.9' to the component's own version, while the
// stored strings stay until a switch.
const char* const SavedForm = R"(object MainForm: TForm
  Caption = 'Saved caption'
  object XKTLang1: TXKTLang
    ActiveLanguage = 'German'
    Languages.Strings = (
      'Stale')
    LangFile = 'lang.ini'
    ScanLngFile = True
    UseCharset = True
    ResStrings.Strings = (
      '1=Stored with the form')
    Version = '0.9'
  end
  object OkButton: TButton
    Caption = 'Saved OK'
  end
end
)";

// Acts as the application at `exePath` while it lives.
struct TApplicationPath {
    // Initialised before the constructor's body runs, so it holds the path from before the change.
    // The destructor puts it back even when a test leaves early.
    std::string Saved = ParamStr(0);
    explicit TApplicationPath(const std::string& exePath) { SetApplicationExeName(exePath); }
    ~TApplicationPath() { SetApplicationExeName(Saved); }
};

// Form files name TXKTLang once the unit's classes are registered, as a
// program registers them before it reads its forms.
struct FormReadingTest : ::testing::Test {
    static void SetUpTestSuite() { XKTLang::RegisterClasses(); }
};

} // namespace

TEST_F(FormReadingTest, RestoresSettingsWithoutApplyingOrWriting)
{
    TTempDir dir;
    // Has to come before the form is parsed: LangFile is relative and is resolved against this
    // program's folder while loading.
    TApplicationPath app(dir.File("editor"));
    const std::string langPath = dir.File("lang.ini");
    // Applying would turn the button into "Ja" and delete the entry of the missing Gone, so the
    // unchanged caption and bytes prove that loading did neither.
    const std::string bytes = "[German.MainForm]\nOkButton.C=Ja\nGone.C=x\n"
                              "[German.MainForm.ResStrings]\n1=From the file\n[Russian.MainForm]\n";
    WriteFile(langPath, bytes);

    auto file = TFormFile::Parse(SavedForm, "MainForm.dfm");
    auto& form = As<TForm>(file->Root());
    auto& lang = As<TXKTLang>(form.FindComponent("XKTLang1"));
    EXPECT_EQ(form.Caption(), "Saved caption");
    EXPECT_EQ(As<TButton>(form.FindComponent("OkButton")).Caption(), "Saved OK");
    EXPECT_EQ(lang.ActiveLanguage(), "German");
    EXPECT_EQ(lang.FullLangFile(), langPath);
    EXPECT_EQ(lang.Languages()->Text(), "German\r\nRussian\r\n"); // scanned by Loaded
    EXPECT_EQ(lang.ResStrings()->Text(), "1=Stored with the form\r\n");
    EXPECT_TRUE(lang.UseCharset());
    EXPECT_EQ(lang.Version(), "1.31");
    EXPECT_EQ(ReadFile(langPath), bytes);

    // Setting the language that is already active is not skipped: it applies the texts, and
    // replaces the stored strings by those from the file.
    lang.SetActiveLanguage("German");
    EXPECT_EQ(As<TButton>(form.FindComponent("OkButton")).Caption(), "Ja");
    EXPECT_EQ(lang.GetResString(1), "From the file");
}

TEST_F(FormReadingTest, ASecondInstanceInTheFileIsRefused)
{
    std::string text = SavedForm;
    // The last "end" closes the form, so the second component is put in just before it, as another
    // child of the same form.
    text.replace(text.rfind("end"), 3, "object XKTLang2: TXKTLang\n  end\nend");
    try {
        TFormFile::Parse(text, "MainForm.dfm");
        FAIL();
    } catch (const EFormFileError& e) {
        // Searched for instead of compared whole, because the reader's own error carries the
        // component's message inside its text.
        EXPECT_NE(
            std::string(e.what()).find("Only single instance of TXKTLang is permitted to exist on form"),
            std::string::npos)
            << e.what();
    }
}

TEST(ProgramMadeTest, ASwitchBeforeLangFileAppliesFromTheEmptyPath)
{
    TForm form(nullptr);
    form.SetName("MainForm");
    form.SetCaption("Editor");
    TXKTLang& lang = *Create<TXKTLang>(&form);
    // Put there before the switch and gone after it: even with no language file set, a switch
    // reloads the strings and so empties the list.
    lang.ResStrings()->Add("1=kept until the switch");
    lang.SetActiveLanguage("English");
    EXPECT_EQ(lang.ActiveLanguage(), "English");
    EXPECT_EQ(form.Caption(), "Editor");
    EXPECT_EQ(lang.ResStrings()->Count(), 0);
}
