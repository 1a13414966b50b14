/*
 * Checks how resource strings are looked up and how assigning a list rewrites their section of the
 * language file. The tests assign text through the fixture's Assign and then read back either
 * through the component or from the file's bytes. Assigning reaches the file only once a language
 * has been activated, so the saving tests write the file, switch, and assign, in that order.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "component/XKTLang.h"
#include "vcl/Forms.h"

using namespace vcl;
using xkttest::RaisedMessage;
using xkttest::ReadFile;
using xkttest::WriteFile;

namespace {

struct TResStringsTest : xkttest::TLangFormTest {
    void Assign(const std::string& text)
    {
        TStringList list;
        list.SetText(text);
        Lang->SetResString(list);
    }
};

} // namespace

TEST_F(TResStringsTest, AnEmptyListIsNotAssigned)
{
    EXPECT_EQ(Lang->GetResString(1), "XKTResString is not assigned");
    EXPECT_EQ(Lang->GetNameResString("Confirm"), "XKTResString is not assigned");
}

TEST_F(TResStringsTest, LookupsByNumberAndByName)
{
    // "|" comes back as a line break, and the first of two names differing only in case wins. An
    // entry with an empty value counts as not found. Numbers are looked up by their plain decimal
    // text, so 5 does not find "05".
    Assign("1=File not found\nConfirm=Quit?|Changes are lost.\n5=\n05=x\n-4=minus\nconfirm=second");
    struct TCase {
        std::string Got;
        const char* Expected;
    };
    const TCase cases[] = {
        { Lang->GetResString(1), "File not found" },
        { Lang->GetNameResString("confirm"), "Quit?\r\nChanges are lost." },
        { Lang->GetResString(2), "XKTResString not found (2)" },
        { Lang->GetNameResString("Missing"), "XKTResString not found (Missing)" },
        { Lang->GetResString(5), "XKTResString not found (5)" },
        { Lang->GetResString(-4), "minus" },
        { Lang->GetNameResString("05"), "x" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(c.Got, c.Expected);
}

TEST_F(TResStringsTest, AssigningWithoutAnActiveLanguageChangesOnlyTheList)
{
    Assign("1=One");
    EXPECT_EQ(Lang->GetResString(1), "One");
    EXPECT_FALSE(FileExists(LangPath));
}

TEST_F(TResStringsTest, SavingCutsLowerCasesAndLetTheLastDuplicateWin)
{
    // The stale entry must vanish, while the section after it must keep its place and content.
    WriteFile(LangPath, "[English.MainForm.ResStrings]\nstale=gone\n[Other]\nkeep=1\n");
    Lang->SetActiveLanguage("English");
    // Names are cut to 30 characters and lower-cased. "title=B" replaces "Title=A" at that entry's
    // place, ahead of the empty name, and lines without "=" are dropped.
    Assign("WelcomeMessageForNewUsersOfTheProgram=Hi\n"
           "Title=A\n"
           "no equals sign\n"
           "\n"
           "=empty name\n"
           "title=B\n"
           "Eq=a=b|c");
    // Rewritten where it stood.
    EXPECT_EQ(ReadFile(LangPath),
        "[English.MainForm.ResStrings]\n"
        "welcomemessagefornewusersofthe=Hi\n"
        "title=B\n"
        "=empty name\n"
        "eq=a=b|c\n"
        "[Other]\nkeep=1\n");

    // Switching again reloads the list from the file, so from here on only the cut name is found.
    Lang->SetActiveLanguage("English");
    EXPECT_EQ(Lang->GetNameResString("WelcomeMessageForNewUsersOfTheProgram"),
        "XKTResString not found (WelcomeMessageForNewUsersOfTheProgram)");
    EXPECT_EQ(Lang->GetNameResString("welcomemessagefornewusersofthe"), "Hi");
    EXPECT_EQ(Lang->GetNameResString("Eq"), "a=b\r\nc");
}

TEST_F(TResStringsTest, ASaveWithoutEntriesErasesTheSection)
{
    // A list of lines without "=" has nothing to save, just like an empty one.
    for (const char* text : { "", "no equals\nsign either" }) {
        WriteFile(LangPath, "[English.MainForm]\nMainForm.C=x\n[English.MainForm.ResStrings]\n1=One\n");
        Lang->SetActiveLanguage("English");
        Assign(text);
        EXPECT_EQ(ReadFile(LangPath), "[English.MainForm]\nMainForm.C=x\n") << text;
    }
}

TEST_F(TResStringsTest, ANameTheFileCannotCarryIsRefusedAndEndsTheSave)
{
    const struct {
        const char* Line;
        const char* Key; // as it is written: cut and lower-cased
        const char* Reason;
    } cases[] = {
        { "[Injected]=x", "[injected]", "the key begins with \"[\"" },
        { ";comment=x", ";comment", "the key begins with \";\"" },
    };
    for (const auto& c : cases) {
        const std::string line = c.Line;
        WriteFile(LangPath, "[English.MainForm.ResStrings]\n1=One\n");
        Lang->SetActiveLanguage("English");
        // Entries are written one by one: "2=Two" is already in the file when the next line is
        // refused, and "3=Three" is never tried.
        EXPECT_EQ(RaisedMessage<EIniFileException>([&] { Assign("2=Two\n" + line + "\n3=Three"); }),
            "Cannot write section [English.MainForm.ResStrings], key \"" + std::string(c.Key) + "\" to "
                + LangPath + ": " + c.Reason);
        // Erased and rewritten up to the refused line, which never reaches the file.
        EXPECT_EQ(ReadFile(LangPath), "[English.MainForm.ResStrings]\n2=Two\n") << line;
        EXPECT_EQ(Lang->ResStrings()->Count(), 3) << "the list keeps what was assigned";
    }
}
