/*
 * Tests how TXKTLang writes a form's texts to a language file at design time, mostly by comparing
 * the whole file after a capture. Most tests set up named components, call Capture and read
 * LangPath back; several capture again over the same file to see which entries are replaced, kept
 * or removed. The designer-switch test goes through SetActiveLanguage instead, which captures the
 * old language before it applies the new one. Line ends and entry order are part of what is
 * checked.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "component/XKTLang.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using XKTLang::TXKTLang;
using xkttest::Named;
using xkttest::RaisedMessage;
using xkttest::ReadFile;
using xkttest::TTempDir;
using xkttest::WriteFile;

namespace {

// The form 'MainForm' captioned 'Editor' in the designer, with its
// TXKTLang on `lang.ini`.
struct TCaptureTest : xkttest::TLangFormTest {
    // Design mode is essential: SaveLanguage writes no file at run time, as CaptureAtRunTimeTest
    // shows.
    void SetUp() override
    {
        Form.SetCaption("Editor");
        Form.SetDesigning(true);
    }

    // Writes to the same file on each call, so a second capture in a test works on what the first
    // one left.
    void Capture(const std::string& language = "English") { Lang->SaveLanguage(language, LangPath); }
};

} // namespace

// An empty form caption keeps its key with an empty value, whereas an emptied text of another
// component loses its entry. Outer spaces become backquotes, and the text holding a bar gets one
// more bar at its end.
TEST_F(TCaptureTest, TheFormCaptionIsAlwaysWrittenAndTheComponentItselfAddsNothing)
{
    Capture();
    EXPECT_EQ(ReadFile(LangPath), "[English.MainForm]\r\nMainForm.C=Editor\r\n");
    Form.SetCaption("");
    Capture();
    EXPECT_EQ(ReadFile(LangPath), "[English.MainForm]\r\nMainForm.C=\r\n");
    Form.SetCaption(" A|B ");
    Capture();
    EXPECT_EQ(ReadFile(LangPath), "[English.MainForm]\r\nMainForm.C=`A|B`|\r\n");
    // It would read back as "A" CR LF "B": left out, the entry kept.
    Form.SetCaption("A~~B");
    Capture();
    EXPECT_EQ(ReadFile(LangPath), "[English.MainForm]\r\nMainForm.C=`A|B`|\r\n");
    // Asserted rather than expected, because the next line indexes the list.
    ASSERT_EQ(Lang->TextsLeftOut().size(), 1u);
    EXPECT_EQ(Lang->TextsLeftOut()[0].Key, "MainForm.C");
}

// Covers the encodings of a stored value: leading spaces become one backquote each, a CR LF
// becomes "~~", and a text of three spaces becomes three backquotes. Spaces inside a text stay.
// InfoLabel has no hint and so gets no H entry.
TEST_F(TCaptureTest, TextsAreEncoded)
{
    auto* open = Named<TButton>(&Form, "OpenButton");
    open->SetCaption("Open");
    open->SetHint("  Open a file");
    Named<TLabel>(&Form, "InfoLabel")->SetCaption("One\r\nTwo");
    Named<TEdit>(&Form, "Edit1")->SetText("   ");
    Capture();
    EXPECT_EQ(ReadFile(LangPath),
        "[English.MainForm]\r\n"
        "MainForm.C=Editor\r\n"
        "OpenButton.C=Open\r\n"
        "OpenButton.H=``Open a file\r\n"
        "InfoLabel.C=One~~Two\r\n"
        "Edit1.T=```\r\n");
}

TEST_F(TCaptureTest, CharsetSuffixesOnlyWithUseCharset)
{
    auto* open = Named<TButton>(&Form, "OpenButton");
    open->SetCaption("Open");
    open->Font()->SetCharset(204);
    Named<TMenuItem>(&Form, "FileItem")->SetCaption("File");
    auto* header = Named<THeaderControl>(&Form, "HeaderControl1");
    // Charset 0 must still give a suffix, "|0"; it does not count as absent.
    header->Font()->SetCharset(0);
    header->SetHint("never captured");
    for (const char* text : { "Name", "Size", "Date" })
        header->Sections()->Add()->SetText(text);
    // The form's own charset must show up nowhere: neither the form caption nor FileItem has a
    // suffix in the result.
    Form.Font()->SetCharset(204);

    Capture();
    const std::string plain = ReadFile(LangPath);
    EXPECT_NE(plain.find("OpenButton.C=Open\r\n"), std::string::npos);

    // The second capture rewrites the existing entries in place, now with the charset of each
    // control's font.
    Lang->SetUseCharSet(true);
    Capture();
    EXPECT_EQ(ReadFile(LangPath),
        "[English.MainForm]\r\n"
        "MainForm.C=Editor\r\n"
        "OpenButton.C=Open|204\r\n"
        "FileItem.C=File\r\n"
        "HeaderControl1.0.T=Name|0\r\n"
        "HeaderControl1.1.T=Size|0\r\n"
        "HeaderControl1.2.T=Date|0\r\n");
}

// An empty text removes its key from the sections of the languages in Languages, not just from the
// captured one. The "-" of a separator counts as nothing to translate, so its key goes as well.
TEST_F(TCaptureTest, EmptiedTextsAreRemovedFromEveryListedLanguage)
{
    auto* open = Named<TButton>(&Form, "OpenButton");
    open->SetCaption("Open");
    auto* separator = Named<TMenuItem>(&Form, "Separator1");
    separator->SetCaption("-");
    auto* bar = Named<TStatusBar>(&Form, "StatusBar1");
    bar->Panels()->Add()->SetText("");
    // The second panel keeps index 1 in its key, although the empty panel before it writes no
    // entry.
    bar->Panels()->Add()->SetText("Ready");
    // This file uses bare LF, and the entries added later must follow that instead of CR LF.
    const std::string before = "[English.MainForm]\n"
                               "OpenButton.H=old\nSeparator1.C=-\nStatusBar1.0.T=old\n"
                               "[German.MainForm]\n"
                               "OpenButton.H=alt\nSeparator1.C=-\nStatusBar1.0.T=alt\nOpenButton.C=Offnen\n"
                               "[Russian.MainForm]\n"
                               "OpenButton.H=old\nSeparator1.C=-\n";
    WriteFile(LangPath, before);
    Lang->Languages()->SetText("German\nRussian");
    Capture("English"); // not listed: keeps its keys
    // German keeps OpenButton.C because the button still has a caption; the Russian section loses
    // its last entry but not its header.
    EXPECT_EQ(ReadFile(LangPath),
        "[English.MainForm]\n"
        "OpenButton.H=old\nSeparator1.C=-\nStatusBar1.0.T=old\n"
        "MainForm.C=Editor\nOpenButton.C=Open\nStatusBar1.1.T=Ready\n"
        "[German.MainForm]\n"
        "OpenButton.C=Offnen\n"
        "[Russian.MainForm]\n");

    // With English listed too, the same capture now clears the three stale keys from its section.
    Lang->Languages()->SetText("English\nGerman\nRussian");
    Capture("English");
    EXPECT_EQ(ReadFile(LangPath),
        "[English.MainForm]\n"
        "MainForm.C=Editor\nOpenButton.C=Open\nStatusBar1.1.T=Ready\n"
        "[German.MainForm]\n"
        "OpenButton.C=Offnen\n"
        "[Russian.MainForm]\n");
}

// The captured section listed in another spelling is one of them: an
// emptied text goes from it at once, before a text captured later is
// added after the last entry left.
TEST_F(TCaptureTest, TheCapturedSectionListedInAnotherSpellingLosesTheEmptiedTextAtOnce)
{
    Named<TButton>(&Form, "A")->SetCaption("");
    Named<TButton>(&Form, "B")->SetCaption("New");
    WriteFile(LangPath,
        "[English.MainForm]\nMainForm.C=Editor\nX=1\n;mid\nA.C=old\n;end\n[German.MainForm]\nA.C=alt\n");
    // The leading space and the capitals must not keep this entry from matching "English".
    Lang->Languages()->SetText(" ENGLISH\nGerman");
    Capture("English");
    // With A.C gone first, X=1 is the last entry, so B.C lands right below it and above ";mid".
    // Removing A.C afterwards would have left B.C below that comment.
    EXPECT_EQ(ReadFile(LangPath),
        "[English.MainForm]\nMainForm.C=Editor\nX=1\nB.C=New\n;mid\n;end\n[German.MainForm]\n");
}

// Follows one form through several language changes. Each switch away from a language stores the
// form's present texts under it, then loads those of the new one, so an edit made between two
// switches belongs to the language active at the time.
TEST_F(TCaptureTest, ADesignerSwitchCapturesThenApplies)
{
    auto* open = Named<TButton>(&Form, "OpenButton");
    open->SetCaption("Open");
    open->SetHint("Opens a file");
    TStringList res;
    res.SetText("1=File not found");
    Lang->SetResString(res); // no language yet: the list only
    Lang->SetActiveLanguage("English"); // nothing to capture yet; applies nothing
    EXPECT_EQ(open->Caption(), "Open");
    EXPECT_EQ(Lang->ResStrings()->Count(), 0);
    // The switch emptied the list, so the string is entered again, this time with English active.
    Lang->ResStrings()->SetText("1=File not found");

    Lang->SetActiveLanguage("German"); // captures English
    EXPECT_EQ(Lang->ResStrings()->Count(), 0);
    open->SetCaption("Offnen");
    open->SetHint("");
    Lang->ResStrings()->SetText("1=Datei fehlt");
    // Both languages are listed before the next switch, so that the hint emptied under German also
    // leaves the English section.
    Lang->Languages()->SetText("English\nGerman");

    Lang->SetActiveLanguage("English"); // captures German, removes the emptied hint everywhere
    EXPECT_EQ(open->Caption(), "Open");
    EXPECT_EQ(open->Hint(), ""); // its entry went with the German capture
    EXPECT_EQ(Lang->GetResString(1), "File not found");
    // Captures English once more before German is applied, so both sections have been written from
    // the form by now.
    Lang->SetActiveLanguage("German");
    EXPECT_EQ(open->Caption(), "Offnen");
    EXPECT_EQ(Lang->GetResString(1), "Datei fehlt");
    // Neither section has an OpenButton.H line, and the resource strings have a section of their
    // own per language.
    EXPECT_EQ(ReadFile(LangPath),
        "[English.MainForm]\r\n"
        "MainForm.C=Editor\r\nOpenButton.C=Open\r\n"
        "[English.MainForm.ResStrings]\r\n1=File not found\r\n"
        "[German.MainForm]\r\n"
        "MainForm.C=Editor\r\nOpenButton.C=Offnen\r\n"
        "[German.MainForm.ResStrings]\r\n1=Datei fehlt\r\n");
}

// The first capture stores good texts, the second meets three that cannot be stored, and the third
// shows that the list is made anew once they are mended.
TEST_F(TCaptureTest, TextsTheFileCannotCarryAreLeftOutAndListed)
{
    auto* open = Named<TButton>(&Form, "OpenButton");
    open->SetCaption("Open");
    auto* info = Named<TLabel>(&Form, "InfoLabel");
    info->SetCaption("fine");
    auto* bar = Named<TStatusBar>(&Form, "StatusBar1");
    bar->Panels()->Add()->SetText("Ready");
    Named<TLabel>(&Form, "Later")->SetCaption("later");
    Capture();
    EXPECT_TRUE(Lang->TextsLeftOut().empty());

    info->SetCaption("lone\nLF");
    // The explicit length of 2 is needed: built from the literal alone, the string would end at
    // the NUL and be empty.
    info->SetHint(std::string("\0\4", 2));
    bar->Panels()->Items(0)->SetText("`quoted`");
    // A good change amid the bad ones shows that a left-out text does not stop the capture.
    open->SetCaption("Open it");
    Capture();
    // Every other text is stored; the entries of the left-out ones keep what they held.
    EXPECT_EQ(ReadFile(LangPath),
        "[English.MainForm]\r\n"
        "MainForm.C=Editor\r\nOpenButton.C=Open it\r\nInfoLabel.C=fine\r\nStatusBar1.0.T=Ready\r\n"
        "Later.C=later\r\n");
    // One expected list entry. The order matters too: caption before hint, then the status bar's
    // panel.
    struct TLeftOut {
        const char* Key;
        const char* Component;
        const char* Property;
        const char* Reason;
    };
    const TLeftOut expected[] = {
        { "InfoLabel.C", "InfoLabel", "Caption",
            "it holds a CR or LF that is not part of a CR LF line break" },
        { "InfoLabel.H", "InfoLabel", "Hint", "it holds a NUL byte" },
        { "StatusBar1.0.T", "StatusBar1", "Text of panel 0",
            "it begins or ends with a backquote, which reads back as a space" },
    };
    const std::vector<XKTLang::TTextLeftOut>& leftOut = Lang->TextsLeftOut();
    // Stops the test on a wrong count, since the loop below would otherwise index past the end of
    // `expected`.
    ASSERT_EQ(leftOut.size(), std::size(expected));
    for (std::size_t i = 0; i < leftOut.size(); ++i) {
        EXPECT_EQ(leftOut[i].Key, expected[i].Key);
        EXPECT_EQ(leftOut[i].Component, expected[i].Component);
        EXPECT_EQ(leftOut[i].Property, expected[i].Property);
        EXPECT_EQ(leftOut[i].Reason, expected[i].Reason);
    }
    info->SetCaption("fine again");
    info->SetHint("");
    bar->Panels()->Items(0)->SetText("Ready");
    Capture();
    EXPECT_TRUE(Lang->TextsLeftOut().empty());
}

// The form is not put in design mode, so SaveLanguage must leave the disk untouched and not even
// create an empty file.
TEST(CaptureAtRunTimeTest, DoesNothing)
{
    TTempDir dir;
    TForm form(nullptr);
    form.SetName("MainForm");
    TXKTLang* lang = Create<TXKTLang>(&form);
    lang->SaveLanguage("English", dir.File("lang.ini"));
    EXPECT_FALSE(FileExists(dir.File("lang.ini")));
}

// Keys begin with the component's name, so the two unnamed labels have nothing to be stored under.
// They are skipped while InfoLabel is still written.
TEST_F(TCaptureTest, ComponentsWithoutANameAreLeftOut)
{
    Named<TLabel>(&Form, "InfoLabel")->SetCaption("Info");
    for (const char* caption : { "Welcome", "License" })
        Create<TLabel>(&Form)->SetCaption(caption);
    Capture();
    EXPECT_EQ(ReadFile(LangPath), "[English.MainForm]\r\nMainForm.C=Editor\r\nInfoLabel.C=Info\r\n");
}

// A root of plain TCustomForm does not publish Caption, so the entry that is otherwise written
// even when empty must be missing here.
TEST(CaptureOfARootWithoutCaptionTest, WritesNoCaptionEntry)
{
    TTempDir dir;
    TCustomForm module(nullptr);
    module.SetName("MainData");
    module.SetDesigning(true);
    auto* lang = Named<TXKTLang>(&module, "XKTLang1");
    Named<TButton>(&module, "OkButton")->SetCaption("OK");
    lang->SaveLanguage("English", dir.File("lang.ini"));
    EXPECT_EQ(ReadFile(dir.File("lang.ini")), "[English.MainData]\r\nOkButton.C=OK\r\n");
    // The file now does hold a caption entry for the root; loading must pass over it and leave the
    // caption empty.
    WriteFile(dir.File("lang.ini"), "[German.MainData]\r\nMainData.C=Daten\r\nOkButton.C=Gut\r\n");
    lang->LoadLanguage("German", dir.File("lang.ini"));
    // Confirms the premise of the test: the property really is not published on this root.
    EXPECT_EQ(GetPropInfo(module, "Caption"), nullptr);
    EXPECT_EQ(module.Caption(), "");
}
