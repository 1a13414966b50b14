#include <gtest/gtest.h>

#include "langfile/LangFile.h"

using namespace langfile;

TEST(LangFileTest, SectionNames)
{
    EXPECT_EQ(FormSectionName("English", "MainForm"), "English.MainForm");
    EXPECT_EQ(ResStringSectionName("English", "MainForm"), "English.MainForm.ResStrings");
    EXPECT_EQ(FormSectionName("", "MainForm"), ".MainForm");
}

TEST(LangFileTest, EdgeSpacesAreEscapedBothWays)
{
    struct TCase {
        const char* Text;
        const char* Stored;
    };
    const TCase cases[] = {
        { "  Open  ", "``Open``" },
        { "   ", "```" },
        { " ", "`" },
        { "a b", "a b" },
        { "a ` b", "a ` b" },
        { "", "" },
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EscapeEdgeSpaces(c.Text), c.Stored) << c.Text;
        EXPECT_EQ(UnescapeEdgeSpaces(c.Stored), c.Text) << c.Stored;
    }
    // Backquotes of the text itself are not escaped, so they read back as spaces.
    EXPECT_EQ(UnescapeEdgeSpaces("` a"), "  a");
    EXPECT_EQ(UnescapeEdgeSpaces("`quoted`"), " quoted ");
}

TEST(LangFileTest, LineBreaksBecomeTildePairs)
{
    EXPECT_EQ(EncodeLineBreaks("One\r\nTwo"), "One~~Two");
    EXPECT_EQ(EncodeLineBreaks("lone\nLF\rCR"), "lone\nLF\rCR");
    EXPECT_EQ(DecodeLineBreaks("~~~"), "\r\n~");
    EXPECT_EQ(DecodeLineBreaks("A~~B"), "A\r\nB");
    EXPECT_EQ(EntryValue(EncodeLineBreaks("  One\r\nTwo "), "|204"), "``One~~Two`|204");
    EXPECT_EQ(CharsetSuffix(0), "|0");
}

TEST(LangFileTest, ParseEntryTakesLinesApart)
{
    struct TCase {
        const char* Line;
        const char* Component;
        const char* Item;
        TEntryProperty Property;
        const char* Text;
        const char* Charset;
    };
    using P = TEntryProperty;
    const TCase cases[] = {
        { "HeaderControl1.2.T=Name", "HeaderControl1", "2", P::Text, "Name", "" },
        { "Button1.C=OK", "Button1", "", P::Caption, "OK", "" },
        { "Button1.c=OK", "Button1", "", P::None, "OK", "" },
        { "Button1.Caption=OK", "Button1", "", P::Caption, "OK", "" },
        { "Button1.Hint=x", "Button1", "", P::Hint, "x", "" },
        { "Orphan=x", "", "", P::None, "x", "" },
        { "Tiny=x", "", "", P::Text, "x", "" }, // no ".": the whole key is the property letter
        { "A.1.2.T=x", "A", "1", P::None, "x", "" },
        { "a=b=c", "", "", P::None, "b=c", "" },
        { "Save.C=Save|204", "Save", "", P::Caption, "Save", "204" },
        { "Save.C=Save| 204 ", "Save", "", P::Caption, "Save", "204" },
        { "Save.C=Save|\t204\x01", "Save", "", P::Caption, "Save", "204" },
        { "Save.C=Save|", "Save", "", P::Caption, "Save", "" },
        { "Save.C=|204", "Save", "", P::Caption, "", "204" },
        { "Open.H=Open|Opens a file", "Open", "", P::Hint, "Open", "Opens a file" },
        { "L.C=``Open``|0", "L", "", P::Caption, "  Open  ", "0" },
        { "L.C=First~~Second", "L", "", P::Caption, "First\r\nSecond", "" },
        { "L.C=` a", "L", "", P::Caption, "  a", "" },
        { "no equals sign", "", "", P::None, "no equals sign", "" },
        { ".C=x", "", "", P::Caption, "x", "" },
    };
    for (const TCase& c : cases) {
        const TEntry e = ParseEntry(c.Line);
        EXPECT_EQ(e.ComponentName, c.Component) << c.Line;
        EXPECT_EQ(e.ItemPart, c.Item) << c.Line;
        EXPECT_EQ(e.Property, c.Property) << c.Line;
        EXPECT_EQ(e.Text, c.Text) << c.Line;
        EXPECT_EQ(e.CharsetPart, c.Charset) << c.Line;
    }
}

TEST(LangFileTest, LanguagesAreSortedDistinctAndKeepTheFirstSpelling)
{
    vcl::TStringList sections;
    sections.SetText("English.Main\nenglish.Other\nRussian.Main.ResStrings\nSettings\n.Main\nDeutsch.X");
    vcl::TStringList languages;
    languages.Add("stale");
    CollectLanguages(sections, languages);
    ASSERT_EQ(languages.Count(), 4);
    EXPECT_EQ(languages[0], "");
    EXPECT_EQ(languages[1], "Deutsch");
    EXPECT_EQ(languages[2], "English");
    EXPECT_EQ(languages[3], "Russian");
}

TEST(LangFileTest, ResStringKeysAreCutThenLowerCased)
{
    EXPECT_EQ(ResStringKey("ThisIsAVeryLongResourceStringName"), "thisisaverylongresourcestringn");
    EXPECT_EQ(ResStringKey("Title"), "title");
    EXPECT_EQ(ResStringKey(std::string(30, 'A')), std::string(30, 'a'));
    EXPECT_EQ(ResStringKey(""), "");
}
