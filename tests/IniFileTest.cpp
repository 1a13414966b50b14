// TIniFile: reading as the profile API reads, byte-preserving batched
// writing, refusals, and write-back failures.
#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#if defined(_WIN32)
// Without the drawing interface, whose charset macros would hide the VCL's
// charset constants that TestSupport.h brings in.
#define NOGDI
#include <windows.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include "IniTestSupport.h"
#include "TestSupport.h"
#include "vcl/Classes.h"
#include "vcl/IniFiles.h"
#include "vcl/IniScan.h"
#include "vcl/SysFiles.h"

namespace {

using vcl::EIniFileException;
using vcl::TIniChange;
using vcl::TIniFile;
using xkttest::FolderEntries;
using xkttest::TFileSizeLimit;
using xkttest::Utf16LeFile;
using TKind = TIniChange::TKind;
using namespace std::string_literals;

// Code that catches vcl::Exception must catch the INI errors too.
static_assert(std::is_base_of_v<vcl::Exception, EIniFileException>);

// A vector compares with EXPECT_EQ and prints its elements on failure, so the tests compare lists
// in this form.
std::vector<std::string> Lines(const vcl::TStrings& list)
{
    return std::vector<std::string>(list.begin(), list.end());
}

std::vector<std::string> Sections(const TIniFile& ini)
{
    vcl::TStringList list;
    ini.ReadSections(list);
    return Lines(list);
}

// Each time also read entry by entry, which must give the same entries.
std::vector<std::string> SectionValues(const TIniFile& ini, const std::string& section)
{
    vcl::TStringList list;
    ini.ReadSectionValues(section, list);
    std::vector<std::string> visited;
    // Key and value arrive as views and are joined into strings at once, so the comparison does
    // not depend on how long the text behind them lives.
    ini.VisitSectionValues(section, [&](std::string_view key, std::string_view value) {
        visited.push_back(std::string(key) + "=" + std::string(value));
    });
    EXPECT_EQ(visited, Lines(list)) << "[" << section << "]";
    return Lines(list);
}

// Makes names for generated files: Numbered('k', 12) gives "k12".
std::string Numbered(char prefix, int i)
{
    std::string name(1, prefix);
    name += std::to_string(i);
    return name;
}

// Asks for the effective user, the one that permission checks on files go by. Tests that take
// permission bits away skip themselves for root, whom those bits do not stop.
bool RunsAsRoot()
{
#if defined(_WIN32)
    return false;
#else
    return ::geteuid() == 0;
#endif
}

// Tells whether a file was touched: a new file renamed over the old one has another inode, and a
// write in place moves the time. Two equal identities therefore stand for "not rewritten" in the
// tests.
struct TFileIdentity {
    std::uint64_t Inode = 0;
    std::filesystem::file_time_type Time;
    bool operator==(const TFileIdentity&) const = default;
};

TFileIdentity Identity(const std::string& path)
{
#if defined(_WIN32)
    // Windows' stat has no inode number; the file index stands for it.
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    // Access 0 is enough to ask for the file's attributes, and sharing everything keeps this
    // handle from getting in the way of others open on the file.
    HANDLE file = ::CreateFileA(path.c_str(), 0, share, nullptr, OPEN_EXISTING, 0, nullptr);
    BY_HANDLE_FILE_INFORMATION info {};
    EXPECT_TRUE(::GetFileInformationByHandle(file, &info)) << path;
    ::CloseHandle(file);
    // The index comes in two halves of 32 bits. The cast must come before the shift, since
    // shifting a 32-bit value by 32 is undefined.
    const std::uint64_t index = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return { index, std::filesystem::last_write_time(path) };
#else
    // The word struct is needed, because the function stat hides the type of the same name.
    struct stat st { };
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return { st.st_ino, std::filesystem::last_write_time(path) };
#endif
}

// Splits bytes into lines, each with its line end, the way the file holds them.
std::vector<std::string> PhysicalLines(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        line += bytes[i];
        // CR LF counts as one line end: both bytes are taken here and i moves on to the LF, which
        // the test below then sees. Without it "a\r\nb" would split into "a\r", "\n" and "b"
        // instead of "a\r\n" and "b".
        bool crlf = bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n';
        if (crlf)
            line += bytes[++i];
        if (bytes[i] == '\n' || bytes[i] == '\r') {
            lines.push_back(line);
            line.clear();
        }
    }
    // A last line without a line end still counts; text that ends in a line end adds no empty line
    // after it.
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

// One edit as a table row can hold it, built by Write, Delete and Erase below. A deletion leaves
// Value empty, and an erasure leaves both Key and Value empty.
struct TOp {
    TKind Kind;
    std::string Section;
    std::string Key;
    std::string Value;
};

TOp Write(std::string s, std::string k, std::string v)
{
    return { TKind::WriteString, std::move(s), std::move(k), std::move(v) };
}
TOp Delete(std::string s, std::string k)
{
    return { TKind::DeleteKey, std::move(s), std::move(k), {} };
}
TOp Erase(std::string s)
{
    return { TKind::EraseSection, std::move(s), {}, {} };
}

// Runs the edits in the order given, on one accessor and without a write-back. The order matters:
// erasing a section and then writing to it keeps the new key, the other way round loses it.
void Apply(TIniFile& ini, const std::vector<TOp>& ops)
{
    for (const TOp& op : ops) {
        switch (op.Kind) {
        case TKind::WriteString:
            ini.WriteString(op.Section, op.Key, op.Value);
            break;
        case TKind::DeleteKey:
            ini.DeleteKey(op.Section, op.Key);
            break;
        case TKind::EraseSection:
            ini.EraseSection(op.Section);
            break;
        }
    }
}

// Table rows show as their names in test output.
template <class TCase>
requires requires(const TCase& c)
{
    c.Name;
}
// GoogleTest finds this overload through the row's namespace. The constraint above limits it to
// types with a Name, so that other types keep their usual printing.
void PrintTo(const TCase& c, std::ostream* os)
{
    *os << c.Name;
}

// GoogleTest builds a new fixture for each test, so each starts with a folder of its own, and
// tests that list the folder see just what they and the accessor put there. The table suites below
// derive from it and add the row as their parameter.
class IniFileTest : public testing::Test {
protected:
    std::string Path(const std::string& name = "lang.ini") const { return Dir.File(name); }
    // Writes the bytes as they are and returns the full path, so that a test can create its file
    // and open it in one expression.
    std::string Put(const std::string& bytes, const std::string& name = "lang.ini") const
    {
        xkttest::WriteFile(Path(name), bytes);
        return Path(name);
    }

    xkttest::TTempDir Dir;
};

// --- Reading ---------------------------------------------------------------

struct TReadCase {
    const char* Name;
    std::string File;
    std::string Section;
    std::string Key;
    std::optional<std::string> Value; // nullopt: absent
};

// The rows pin the order in which a value is taken apart: blanks trimmed, then cut at a NUL, then
// one pair of quotes stripped. "ab \0cd " is trimmed to "ab \0cd" and cut to "ab ", keeping the
// blank that is now last; a quoted ab\0cd is cut to a lone opening quote and ab, which has no
// partner and stays. Rows with a NUL need the s suffix, since a plain literal would end there.
const TReadCase ReadCases[] = {
    { "AsciiCaseFolds", "[MySec]\r\nMyKey=V\r\n", "mYsEc", "MYKEY", "V" },
    { "NonAsciiDoesNotFold", "[\xC3\x84]\r\nk=1\r\n", "\xC3\xA4", "k", std::nullopt },
    { "BlanksAndTabsTrimmed", "[ \tS x\t ]\r\n \tk y \t= \tv  v \t\r\n", "S x", "k y", "v  v" },
    { "ArgumentsTrimmed", "[s]\r\nk=v\r\n", " s\t", "\tk ", "v" },
    { "VerticalTabIsNotABlank", "[s]\r\nk=\x0Bv\x0B\r\n", "s", "k", "\x0Bv\x0B" },
    { "HeaderAfterBlanks", "x=0\r\n \t[s]\r\nk=1\r\n", "s", "k", "1" },
    { "BracketAfterTextIsNoHeader", "[s]\r\nx [t]\r\nk=1\r\n", "s", "k", "1" },
    { "JunkAfterHeaderIgnored", "[h]=x\r\nk=1\r\n", "h", "k", "1" },
    { "NameRunsToLastBracket", "[a]b] c\r\nk=1\r\n", "a]b", "k", "1" },
    { "BracketWithoutCloseIsAnEntry", "[a]\r\n[b=2\r\n", "a", "[b", "2" },
    { "BracketWithoutCloseOpensNothing", "[a]\r\n[b\r\nk=1\r\n", "a", "k", "1" },
    { "EmptyHeaderIsUnreachable", "[]\r\nk=1\r\n", "", "k", std::nullopt },
    { "FirstEqualsSplits", "[s]\r\nk=a=b\r\n", "s", "k", "a=b" },
    { "NoInlineComments", "[s]\r\nk=x ; y # z\r\n", "s", "k", "x ; y # z" },
    { "SemicolonLineIsAComment", "[s]\r\n  ;k=1\r\n", "s", ";k", std::nullopt },
    { "HashIsNotAComment", "[s]\r\n#k=1\r\n", "s", "#k", "1" },
    { "LineWithoutEqualsIsNoEntry", "[s]\r\nx\r\nx=5\r\n", "s", "x", "5" },
    { "LinesBeforeFirstHeader", "k=1\r\n[s]\r\n", "", "k", "1" },
    { "EmptyKey", "[s]\r\n = x\r\n", "s", "", "x" },
    { "OuterQuotesStripped", "[s]\r\nk=  \"  v  \"  \r\n", "s", "k", "  v  " },
    { "SingleQuotesStripped", "[s]\r\nk='v'\r\n", "s", "k", "v" },
    { "OnlyOnePairStripped", "[s]\r\nk=\"a\" \"b\"\r\n", "s", "k", "a\" \"b" },
    { "MixedQuotesKept", "[s]\r\nk=\"x'\r\n", "s", "k", "\"x'" },
    { "LoneQuoteKept", "[s]\r\nk=\"\r\n", "s", "k", "\"" },
    { "QuotesInNamesKept", "[\"s\"]\r\n'k'=1\r\n", "\"s\"", "'k'", "1" },
    { "FirstDuplicateKeyWins", "[s]\r\nk=1\r\nK=2\r\n", "s", "k", "1" },
    { "FirstDuplicateSectionWins", "[s]\r\nk=1\r\n[S]\r\nk=2\r\nj=3\r\n", "s", "j", std::nullopt },
    { "CrLineEnds", "[s]\rk=v\rj=w\r", "s", "j", "w" },
    { "LfLineEnds", "[s]\nk=v\nj=w\n", "s", "j", "w" },
    { "NoFinalLineEnd", "[s]\r\nk=v", "s", "k", "v" },
    { "Utf8BomSkipped", "\xEF\xBB\xBF[s]\r\nk=v\r\n", "s", "k", "v" },
    { "Utf16LeReadAsUtf8", Utf16LeFile(u"[S\u00e9]\r\nk=\u20ac \U0001F600\r\n"), "S\xC3\xA9", "k",
        "\xE2\x82\xAC \xF0\x9F\x98\x80" },
    { "Utf16LeOddLastByteIgnored", Utf16LeFile(u"[s]\r\nk=v\r\n") + "x", "s", "k", "v" },
    { "HighBytesAndControlsKept", "[s]\r\nk=\x80\xFF\x01\x7F\r\n", "s", "k", "\x80\xFF\x01\x7F" },
    { "NulCutsAfterTrimming", "[s]\r\nk=ab \0cd \r\n"s, "s", "k", "ab " },
    { "NulCutsBeforeQuotes", "[s]\r\nk=\"ab\0cd\"\r\n"s, "s", "k", "\"ab" },
    { "NoLineLengthLimit", "[s]\r\nk=" + std::string(100000, 'x') + "\r\n", "s", "k",
        std::string(100000, 'x') },
};

class IniRead : public IniFileTest, public testing::WithParamInterface<TReadCase> { };

TEST_P(IniRead, FindsWhatTheRuleSays)
{
    const TReadCase& c = GetParam();
    TIniFile ini(Put(c.File));
    // Both ways of asking must agree. The default "<absent>" is no row's value, so a missing key
    // cannot pass for an empty or a found one.
    EXPECT_EQ(ini.ValueExists(c.Section, c.Key), c.Value.has_value());
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<absent>"), c.Value.value_or("<absent>"));
}

// Names each test after its row, so that a failure or a filter shows the rule by name; the names
// must stay unique within the table.
INSTANTIATE_TEST_SUITE_P(Rules, IniRead, testing::ValuesIn(ReadCases),
    [](const testing::TestParamInfo<TReadCase>& info) { return std::string(info.param.Name); });

// Sections is the expected list of all names in the file; Values holds the expected "key=value"
// entries of the one section named by Section.
struct TListCase {
    const char* Name;
    std::string File;
    std::vector<std::string> Sections;
    std::string Section;
    std::vector<std::string> Values;
};

// A repeated key is listed in its own spelling but with the value of the first entry, the one
// ReadString would give: "  Key =a", "KEY= b" and "key\t=c" list as Key=a, KEY=a and key=a. A
// repeated section adds nothing: in the first row j=3 stands under the second [MAIN] and does not
// appear. A header of blanks trims to an empty name and is left out like [].
const TListCase ListCases[] = {
    { "FileOrderEachOnceFirstSpelling", "[b]\r\n[Main]\r\nk=1\r\n[a]\r\n[MAIN]\r\nk=2\r\nj=3\r\n[main]\r\n",
        { "b", "Main", "a" }, "main", { "k=1" } },
    { "PreHeaderAndEmptyNamesNotListed", "pre=1\r\n[]\r\nx=1\r\n[ ]\r\n[s]\r\n", { "s" }, "", { "pre=1" } },
    { "KeysTrimmedValuesOfFirstEntry", "[s]\r\n  Key =a\r\nKEY= b\r\nkey\t=c\r\n", { "s" }, "s",
        { "Key=a", "KEY=a", "key=a" } },
    { "EmptyKeysAreEntries", "[e]\r\n=x\r\n = y\r\nk=v\r\n", { "e" }, "e", { "=x", "=x", "k=v" } },
    { "CommentsBlanksAndPlainLinesSkipped", "[s]\r\n;c=1\r\n\r\n  \t\r\nplain\r\nk=v\r\n", { "s" }, "s",
        { "k=v" } },
    { "MissingSectionIsEmpty", "[s]\r\nk=v\r\n", { "s" }, "t", {} },
};

class IniList : public IniFileTest, public testing::WithParamInterface<TListCase> { };

TEST_P(IniList, ListsSectionsAndValues)
{
    const TListCase& c = GetParam();
    TIniFile ini(Put(c.File));
    EXPECT_EQ(Sections(ini), c.Sections);
    EXPECT_EQ(SectionValues(ini, c.Section), c.Values);
}

INSTANTIATE_TEST_SUITE_P(Rules, IniList, testing::ValuesIn(ListCases),
    [](const testing::TestParamInfo<TListCase>& info) { return std::string(info.param.Name); });

// Both list functions replace what the list held. The second half asks for a section that does not
// exist, where nothing is added and a forgotten Clear would show as the stale line.
TEST_F(IniFileTest, ListsClearTheirTarget)
{
    TIniFile ini(Put("[s]\r\nk=v\r\n"));
    vcl::TStringList list;
    list.Add("stale");
    ini.ReadSections(list);
    EXPECT_EQ(Lines(list), std::vector<std::string> { "s" });
    list.Add("stale");
    ini.ReadSectionValues("nosuch", list);
    EXPECT_EQ(list.Count(), 0);
}

// Having nothing to read is no error, whether the file or its folder is missing, the path is a
// folder or the path is empty. ValueExists with two empty names asks for an empty key before the
// first header, so it also shows that no such entry is made up.
TEST_F(IniFileTest, MissingFileFolderAndEmptyPathReadAsEmpty)
{
    std::filesystem::create_directory(Dir.Path / "folder");
    const std::string paths[] = { Path("missing.ini"), Path("folder"), "", Path("missing/x.ini") };
    for (const std::string& path : paths) {
        TIniFile ini(path);
        EXPECT_EQ(ini.FileName(), path);
        EXPECT_TRUE(Sections(ini).empty()) << path;
        EXPECT_TRUE(SectionValues(ini, "").empty()) << path;
        EXPECT_EQ(ini.ReadString("s", "k", "def"), "def") << path;
        EXPECT_FALSE(ini.ValueExists("", "")) << path;
    }
}

// Opening a FIFO for reading normally waits for a writer, and there is none here, so an accessor
// that opened it like a plain file would hang the test. The error must come from the constructor
// already.
TEST_F(IniFileTest, FifoRaises)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no FIFOs; PlatformReadTest reads a device there";
#else
    const std::string fifo = Path("fifo.ini");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    try {
        TIniFile ini(fifo);
        FAIL() << "a FIFO was read";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to read " + fifo + ": not a regular file");
    }
#endif
}

TEST_F(IniFileTest, UnreadableFileRaises)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no permission bits that stop reading a file";
#endif
    if (RunsAsRoot())
        GTEST_SKIP()
            << "runs as root, where permission bits do not stop reading; FifoRaises covers the error";
    const std::string locked = Put("[s]\r\nk=v\r\n", "locked.ini");
    // The bits go after the content is written; with none left, the owner cannot open the file
    // either, and the message ends in the system's text for EACCES.
    std::filesystem::permissions(locked, std::filesystem::perms::none);
    try {
        TIniFile ini(locked);
        FAIL() << "an unreadable file was read";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to read " + locked + ": " + std::generic_category().message(EACCES));
    }
}

// --- Limits ----------------------------------------------------------------

std::string TooLargeMessage(const std::string& path, const char* what)
{
    // Compared as a string_view, since two const char pointers would compare by address and not by
    // text.
    if (std::string_view(what) == "line")
        return "Unable to read " + path + ": a line is longer than " + std::to_string(vcl::IniMaxLineLength)
            + " bytes, the longest an INI file may hold";
    return "Unable to read " + path + ": the file is larger than " + std::to_string(vcl::IniMaxFileSize)
        + " bytes, the most an INI file may hold";
}

// A line of just the longest length reads and writes back, through the
// reader that keeps the file open and the one that reads it whole (UTF-16,
// the write-back); a byte more is refused by both, naming the file.
TEST_F(IniFileTest, LongestLineReadsAndOneByteMoreIsRefused)
{
    struct TCase {
        const char* Name;
        std::size_t Extra; // past the limit
        const char* Break;
        bool Utf16;
    };
    const TCase cases[] = {
        { "AtTheLimitCrLf", 0, "\r\n", false },
        { "AtTheLimitLastLineWithoutBreak", 0, "", false },
        { "PastTheLimit", 1, "\r\n", false },
        { "PastTheLimitLastLine", 1, "", false },
        { "Utf16AtTheLimit", 0, "\r\n", true },
        { "Utf16PastTheLimit", 1, "\r\n", true },
    };
    for (const TCase& c : cases) {
        // The line is "k=" and the value, so two bytes come off the limit: the line is then
        // exactly IniMaxLineLength plus Extra bytes long. Its line break does not count, as the
        // rows at the limit with CR LF and without a break both have to read.
        const std::string value(vcl::IniMaxLineLength - 2 + c.Extra, 'v');
        const std::string text = "[s]\r\nk=" + value + c.Break;
        // The text is plain ASCII, so each byte becomes one UTF-16 unit. The file is then about
        // twice as long in bytes and must still pass at the limit, which is measured on the text
        // and not on the file's bytes.
        std::u16string units(text.begin(), text.end());
        const std::string path = Put(c.Utf16 ? Utf16LeFile(units) : text);
        // Both outcomes run through one block. Getting past UpdateFile is right just for rows with
        // Extra 0, and an exception just for rows with Extra 1, whichever of the calls raises it.
        try {
            TIniFile ini(path);
            EXPECT_EQ(ini.ReadString("s", "k", "").size(), value.size()) << c.Name;
            ini.WriteString("s", "other", "1");
            ini.UpdateFile();
            EXPECT_EQ(c.Extra, 0u) << c.Name << ": a line past the limit was read";
            EXPECT_EQ(TIniFile(path).ReadString("s", "k", "").size(), value.size()) << c.Name;
        } catch (const EIniFileException& e) {
            EXPECT_EQ(c.Extra, 1u) << c.Name << ": " << e.Message();
            EXPECT_EQ(e.Message(), TooLargeMessage(path, "line")) << c.Name;
        }
    }
}

// Sparse files: the largest file reads (its lines short, NUL bytes between
// line breaks), a byte more is refused before anything is read.
TEST_F(IniFileTest, LargestFileReadsAndOneByteMoreIsRefused)
{
    const std::string path = Put("[s]\nk=v\n");
    // Growing a file with resize_file fills it with zero bytes that need not take up disk space. A
    // line feed at each multiple of IniScanRangeSize then splits that run of zeros, so that the
    // test meets the file limit and not the line limit.
    auto grow = [&](std::uint64_t size) {
        std::filesystem::resize_file(path, size);
        // Opened for reading and writing together, because opening for writing alone would empty
        // the file.
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        for (std::uint64_t at = vcl::IniScanRangeSize; at < size; at += vcl::IniScanRangeSize)
            file.seekp(static_cast<std::streamoff>(at)).put('\n');
        ASSERT_TRUE(file.flush()) << path;
    };
    // The refused size comes first; the later call cuts the same file back by one byte to the
    // largest size allowed.
    grow(vcl::IniMaxFileSize + 1);
    try {
        TIniFile ini(path);
        FAIL() << "a file past the limit was read";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), TooLargeMessage(path, "file"));
    }
    // The refusal has been checked by now, so what is skipped on such a platform is just the
    // reading of the largest file.
    if (!vcl::CanReplaceOpenFiles())
        GTEST_SKIP()
            << "reading a file of the largest size whole, as Windows readers do, takes its size in memory";
    grow(vcl::IniMaxFileSize);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
    EXPECT_EQ(Sections(ini), std::vector<std::string> { "s" });
}

// Nothing is written here, yet the reads must act as if it were: the new section c is listed after
// a, the erased b is gone, and deleting a missing key does no harm. Once its last key is deleted,
// a has no entries left to list.
TEST_F(IniFileTest, ReadsSeePendingChanges)
{
    TIniFile ini(Put("[a]\r\nx=1\r\n[b]\r\ny=2\r\n"));
    ini.WriteString("a", "x", "changed");
    ini.WriteString("c", "z", "new");
    ini.EraseSection("b");
    ini.DeleteKey("a", "missing");
    EXPECT_EQ(ini.ReadString("a", "x", ""), "changed");
    EXPECT_EQ(Sections(ini), (std::vector<std::string> { "a", "c" }));
    EXPECT_EQ(SectionValues(ini, "c"), std::vector<std::string> { "z=new" });
    EXPECT_FALSE(ini.ValueExists("b", "y"));
    ini.DeleteKey("a", "x");
    EXPECT_FALSE(ini.ValueExists("a", "x"));
    EXPECT_TRUE(SectionValues(ini, "a").empty());
}

// --- Writing ---------------------------------------------------------------

struct TWriteCase {
    const char* Name;
    std::optional<std::string> Before; // nullopt: no file yet
    // Applied in this order to one accessor, followed by a single write-back.
    std::vector<TOp> Ops;
    std::string After;
};

// An update replaces the text after the "=" and its blanks: "First = old value " becomes "First =
// new", with key and spacing kept and the trailing blank dropped. New lines take the file's first
// line break, so a file that begins with LF gets "y=2\n" even after a CR LF line. A value is put
// in quotes where reading would alter it: one that has a pair of quotes already gets a second
// pair, of which the reader strips one, while a mixed pair is left as it is.
const TWriteCase WriteCases[] = {
    { "UpdateKeepsPlaceSpellingAndSpacing", "; top\r\n[Main]\r\nFirst = old value \r\nSecond=2\r\n",
        { Write("main", "FIRST", "new") }, "; top\r\n[Main]\r\nFirst = new\r\nSecond=2\r\n" },
    { "NewKeyAfterLastEntry", "[a]\r\nx=1\r\n; note\r\n\r\n[b]\r\ny=2\r\n", { Write("a", "z", "3") },
        "[a]\r\nx=1\r\nz=3\r\n; note\r\n\r\n[b]\r\ny=2\r\n" },
    { "NewKeysKeepTheirOrder", "[a]\r\n\r\n", { Write("a", "k1", "1"), Write("a", "k2", "2") },
        "[a]\r\nk1=1\r\nk2=2\r\n\r\n" },
    { "NewKeyInSectionWithoutEntries", "[a]\r\n; only a comment\r\n[b]\r\n", { Write("a", "k", "v") },
        "[a]\r\nk=v\r\n; only a comment\r\n[b]\r\n" },
    { "NewSectionAtEndWithoutBlankLine", "[a]\r\nx=1\r\n\r\n", { Write("n", "k", "v"), Write("n", "j", "w") },
        "[a]\r\nx=1\r\n\r\n[n]\r\nk=v\r\nj=w\r\n" },
    { "NewFileUsesCrLf", std::nullopt, { Write("s", "k", "v") }, "[s]\r\nk=v\r\n" },
    { "LfFileKeepsLf", "[a]\nx=1\n", { Write("a", "y", "2"), Write("b", "k", "v") },
        "[a]\nx=1\ny=2\n[b]\nk=v\n" },
    { "CrFileKeepsCr", "[a]\rx=1\r", { Write("a", "y", "2") }, "[a]\rx=1\ry=2\r" },
    { "FirstLineEndIsTheFilesLineEnd", "[a]\nx=1\r\n", { Write("a", "y", "2") }, "[a]\nx=1\r\ny=2\n" },
    { "LastLineGetsALineEndWhenFollowed", "[a]\r\nx=1", { Write("a", "y", "2") }, "[a]\r\nx=1\r\ny=2\r\n" },
    { "LastLineUpdatedKeepsNoLineEnd", "[a]\r\nx=1", { Write("a", "x", "2") }, "[a]\r\nx=2" },
    { "LastHeaderGetsALineEndWhenFollowed", "[a]\r\n[b]", { Write("b", "k", "v") }, "[a]\r\n[b]\r\nk=v\r\n" },
    { "Utf8BomKept", "\xEF\xBB\xBF[a]\r\nx=1\r\n", { Write("a", "x", "2") }, "\xEF\xBB\xBF[a]\r\nx=2\r\n" },
    { "Utf16LeKept", Utf16LeFile(u"[s]\r\nk=\u00e9\r\n"),
        { Write("s", "k", "\xE2\x82\xAC"), Write("s", "n", "\xF0\x9F\x98\x80") },
        Utf16LeFile(u"[s]\r\nk=\u20ac\r\nn=\U0001F600\r\n") },
    { "SectionMatchedIgnoringCase", "[Main]\r\nkey=1\r\n", { Write("MAIN", "KEY", "2") },
        "[Main]\r\nkey=2\r\n" },
    { "NamesWrittenTrimmed", std::nullopt, { Write(" s\t", "\tk ", "v") }, "[s]\r\nk=v\r\n" },
    { "ValuesQuotedWhereReadingWouldChangeThem", "[s]\r\n",
        { Write("s", "a", " lead"), Write("s", "b", "trail\t"), Write("s", "c", "\"q\""),
            Write("s", "d", "'q'"), Write("s", "e", "\"x'"), Write("s", "f", "\""), Write("s", "g", ""),
            Write("s", "h", "a \"b\" c"), Write("s", "i", "  ") },
        "[s]\r\na=\" lead\"\r\nb=\"trail\t\"\r\nc=\"\"q\"\"\r\nd=\"'q'\"\r\ne=\"x'\r\nf=\"\r\ng=\r\n"
        "h=a \"b\" c\r\ni=\"  \"\r\n" },
    { "DuplicateKeyUpdatesFirst", "[s]\r\nk=1\r\nk=2\r\n", { Write("s", "k", "3") },
        "[s]\r\nk=3\r\nk=2\r\n" },
    { "DuplicateSectionFirstGetsKey", "[s]\r\na=1\r\n[t]\r\n[S]\r\nb=2\r\n", { Write("s", "c", "3") },
        "[s]\r\na=1\r\nc=3\r\n[t]\r\n[S]\r\nb=2\r\n" },
    { "UpdateDropsTextAfterNul", "[s]\r\nk=ab\0cd\r\n"s, { Write("s", "k", "x") }, "[s]\r\nk=x\r\n" },
    { "DeleteKeyRemovesItsLine", "[s]\r\na=1\r\nb=2\r\n; c\r\n", { Delete("s", "A") },
        "[s]\r\nb=2\r\n; c\r\n" },
    { "DeleteKeyRemovesEveryEntryOfIt", "[s]\r\nk=1\r\nj=0\r\n K =2\r\n[t]\r\nk=3\r\n", { Delete("s", "k") },
        "[s]\r\nj=0\r\n[t]\r\nk=3\r\n" },
    { "DeleteLastLineWithoutLineEnd", "[s]\r\na=1\r\nb=2", { Delete("s", "b") }, "[s]\r\na=1\r\n" },
    { "NewKeyAfterDeletionGoesAfterLastLiveEntry", "[s]\r\na=1\r\n; about b\r\nb=2\r\n",
        { Delete("s", "b"), Write("s", "c", "3") }, "[s]\r\na=1\r\nc=3\r\n; about b\r\n" },
    { "EraseRemovesEveryOccurrence", "[a]\r\nx=1\r\n; about b\r\n[b]\r\ny=2\r\n\r\n[A]\r\nz=3\r\n[c]\r\n",
        { Erase("a") }, "[b]\r\ny=2\r\n\r\n[c]\r\n" },
    { "EraseThenWriteKeepsThePlace", "[a] ; x\r\nx=1\r\n; about x\r\n[b]\r\n",
        { Erase("a"), Write("A", "y", "2") }, "[a] ; x\r\ny=2\r\n[b]\r\n" },
    { "EraseThenWriteRevivesOnlyTheFirst", "[a]\r\nx=1\r\n[b]\r\n[A]\r\nz=1\r\n",
        { Erase("a"), Write("a", "k", "v"), Write("a", "j", "w") }, "[a]\r\nk=v\r\nj=w\r\n[b]\r\n" },
    { "EraseTwiceThenWrite", "[a]\r\nx=1\r\n[b]\r\n",
        { Erase("a"), Write("a", "k", "v"), Erase("a"), Write("a", "j", "w") }, "[a]\r\nj=w\r\n[b]\r\n" },
    { "EraseLastSectionThenWrite", "[a]\r\n[b]\r\nx=1", { Erase("b"), Write("b", "y", "2") },
        "[a]\r\n[b]\r\ny=2\r\n" },
    { "EraseLinesBeforeFirstHeader", "k=1\r\n; c\r\n[s]\r\n", { Erase("") }, "[s]\r\n" },
    { "WriteBeforeFirstHeader", "[s]\r\n", { Write("", "k", "1") }, "k=1\r\n[s]\r\n" },
    { "WriteBeforeFirstHeaderAfterBom", "\xEF\xBB\xBF[s]\r\n", { Write("", "k", "1") },
        "\xEF\xBB\xBFk=1\r\n[s]\r\n" },
};

class IniWrite : public IniFileTest, public testing::WithParamInterface<TWriteCase> { };

TEST_P(IniWrite, ChangesOnlyWhatTheOperationsSay)
{
    const TWriteCase& c = GetParam();
    const std::string path = Path();
    if (c.Before)
        Put(*c.Before);
    TIniFile ini(path);
    Apply(ini, c.Ops);
    // Each row must change something; operations that change nothing belong in NoChangeCases,
    // whose test expects the opposite.
    EXPECT_TRUE(ini.Modified());
    // The edits stay in memory until UpdateFile, so the file must still have its old bytes at this
    // point.
    if (c.Before) {
        EXPECT_EQ(xkttest::ReadFile(path), *c.Before) << "written before UpdateFile";
    }
    ini.UpdateFile();
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(xkttest::ReadFile(path), c.After);
    // A file other than lang.ini in the folder would be a temporary one left over from the
    // write-back.
    EXPECT_EQ(FolderEntries(Dir.Path), std::vector<std::string> { "lang.ini" });
}

INSTANTIATE_TEST_SUITE_P(Rules, IniWrite, testing::ValuesIn(WriteCases),
    [](const testing::TestParamInfo<TWriteCase>& info) { return std::string(info.param.Name); });

struct TNoChangeCase {
    const char* Name;
    std::vector<TOp> Ops;
};

// All rows run against one fixed file. What counts is the value as read, not the bytes: "k = v "
// reads as v, so writing v is no change, and q is stored in quotes but reads as a blank and v. The
// last row erases the lines before the first header, of which the file has none.
const TNoChangeCase NoChangeCases[] = {
    { "SameValue", { Write("S", "K", "v") } },
    { "SameValueAsReadThroughQuotes", { Write("s", "q", " v") } },
    { "DeleteMissingKey", { Delete("s", "nokey") } },
    { "DeleteInMissingSection", { Delete("nosection", "k") } },
    { "EraseMissingSection", { Erase("nosection") } },
    { "EraseNothingBeforeFirstHeader", { Erase("") } },
};

class IniNoChange : public IniFileTest, public testing::WithParamInterface<TNoChangeCase> { };

TEST_P(IniNoChange, DoesNotRewriteTheFile)
{
    const std::string bytes = "[s]\r\nk = v \r\nq=\" v\"\r\n";
    const std::string path = Put(bytes);
    // Sets the time back by an hour, so that a rewrite shows in the time even on a file system
    // whose clock is coarse.
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) - std::chrono::hours(1));
    const TFileIdentity before = Identity(path);
    TIniFile ini(path);
    Apply(ini, GetParam().Ops);
    EXPECT_FALSE(ini.Modified());
    EXPECT_TRUE(ini.PendingChanges().empty());
    ini.UpdateFile();
    EXPECT_EQ(xkttest::ReadFile(path), bytes);
    EXPECT_TRUE(Identity(path) == before) << "the file was replaced";
}

INSTANTIATE_TEST_SUITE_P(Rules, IniNoChange, testing::ValuesIn(NoChangeCases),
    [](const testing::TestParamInfo<TNoChangeCase>& info) { return std::string(info.param.Name); });

// UpdateFile without a pending change must not create the file, not even an empty one.
TEST_F(IniFileTest, NoChangeOnMissingFileCreatesNothing)
{
    TIniFile ini(Path());
    ini.DeleteKey("s", "k");
    ini.EraseSection("s");
    ini.UpdateFile();
    EXPECT_FALSE(std::filesystem::exists(Path()));
}

// The other half of the quoting rule in WriteCases: whatever WriteString accepts must come back
// unchanged from a new accessor. The values are those that trimming, quotes, comments, headers or
// a second \"=\" could spoil, and one long enough to outgrow small buffers.
TEST_F(IniFileTest, ValuesReadBackAsWritten)
{
    const std::string values[] = { "", " ", "\t", "  lead", "trail  ", " both ", "\"", "\"\"", "''", "\"a\"",
        "'a'", "\"a' ", "\"a\" \"b\"", "a=b", "; not a comment", "[not a header]", "x ; y", "\x80\xFF\x01",
        std::string(70000, 'v') };
    for (const std::string& value : values) {
        const std::string path = Path();
        // Removed each time, so that each value goes into a new file and not over the line of the
        // one before.
        std::filesystem::remove(path);
        {
            TIniFile ini(path);
            ini.WriteString("s", "k", value);
            // A second entry after the value shows that the value's line ends where it should.
            ini.WriteString("s", "after", "1");
            ini.UpdateFile();
        }
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("s", "k", "<absent>"), value) << xkttest::ReadFile(path);
        EXPECT_EQ(SectionValues(ini, "s"), (std::vector<std::string> { "k=" + value, "after=1" }));
    }
}

// Four of the eight calls are recorded. The second write of 2 finds the value already there, s has
// no key named missing and none named J, and t is already erased the second time. The recorded
// names are trimmed: " j\t" appears as j.
TEST_F(IniFileTest, PendingChangesAreRecordedAsOperations)
{
    TIniFile ini(Put("[s]\r\nk=1\r\n[t]\r\n"));
    ini.WriteString(" s ", "k", "2");
    ini.WriteString("s", "k", "2");
    ini.DeleteKey("s", "missing");
    ini.WriteString("n", " j\t", "x");
    ini.DeleteKey("S", "J");
    ini.DeleteKey("n", "j");
    ini.EraseSection("\tt");
    ini.EraseSection("t");
    const std::vector<TIniChange>& changes = ini.PendingChanges();
    ASSERT_EQ(changes.size(), 4u);
    // Looks at all four fields, so that a deletion or an erasure that carried a leftover key or
    // value would fail too.
    auto same = [](const TIniChange& c, TKind kind, const char* s, const char* k, const char* v) {
        return c.Kind == kind && c.Section == s && c.Key == k && c.Value == v;
    };
    EXPECT_TRUE(same(changes[0], TKind::WriteString, "s", "k", "2"));
    EXPECT_TRUE(same(changes[1], TKind::WriteString, "n", "j", "x"));
    EXPECT_TRUE(same(changes[2], TKind::DeleteKey, "n", "j", ""));
    EXPECT_TRUE(same(changes[3], TKind::EraseSection, "t", "", ""));
}

// Large sections are read on threads of their own; whatever the sections
// are (looked at before, named twice, missing, the lines before the first
// header, one read in several pieces, the file's last line without a line
// break), the file and the changes recorded are those of DeleteKey in turn.
TEST_F(IniFileTest, DeleteKeysDoesWhatDeleteKeyInTurnDoes)
{
    // The text has eight large sections of 3000 keys each, except big3 with 12000 and a Dup line
    // at every hundredth key, 120 in all. Then big2 repeats k5 with other spacing and has a
    // comment that merely looks like k7, so the first must go and the second must stay.
    std::string bytes = "pre=0\r\nk1=pre\r\n";
    for (int s = 0; s < 8; ++s) {
        bytes += "[big" + std::to_string(s) + "]\r\n";
        for (int i = 0; i < (s == 3 ? 12000 : 3000); ++i) {
            bytes += Numbered('k', i) + "=value of " + std::to_string(i) + "\r\n";
            if (s == 3 && i % 100 == 0)
                bytes += "Dup=" + std::to_string(i) + "\r\n";
        }
        if (s == 2)
            bytes += "k5 = again\r\n; k7=comment\r\n";
    }
    bytes += "[small]\r\nk7=1\r\nkeep=1\r\nk2999=last";
    const std::vector<std::string> sections
        = { "big0", " BIG1", "big1", "none", "", "small", "big2", "big3", "big4", "big5", "big6", "big7" };
    // The keys are named as carelessly as the sections: in another case, with blanks around them,
    // one that does not exist and k1 twice. None of this may add a second record of the same
    // deletion.
    const std::vector<std::string> keys = { "k1", "K5", " k7 ", "missing", "k1", "k2999", "dup" };
    auto run = [&](const std::string& name, auto&& deleteAll) {
        const std::string path = Put(bytes, name);
        TIniFile ini(path);
        // A change made before the deletion, so that big0 has been read and edited when DeleteKeys
        // comes to it.
        ini.WriteString("big0", "added", "1");
        deleteAll(ini);
        std::vector<std::string> recorded;
        // Kind, section and key are joined into text, so that two lists of changes compare and
        // print in order; the order in which deletions are recorded is part of what must agree.
        for (const TIniChange& change : ini.PendingChanges())
            recorded.push_back(
                std::to_string(static_cast<int>(change.Kind)) + "|" + change.Section + "|" + change.Key);
        ini.UpdateFile();
        return std::make_pair(recorded, xkttest::ReadFile(path));
    };
    const auto inTurn = run("in-turn.ini", [&](TIniFile& ini) {
        for (const std::string& section : sections)
            for (const std::string& key : keys)
                ini.DeleteKey(section, key);
    });
    const auto atOnce = run("at-once.ini", [&](TIniFile& ini) { ini.DeleteKeys(sections, keys); });
    EXPECT_EQ(atOnce.first, inTurn.first);
    // Compared inside EXPECT_TRUE, since EXPECT_EQ would print two large files on a failure.
    EXPECT_TRUE(atOnce.second == inTurn.second) << "the files differ";
    // The sum is 37: one write, four keys (k1, k5, k7, k2999) from each of eight sections, and
    // four more. Repeated lines of one key count as one deletion, so the 120 Dup lines add just
    // one.
    EXPECT_EQ(atOnce.first.size(), 1u + 8 * 4 + 1 + 1 + 2)
        << "the write, four keys from each large section, dup from big3, k1 "
           "from the lines before the first header, k7 and k2999 from small";
    EXPECT_EQ(atOnce.second.find("Dup="), std::string::npos);
    // The last line of the file, k2999=last, had no line break; with it gone, the text ends in the
    // break of the line before.
    EXPECT_TRUE(atOnce.second.ends_with("[small]\r\nkeep=1\r\n"));
    EXPECT_EQ(atOnce.second.find("k5 = again"), std::string::npos);
    EXPECT_NE(atOnce.second.find("; k7=comment"), std::string::npos);

    // Asks the same sections for keys that none of them has, so the accessor must stay unmodified
    // and UpdateFile must leave the file alone.
    const std::string path = Put(bytes, "nothing.ini");
    const auto before = Identity(path);
    TIniFile ini(path);
    ini.DeleteKeys(sections, { "missing", "k99999" });
    EXPECT_FALSE(ini.Modified());
    ini.UpdateFile();
    EXPECT_TRUE(Identity(path) == before) << "a deletion of nothing replaced the file";
}

// A section that only lost lines to DeleteKeys is written back as its text
// without them, also where a removed line or its CR LF runs across the
// pieces the write-back reads the file in (1 MiB), whatever its line break,
// and where it is the file's last line, without one.
TEST_F(IniFileTest, DeleteKeysLeavesOutLinesThatRunAcrossThePiecesRead)
{
    const std::size_t piece = std::size_t(1) << 20;
    const std::string start = "[a]\r\nkeep=1\r\n";
    // Places the CR of this line at the last byte of the first piece and its LF at the first byte
    // of the second. The start takes 13 bytes and "gone=" takes 5, so 1048576 - 1 - 13 - 5 =
    // 1048557 letters fill up to index 1048575, where the CR then stands.
    std::string bytes = start + "gone=" + std::string(piece - 1 - start.size() - 5, 'x') + "\r\n";
    ASSERT_EQ(bytes[piece - 1], '\r');
    // The second "gone" line is longer than a whole piece, so it crosses an edge wherever it
    // begins. The sections end their lines in CR LF, CR and LF in turn, c has the key twice in
    // different case, and in d it is the last line without a break.
    bytes += "keep=2\r[b]\rgone=" + std::string(piece, 'y') + "\rkeep=3\n[c]\ngone=z\nGONE=twice\nkeep=4\n"
        + "[d]\nkeep=5\ngone=last";
    const std::vector<std::string> sections = { "a", "b", "c", "d" };
    auto run = [&](const std::string& name, auto&& deleteAll) {
        const std::string path = Put(bytes, name);
        TIniFile ini(path);
        deleteAll(ini);
        ini.UpdateFile();
        return xkttest::ReadFile(path);
    };
    const std::string atOnce
        = run("at-once.ini", [&](TIniFile& ini) { ini.DeleteKeys(sections, { "gone" }); });
    const std::string inTurn = run("in-turn.ini", [&](TIniFile& ini) {
        for (const std::string& section : sections)
            ini.DeleteKey(section, "gone");
    });
    // Compared with the exact text first; agreement with DeleteKey alone would not show a mistake
    // that both ways share.
    EXPECT_EQ(atOnce, "[a]\r\nkeep=1\r\nkeep=2\r[b]\rkeep=3\n[c]\nkeep=4\n[d]\nkeep=5\n");
    EXPECT_TRUE(atOnce == inTurn) << "the files differ";
}

// Deletions from many tiny sections are recorded as the lines they remove:
// reads, later edits and deletions of those sections, the changes listed
// and their second application to a file another writer changed are those
// of DeleteKey in turn, with the sections read from the file held open
// (headers a small share of it) or from its whole text.
TEST_F(IniFileTest, DeletionsFromTinySectionsActAsDeleteKeyInTurn)
{
    // The padding changes how much of the file its headers make up: without it they are a large
    // part of these tiny sections, with 203 more bytes in each they are a small one. That picks
    // between the two ways of reading named above.
    for (const std::string& padding : { std::string(), "; " + std::string(200, '.') + "\n" }) {
        std::string bytes = "top=1\n";
        std::vector<std::string> sections;
        for (int s = 0; s < 300; ++s) {
            sections.push_back(Numbered('L', s) + ".Form");
            bytes += "[" + sections.back() + "]\nA.C=a" + std::to_string(s) + "\n; A.C=note\nB.C = b\n"
                + padding;
            // Every third section has the key twice in different case; both lines must go, with
            // one deletion recorded for the two.
            if (s % 3 == 0)
                bytes += "a.c=again\n";
        }
        // Opens section 7 a second time. Reading and deleting go by the first section of a name,
        // so this line must still be in the file at the end.
        bytes += "[" + sections[7] + "]\nA.C=hidden\n";
        const std::vector<std::string> keys = { "A.C", "missing", "a.c" };
        auto run = [&](const std::string& name, bool changedMeanwhile, auto&& deleteAll) {
            const std::string path = Put(bytes, name);
            TIniFile ini(path);
            deleteAll(ini);
            std::vector<std::string> seen = { ini.ReadString(sections[3], "A.C", "<absent>"),
                ini.ReadString(sections[3], "B.C", "<absent>") };
            // Edits on top of the deletions: a deleted key is written again, another key of a
            // section with deletions is changed, and a second DeleteKeys removes the key just
            // written. Five changes come of it: two writes, B.C from section 6, and B.C and A.C
            // from section 4. A.C of section 6 is gone already and adds none.
            ini.WriteString(sections[4], "A.C", "back");
            ini.WriteString(sections[5], "B.C", "changed");
            ini.DeleteKeys({ sections[6], sections[4] }, { "B.C", "A.C" });
            for (const TIniChange& change : ini.PendingChanges())
                seen.push_back(std::to_string(static_cast<int>(change.Kind)) + "|" + change.Section + "|"
                    + change.Key + "|" + change.Value);
            // Another accessor replaces the file while the changes are pending, so UpdateFile has
            // to apply them to the new text and cannot use the lines it found in the old one.
            if (changedMeanwhile) {
                TIniFile writer(path);
                writer.WriteString("other", "k", "theirs");
                writer.UpdateFile();
            }
            ini.UpdateFile();
            seen.push_back(xkttest::ReadFile(path));
            return seen;
        };
        for (const bool changedMeanwhile : { false, true }) {
            SCOPED_TRACE(changedMeanwhile ? "another writer changed the file" : "the file as it was read");
            const auto inTurn = run("in-turn.ini", changedMeanwhile, [&](TIniFile& ini) {
                for (const std::string& section : sections)
                    for (const std::string& key : keys)
                        ini.DeleteKey(section, key);
            });
            const auto atOnce = run("at-once.ini", changedMeanwhile, [&](TIniFile& ini) {
                // Split into two calls, so that the second has to add to the deletions the first
                // one recorded.
                ini.DeleteKeys(std::vector<std::string>(sections.begin(), sections.begin() + 150), keys);
                ini.DeleteKeys(std::vector<std::string>(sections.begin() + 150, sections.end()), keys);
            });
            EXPECT_EQ(atOnce, inTurn);
            // The sum is 308, and the first 302 entries are the same in both file variants; a
            // wrong sum would mean that the loop over the changes and the edits above no longer
            // fit together.
            EXPECT_EQ(atOnce.size(), 2u + 300 + 5 + 1)
                << "the reads, A.C from each section, five changes, the file";
            EXPECT_EQ(atOnce[0], "<absent>");
            // Joins the end of the first section to the header of the second. Section 0 had an a.c
            // line in that gap, so finding this text shows that the line is gone and that the
            // comment and the spacing of B.C are kept.
            EXPECT_NE(
                atOnce.back().find("; A.C=note\nB.C = b\n" + padding + "[" + sections[1]), std::string::npos);
            EXPECT_NE(atOnce.back().find("A.C=hidden"), std::string::npos);
        }
    }
}

// Changes that no UpdateFile wrote are lost with the accessor, so callers must write back
// themselves or use WithIniFile.
TEST_F(IniFileTest, DestructorNeverWrites)
{
    const std::string path = Put("[s]\r\nk=1\r\n");
    {
        TIniFile ini(path);
        ini.WriteString("s", "k", "2");
        ini.EraseSection("s");
    }
    EXPECT_EQ(xkttest::ReadFile(path), "[s]\r\nk=1\r\n");
}

// The writes spread over ten sections by i % 10, and every second key is deleted again. That makes
// 10000 + 5000 = 15000 recorded changes, held in memory until one UpdateFile.
TEST_F(IniFileTest, ThousandsOfChangesCostOneWriteBack)
{
    const std::string path = Put("[keep]\r\nk=1\r\n");
    auto section = [](int i) { return Numbered('s', i % 10); };
    TIniFile ini(path);
    for (int i = 0; i < 10000; ++i)
        ini.WriteString(section(i), Numbered('k', i), std::to_string(i));
    for (int i = 0; i < 10000; i += 2)
        ini.DeleteKey(section(i), Numbered('k', i));
    EXPECT_EQ(ini.PendingChanges().size(), 15000u);
    EXPECT_EQ(xkttest::ReadFile(path), "[keep]\r\nk=1\r\n");
    ini.UpdateFile();
    TIniFile reread(path);
    // Ten new sections and keep. The even sections lost all their keys, as i and i % 10 are even
    // together, but their headers stay and count.
    EXPECT_EQ(Sections(reread).size(), 11u);
    for (int i = 0; i < 10000; ++i)
        EXPECT_EQ(reread.ReadString(section(i), Numbered('k', i), "<absent>"),
            i % 2 ? std::to_string(i) : "<absent>");
    // Section s1 got the keys 1, 11, 21 and so on, all odd, so none of its 1000 was deleted.
    EXPECT_EQ(SectionValues(reread, "s1").size(), 1000u);
}

// A file above 32 MB is read in pieces on several threads, and for a
// write-back into a mapping of its own, not the heap.
TEST_F(IniFileTest, FileOfTensOfMegabytesReadsAndWritesBack)
{
    const std::string value(1000, 'v');
    std::string bytes;
    int sections = 0;
    // Goes just past 33 MiB, so the file is over the size at which the other way of reading sets
    // in. The last section is used below because it lies at the far end of the text.
    while (bytes.size() < (std::size_t(33) << 20))
        bytes += "[" + Numbered('s', sections++) + "]\r\nk=" + value + "\r\n";
    const std::string path = Put(bytes);
    const std::string last = Numbered('s', sections - 1);
    {
        TIniFile ini(path);
        EXPECT_EQ(Sections(ini).size(), static_cast<std::size_t>(sections));
        EXPECT_EQ(ini.ReadString(last, "k", ""), value);
        ini.WriteString(last, "k", "changed");
        ini.UpdateFile();
    }
    TIniFile reread(path);
    EXPECT_EQ(reread.ReadString(last, "k", ""), "changed");
    EXPECT_EQ(reread.ReadString(Numbered('s', 0), "k", ""), value);
    // The difference is exact: 1000 bytes of value went and the 7 letters of "changed" came, and
    // not a byte else moved.
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size() - value.size() + 7);
}

// A section's blank and comment lines cost no memory of their own: reading
// and changing a section of 4 MB of them keeps the heap within about
// twice the file (it cost about 100 bytes per line).
TEST_F(IniFileTest, BlankAndCommentLinesCostNoMemoryOfTheirOwn)
{
#if !defined(__GLIBC__)
    GTEST_SKIP() << "the heap is measured with glibc's mallinfo2";
#else
    std::string bytes = "[s]\n";
    for (int i = 0; i < 1'000'000; ++i)
        bytes += i % 2 ? "\n" : ";c\n";
    bytes += "k=v\n";
    const std::string path = Put(bytes);
    // Taken after the test's own text exists, so that the difference is what the accessor
    // allocates for reading and changing.
    const std::size_t before = ::mallinfo2().uordblks;
    // Where another allocator stands in for glibc's, the counter stays at zero and the bound below
    // would mean nothing.
    if (before == 0)
        GTEST_SKIP() << "this allocator does not report to mallinfo2";
    TIniFile ini(path);
    EXPECT_EQ(SectionValues(ini, "s"), std::vector<std::string> { "k=v" });
    ini.WriteString("s", "n", "1");
    const std::size_t used = ::mallinfo2().uordblks - before;
    // The bound is twice the file plus 1 MiB for whatever does not grow with it. A record for each
    // of the million short lines would go far past it.
    EXPECT_LT(used, 2 * bytes.size() + (std::size_t(1) << 20))
        << used << " bytes for a file of " << bytes.size();
    ini.UpdateFile();
    EXPECT_EQ(TIniFile(path).ReadString("s", "n", ""), "1");
    // The file grows by just the line "n=1" and its LF, four bytes.
    EXPECT_EQ(std::filesystem::file_size(path), bytes.size() + 4);
#endif
}

// As measured under Wine (README, Reliability): a UTF-16BE file with its
// mark reads as UTF-16 and is written back in UTF-16BE; one without a mark
// reads as ANSI bytes, and since a write would mix two encodings it is
// refused, the file left as it was.
TEST_F(IniFileTest, Utf16BigEndianKeepsItsEncodingAndUnmarkedUtf16IsNotWritten)
{
    // Writes the mark FE FF and then each unit with its high byte first. It takes UTF-16 units, so
    // a character outside the basic plane would need its two surrogates in the text.
    auto bigEndian = [](std::u16string_view text) {
        std::string bytes = "\xFE\xFF";
        for (char16_t unit : text) {
            bytes += static_cast<char>(unit >> 8);
            bytes += static_cast<char>(unit & 0xFF);
        }
        return bytes;
    };
    const std::string path = Put(bigEndian(u"[s]\r\nk=v\u00E4\r\n"));
    {
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("s", "k", ""), "v\xC3\xA4");
        ini.WriteString("s", "n", "\xC3\xBC");
        ini.UpdateFile();
    }
    EXPECT_EQ(xkttest::ReadFile(path), bigEndian(u"[s]\r\nk=v\u00E4\r\nn=\u00FC\r\n"));

    // Cuts off the two bytes of the mark and leaves UTF-16LE text that nothing announces. Read
    // byte by byte, each letter has a NUL after it, so neither the name s nor the key k is found.
    const std::string unmarked = Utf16LeFile(u"[s]\r\nk=v\r\n").substr(2);
    const std::string plain = Put(unmarked, "unmarked.ini");
    TIniFile ini(plain);
    EXPECT_EQ(ini.ReadString("s", "k", "<absent>"), "<absent>")
        << "read as ANSI bytes, as the platform reads it";
    // The write itself is accepted; the refusal comes from UpdateFile.
    ini.WriteString("s", "k", "x");
    try {
        ini.UpdateFile();
        // ADD_FAILURE and not FAIL, which would leave the test here and skip the check of the
        // file's bytes at the end.
        ADD_FAILURE() << "a UTF-16 file without a mark was written";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(),
            "Unable to write to " + plain
                + ": the file looks like UTF-16 without a byte-order mark, which the platform reads as ANSI "
                  "text; "
                  "a write would mix two encodings");
    }
    EXPECT_EQ(xkttest::ReadFile(plain), unmarked);
}

// Comment lines of exactly `length` bytes (at least 3).
std::string CommentLines(std::size_t length)
{
    // Full lines are 100 bytes long: the semicolon, 97 letters and CR LF. They stop while more
    // than 3 bytes are left, so the last line has room for its semicolon and break, and the
    // subtraction cannot go below zero. A length of 250 gives two full lines and one of 50 bytes
    // with 47 letters.
    std::string lines;
    while (length - lines.size() > 103)
        lines += ";" + std::string(97, 'c') + "\r\n";
    lines += ";" + std::string(length - lines.size() - 3, 'c') + "\r\n";
    return lines;
}

// Values is one longer than Sections: Values[0] holds the lines before the first header, and
// Values[i + 1] belongs to Sections[i].
struct TFileReading {
    std::vector<std::string> Sections;
    std::vector<std::vector<std::string>> Values; // of "" and then of each section
};

// Reads the whole file through the public list functions, so two readings are equal when a caller
// could not tell the files apart by them.
TFileReading ReadAll(const TIniFile& ini)
{
    TFileReading reading { Sections(ini), { SectionValues(ini, "") } };
    for (const std::string& section : reading.Sections)
        reading.Values.push_back(SectionValues(ini, section));
    return reading;
}

// Every kind of line break, header and near-header, so that the edge of the
// read buffer can be put on each of their bytes in turn.
const std::string EdgeText = "a=1\r\n"
                             "  [One]\r\n"
                             "k=v[x]\r\n"
                             "[Two] tail ] \n"
                             "k2 = 2\n"
                             "\t[NoClose\r"
                             "x=y\r"
                             "[Three]\r\r\n"
                             "z=[not a header]\n"
                             "[]\n"
                             "e=1\n"
                             "[one]\r\n"
                             "dup=1\r\n"
                             "[Four]\r\n"
                             "last=[1]";

TEST_F(IniFileTest, ReadsTheSameWhereverTheBufferEdgeFalls)
{
    // The reading to compare with comes from a short file with the same text. The comment line in
    // front stands for the long run of comments used below, which adds no entry either.
    const TFileReading expected = ReadAll(TIniFile(Put(";\r\n" + EdgeText)));
    // Checks the pattern itself, so that two equally wrong readings cannot agree. The second name
    // runs to the last bracket, \"Two] tail\"; [NoClose opens nothing, so x=y still belongs to
    // that section; [] has no name to list, and [one] repeats One.
    ASSERT_EQ(expected.Sections, (std::vector<std::string> { "One", "Two] tail", "Three", "Four" }));
    ASSERT_EQ(expected.Values[0], (std::vector<std::string> { "a=1" }));
    ASSERT_EQ(expected.Values[2], (std::vector<std::string> { "k2=2", "x=y" }));
    for (const std::string& mark : { ""s, "\xEF\xBB\xBF"s }) {
        for (std::size_t at = 0; at <= EdgeText.size(); ++at) {
            SCOPED_TRACE("edge at byte " + std::to_string(at) + (mark.empty() ? "" : " after a BOM"));
            // Makes the comments shorter by one byte each time, so that without a BOM the file
            // offset IniReadBufferSize falls just before EdgeText[at]. Over the loop the edge
            // passes between every two bytes, also inside each CR LF; a BOM moves the text on by
            // three.
            const std::string path = Put(mark + CommentLines(vcl::IniReadBufferSize - at) + EdgeText);
            const TFileReading reading = ReadAll(TIniFile(path));
            EXPECT_EQ(reading.Sections, expected.Sections);
            EXPECT_EQ(reading.Values, expected.Values);
        }
    }
}

// A large file is scanned in stretches on several threads: wherever the edge
// between two falls, the sections on both sides read as in the text alone.
// The comment lines that put the edge there are a section of their own, so
// that no test reads them more than once.
TEST_F(IniFileTest, ReadsTheSameWhereverTheEdgeBetweenStretchesFalls)
{
    const TFileReading alone = ReadAll(TIniFile(Put(EdgeText)));
    // Built once, as it is the same for all edges: the header line takes 7 bytes and the comments
    // IniScanRangeSize - 4096, which leaves 4089 bytes to the edge. The short comments added in
    // the loop use up what is left, less the bytes of EdgeText that go before the edge.
    const std::string pad = "[pad]\r\n" + CommentLines(vcl::IniScanRangeSize - 4096);
    for (const std::string& mark : { ""s, "\xEF\xBB\xBF"s }) {
        for (std::size_t at = 0; at < EdgeText.size(); ++at) {
            SCOPED_TRACE("edge at byte " + std::to_string(at) + (mark.empty() ? "" : " after a BOM"));
            TIniFile ini(Put(mark + pad + CommentLines(vcl::IniScanRangeSize - pad.size() - at) + EdgeText));
            std::vector<std::string> sections = Sections(ini);
            ASSERT_FALSE(sections.empty());
            // The filler is a section of its own, and the a=1 at the start of EdgeText falls into
            // it. It is taken off the list before comparing and its values are not compared.
            EXPECT_EQ(sections.front(), "pad");
            sections.erase(sections.begin());
            EXPECT_EQ(sections, alone.Sections);
            // The index is one higher in alone.Values, whose first element holds the lines before
            // the first header.
            for (std::size_t i = 0; i < sections.size(); ++i)
                EXPECT_EQ(SectionValues(ini, sections[i]), alone.Values[i + 1]);
        }
    }
}

// Headers another reader found in the file are taken in place of a scan,
// once, while they are offered, by an accessor of the file of that name,
// and only while it is the file they were found in. The headers offered
// name "Two" where "One" stands, which only a scan of the file would see.
// Where the accessor reads the file whole (Windows), it finds the headers in
// its own text and takes none.
TEST_F(IniFileTest, OfferedHeadersAreTakenOnlyFromTheFileTheyWereFoundIn)
{
    const std::string text = "[One]\r\na=1\r\n";
    const std::string path = Put(text);
    // Makes an offer that lasts as long as the returned object. The header it names has the length
    // of the real one, and the end and the line break fit the file as well, so just the name tells
    // whether the offer or a scan was used.
    auto offer = [&](const std::string& fileName) {
        vcl::TScannedHeaders headers;
        vcl::StoreHeader(headers.Store, 0, "[Two]\r\n");
        headers.Count = 1;
        headers.FirstBreak = vcl::TLineBreak::CrLf;
        headers.End = text.size();
        return std::make_unique<vcl::TOfferedIniHeaders>(
            fileName, vcl::TReadFile::Open(path)->Stamp(), 0, std::move(headers));
    };
    const std::vector<std::string> scanned { "One" };
    {
        const auto offered = offer(path);
        const TIniFile ini(path);
        // The accessor that takes the offer lists the false name Two. The next one on the same
        // path finds the offer used up, though it still exists, and scans.
        EXPECT_EQ(Sections(ini), vcl::CanReplaceOpenFiles() ? std::vector<std::string> { "Two" } : scanned);
        EXPECT_EQ(Sections(TIniFile(path)), scanned);
    }
    {
        const auto offered = offer(path + ".other");
        EXPECT_EQ(Sections(TIniFile(path)), scanned);
    }
    // The returned object is not kept, so it is destroyed at the end of this statement and its
    // offer ends with it.
    offer(path);
    EXPECT_EQ(Sections(TIniFile(path)), scanned);
    {
        const auto offered = offer(path);
        // Path and bytes stay the same and just the file behind them is another, so the offer has
        // to be turned down by the stamp.
        std::filesystem::rename(Put(text, "new.ini"), path); // another file of the same text
        EXPECT_EQ(Sections(TIniFile(path)), scanned);
    }
}

// The accessor that took them tells what its write-backs wrote anew, and
// the stamp of the file it wrote; the sections it copied it does not name,
// but a section that lost lines to DeleteKeys, copied around them, it does.
TEST_F(IniFileTest, AnAccessorOfOfferedHeadersRecordsWhatItWritesAnew)
{
    const std::string text = "[One]\r\na=1\r\n[Two]\r\nb=2\r\n[Three]\r\nc=3\r\n[Five]\r\ngone=1\r\ne=6\r\n";
    const std::string path = Put(text);
    vcl::TScannedHeaders headers;
    // Each header is stored with its offset in the text, in file order, as a scan would find it.
    for (const std::string& header : { "[One]\r\n"s, "[Two]\r\n"s, "[Three]\r\n"s, "[Five]\r\n"s })
        vcl::StoreHeader(headers.Store, text.find(header), header);
    headers.Count = 4;
    headers.FirstBreak = vcl::TLineBreak::CrLf;
    headers.End = text.size();
    const vcl::TOfferedIniHeaders offered(path, vcl::TReadFile::Open(path)->Stamp(), 0, std::move(headers));
    TIniFile ini(path);
    // The accessor exists but has written nothing, so no stamp may be recorded yet.
    EXPECT_FALSE(offered.WriteBacks()->Written);
    // One change of each kind: a value changed, a section erased, one added at the end, and lines
    // deleted. DeleteKeys also names Two, which has no such key, so Two is copied and must not be
    // in the list below.
    ini.WriteString("Three", "c", "4");
    ini.EraseSection("One");
    ini.WriteString("Four", "d", "5");
    ini.DeleteKeys({ "Five", "Two" }, { "gone" });
    ini.UpdateFile();
    EXPECT_EQ(
        xkttest::ReadFile(path), "[Two]\r\nb=2\r\n[Three]\r\nc=4\r\n[Five]\r\ne=6\r\n[Four]\r\nd=5\r\n");
    if (!vcl::CanReplaceOpenFiles()) { // read whole: no headers taken, nothing recorded
        EXPECT_FALSE(offered.WriteBacks()->Written);
        return;
    }
    ASSERT_TRUE(offered.WriteBacks()->Written);
    // The stamp must be that of the file now at the path, not of the one the headers came from.
    // The names follow in file order, the erased One among them, with the new section last.
    EXPECT_EQ(*offered.WriteBacks()->Written, vcl::TReadFile::Open(path)->Stamp());
    EXPECT_EQ(offered.WriteBacks()->SectionsWrittenAnew,
        (std::vector<std::string> { "One", "Three", "Five", "Four" }));
}

// One thread per stretch of IniScanRangeSize, never more than the cores:
// a file of 500 MB on a machine of 15 cores was scanned on 62.
TEST(IniScanTest, StretchesAreOnePerRangeAndAtMostOnePerCore)
{
    // Expected values are built from the core count, so the test holds on a machine with a single
    // core too: there one byte past a range still gives one stretch, not two.
    const std::size_t cores = vcl::UsableCores();
    const std::size_t range = vcl::IniScanRangeSize;
    EXPECT_EQ(vcl::IniScanStretches(0), 1u);
    EXPECT_EQ(vcl::IniScanStretches(range), 1u);
    EXPECT_EQ(vcl::IniScanStretches(range + 1), std::min<std::size_t>(2, cores));
    EXPECT_EQ(vcl::IniScanStretches(cores * range), cores);
    // A file of 64 ranges for each core would need far more stretches than there are cores, so the
    // upper bound decides.
    EXPECT_EQ(vcl::IniScanStretches(64 * cores * range), cores);
}

// No line break near the edge: the edge moves to where one is.
TEST_F(IniFileTest, ALongLineAcrossTheEdgeBetweenStretchesReadsWhole)
{
    // The filler makes the text up to the bracket exactly IniScanRangeSize bytes long, so the edge
    // falls right before \"[x]\". Taken for the beginning of a line, that would be a header named
    // x; it belongs to the value, which goes on for another 1 MiB without a break.
    const std::string start = "[pad]\r\n[long]\r\nk=";
    const std::string value = std::string(vcl::IniScanRangeSize - start.size(), 'v') + "[x]"
        + std::string(std::size_t(1) << 20, 'v');
    TIniFile ini(Put(start + value + "\r\n[after]\r\nk=1\r\n"));
    EXPECT_EQ(Sections(ini), (std::vector<std::string> { "pad", "long", "after" }));
    EXPECT_EQ(ini.ReadString("long", "k", ""), value);
    EXPECT_EQ(ini.ReadString("after", "k", ""), "1");
}

// The header of the second section is itself longer than the buffer, so it has to be put together
// from more than one filling. Each line break is used once before a header, which is where a
// reader must recognise it.
TEST_F(IniFileTest, LinesLongerThanTheReadBufferReadWhole)
{
    const std::string longValue(3 * vcl::IniReadBufferSize, 'v');
    const std::string longName(vcl::IniReadBufferSize + 7, 'n');
    TIniFile ini(Put("[s]\r\nk=" + longValue + "\r\n[" + longName + "]\rj=2\r[t]\nm=3"));
    EXPECT_EQ(Sections(ini), (std::vector<std::string> { "s", longName, "t" }));
    EXPECT_EQ(ini.ReadString("s", "k", ""), longValue);
    EXPECT_EQ(ini.ReadString(longName, "j", ""), "2");
    EXPECT_EQ(ini.ReadString("t", "m", ""), "3");
    // A long line that is no header is read past, not kept; here its CR is
    // the last byte of a buffer, once of a CR LF and once alone.
    for (const char* lineBreak : { "\r\n", "\r" }) {
        // The comment is 2 * IniReadBufferSize - 1 bytes long, so together with its CR it fills
        // two buffers exactly, counted from the start of the line. The LF, if there is one, comes
        // with the next filling and must not pass for another line.
        const std::string comment = ";" + std::string(2 * vcl::IniReadBufferSize - 2, 'c');
        TIniFile past(Put("[s]\r\n" + comment + lineBreak + "[t]\r\nm=3"));
        EXPECT_EQ(Sections(past), (std::vector<std::string> { "s", "t" })) << lineBreak[1];
        EXPECT_EQ(past.ReadString("t", "m", ""), "3");
    }
}

// A section larger than the read buffer is listed from pieces of the file,
// not kept: with its lines broken across pieces, a CR LF on the edge, a line
// longer than the buffer and keys repeated in other spellings, it lists as
// the section kept after a look at it does, each key with its first value.
TEST_F(IniFileTest, ALargeSectionListsEachKeyWithItsFirstValueFromPiecesOfTheFile)
{
    struct TCase {
        const char* Name;
        std::string Break;
        // Written as blanks in front of the first entry, which reading trims away, so the expected
        // list stays the same.
        std::size_t Shift; // moves every line's place against the pieces' edges
        bool ManyHeaders; // headers past a quarter of the file: the text is held
    };
    const TCase cases[] = { { "LF", "\n", 0, false }, { "CR", "\r", 1, false }, { "CR LF", "\r\n", 0, false },
        { "CR LF moved by one", "\r\n", 1, false }, { "CR LF moved by two", "\r\n", 2, false },
        { "CR LF, text held", "\r\n", 0, true } };
    const std::string longValue(vcl::IniReadBufferSize + 5, 'v');
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string text = "[s]" + c.Break + std::string(c.Shift, ' ');
        std::vector<std::string> expected;
        // From i = 4000 on the keys come round again with a capital K. The entry for i = 4001 is
        // written \" K1 = v1.4001\", and the list must show K1=v1.1: its own spelling with the
        // value of the first k1, written when i was 1. Entry 300 of each round has a value longer
        // than the buffer.
        for (int i = 0; text.size() < 3 * vcl::IniReadBufferSize; ++i) {
            const int n = i % 4000;
            const std::string value = n == 300 ? longValue : Numbered('v', n) + "." + std::to_string(i);
            std::string key = Numbered(i < 4000 ? 'k' : 'K', n);
            text += (i % 2 ? " " + key + " = " : key + "=") + value + c.Break;
            if (i % 7 == 0)
                text += ";comment" + c.Break + c.Break;
            expected.push_back(
                key + "=" + (n == 300 ? longValue : Numbered('v', n) + "." + std::to_string(n)));
        }
        text += "[t]" + c.Break + "m=3" + c.Break;
        for (int i = 0; c.ManyHeaders && i < 100000; ++i)
            text += "[h" + std::to_string(i) + "]" + c.Break;
        const std::string path = Put(text);
        // Listed by an accessor that has read nothing yet, and asked for in another case. The
        // second accessor looks up a key first, so that it lists the section after having kept it;
        // both must give the same.
        EXPECT_EQ(SectionValues(TIniFile(path), "S"), expected);
        TIniFile looked(path);
        EXPECT_EQ(looked.ReadString("s", "k1", ""), "v1.1");
        EXPECT_EQ(SectionValues(looked, "s"), expected);
        EXPECT_EQ(SectionValues(looked, "t"), (std::vector<std::string> { "m=3" }));
    }
}

// A section's listing shows the deletions made since it was read, however
// they were recorded.
// Also from a section read in several pieces, the removed lines among
// repeated keys, as DeleteKey in turn leaves it.
TEST_F(IniFileTest, ReadSectionValuesListsWhatDeleteKeysLeft)
{
    // Section a has the key in both cases around another entry, so both lines must go and j=2 must
    // stay between them.
    const std::string path = Put("[a]\nk=1\nj=2\nK=3\n[b]\nk=4\nm=5\n");
    TIniFile ini(path);
    ini.DeleteKeys({ "a", "b" }, { "K" });
    EXPECT_EQ(SectionValues(ini, "a"), (std::vector<std::string> { "j=2" }));
    EXPECT_EQ(SectionValues(ini, "b"), (std::vector<std::string> { "m=5" }));

    std::string bytes = "[big]\r\n";
    // The names run to k19999 and then begin again, so k0 to k9999 stand there twice. Every third
    // line ends in LF and the others in CR LF, which puts lines of uneven length side by side.
    for (int i = 0; i < 30000; ++i)
        bytes += Numbered('k', i % 20000) + "=" + std::to_string(i) + (i % 3 ? "\r\n" : "\n");
    bytes += "[next]\r\nk5=next\r\n";
    const std::vector<std::string> keys = { "k5", "K19999", "k12000", "missing" };
    TIniFile atOnce(Put(bytes, "at-once.ini"));
    atOnce.DeleteKeys({ "big", "next" }, keys);
    TIniFile inTurn(Put(bytes, "in-turn.ini"));
    for (const char* section : { "big", "next" })
        for (const std::string& key : keys)
            inTurn.DeleteKey(section, key);
    const std::vector<std::string> left = SectionValues(atOnce, "big");
    // The keys remove four lines: k5 at entries 5 and 20005, K19999 and k12000 once each. The
    // fourth key does not exist.
    EXPECT_EQ(left.size(), 30000u - 4) << "k5 twice, K19999 and k12000 once";
    EXPECT_EQ(left, SectionValues(inTurn, "big"));
    EXPECT_EQ(SectionValues(atOnce, "next"), std::vector<std::string>());
}

// A writer renames its new file over the old one: what an open TIniFile
// reads stays the file it opened.
TEST_F(IniFileTest, ARenameOverTheFileLeavesWhatAnOpenReaderReads)
{
    const std::string path = Put("[a]\r\nk=1\r\n[b]\r\nk=1\r\n");
    TIniFile reader(path);
    // Reads a first and leaves b alone, so the later read of b comes after the rename and must
    // still show the file that was opened, not a mix of the two.
    EXPECT_EQ(reader.ReadString("a", "k", ""), "1");
    TIniFile writer(path);
    writer.WriteString("b", "k", "2");
    writer.UpdateFile();
    EXPECT_EQ(reader.ReadString("b", "k", ""), "1");
    EXPECT_EQ(TIniFile(path).ReadString("b", "k", ""), "2");
}

TEST_F(IniFileTest, AFileWrittenInPlaceIsReadAgainWithThePendingChanges)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows reads the file whole when it is opened";
#endif
    // The file is overwritten under the open accessor, with another size. The next read has to
    // notice it and start again from the new text, where a is gone, and put the pending write to c
    // on top of it.
    const std::string path = Put("[a]\r\nk=old\r\n[b]\r\nk=old\r\n");
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("a", "k", ""), "old");
    ini.WriteString("c", "k", "mine");
    xkttest::WriteFile(path, "[b]\r\nk=new, and longer\r\n");
    EXPECT_EQ(ini.ReadString("b", "k", ""), "new, and longer");
    EXPECT_EQ(ini.ReadString("c", "k", ""), "mine");
    ini.UpdateFile();
    EXPECT_EQ(xkttest::ReadFile(path), "[b]\r\nk=new, and longer\r\n[c]\r\nk=mine\r\n");
}

// Entries passed on cannot be taken back: a section read entry by entry
// from a file written in place meanwhile is an error, not listed twice.
TEST_F(IniFileTest, AFileWrittenInPlaceWhileASectionIsVisitedRaises)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows reads the file whole when it is opened";
#endif
    // Four buffers of entries, so that the section cannot be read in one piece and there is more
    // to fetch after the first entry is passed on. The growing length serves as the number in the
    // key, which keeps the keys different.
    std::string text = "[a]\r\nk=1\r\n[s]\r\n";
    while (text.size() < 4 * vcl::IniReadBufferSize)
        text += Numbered('k', static_cast<int>(text.size())) + "=value\r\n";
    const std::string path = Put(text);
    TIniFile ini(path);
    EXPECT_EQ(ini.ReadString("a", "k", ""), "1");
    std::size_t visited = 0;
    EXPECT_EQ(xkttest::RaisedMessage<EIniFileException>([&] {
        // The callback overwrites the file at the first entry and just then, in the middle of the
        // visit. What was passed on came from the old text and the rest would come from the new.
        ini.VisitSectionValues("s", [&](std::string_view, std::string_view) {
            if (visited++ == 0)
                xkttest::WriteFile(path, "[a]\r\nk=2\r\n[s]\r\nk=v\r\n");
        });
    }),
        "Unable to read " + path + ": the file was written in place while [s] was read");
    EXPECT_GT(visited, 0u);
    // The accessor stays usable after the error: the next read begins again and sees the new file.
    EXPECT_EQ(SectionValues(ini, "s"), std::vector<std::string> { "k=v" });
}

// The write-back writes what it holds only while the file is the one it
// read: another writer's update in between, by a rename over the file or in
// place, gets the pending changes applied to it.
TEST_F(IniFileTest, AFileChangedBeforeTheWriteBackGetsThePendingChanges)
{
    struct TCase {
        const char* Name;
        bool Renamed; // else written in place, to another size
        bool ReadBetween;
    };
    const TCase cases[]
        = { { "renamed over, to the same size", true, false },
              { "written in place", false, false },
#if !defined(_WIN32) // Windows reads the file whole when it is opened
              { "written in place, read in between", false, true },
#endif
          };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Put("[a]\r\nk=old\r\n[b]\r\nk=1\r\n");
        TIniFile ini(path);
        ini.WriteString("a", "k", "mine");
        // The rename leaves the file at the same size, so the size alone cannot show it; the write
        // in place goes from 1 to 22 and makes the file a byte longer.
        const std::string theirs = c.Renamed ? "2" : "22";
        if (c.Renamed) {
            TIniFile writer(path);
            writer.WriteString("b", "k", theirs);
            writer.UpdateFile();
        } else {
            xkttest::WriteFile(path, "[a]\r\nk=old\r\n[b]\r\nk=" + theirs + "\r\n");
        }
        // A read in between already brings the accessor to the new file. The write-back must then
        // still apply the pending change once, with the same result.
        if (c.ReadBetween) {
            EXPECT_EQ(ini.ReadString("b", "k", ""), theirs);
        }
        ini.UpdateFile();
        // Both writers' changes survive: mine in a, theirs in b.
        EXPECT_EQ(xkttest::ReadFile(path), "[a]\r\nk=mine\r\n[b]\r\nk=" + theirs + "\r\n");
    }
}

TEST_F(IniFileTest, PermissionBitsKept)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows files have attributes, not permission bits; PlatformWriteBackTest checks them";
#endif
    const std::string path = Put("[s]\r\nk=1\r\n");
    // Read and write for the owner and read for others, nothing for the group: 0604, which a new
    // file would not get from a common umask. The write-back puts a new file in place of the old,
    // so the bits have to be carried over.
    std::filesystem::permissions(path,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
            | std::filesystem::perms::others_read);
    TIniFile ini(path);
    ini.WriteString("s", "k", "2");
    ini.UpdateFile();
    EXPECT_EQ(std::filesystem::status(path).permissions(),
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write
            | std::filesystem::perms::others_read);
}

TEST_F(IniFileTest, NewFileGetsTheUsualPermissions)
{
#if defined(_WIN32)
    GTEST_SKIP() << "Windows has no umask and no permission bits";
#endif
    // The umask can be read just by setting it, so it is set to some value and put back at once.
    // With a mask of 022 the new file must have 0666 & ~022 = 0644.
    mode_t mask = ::umask(022);
    ::umask(mask);
    TIniFile ini(Path());
    ini.WriteString("s", "k", "1");
    ini.UpdateFile();
    struct stat st { };
    ASSERT_EQ(::stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask);
}

TEST_F(IniFileTest, WritesThroughASymbolicLink)
{
#if defined(_WIN32)
    GTEST_SKIP() << "a symbolic link needs a privilege on Windows, and Wine cannot make one";
#endif
    // The write must go to the file the link points to. A new file renamed over the link's own
    // path would leave the target as it was and turn the link into a plain file, which the two
    // checks at the end would show.
    const std::string target = Put("[s]\r\nk=1\r\n", "target.ini");
    std::filesystem::create_symlink(target, Path("link.ini"));
    TIniFile ini(Path("link.ini"));
    ini.WriteString("s", "k", "2");
    ini.UpdateFile();
    EXPECT_TRUE(std::filesystem::is_symlink(Path("link.ini")));
    EXPECT_EQ(xkttest::ReadFile(target), "[s]\r\nk=2\r\n");
}

// --- Byte round trip ---------------------------------------------------------

// Everything a hand-edited file may hold: a BOM, comments, blank lines,
// odd spacing, mixed line ends, duplicates, junk lines, no final line end.
const std::string HandEditedFile = "\xEF\xBB\xBF; Language file\r\n"
                                   "top = 1\r\n"
                                   "\r\n"
                                   "[English.MainForm]\n"
                                   "  MainForm.C = Editor  \r\n"
                                   "OpenButton.C=Open|0\r"
                                   "; a comment\r\n"
                                   "   \t\r\n"
                                   "not an entry\r\n"
                                   "OpenButton.C=shadowed\r\n"
                                   "InfoLabel.C=\"  quoted  \"\r\n"
                                   "[ German.MainForm ]   junk\r\n"
                                   "MainForm.C=Editor\r\n"
                                   "[english.mainform]\r\n"
                                   "late=1\r\n"
                                   "[]\r\n"
                                   "hidden=1\r\n"
                                   "[Last]\r\n"
                                   "k=v";

TEST_F(IniFileTest, ReadingAndWritingBackKeepsEveryByte)
{
    const std::string path = Put(HandEditedFile);
    // First half: reading everything and calling UpdateFile with nothing pending must leave the
    // very same file in place.
    const TFileIdentity before = Identity(path);
    {
        TIniFile ini(path);
        for (const std::string& section : Sections(ini))
            SectionValues(ini, section);
        EXPECT_FALSE(ini.Modified());
        ini.UpdateFile();
    }
    EXPECT_TRUE(Identity(path) == before);

    // Second half: each section gets a key that is deleted again. The text is then as before but
    // the changes are recorded, so a real write-back runs and has to give back every byte, also
    // the missing line break after k=v at the end.
    TIniFile ini(path);
    for (const std::string& section : Sections(ini)) {
        ini.WriteString(section, "added", "x");
        ini.DeleteKey(section, "added");
    }
    ini.WriteString("", "added", "x");
    ini.DeleteKey("", "added");
    ASSERT_TRUE(ini.Modified());
    ini.UpdateFile();
    // The new file is complete before it takes the old one's place, so both exist for a moment and
    // cannot share an inode. A changed inode therefore proves that the bytes below come from a
    // write and not from an untouched file.
    EXPECT_FALSE(Identity(path).Inode == before.Inode) << "the file was not written back";
    EXPECT_EQ(xkttest::ReadFile(path), HandEditedFile);
}

// An entry is added after the last live one, and stays where it went when
// the entries around it are removed; a changed entry keeps its place and
// its line break. Script: "+key=value" writes, "-key" deletes, "!" erases
// the section, all in [s]. Each file is also tried with a long first entry
// that makes the section one the accessor indexes, where the lines the
// edits touch are found by where they stand.
TEST_F(IniFileTest, AddedEntriesKeepTheirPlaceAmongRemovedOnes)
{
    struct TCase {
        const char* File;
        const char* Script;
        const char* Written;
    };
    // In the fifth row n goes after b; b and n are removed, so m goes after a, the last live
    // entry; a is removed and o follows m, which gives m=2 and o=3. The second row shows the same
    // with comments: b is gone, so n goes after a, in front of ;x. The last row erases both [s]
    // blocks and brings back just the first.
    const TCase cases[] = {
        { "[s]\r\nk=1\r\n;c\r\n", "+n=2 -k", "[s]\r\nn=2\r\n;c\r\n" },
        { "[s]\r\na=1\r\n;x\r\nb=2\r\n;y\r\n", "-b +n=3", "[s]\r\na=1\r\nn=3\r\n;x\r\n;y\r\n" },
        { "[s]\na=1\n;y\n", "+n=1 -n +m=2", "[s]\na=1\nm=2\n;y\n" },
        { "[s]\ra=1\r;c\rb=2\r", "-a -b +n=1", "[s]\rn=1\r;c\r" },
        { "[s]\na=1\nb=2", "+n=1 -b -n +m=2 -a +o=3", "[s]\nm=2\no=3\n" },
        { "[s]\r\na=1\r\nb=2\r\nc=3", "+b=5 -a +c=4 +d=1", "[s]\r\nb=5\r\nc=4\r\nd=1\r\n" },
        { "[s]\r\na=1\r\nb=2\rc=3\n[t]\r\n", "+a=0 +b=1 -c +c=2", "[s]\r\na=0\r\nb=1\rc=2\r\n[t]\r\n" },
        { "[s]\r\na=1\r\n[t]\r\n[s]\r\nb=2\r\n", "! +a=2", "[s]\r\na=2\r\n[t]\r\n" },
    };
    // Puts a long entry right behind the header, with the file's own line break. The header [s]
    // takes 3 bytes, so the break begins at index 3 and the body at 5 for CR LF, or at 4 for a
    // single CR or LF. It works for texts that begin with \"[s]\" and no others.
    auto padded = [](std::string text) {
        const std::size_t body = text.find_first_of("\r\n") + (text.find("\r\n") == 3 ? 2 : 1);
        const std::string lineBreak = text.substr(3, body - 3);
        return text.insert(body, "pad=" + std::string(1100, 'x') + lineBreak);
    };
    for (const TCase& c : cases) {
        const bool erases = std::string_view(c.Script).find('!') != std::string_view::npos;
        for (bool large : { false, true }) {
            const std::string path = Put(large ? padded(c.File) : c.File);
            TIniFile ini(path);
            std::istringstream script(c.Script);
            // The steps are split at blanks, so keys and values in a script cannot contain any.
            for (std::string step; script >> step;) {
                const std::size_t equals = step.find('=');
                if (step[0] == '+')
                    ini.WriteString("s", step.substr(1, equals - 1), step.substr(equals + 1));
                else if (step[0] == '-')
                    ini.DeleteKey("s", step.substr(1));
                else
                    ini.EraseSection("s");
            }
            ini.UpdateFile();
            // Erasing the section takes the long entry with it, so scripts with \"!\" must end in
            // the plain text in both runs.
            EXPECT_EQ(xkttest::ReadFile(path), large && !erases ? padded(c.Written) : c.Written)
                << c.Script << (large ? " in a large section" : "");
        }
    }
}

// A UTF-16LE file of Latin-1 text as one byte per character, so that its
// lines can be compared like those of any other file.
std::string Narrowed(const std::string& bytes)
{
    if (!bytes.starts_with("\xFF\xFE"))
        return bytes;
    std::string narrow;
    // Starts behind the two bytes of the mark and takes the low byte of each unit, which comes
    // first. The high byte must be zero, or the character would not fit in one byte; é, for one,
    // becomes \xE9.
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i + 1], '\0') << "not Latin-1 text at byte " << i;
        narrow += bytes[i];
    }
    return narrow;
}

struct TOneKeyCase {
    const char* Name;
    std::string File;
    std::string Section;
    std::string Key;
    std::string Value;
    std::string ChangedLine; // narrowed
};

const TOneKeyCase OneKeyCases[] = {
    { "Utf8", HandEditedFile, "ENGLISH.MAINFORM", "openbutton.c", "Open|204", "OpenButton.C=Open|204\r" },
    { "FirstOfDuplicates", HandEditedFile, "English.MainForm", "MainForm.C", "Ed", "  MainForm.C = Ed\r\n" },
    { "LastLine", HandEditedFile, "last", "K", "w", "k=w" },
    { "Utf16Le", Utf16LeFile(u"; c\r\n[s]\r\n a = 1\r\nb=2\r\n\r\n[t]\r\nc=3"), "s", "a", "\xC3\xA9",
        " a = \xE9\r\n" },
};

class IniOneKey : public IniFileTest, public testing::WithParamInterface<TOneKeyCase> { };

TEST_P(IniOneKey, ChangesOnlyThatLine)
{
    const TOneKeyCase& c = GetParam();
    const std::string path = Put(c.File);
    TIniFile ini(path);
    ini.WriteString(c.Section, c.Key, c.Value);
    ini.UpdateFile();
    const std::string after = xkttest::ReadFile(path);
    // Three bytes are the whole UTF-8 BOM; for the UTF-16 file they are its mark and the first
    // byte of the text.
    EXPECT_EQ(after.substr(0, 3), c.File.substr(0, 3)) << "the BOM";
    // Compares line by line with the breaks included, so a break changed on a line that was not
    // meant shows up as a second differing line.
    std::vector<std::string> old = PhysicalLines(Narrowed(c.File)), now = PhysicalLines(Narrowed(after));
    ASSERT_EQ(old.size(), now.size()) << after;
    std::vector<std::size_t> differing;
    for (std::size_t i = 0; i < old.size(); ++i)
        if (old[i] != now[i])
            differing.push_back(i);
    ASSERT_EQ(differing.size(), 1u) << after;
    std::string changed = now[differing[0]];
    // The BOM counts as part of the first line here, so it comes off before that line is compared
    // with a row.
    if (differing[0] == 0 && c.File.starts_with("\xEF\xBB\xBF"))
        changed.erase(0, 3);
    EXPECT_EQ(changed, c.ChangedLine);
}

INSTANTIATE_TEST_SUITE_P(RoundTrip, IniOneKey, testing::ValuesIn(OneKeyCases),
    [](const testing::TestParamInfo<TOneKeyCase>& info) { return std::string(info.param.Name); });

// --- Refusals ----------------------------------------------------------------

struct TRefusalCase {
    const char* Name;
    std::string Section;
    std::string Key;
    std::string Value;
    std::string Shown; // section and key as the message shows them
    std::string Reason;
};

// Each refused text would read back as something else: the key a=b as a with the value b=v, ;k as
// a comment, [x] as a header, and a line break would split the entry. The message shows names
// after trimming, so \" \t;k\" appears as ;k, and writes CR, LF and NUL as \r, \n and \0; a CR is
// not trimmed and so is caught in \"k\r\".
const TRefusalCase RefusalCases[] = {
    { "SectionWithCr", "a\rb", "k", "v", "[a\\rb], key \"k\"", "the section name contains a line break" },
    { "SectionWithLf", "a\nb", "k", "v", "[a\\nb], key \"k\"", "the section name contains a line break" },
    { "SectionWithNul", "a\0b"s, "k", "v", "[a\\0b], key \"k\"", "the section name contains a NUL byte" },
    { "KeyWithCr", "s", "k\r", "v", "[s], key \"k\\r\"", "the key contains a line break" },
    { "KeyWithLf", "s", "\nk", "v", "[s], key \"\\nk\"", "the key contains a line break" },
    { "KeyWithNul", "s", "k\0"s, "v", "[s], key \"k\\0\"", "the key contains a NUL byte" },
    { "ValueWithCr", "s", "k", "a\rb", "[s], key \"k\"", "the value contains a line break" },
    { "ValueWithLf", "s", "k", "a\r\nb", "[s], key \"k\"", "the value contains a line break" },
    { "ValueWithNul", "s", "k", "a\0b"s, "[s], key \"k\"", "the value contains a NUL byte" },
    { "KeyBeginsWithBracket", "s", "[x]", "v", "[s], key \"[x]\"", "the key begins with \"[\"" },
    { "KeyBeginsWithSemicolon", "s", ";k", "v", "[s], key \";k\"", "the key begins with \";\"" },
    { "KeyBeginsWithSemicolonAfterBlanks", "s", " \t;k", "v", "[s], key \";k\"",
        "the key begins with \";\"" },
    { "KeyWithEquals", "s", "a=b", "v", "[s], key \"a=b\"", "the key contains \"=\"" },
};

class IniRefusal : public IniFileTest, public testing::WithParamInterface<TRefusalCase> { };

TEST_P(IniRefusal, RaisesAndChangesNothing)
{
    const TRefusalCase& c = GetParam();
    const std::string bytes = "[s]\r\nk=1\r\n";
    const std::string path = Put(bytes);
    TIniFile ini(path);
    try {
        // The refusal comes from WriteString, not from the write-back, and must leave no trace: no
        // pending change, no new section and the old value still there.
        ini.WriteString(c.Section, c.Key, c.Value);
        FAIL() << "accepted";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Cannot write section " + c.Shown + " to " + path + ": " + c.Reason);
    }
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.ReadString("s", "k", ""), "1");
    EXPECT_EQ(Sections(ini), std::vector<std::string> { "s" });
    ini.UpdateFile();
    EXPECT_EQ(xkttest::ReadFile(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(Rules, IniRefusal, testing::ValuesIn(RefusalCases),
    [](const testing::TestParamInfo<TRefusalCase>& info) { return std::string(info.param.Name); });

TEST_F(IniFileTest, Utf16FileRefusesTextThatIsNotUtf8)
{
    const std::string path = Put(Utf16LeFile(u"[s]\r\nk=1\r\n"));
    TIniFile ini(path);
    ini.WriteString("s", "k", "\xC3\xA9");
    // Each call tries one write and returns the message it raised, so that the three parts of an
    // entry can be tested alike.
    const auto refusal = [&](const std::string& section, const std::string& key, const std::string& value) {
        return xkttest::RaisedMessage<EIniFileException>([&] { ini.WriteString(section, key, value); });
    };
    const std::string to = " to " + path + ": ";
    // The lone byte E9 is é in Latin-1 but not valid UTF-8, unlike C3 A9, which was accepted
    // above. In the last case ED A0 80 has the form of a three-byte sequence but stands for the
    // surrogate D800, which UTF-8 does not allow.
    EXPECT_EQ(refusal("s", "k", "\xE9"),
        "Cannot write section [s], key \"k\"" + to
            + "the value is not UTF-8 text, which a UTF-16 file needs");
    EXPECT_EQ(refusal("s\xFF", "k", "v"),
        "Cannot write section [s\xFF], key \"k\"" + to
            + "the section name is not UTF-8 text, which a UTF-16 file needs");
    EXPECT_EQ(refusal("s", "\xED\xA0\x80", "v"),
        "Cannot write section [s], key \"\xED\xA0\x80\"" + to
            + "the key is not UTF-8 text, which a UTF-16 file needs")
        << "a lone surrogate";
    // Just the accepted write is pending, and it alone reaches the file, as the unit 00E9.
    EXPECT_EQ(ini.PendingChanges().size(), 1u);
    ini.UpdateFile();
    EXPECT_EQ(xkttest::ReadFile(path), Utf16LeFile(u"[s]\r\nk=\u00e9\r\n"));
}

// Text written while the file was UTF-8 is refused at the write-back once
// the file has become UTF-16, also when a read has already seen the new file.
TEST_F(IniFileTest, TextThatIsNotUtf8IsRefusedWhenTheFileHasBecomeUtf16)
{
#if defined(_WIN32)
    const bool reads[] = { false }; // Windows reads the file whole when it is opened
#else
    const bool reads[] = { false, true };
#endif
    for (bool readBetween : reads) {
        SCOPED_TRACE(readBetween ? "read in between" : "no read in between");
        const std::string path = Put("[a]\r\nk=1\r\n[b]\r\nk=1\r\n");
        TIniFile ini(path);
        EXPECT_EQ(ini.ReadString("a", "k", ""), "1");
        // The byte FF is accepted here, because the file is still one of plain bytes; whether it
        // fits can be known just when the file is written.
        ini.WriteString("a", "k", "\xFF");
        const std::string utf16 = Utf16LeFile(u"[a]\r\nk=1\r\n[b]\r\nk=2\r\n");
        xkttest::WriteFile(path, utf16);
        // This read already moves the accessor to the UTF-16 text. The pending byte must not get
        // lost or converted on the way, but still lead to the refusal.
        if (readBetween) {
            EXPECT_EQ(ini.ReadString("b", "k", ""), "2");
        }
        try {
            ini.UpdateFile();
            ADD_FAILURE() << "the write-back did not refuse";
        } catch (const EIniFileException& e) {
            EXPECT_EQ(e.Message(),
                "Unable to write to " + path + ": the file is now UTF-16 and the text is not UTF-8");
        }
        // The other writer's file must stay as it was, not half replaced.
        EXPECT_EQ(xkttest::ReadFile(path), utf16);
    }
}

TEST_F(IniFileTest, RefusalKeepsEarlierChanges)
{
    const std::string path = Put("[s]\r\nk=1\r\n");
    TIniFile ini(path);
    ini.WriteString("s", "k", "2");
    // A key with \"=\" is refused after a good write to the same section; the earlier write must
    // stay pending and be written.
    EXPECT_EQ(xkttest::RaisedMessage<EIniFileException>([&] { ini.WriteString("s", "bad=key", "3"); }),
        "Cannot write section [s], key \"bad=key\" to " + path + ": the key contains \"=\"");
    ini.UpdateFile();
    EXPECT_EQ(xkttest::ReadFile(path), "[s]\r\nk=2\r\n");
}

// --- Write-back failures -----------------------------------------------------

constexpr std::size_t SizeLimit = 4096;
// Three times the limit, so a file with this value is too large whatever else is in it.
const std::string BigValue(3 * SizeLimit, 'v');

struct TFailureCase {
    const char* Name;
    bool NeedsPermissionBits; // root writes anyway
    // The system's text for this error ends the message, so a row pins the cause and not just the
    // failure.
    int Error;
    // Prepares the folder and returns the path to write to.
    std::function<std::string(const xkttest::TTempDir&)> Prepare;
    std::string Value = "2";
    // Runs the write-back under a limit of SizeLimit bytes for each file, which stands in for a
    // full disk without needing one.
    bool LimitFileSize = false;
};

const TFailureCase FailureCases[] = {
    { "MissingFolder", false, ENOENT, [](const xkttest::TTempDir& d) { return d.File("missing/lang.ini"); } },
    { "FolderIsAFile", false, ENOTDIR,
        [](const xkttest::TTempDir& d) {
            xkttest::WriteFile(d.File("plain"), "x");
            return d.File("plain/lang.ini");
        } },
    { "FileIsAFolder", false, EISDIR,
        [](const xkttest::TTempDir& d) {
            std::filesystem::create_directory(d.File("lang.ini"));
            return d.File("lang.ini");
        } },
    { "FileTooLarge", false, EFBIG,
        [](const xkttest::TTempDir& d) {
            xkttest::WriteFile(d.File("lang.ini"), "[s]\r\nk=1\r\n");
            return d.File("lang.ini");
        },
        BigValue, true },
    { "ReadOnlyFile", true, EACCES,
        [](const xkttest::TTempDir& d) {
            xkttest::WriteFile(d.File("lang.ini"), "[s]\r\nk=1\r\n");
            // Renaming a new file over this one needs rights on the folder and none on the file,
            // so the write-back has to look at the file's own bits to refuse with EACCES.
            std::filesystem::permissions(d.File("lang.ini"), std::filesystem::perms::owner_read);
            return d.File("lang.ini");
        } },
    { "ReadOnlyFolder", true, EACCES,
        [](const xkttest::TTempDir& d) {
            std::filesystem::create_directory(d.File("ro"));
            xkttest::WriteFile(d.File("ro/lang.ini"), "[s]\r\nk=1\r\n");
            // The owner keeps the right to pass through the folder, so the file in it can still be
            // read; what is missing is the right to create a file there.
            std::filesystem::permissions(
                d.File("ro"), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            return d.File("ro/lang.ini");
        } },
};

class IniWriteFailure : public IniFileTest, public testing::WithParamInterface<TFailureCase> { };

TEST_P(IniWriteFailure, RaisesAndLeavesTheOldFile)
{
    const TFailureCase& c = GetParam();
    if (c.NeedsPermissionBits && RunsAsRoot())
        GTEST_SKIP() << "runs as root, where permission bits do not stop writes; the rows without them cover "
                        "the same failure path";
    if (c.LimitFileSize && xkttest::NoFileSizeLimit)
        GTEST_SKIP() << xkttest::NoFileSizeLimit;
#if defined(_WIN32)
    if (c.Name == std::string("ReadOnlyFolder"))
        GTEST_SKIP() << "the read-only attribute of a Windows folder does not stop creating files in it";
#endif
    const std::string path = c.Prepare(Dir);
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // In some rows the folder does not exist or is a plain file, and then there are no entries to
    // compare before and after.
    const bool folderExists = std::filesystem::is_directory(folder);
    const std::vector<std::string> entries
        = folderExists ? FolderEntries(folder) : std::vector<std::string> {};
    const std::string before = std::filesystem::is_regular_file(path) ? xkttest::ReadFile(path) : "";

    TIniFile ini(path);
    ini.WriteString("s", "k", c.Value);
    // Kept in an optional, so that it begins after the change is made and ends before the checks,
    // and just UpdateFile runs under it.
    std::optional<TFileSizeLimit> limit;
    if (c.LimitFileSize) {
        limit.emplace(SizeLimit);
        ASSERT_TRUE(limit->Set());
    }
    try {
        ini.UpdateFile();
        FAIL() << "written";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(
            e.Message(), "Unable to write to " + path + ": " + std::generic_category().message(c.Error));
    }
    limit.reset();
    // With the change still pending, a caller may remove the cause and call UpdateFile again.
    EXPECT_TRUE(ini.Modified()) << "the change must stay pending";
    if (!before.empty()) {
        EXPECT_EQ(xkttest::ReadFile(path), before);
    }
    if (folderExists) {
        EXPECT_EQ(FolderEntries(folder), entries) << "a temporary file stayed behind";
    }
    std::error_code ec;
    // Gives the owner all rights on the folder again, so that the temporary folder can be emptied.
    // Errors go to ec and are ignored, since in some rows there is no such folder.
    std::filesystem::permissions(
        folder, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
}

INSTANTIATE_TEST_SUITE_P(Rules, IniWriteFailure, testing::ValuesIn(FailureCases),
    [](const testing::TestParamInfo<TFailureCase>& info) { return std::string(info.param.Name); });

// An accessor without a name works in memory: the write is accepted and can be read back. Just
// UpdateFile needs the name, and its message says so instead of showing an empty path.
TEST_F(IniFileTest, EmptyPathRefusesToWrite)
{
    TIniFile ini("");
    ini.WriteString("s", "k", "v");
    EXPECT_EQ(ini.ReadString("s", "k", ""), "v");
    try {
        ini.UpdateFile();
        FAIL() << "written";
    } catch (const EIniFileException& e) {
        EXPECT_EQ(e.Message(), "Unable to write to an unnamed file: the file name is empty");
    }
}

struct TDeletionFailureCase {
    const char* Name;
    std::vector<TOp> Ops;
    // Ignore drops a failed write-back if it consists of deleted keys alone; Raise reports that
    // one as well.
    vcl::TDeletionFailure Mode;
    bool Raises;
};

// One write among the deletions is enough to raise, since dropping it would lose a value. Erasing
// a section raises too and does not count as a deletion here.
const TDeletionFailureCase DeletionFailureCases[] = {
    { "OnlyDeletionsDropped", { Delete("s", "orphan"), Delete("s", "other") }, vcl::TDeletionFailure::Ignore,
        false },
    { "OnlyDeletionsRaiseOnRequest", { Delete("s", "orphan") }, vcl::TDeletionFailure::Raise, true },
    { "WriteAmongDeletionsRaises", { Delete("s", "orphan"), Write("s", "k", "2") },
        vcl::TDeletionFailure::Ignore, true },
    { "EraseRaises", { Erase("t") }, vcl::TDeletionFailure::Ignore, true },
};

class IniDeletionFailure : public IniFileTest, public testing::WithParamInterface<TDeletionFailureCase> { };

TEST_P(IniDeletionFailure, FollowsThePlatformsDeleteKey)
{
    if (xkttest::NoFileSizeLimit)
        GTEST_SKIP() << xkttest::NoFileSizeLimit << "; PlatformWriteBackTest fails one by a read-only file";
    const TDeletionFailureCase& c = GetParam();
    // The large value stays in the file whatever the rows delete, so each write-back goes over the
    // limit and fails.
    const std::string bytes = "[s]\r\nbig=" + BigValue + "\r\norphan=1\r\nother=2\r\n[t]\r\n";
    const std::string path = Put(bytes);
    TIniFile ini(path);
    Apply(ini, c.Ops);
    ASSERT_TRUE(ini.Modified());
    {
        TFileSizeLimit limit(SizeLimit);
        ASSERT_TRUE(limit.Set());
        if (c.Raises)
            EXPECT_THROW(ini.UpdateFile(c.Mode), EIniFileException);
        else
            EXPECT_NO_THROW(ini.UpdateFile(c.Mode));
    }
    // Dropped deletions are no longer pending, so a later UpdateFile does not try them again;
    // after an exception they still are.
    EXPECT_EQ(ini.Modified(), c.Raises);
    // Whether the failure was dropped or raised, the accessor goes on reading as if the key were
    // gone, while the file below still has it.
    if (c.Ops[0].Kind == TKind::DeleteKey) {
        EXPECT_FALSE(ini.ValueExists("s", "orphan")) << "memory keeps the deletion";
    }
    EXPECT_EQ(xkttest::ReadFile(path), bytes);
    EXPECT_EQ(FolderEntries(Dir.Path), std::vector<std::string> { "lang.ini" });
}

INSTANTIATE_TEST_SUITE_P(Rules, IniDeletionFailure, testing::ValuesIn(DeletionFailureCases),
    [](const testing::TestParamInfo<TDeletionFailureCase>& info) { return std::string(info.param.Name); });

// --- One operation, ended by its write-back ----------------------------------

class EWorkFailed : public vcl::Exception {
public:
    // A type of its own, apart from EIniFileException, so that the tests below can tell the
    // callback's error from one of the write-back.
    EWorkFailed()
        : Exception("work failed")
    {
    }
};

TEST_F(IniFileTest, WithIniFileWritesBackAndReturns)
{
    const std::string path = Put("[s]\r\nk=1\r\n");
    // The value the callback returns is handed on after the write-back, so the caller gets the old
    // value while the file already has the new one.
    std::string old = vcl::WithIniFile(path, [](TIniFile& ini) {
        std::string value = ini.ReadString("s", "k", "");
        ini.WriteString("s", "k", "2");
        return value;
    });
    EXPECT_EQ(old, "1");
    EXPECT_EQ(xkttest::ReadFile(path), "[s]\r\nk=2\r\n");
}

TEST_F(IniFileTest, WithIniFileWritesChangesMadeBeforeAnError)
{
    const std::string path = Put("[s]\r\nk=1\r\n");
    // An exception does not undo the edits: what the callback changed before it threw is written,
    // and then the same exception goes on to the caller.
    EXPECT_THROW(vcl::WithIniFile(path,
                     [](TIniFile& ini) {
                         ini.WriteString("s", "k", "2");
                         throw EWorkFailed();
                     }),
        EWorkFailed);
    EXPECT_EQ(xkttest::ReadFile(path), "[s]\r\nk=2\r\n");
}

TEST_F(IniFileTest, WithIniFileKeepsTheFirstError)
{
    // Here both fail: the callback throws, and the write-back after it cannot work in a missing
    // folder. The callback's error must be the one that arrives.
    EXPECT_THROW(vcl::WithIniFile(Path("missing/lang.ini"),
                     [](TIniFile& ini) {
                         ini.WriteString("s", "k", "2");
                         throw EWorkFailed();
                     }),
        EWorkFailed);
    // The same path without an error in the callback, which shows that the write-back does fail
    // there and that its own error is raised when no other comes before it.
    EXPECT_EQ(xkttest::RaisedMessage<EIniFileException>([&] {
        vcl::WithIniFile(Path("missing/lang.ini"), [](TIniFile& ini) { ini.WriteString("s", "k", "2"); });
    }),
        "Unable to write to " + Path("missing/lang.ini") + ": " + std::generic_category().message(ENOENT));
}

} // namespace
