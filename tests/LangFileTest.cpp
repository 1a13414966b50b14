/*
 * Pins down the text rules of the language file: how section names and resource string keys are
 * built, how a text is stored as an entry value and read back, which texts cannot be stored, and
 * which languages a list of section names holds. The storage rules are checked with tables of
 * cases, several of them in both directions, since what EntryValue writes must come back from
 * ParseEntry. The language sets are instead compared with PlainLanguages, a slow but direct
 * reading of the same rule, over the names that TrickySectionNames makes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "langfile/LangFile.h"

using namespace langfile;

TEST(LangFileTest, SectionNames)
{
    EXPECT_EQ(FormSectionName("English", "MainForm"), "English.MainForm");
    EXPECT_EQ(ResStringSectionName("English", "MainForm"), "English.MainForm.ResStrings");
    // An empty language keeps its ".", so the section still counts as one whose language is "", as
    // the ".Main" section does in the languages test below.
    EXPECT_EQ(FormSectionName("", "MainForm"), ".MainForm");
}

TEST(LangFileTest, EdgeSpacesAreEscapedBothWays)
{
    struct TCase {
        const char* Text;
        const char* Stored;
    };
    // Only spaces at the ends are replaced, one backquote for each. A text of nothing but spaces
    // has its ends overlap, and still three spaces give three backquotes, not six.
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
    // Only the pair CR LF is a line break here. A lone CR or LF passes through unchanged, and
    // WhyNotCarried reports such a text.
    EXPECT_EQ(EncodeLineBreaks("lone\nLF\rCR"), "lone\nLF\rCR");
    // Tildes are paired from the left: the first two of three become the break and the third
    // stays. A text "~" followed by CR LF would be stored the same way and come back with the
    // tilde after the break.
    EXPECT_EQ(DecodeLineBreaks("~~~"), "\r\n~");
    EXPECT_EQ(DecodeLineBreaks("A~~B"), "A\r\nB");
    // The charset suffix goes on after the escaping. The trailing space is therefore still at the
    // text's edge and becomes a backquote in front of "|204".
    EXPECT_EQ(EntryValue("  One\r\nTwo ", "|204"), "``One~~Two`|204");
    // Charset 0 is written out like the others rather than left off.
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
        // The charset part is compared as text because it need not be a number: a hint with a
        // single "|" leaves its second half here.
        const char* Charset;
    };
    using P = TEntryProperty;
    // The key ends at the first "=", so "a=b=c" has the text "b=c". Property letters are
    // case-sensitive, which is why ".c" gives None, and a key of four parts has no property
    // either. In the value the last "|" splits off the charset part, and earlier ones stay in the
    // text: "Open|Opens a file|204" gives "Open|Opens a file" and "204". Blanks and control
    // characters around the charset part are dropped.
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
        { "Open.H=Open|Opens a file|", "Open", "", P::Hint, "Open|Opens a file", "" },
        { "Open.H=Open|Opens a file|204", "Open", "", P::Hint, "Open|Opens a file", "204" },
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
    // "Settings" has no "." and so names no language, "english" falls together with the earlier
    // "English", and "Russian.Main.ResStrings" is cut at its first ".". That leaves four
    // languages, the empty one sorting first.
    sections.SetText("English.Main\nenglish.Other\nRussian.Main.ResStrings\nSettings\n.Main\nDeutsch.X");
    vcl::TStringList languages;
    // The entry already in the list must be gone afterwards: the result replaces the list's
    // contents and is not appended.
    languages.Add("stale");
    CollectLanguages(sections, languages);
    ASSERT_EQ(languages.Count(), 4);
    EXPECT_EQ(languages[0], "");
    EXPECT_EQ(languages[1], "Deutsch");
    EXPECT_EQ(languages[2], "English");
    EXPECT_EQ(languages[3], "Russian");
}

namespace {

// Section names whose languages differ in case only, in letters folded
// beyond ASCII, in bytes that are not UTF-8, and many of them, so that the
// set grows and sorts in several steps.
std::vector<std::string> TrickySectionNames()
{
    // "[" and "_" lie between the upper-case and lower-case ASCII letters, so these names show
    // which copies are compared. In lower case the order is "a[b", "a_b", "ab"; in upper case "AB"
    // would come first.
    std::vector<std::string> names = { "English.Main", "english.Other", "ENGLISH.X", "Ärger.F", "ärger.F",
        "Русский.F", "РУССКИЙ.F.ResStrings", "русский.F", ".Main", "NoDot", "Zz.F", "ZZ.F", "zz.F", "a_b.F",
        "A[b.F", "_x.F", "Ab.F", "aB.F", "\xff\xfe.F", "\xc3.F", "É.F", "é.F", "e.F", "E.F", "Straße.F",
        "STRASSE.F", "İ.F", "i.F", "L10.F", "L9.F", "l1.F", "Ab\xff.F", "aB\xff.F", "aB\xc3\x84.F" };
    // 7919 shares no factor with 1000, so the numbers run through 0 to 999 in scrambled order: 0,
    // 919, 838 and so on. Each number comes up three times, a thousand steps apart, once with "L"
    // and twice with "l", so 3000 sections add about 1000 languages. The number after the "."
    // keeps the section names distinct.
    for (int i = 0; i < 3000; ++i)
        names.push_back(
            (i % 3 == 0 ? "L" : "l") + std::to_string(i % 1000 * 7919 % 1000) + ".F" + std::to_string(i));
    return names;
}

// The languages as a plain reading of the rule finds them: the first
// spelling of each lower case, sorted by the lower-case copies.
std::vector<std::string> PlainLanguages(const std::vector<std::string>& sections)
{
    std::vector<std::string> kept;
    std::set<std::string> lowerCases;
    for (const std::string& section : sections) {
        const std::size_t dot = section.find('.');
        if (dot == std::string::npos)
            continue;
        const std::string language = section.substr(0, dot);
        // The insertion succeeds only for the first spelling of a lower case, so later spellings
        // are skipped and the first one seen is kept.
        if (lowerCases.insert(vcl::AnsiLowerCase(language)).second)
            kept.push_back(language);
    }
    // The lower-case copies of the kept names are all different, so no two compare equal and there
    // is just one correct order to test against.
    std::stable_sort(kept.begin(), kept.end(), [](const std::string& a, const std::string& b) {
        return vcl::AnsiLowerCase(a) < vcl::AnsiLowerCase(b);
    });
    return kept;
}

std::vector<std::string> Listed(const TLanguageNames& names)
{
    return std::vector<std::string>(names.begin(), names.end());
}

} // namespace

TEST(LangFileTest, LanguagesAreThoseOfThePlainRuleHoweverTheyAreCollected)
{
    const std::vector<std::string> sections = TrickySectionNames();
    const std::vector<std::string> expected = PlainLanguages(sections);

    vcl::TStringList names;
    for (const std::string& section : sections)
        names.Add(section);
    vcl::TStringList collected;
    collected.Add("stale");
    CollectLanguages(names, collected);
    EXPECT_EQ(std::vector<std::string>(collected.begin(), collected.end()), expected);

    // In three parts joined, and looked at after every section added.
    TLanguagesOfSections parts[3];
    TLanguagesOfSections looked;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // The index i * 3 / size runs from 0 to 2, so each part takes one unbroken run of the
        // sections and the parts follow one another in file order.
        parts[i * 3 / sections.size()].Add(sections[i]);
        looked.Add(sections[i]);
        // The first 40 steps cover all the hand-picked names. After that only some steps are
        // checked, because PlainLanguages starts from the beginning each time. Reading the list
        // between additions makes the set take in new names after it has already been listed.
        if (i < 40 || i % 197 == 0) {
            const std::vector<std::string> sofar(
                sections.begin(), sections.begin() + static_cast<long>(i) + 1);
            ASSERT_EQ(Listed(looked.Found()), PlainLanguages(sofar)) << "after " << sections[i];
        }
    }
    EXPECT_EQ(Listed(looked.Found()), expected);
    TLanguagesOfSections joined;
    joined.AddLanguagesOf(parts[0]);
    TLanguagesOfSections last; // itself joined, so without an index of its names
    // The parts must be joined in file order, 0, 1, 2, since the first spelling met is the one
    // kept. This set may be filled early because it is joined last.
    last.AddLanguagesOf(parts[2]);
    joined.AddLanguagesOf(parts[1]);
    joined.AddLanguagesOf(last);
    EXPECT_EQ(Listed(joined.Found()), expected);
    EXPECT_EQ(joined.Found().Count(), static_cast<int>(expected.size()));

    // Looked up again after the joins: only the new one is added.
    std::vector<std::string> more = sections;
    more.push_back("НОВЫЙ.F");
    for (const std::string& section : more)
        joined.Add(section);
    EXPECT_EQ(Listed(joined.Found()), PlainLanguages(more));
    // Compacted, a set lists the same and still adds only the new one.
    looked.Compact();
    EXPECT_EQ(Listed(looked.Found()), expected);
    // Goes backwards in steps of three, so that access by index is tested apart from reading the
    // names in sequence.
    for (int i = looked.Found().Count() - 1; i >= 0; i -= 3)
        ASSERT_EQ(looked.Found()[i], expected[static_cast<std::size_t>(i)]) << i;
    for (const std::string& section : more)
        looked.Add(section);
    EXPECT_EQ(Listed(looked.Found()), PlainLanguages(more));
    // Valid indexes run from 0 to Count() - 1; the count itself and a negative index both raise.
    EXPECT_THROW(joined.Found()[joined.Found().Count()], vcl::EListError);
    EXPECT_THROW(joined.Found()[-1], vcl::EListError);
}

TEST(LangFileTest, ResStringKeysAreCutThenLowerCased)
{
    // The key is cut to 30 characters, which here ends just after the "N" of "Name". A name of
    // exactly 30 is kept whole, as the case with the repeated letter shows.
    EXPECT_EQ(ResStringKey("ThisIsAVeryLongResourceStringName"), "thisisaverylongresourcestringn");
    EXPECT_EQ(ResStringKey("Title"), "title");
    EXPECT_EQ(ResStringKey(std::string(30, 'A')), std::string(30, 'a'));
    EXPECT_EQ(ResStringKey(""), "");
}

// A value with at most one "|" means what it always meant: the text before
// the "|", the charset part after it.
TEST(LangFileTest, ValuesWithOneBarKeepTheirMeaning)
{
    struct TCase {
        const char* Value;
        const char* Text;
        const char* Charset;
    };
    // Backquotes are turned into spaces only in the text: "``a`|`b`" gives "  a " but leaves the
    // charset part as "`b`".
    const TCase cases[] = {
        { "Save", "Save", "" },
        { "Save|204", "Save", "204" },
        { "Save|", "Save", "" },
        { "|204", "", "204" },
        { "|", "", "" },
        { "Open|Opens a file", "Open", "Opens a file" },
        { "All files (*.*)|*.*", "All files (*.*)", "*.*" },
        { "``a`|`b`", "  a ", "`b`" },
        { "One~~Two| 7 ", "One\r\nTwo", "7" },
    };
    for (const TCase& c : cases) {
        const TEntry e = ParseEntry(std::string("B.H=") + c.Value);
        EXPECT_EQ(e.Text, c.Text) << c.Value;
        EXPECT_EQ(e.CharsetPart, c.Charset) << c.Value;
    }
}

// Any text holding "|" is stored so that it reads back whole, with or
// without a charset, and so is the form's caption.
TEST(LangFileTest, TextsHoldingBarsReadBackWhole)
{
    struct TCase {
        const char* Text;
        // Without a charset, a text holding "|" gets one more "|" at its end. Otherwise
        // "Open|Opens an existing file" would read back as the text "Open" with the rest taken for
        // a charset. Where a charset follows, its own "|" does this job.
        const char* Plain; // EntryValue without a charset
        const char* Charset; // EntryValue with "|204"
    };
    const TCase cases[] = {
        { "Open|Opens an existing file", "Open|Opens an existing file|", "Open|Opens an existing file|204" },
        { "All files (*.*)|*.*|Texts (*.txt)|*.txt", "All files (*.*)|*.*|Texts (*.txt)|*.txt|",
            "All files (*.*)|*.*|Texts (*.txt)|*.txt|204" },
        { "|", "||", "||204" },
        { "||", "|||", "|||204" },
        { "|lead", "|lead|", "|lead|204" },
        { "trail|", "trail||", "trail||204" },
        { " a || b ", "`a || b`|", "`a || b`|204" },
        { "One\r\n|Two", "One~~|Two|", "One~~|Two|204" },
        { "no bar", "no bar", "no bar|204" },
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(EntryValue(c.Text, ""), c.Plain) << c.Text;
        EXPECT_EQ(EntryValue(c.Text, "|204"), c.Charset) << c.Text;
        // Parses the literal from the table rather than EntryValue's result, so writing and
        // reading are each held to the same stored form.
        const TEntry plain = ParseEntry(std::string("B.H=") + c.Plain);
        EXPECT_EQ(plain.Text, c.Text);
        EXPECT_EQ(plain.CharsetPart, "");
        const TEntry withCharset = ParseEntry(std::string("B.H=") + c.Charset);
        EXPECT_EQ(withCharset.Text, c.Text);
        EXPECT_EQ(withCharset.CharsetPart, "204");
        EXPECT_TRUE(WhyNotCarried(c.Text, TStoredAs::Entry).empty()) << c.Text;
    }
    EXPECT_EQ(FormCaptionValue("Editor"), "Editor");
    // The closing "|" stands outside the backquotes, so the caption's edge spaces are still
    // recognised when it is read.
    EXPECT_EQ(FormCaptionValue(" A|B "), "`A|B`|");
    EXPECT_EQ(ParseEntry("Main.C=" + FormCaptionValue(" A|B ")).Text, " A|B ");
}

TEST(LangFileTest, TextsTheFileCannotCarryAreNamed)
{
    struct TCase {
        // A std::string with an explicit length, because a plain character pointer would end at
        // the first NUL byte.
        std::string Text;
        TStoredAs StoredAs;
        const char* Why;
    };
    using S = TStoredAs;
    // A form caption is stricter than an entry: "One\r\nTwo" is refused for the one and accepted
    // for the other. A tilde after a line break is fine, since "~~~" reads back as the break and
    // then the tilde, but a tilde before it is not. "  `a" would be stored as "```a" and come back
    // with three spaces.
    const TCase cases[] = {
        { std::string("\0\4", 2), S::Entry, "it holds a NUL byte" },
        { std::string("a\0", 2), S::FormCaption, "it holds a NUL byte" },
        { "lone\nLF", S::Entry, "it holds a CR or LF that is not part of a CR LF line break" },
        { "lone\rCR", S::Entry, "it holds a CR or LF that is not part of a CR LF line break" },
        { "\n\r", S::Entry, "it holds a CR or LF that is not part of a CR LF line break" },
        { "One\r\nTwo", S::FormCaption,
            "it holds a line break, which the form's caption entry cannot store" },
        { "A~~B", S::Entry,
            "it holds \"~~\" (or \"~\" before a line break), which reads back as a line break" },
        { "A~\r\nB", S::Entry,
            "it holds \"~~\" (or \"~\" before a line break), which reads back as a line break" },
        { "A~~B", S::FormCaption,
            "it holds \"~~\" (or \"~\" before a line break), which reads back as a line break" },
        { "`quoted`", S::Entry, "it begins or ends with a backquote, which reads back as a space" },
        { "  `a", S::FormCaption, "it begins or ends with a backquote, which reads back as a space" },
        { "One\r\nTwo", S::Entry, "" },
        { "\r\n~", S::Entry, "" },
        { "a ` b", S::Entry, "" },
        { "~", S::FormCaption, "" },
        { "", S::Entry, "" },
    };
    for (const TCase& c : cases)
        EXPECT_EQ(WhyNotCarried(c.Text, c.StoredAs), c.Why) << c.Text;
}
