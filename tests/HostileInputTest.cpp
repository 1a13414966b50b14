// Every reader meets hostile input with a clear error or a documented
// result, never a crash, a hang or memory without bound: INI files, form
// files, and language values holding every byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "component/XKTLang.h"
#include "vcl/FormClasses.h"
#include "vcl/FormFiles.h"
#include "vcl/Forms.h"
#include "vcl/IniFiles.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using xkttest::Named;
using xkttest::RaisedMessage;
using xkttest::ReadFile;
using xkttest::TTempDir;
using xkttest::WriteFile;

namespace {

// --- INI files ---------------------------------------------------------------

std::string Garbage(std::size_t size)
{
    // The fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    // Headers and entries among the noise.
    for (std::size_t at = 0; at + 16 < size; at += 997)
        bytes.replace(at, 7, at % 2 ? "\n[g]\nk=" : "\r[h]\rj=");
    // Each stamp replaces 7 bytes with 7, so the size stays as asked. The step 997 is odd, so the
    // stamps alternate: [h] at 0, [g] at 997, [h] at 1994. The one at 0 makes CR the first line
    // break, which is why the BinaryGarbage case expects its new line to end in CR.
    return bytes;
}

// Sections are numbered from 0, so a count of 100000 ends with [s99999] holding k=99999.
std::string ManySections(int count)
{
    std::string bytes;
    for (int i = 0; i < count; ++i)
        bytes += "[s" + std::to_string(i) + "]\r\nk=" + std::to_string(i) + "\r\n";
    return bytes;
}

// The cases below fill the members by position, so their order here matters.
struct TIniCase {
    const char* Name;
    // A function, so that a large file is built only when its test runs.
    std::function<std::string()> Bytes;
    // What reading gives, as the reading rules say; -1: any number of sections.
    int SectionCount;
    std::string Section;
    std::string Key;
    // Empty skips the check of the value, as for the garbage, where it is not known beforehand.
    std::string Value;
    // What writing the key 'added' adds, at one place, in the file's own
    // line break (the first line's).
    std::string Added;
    // Where the test writes it; empty: the section above.
    std::string WriteSection = {};
};

// 10 << 20 is 10485760 bytes. It must stand before IniCases, which copies it while the file's
// globals are initialized in order.
const std::string TenMegabytes(10 << 20, 'v');

// The NUL cases pass a length because a plain literal would end at its first NUL. In
// HeaderWithoutBracket the line "[t" opens no section, so j still belongs to [s] and the count is
// 1. MixedLineEnds breaks its first line with LF, so the added line uses LF although CR and CRLF
// follow.
const TIniCase IniCases[] = {
    { "NulBytes", [] { return std::string("[s]\r\nk=ab \0cd\r\nj\0=1\r\n[t\0u]\r\nx=1\r\n", 31); }, 2, "s",
        "k", "ab ", "added=new value\r\n" },
    { "NulInSectionName", [] { return std::string("[s]\r\nk=ab \0cd\r\nj\0=1\r\n[t\0u]\r\nx=1\r\n", 31); }, 2,
        std::string("t\0u", 3), "x", "1", "added=new value\r\n", "s" },
    { "TenMegabyteLine", [] { return "[s]\r\nk=" + TenMegabytes + "\r\nj=2\r\n"; }, 1, "s", "k", TenMegabytes,
        "added=new value\r\n" },
    { "TenMegabyteLineThenAnEntry", [] { return "[s]\r\nk=" + TenMegabytes + "\r\nj=2\r\n"; }, 1, "s", "j",
        "2", "added=new value\r\n" },
    { "Utf8Bom", [] { return std::string("\xEF\xBB\xBF[s]\r\nk=1\r\n"); }, 1, "s", "k", "1",
        "added=new value\r\n" },
    { "CrOnly", [] { return std::string("[s]\rk=1\r[t]\rj=2\r"); }, 2, "t", "j", "2", "added=new value\r" },
    { "MixedLineEnds", [] { return std::string("[s]\nk=1\r\n[t]\rj=2\n\r[u]\r\nx=3"); }, 3, "u", "x", "3",
        // The last line gets its line break first.
        "\nadded=new value\n" },
    { "HeaderWithoutBracket", [] { return std::string("[s]\r\nk=1\r\n[t\r\nj=2\r\n"); }, 1, "s", "j", "2",
        "added=new value\r\n" },
    { "BinaryGarbage", [] { return Garbage(1 << 16); }, -1, "g", "k", "", "added=new value\r" },
    { "HundredThousandSections", [] { return ManySections(100000); }, 100000, "s99999", "k", "99999",
        "added=new value\r\n" },
};

void PrintTo(const TIniCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HostileIni : public testing::TestWithParam<TIniCase> { };

// Takes a snapshot to compare before and after a write. Sections are keyed by name, so a repeated
// name counts once, while the lines within a section keep their order, which lets the test look
// for the new key at the end.
std::map<std::string, std::vector<std::string>> Contents(const TIniFile& ini)
{
    std::map<std::string, std::vector<std::string>> contents;
    TStringList sections;
    ini.ReadSections(sections);
    for (const std::string& section : sections) {
        TStringList values;
        ini.ReadSectionValues(section, values);
        contents[section] = { values.begin(), values.end() };
    }
    return contents;
}

// What `after` adds to `before` at one place, or why it is not that.
std::string InsertedPiece(const std::string& before, const std::string& after)
{
    // std::mismatch below reads as many bytes from `after` as `before` has, so a shorter `after`
    // would be read past its end.
    if (after.size() < before.size())
        return "(shorter than before)";
    const auto first = std::mismatch(before.begin(), before.end(), after.begin()).first;
    // The length of the common beginning is taken as the place of the insertion. If the inserted
    // piece starts with the same bytes as the text behind it, the place moves on and the piece
    // comes back rotated: "xac" grown to "xabac" by "ab" gives "ba". A new case should avoid that.
    const std::size_t at = static_cast<std::size_t>(first - before.begin());
    const std::size_t added = after.size() - before.size();
    // Past the insertion, the rest of both texts must match. If it doesn't, there was a second
    // change, or bytes were replaced and not only added.
    if (after.compare(at + added, std::string::npos, before, at) != 0)
        return "(changed at more than one place)";
    return after.substr(at, added);
}

} // namespace

// Takes a snapshot of the file, adds one key and reads it again, then compares twice: the parsed
// contents show that no other key changed, and the raw bytes show that nothing else did, such as
// line breaks or noise that parsing drops.
TEST_P(HostileIni, ReadsAsTheRulesSayAndWritesBackOnlyTheChange)
{
    const TIniCase& c = GetParam();
    // The fallback lets a case read one section and write to another, as NulInSectionName does.
    const std::string& section = c.WriteSection.empty() ? c.Section : c.WriteSection;
    TTempDir dir;
    const std::string path = dir.File("lang.ini");
    const std::string bytes = c.Bytes();
    WriteFile(path, bytes);

    std::map<std::string, std::vector<std::string>> before;
    {
        // The inner scope ends this object before the file is opened again, so the second reading
        // starts from what is on disk.
        TIniFile ini(path);
        before = Contents(ini);
        if (c.SectionCount >= 0) {
            EXPECT_EQ(before.size(), static_cast<std::size_t>(c.SectionCount));
        }
        if (!c.Value.empty()) {
            // The default "missing" tells an absent key from one with an empty value.
            EXPECT_EQ(ini.ReadString(c.Section, c.Key, "missing"), c.Value);
        }
        ini.WriteString(section, "added", "new value");
        ini.UpdateFile();
    }

    TIniFile reread(path);
    auto after = Contents(reread);
    // This must stop the test on failure: after[section] would otherwise create an empty list, and
    // back() on that is undefined.
    ASSERT_TRUE(after.contains(section));
    EXPECT_EQ(after[section].back(), "added=new value");
    // With the new line taken off, the whole map must equal the earlier snapshot.
    after[section].pop_back();
    EXPECT_TRUE(after == before) << "only the written key may change";
    const std::string written = ReadFile(path);
    // One new line, in the file's own line break; every other byte stays.
    EXPECT_EQ(InsertedPiece(bytes, written), c.Added);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileIni, testing::ValuesIn(IniCases),
    [](const testing::TestParamInfo<TIniCase>& info) { return std::string(info.param.Name); });

// A file without a byte-order mark whose first line comes to begin like
// one must not read back as marked (UTF-8) or as UTF-16.
TEST(HostileIniMarks, TextThatBeginsLikeAByteOrderMarkStaysText)
{
    struct TCase {
        const char* Name;
        std::string Before;
        std::function<void(TIniFile&)> Change;
        std::string Key;
        std::string Value;
    };
    // Deleting "k=1\n" moves FF FE, the UTF-16 little-endian mark, to the start of the file. In
    // the second case the first key of an empty file begins with EF BB BF, the UTF-8 mark. The
    // letters behind the escapes must not be hex digits, or the compiler would read them as part
    // of the escape; j and k are not.
    const TCase cases[] = {
        { "Utf16MarkUncoveredByADeletion", "k=1\n\xFF\xFEj=2\n",
            [](TIniFile& ini) { ini.DeleteKey("", "k"); }, "\xFF\xFEj", "2" },
        { "Utf8MarkInANewKey", "", [](TIniFile& ini) { ini.WriteString("", "\xEF\xBB\xBFk", "v"); },
            "\xEF\xBB\xBFk", "v" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTempDir dir;
        const std::string path = dir.File("lang.ini");
        WriteFile(path, c.Before);
        {
            TIniFile ini(path);
            c.Change(ini);
            ini.UpdateFile();
        }
        TIniFile reread(path);
        // The key is looked up with its mark bytes, so the lookup gives "missing" if they were
        // taken for a mark. The empty section name stands for the lines before any header.
        EXPECT_EQ(reread.ReadString("", c.Key, "missing"), c.Value);
    }
}

// --- Form files --------------------------------------------------------------

namespace {

std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    text.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

struct TFormCase {
    const char* Name;
    std::function<std::string()> Text;
    int Line;
    int Column;
    std::string Message;
};

// Must stay a single line: the line numbers in the cases count from it.
const std::string FormHead = "object Form1: TForm\r\n";

const TFormCase FormCases[] = {
    { "UnterminatedString", [] { return FormHead + "  Caption = 'never closed\r\nend\r\n"; }, 2, 13,
        "unterminated string" },
    { "UnterminatedStringAtTheEnd", [] { return FormHead + "  Caption = 'never closed"; }, 2, 13,
        "unterminated string" },
    { "RunawayContinuationToTheEnd",
        [] { return FormHead + "  Caption = 'a' +\r\n" + Repeated("    'b' +\r\n", 100000); }, 100003, 1,
        "string expected after '+'" },
    { "RunawayContinuationPastTheStringLimit",
        [] {
            return FormHead + "  Caption = 'a' +\r\n"
                + Repeated("    '" + std::string(1000, 'b') + "' +\r\n", 2000);
        },
        1051, 5, "string longer than " + std::to_string(MaxFormStringLength) + " bytes" },
    { "NestedHundredThousandDeep",
        [] {
            // With one object to a line and the form as the first level, the line number equals
            // the depth. The first object too deep is therefore on line MaxFormNesting + 1.
            std::string text = FormHead;
            for (int level = 1; level <= 100000; ++level)
                text += "object Panel" + std::to_string(level) + ": TPanel\r\n";
            // One end for each panel and one for the form, so the depth is the only thing wrong
            // with the text.
            return text + Repeated("end\r\n", 100001);
        },
        MaxFormNesting + 1, 1, "nested deeper than " + std::to_string(MaxFormNesting) + " levels" },
    { "BinaryBlockThatNeverEnds",
        [] { return FormHead + "  Glyph.Data = {\r\n" + Repeated("    0A0B0C0D\r\n", 100000); }, 2, 16,
        "unterminated binary data" },
    { "IntegerTooLargeForInt64", [] { return FormHead + "  Tag = 99999999999999999999\r\nend\r\n"; }, 2, 9,
        "integer out of range" },
    { "IntegerTooLargeForItsProperty",
        [] {
            // 4294967296 is 2 to the power of 32, which would turn into 0 if it were cut to 32
            // bits. The 256 for the charset does the same in a byte.
            return FormHead + "  object HeaderControl1: THeaderControl\r\n    Sections = <\r\n      item\r\n"
                + "        Width = 4294967296\r\n      end>\r\n  end\r\nend\r\n";
        },
        5, 17, "invalid value for HeaderControl1.Width: 4294967296 is out of range -2147483648..2147483647" },
    { "CharsetTooLargeForAByte", [] { return FormHead + "  Font.Charset = 256\r\nend\r\n"; }, 2, 18,
        "invalid value for Form1.Font.Charset: 256 is out of range 0..255" },
    { "CharacterCodeOutOfRange", [] { return FormHead + "  Caption = #70000\r\nend\r\n"; }, 2, 13,
        "character code out of range" },
    { "CharacterCodeWithoutDigits", [] { return FormHead + "  Caption = 'a'#$\r\nend\r\n"; }, 2, 16,
        "character code expected after '#'" },
    { "UnpairedSurrogateCode", [] { return FormHead + "  Caption = #55357'x'\r\nend\r\n"; }, 2, 13,
        "unpaired surrogate #55357" },
    { "LineLongerThanTheLimit",
        [] { return FormHead + "  Caption = '" + std::string(MaxFormLineLength, 'x') + "'\r\nend\r\n"; }, 2,
        static_cast<int>(MaxFormLineLength) + 1,
        "line longer than " + std::to_string(MaxFormLineLength) + " bytes" },
};

void PrintTo(const TFormCase& c, std::ostream* out)
{
    *out << c.Name;
}

class HostileForm : public testing::TestWithParam<TFormCase> { };

} // namespace

// Checks the parts of the error one by one and then the message joined from them. An exception of
// another type is not caught here, so the test framework reports it as a failure.
TEST_P(HostileForm, RaisesWithFileLineAndColumn)
{
    const TFormCase& c = GetParam();
    RegisterStandardClasses();
    try {
        TFormFile::Parse(c.Text(), "hostile.dfm");
        FAIL() << "read without an error";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.FileName(), "hostile.dfm");
        EXPECT_EQ(e.Line(), c.Line);
        EXPECT_EQ(e.Column(), c.Column);
        EXPECT_EQ(e.Text(), c.Message);
        EXPECT_EQ(e.Message(),
            "hostile.dfm:" + std::to_string(c.Line) + ":" + std::to_string(c.Column) + ": " + c.Message);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileForm, testing::ValuesIn(FormCases),
    [](const testing::TestParamInfo<TFormCase>& info) { return std::string(info.param.Name); });

// --- Language values with every byte -------------------------------------------

namespace {

// The designed form 'MainForm' with one label, on `lang.ini`.
struct TLanguageValues : xkttest::TLangFormTest {
    TLabel* Label = nullptr;

    void SetUp() override
    {
        Form.SetCaption("Main");
        Form.SetDesigning(true);
        Label = Named<TLabel>(&Form, "Label1");
    }
};

// Names the byte by its number, since many bytes cannot be printed.
std::string ByteName(int b)
{
    return "byte " + std::to_string(b);
}

// What a text of a form section comes back as, by the encoding's limits:
// the charset part starts at the first "|"; backquotes at the edges become
// spaces. Texts with CR, LF or NUL cannot be written at all.
std::string ReadBack(const std::string& text)
{
    // Without a "|" find gives npos, and substr then keeps the whole text.
    std::string value = text.substr(0, text.find('|'));
    for (std::size_t i = 0; i < value.size() && (value[i] == '`' || value[i] == ' '); ++i)
        value[i] = ' ';
    // Stops before index 0, which the loop above has already handled. An empty value enters
    // neither loop.
    for (std::size_t i = value.size(); i > 1 && (value[i - 1] == '`' || value[i - 1] == ' '); --i)
        value[i - 1] = ' ';
    return value;
}

bool CannotBeWritten(const std::string& text)
{
    // The length 3 puts the NUL into the set searched for; without it the set would end before the
    // NUL.
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

std::string RefusedValueReason(const std::string& text)
{
    // Meant for texts that CannotBeWritten accepts. NUL is looked for first, so it names the
    // reason when a line break is there too.
    return text.find('\0') != std::string::npos ? "the value contains a NUL byte"
                                                : "the value contains a line break";
}

// Texts that would come back changed: those the INI line cannot hold, and
// those with a backquote at an edge.
bool IsLeftOut(const std::string& text)
{
    // front() and back() need a text that is not empty; the test passes two or three bytes.
    return CannotBeWritten(text) || text.front() == '`' || text.back() == '`';
}

} // namespace

// Saves each text over an earlier one and loads it again. A "|" must survive here because the
// component writes the value itself, whereas the next test puts a bare one into the file, where it
// cuts the text.
TEST_F(TLanguageValues, CapturedTextsWithEveryByteReadBackOrAreLeftOut)
{
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        // Each byte is tried inside a text and at its start, because the edges have rules of their
        // own: "a`b" must read back, while "`x" is left out.
        for (const std::string& text : { std::string("a") + c + "b", std::string(1, c) + "x" }) {
            SCOPED_TRACE(ByteName(b) + " in " + testing::PrintToString(text));
            Label->SetCaption("before");
            // Puts a known value into the file first. If the next save leaves its text out, this
            // one must still be there, which the check for "before" shows.
            Lang->SaveLanguage("English", LangPath);
            Label->SetCaption(text);
            Lang->SaveLanguage("English", LangPath);
            // Changes the label so that the caption checked below can only come from loading.
            Label->SetCaption("other");
            Lang->LoadLanguage("English", LangPath);
            if (IsLeftOut(text)) {
                // Must stop the test on failure, since the next line reads the first element.
                ASSERT_EQ(Lang->TextsLeftOut().size(), 1u);
                EXPECT_EQ(Lang->TextsLeftOut()[0].Key, "Label1.C");
                EXPECT_EQ(Label->Caption(), "before");
            } else {
                EXPECT_TRUE(Lang->TextsLeftOut().empty());
                EXPECT_EQ(Label->Caption(), text);
            }
        }
    }
}

// Writes the file by hand, so it tests the reading rules apart from the saving code.
TEST_F(TLanguageValues, FileValuesWithEveryByteApplyAsTheRulesSay)
{
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        SCOPED_TRACE(ByteName(b));
        // Starting from a std::string appends `c` as one character, NUL included.
        WriteFile(LangPath, std::string("[English.MainForm]\r\nLabel1.C=a") + c + "b\r\n");
        Label->SetCaption("other");
        Lang->LoadLanguage("English", LangPath);
        // A line ends at CR or LF and a value at NUL; the rest is the text's.
        const std::string expected
            = b == '\r' || b == '\n' || b == 0 ? "a" : ReadBack(std::string("a") + c + "b");
        // For "|" the file holds "a|b" and the label gets "a". After CR or LF the "b" is on a line
        // of its own and is no longer part of the value.
        EXPECT_EQ(Label->Caption(), expected);
    }
}

TEST_F(TLanguageValues, ResourceStringsWithEveryByteReadBackOrAreRefused)
{
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const std::string value = std::string("a") + c + "b";
        SCOPED_TRACE(ByteName(b));
        // Starts each round with an empty list, so that it holds only the entry for this byte.
        Lang->ResStrings()->Clear();
        Lang->ResStrings()->Add("1=" + value);
        if (CannotBeWritten(value)) {
            // The whole message is compared, so the section, key, path and reason must all be
            // right.
            EXPECT_EQ(RaisedMessage<EIniFileException>([&] { Lang->SaveResStrings("English", LangPath); }),
                "Cannot write section [English.MainForm.ResStrings], key \"1\" to " + LangPath + ": "
                    + RefusedValueReason(value));
            continue;
        }
        Lang->SaveResStrings("English", LangPath);
        Lang->LoadResStrings("English", LangPath);
        // The list still holds the entry when it is loaded, so a count of 1 also shows that
        // loading does not add to what is there.
        ASSERT_EQ(Lang->ResStrings()->Count(), 1);
        EXPECT_EQ(Lang->ResStrings()->Strings(0), "1=" + value);
        // The list keeps "|" as it is, and only GetResString turns it into a line break: "a|b" is
        // stored, "a\r\nb" is returned.
        EXPECT_EQ(Lang->GetResString(1), StringReplace(value, "|", "\r\n"));
    }
}
