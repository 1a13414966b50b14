// The tool's threaded scan of a language file: what it finds must not
// depend on where the edges between its stretches fall.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/Errors.h"
#include "cli/LangFileChanges.h"
#include "cli/LangFileScan.h"
#include "cli/LangFileText.h"
#include "langfile/LangFile.h"
#include "vcl/IniFiles.h"
#include "vcl/IniScan.h"
#include "vcl/IniText.h"
#include "vcl/SysFiles.h"

namespace {

using namespace std::string_literals;
using xktcli::TLineRun;
using xktcli::TScannedText;
using xktcli::TTextLines;

TScannedText Scan(
    const std::string& text, const xktcli::TKeepSection& keep = {}, const xktcli::TWatchSection& watch = {})
{
    return xktcli::ScanLangText(
        [&](std::size_t offset, char* into, std::size_t size) {
            const std::size_t n = std::min(size, text.size() - std::min(offset, text.size()));
            std::memcpy(into, text.data() + offset, n);
            return n;
        },
        text.size(), "lang.ini", keep, watch);
}

// The same found one line after another on one thread.
TScannedText ScanInOnePiece(const std::string& text)
{
    TScannedText scanned;
    scanned.Size = text.size();
    int line = 0;
    for (TTextLines lines(text, "lang.ini"); lines.Next();) {
        ++line;
        const std::string_view bytes
            = std::string_view(text).substr(lines.Begin(), lines.End() - lines.Begin());
        if (lines.Kind() == TTextLines::TKind::Header)
            scanned.AddBlock(bytes, lines.Name(), lines.Begin(), line);
        else
            (scanned.Blocks.empty() ? scanned.Lead : scanned.Blocks.back().Body).Add(bytes);
    }
    return scanned;
}

void ExpectSame(const TScannedText& found, const TScannedText& expected)
{
    EXPECT_EQ(found.Size, expected.Size);
    EXPECT_EQ(found.Lead, expected.Lead);
    ASSERT_EQ(found.Blocks.size(), expected.Blocks.size());
    for (std::size_t i = 0; i < found.Blocks.size(); ++i) {
        SCOPED_TRACE("block " + std::to_string(i));
        const xktcli::TScannedBlock& a = found.Blocks[i];
        const xktcli::TScannedBlock& b = expected.Blocks[i];
        EXPECT_EQ(found.Header(a), expected.Header(b));
        EXPECT_EQ(found.Name(a), expected.Name(b));
        EXPECT_EQ(a.HeaderStart, b.HeaderStart);
        EXPECT_EQ(a.BodyStart(), b.BodyStart());
        EXPECT_EQ(found.End(i), expected.End(i));
        EXPECT_EQ(a.Line, b.Line);
        EXPECT_EQ(a.Body, b.Body);
        EXPECT_EQ(a.Run, b.Run);
        EXPECT_EQ(a.HoldsKept, b.HoldsKept);
    }
}

// The blocks of one thread's scan, those that `keep` does not name and
// those of a name kept before joined into runs: each the first one's header
// and every line after it.
TScannedText InRuns(const TScannedText& whole, const xktcli::TKeepSection& keep)
{
    TScannedText joined;
    joined.Size = whole.Size;
    joined.Lead = whole.Lead;
    std::set<std::string> keptNames; // IniNameKey of each
    for (const xktcli::TScannedBlock& block : whole.Blocks) {
        const bool named = keep(whole.Name(block));
        const bool kept = named && keptNames.insert(vcl::IniNameKey(whole.Name(block))).second;
        if (!kept && !joined.Blocks.empty() && joined.Blocks.back().Run) {
            xktcli::TScannedBlock& run = joined.Blocks.back();
            run.Body.Add(whole.Header(block));
            run.Body.Append(block.Body);
            run.HoldsKept = run.HoldsKept || named;
            continue;
        }
        joined.AddBlock(whole.Header(block), whole.Name(block), block.HeaderStart, block.Line);
        xktcli::TScannedBlock& added = joined.Blocks.back();
        added.Body = block.Body;
        added.Run = !kept;
        added.HoldsKept = named && !kept;
    }
    return joined;
}

// Two stretches and more; the text before the first edge is padded so that
// the edge falls inside a line, just after a break, between the CR and LF
// of one, and on a header's first byte.
std::string TextWithEdgeAt(std::size_t shift)
{
    std::string text = "; notes\r\n[Lead]\r\n";
    const std::string entry = "Button.C=Some text\r\n";
    while (text.size() + entry.size() < vcl::IniScanRangeSize - 64)
        text += entry;
    // A comment line whose break ends `shift` bytes after the edge.
    text += std::string(vcl::IniScanRangeSize + shift - 2 - text.size(), ';') + "\r\n";
    for (int section = 0; text.size() < 2 * vcl::IniScanRangeSize + 100; ++section) {
        text += "[Lang" + std::to_string(section) + ".Form]\n";
        for (int i = 0; i < 1000; ++i)
            text += "Label" + std::to_string(i) + ".C=text\r";
    }
    return text.substr(0, text.size() - 1); // the last line without its break
}

TEST(LangFileScanTest, FindsWhatOneThreadFindsWhereverTheEdgesFall)
{
    for (std::size_t shift : { 0, 1, 2, 3, 10 }) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const std::string text = TextWithEdgeAt(shift);
        ExpectSame(Scan(text), ScanInOnePiece(text));
    }
}

TEST(LangFileScanTest, LinesLongerThanTheBufferAreReadWholeWhateverTheirBreaks)
{
    // A CR alone, a CR LF, an LF, one right after another, and no break at the end.
    const std::size_t longer = vcl::IniReadBufferSize + 1000;
    const std::string text = "[S]\r\nA=" + std::string(longer, 'a') + "\rB=" + std::string(2 * longer, 'b')
        + "\r\nC=" + std::string(longer - 3, 'c') + "\nD=1\r\rE=" + std::string(3 * longer, 'e');
    ExpectSame(Scan(text), ScanInOnePiece(text));
}

// The headers the scan keeps for the accessor are those the accessor's own
// scan of the file finds, byte for byte, wherever the edges fall, with the
// break of the first line; a text mostly of headers has them dense in both.
TEST(LangFileScanTest, TheAccessorsHeadersAreThoseItsOwnScanFinds)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    std::string headersOnly;
    while (headersOnly.size() < 4 * vcl::DenseHeaderSlack)
        headersOnly += "[S" + std::to_string(headersOnly.size()) + "]\n";
    for (const std::string& text : { TextWithEdgeAt(0), TextWithEdgeAt(1), TextWithEdgeAt(10),
             "[A]\rk=1\r[B]"s, "k=1\n\n  [A] \r\n[B]\r\n"s, ""s, headersOnly }) {
        SCOPED_TRACE(text.substr(0, 20));
        xkttest::WriteFile(path, text);
        const std::vector<vcl::TScannedHeaders> accessors
            = vcl::ScanFileHeaders(*vcl::TReadFile::Open(path), 0, text.size());
        const std::optional<vcl::TScannedHeaders> found = xktcli::ScanLangText(
            [&](std::size_t offset, char* into, std::size_t size) {
                const std::size_t n = std::min(size, text.size() - std::min(offset, text.size()));
                std::memcpy(into, text.data() + offset, n);
                return n;
            },
            text.size(), "lang.ini", {}, {}, xktcli::TRunLines::Hashed, xktcli::TAccessorHeaders::Kept)
                                                              .AccessorHeaders;
        ASSERT_TRUE(found);
        const bool dense = std::any_of(
            accessors.begin(), accessors.end(), [](const vcl::TScannedHeaders& h) { return h.Dense; });
        EXPECT_EQ(found->Dense, dense);
        if (dense)
            continue;
        std::string store;
        std::size_t count = 0;
        for (const vcl::TScannedHeaders& stretch : accessors) {
            store += stretch.Store;
            count += stretch.Count;
        }
        EXPECT_EQ(found->Store, store);
        EXPECT_EQ(found->Count, count);
        EXPECT_EQ(found->FirstBreak, accessors.front().FirstBreak);
        EXPECT_EQ(found->End, accessors.back().End);
    }
}

TEST(LangFileScanTest, SectionsNotKeptAreRunsWhereverTheEdgesFall)
{
    // Runs across the edges between stretches, and one kept section in
    // each; a kept name again in the last stretch, spelt otherwise, and in the
    // same stretch.
    const xktcli::TKeepSection keep = [](std::string_view name) {
        return vcl::SameIniName(name, "Lead") || name == "Lang2.Form" || name == "Lang40.Form";
    };
    for (std::size_t shift : { 0, 1, 3, 10 }) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        const std::string text = TextWithEdgeAt(shift) + "\n[lead]\nX=1\n[Lang40.Form]\n";
        const TScannedText found = Scan(text, keep);
        ExpectSame(found, InRuns(ScanInOnePiece(text), keep));
        EXPECT_EQ(found.Blocks.size(), 6u); // Lead, a run, Lang2.Form, a run, Lang40.Form, a run
        EXPECT_TRUE(found.Blocks.back().HoldsKept);
    }
}

TEST(LangFileScanTest, RunsThatGiveUpTheirLanguagesHeadersLeaveNoneOfThemInTheRecord)
{
    // Tiny languages over several stretches: each one's headers in runs
    // soon take more than its share and are read again from the file, and
    // the record keeps no more than each block's own header.
    std::string text = "[Lead]\n";
    for (int i = 0; text.size() < 3 * vcl::IniScanRangeSize; ++i)
        text += "[L" + std::to_string(i) + ".Form]\n" + (i == 20000 ? "[Lead2]\n" : "");
    const xktcli::TKeepSection keep = [](std::string_view name) { return name.starts_with("Lead"); };
    const TScannedText found = Scan(text, keep);
    ExpectSame(found, InRuns(ScanInOnePiece(text), keep));
    EXPECT_FALSE(found.RunHeadersKept);
    std::size_t own = 0;
    for (const xktcli::TScannedBlock& block : found.Blocks)
        own += block.HeaderSize;
    EXPECT_EQ(found.Headers.size(), own);
}

TEST(LangFileScanTest, AFewWatchedSectionsAreKeptAndTheOthersMarkTheirRuns)
{
    // Hundreds of form sections in the second stretch and a few in the
    // third, one of them of a name in a run of the second: only the first
    // ones of the second are kept one by one, since a run before them may
    // hold a name of those after.
    auto isForm = [](std::string_view name) { return name.ends_with(".Form"); };
    const std::string text = TextWithEdgeAt(3) + "\n[Lang300.Form]\nX=1\n[Other]\n";
    const TScannedText found = Scan(
        text, [](std::string_view name) { return name == "Lead"; }, isForm);
    const TScannedText whole = ScanInOnePiece(text);
    std::vector<std::string> kept;
    std::size_t line = 0;
    for (const xktcli::TScannedBlock& block : found.Blocks) {
        SCOPED_TRACE(found.Name(block));
        // Each block stands for the sections a thread finds from its header on.
        while (whole.Blocks[line].HeaderStart < block.HeaderStart)
            ++line;
        ASSERT_EQ(whole.Blocks[line].HeaderStart, block.HeaderStart);
        if (!block.Run) {
            if (isForm(found.Name(block)))
                kept.emplace_back(found.Name(block));
            EXPECT_EQ(block.Body, whole.Blocks[line].Body);
            continue;
        }
        const std::size_t end = found.End(&block - &found.Blocks.front());
        bool holds = false;
        for (std::size_t i = line; i < whole.Blocks.size() && whole.Blocks[i].HeaderStart < end; ++i)
            holds = holds || isForm(whole.Name(whole.Blocks[i]));
        EXPECT_EQ(block.HoldsKept, holds);
        EXPECT_FALSE(block.OnlyRepeated);
    }
    std::vector<std::string> first;
    for (int i = 0; i < 64; ++i)
        first.push_back("Lang" + std::to_string(i) + ".Form");
    EXPECT_EQ(kept, first);
    EXPECT_GT(std::count_if(whole.Blocks.begin(), whole.Blocks.end(),
                  [&](const xktcli::TScannedBlock& block) { return isForm(whole.Name(block)); }),
        400);
}

TEST(LangFileScanTest, TheFirstRefusedLineInFileOrderIsNamedByItsLine)
{
    std::string text = TextWithEdgeAt(5);
    const std::size_t lines = ScanInOnePiece(text).Blocks.back().Line;
    text += "\r[broken\r\nno equals sign\r\n";
    text.insert(9, "also no equals sign\r\n"); // in the first stretch, so it is the one named
    try {
        Scan(text);
        ADD_FAILURE() << "no error";
    } catch (const xktcli::EInputError& e) {
        EXPECT_STREQ(e.what(),
            "lang.ini:2:1: neither an entry (key=value), a section header nor a comment (the platform "
            "ignores it)");
    }
    text.erase(9, std::strlen("also no equals sign\r\n"));
    try {
        Scan(text);
        ADD_FAILURE() << "no error";
    } catch (const xktcli::EInputError& e) {
        const std::string line = std::to_string(lines + 1000 + 1);
        EXPECT_STREQ(e.what(), ("lang.ini:" + line + ":1: section header without its closing ']'").c_str());
    }
}

TEST(LangFileScanTest, TheLinesCheckCollectsTheLanguagesAsTheComponentDoes)
{
    // A language in the first stretch and again, spelt otherwise, in the last.
    const std::string text = "[Zz.First]\n" + TextWithEdgeAt(3) + "\n[ZZ.Last]\n[lang1.Other]\n[NoDot]\n";
    langfile::TLanguagesOfSections found;
    xktcli::CheckLangTextLines(
        [&](std::size_t offset, char* into, std::size_t size) {
            const std::size_t n = std::min(size, text.size() - std::min(offset, text.size()));
            std::memcpy(into, text.data() + offset, n);
            return n;
        },
        text.size(), "lang.ini", found);
    const TScannedText whole = ScanInOnePiece(text);
    vcl::TStringList names;
    for (const xktcli::TScannedBlock& block : whole.Blocks)
        names.Add(std::string(whole.Name(block)));
    vcl::TStringList expected;
    langfile::CollectLanguages(names, expected);
    ASSERT_EQ(found.Found().Count(), expected.Count());
    for (int i = 0; i < expected.Count(); ++i)
        EXPECT_EQ(found.Found()[i], expected[i]);
    EXPECT_EQ(std::count(found.Found().begin(), found.Found().end(), "Zz"), 1); // the first spelling
}

TEST(LangFileScanTest, LineRunsJoinAsOneRun)
{
    TLineRun whole;
    TLineRun first;
    TLineRun second;
    for (const char* line : { "a=1\r\n", "b=2\n", "c" }) {
        whole.Add(line);
        (first.Lines < 1 ? first : second).Add(line);
    }
    TLineRun joined = first;
    joined.Append(second);
    EXPECT_EQ(joined, whole);
    TLineRun swapped = second; // the same lines in another order
    swapped.Append(first);
    EXPECT_NE(swapped, whole);
}

// Breaks and "=" are looked for a word at a time over a line's first bytes
// and by memchr past them: wherever they fall in a word, at the edge of
// those bytes or past it, and whatever follows, they are where a byte by
// byte look finds them.
// Bytes of UTF-8 text among ASCII: a byte above 0x7F is one where a word's
// look could take another for the one it looks for.
std::string Filler(std::size_t length)
{
    constexpr std::string_view Cycle = "k\xC3\xA4.";
    std::string filler;
    for (std::size_t i = 0; i < length; ++i)
        filler += Cycle[i % Cycle.size()];
    return filler;
}

TEST(LangFileScanTest, BreaksAndEqualsAreFoundWhereverTheyFall)
{
    for (std::size_t lead = 0; lead < 3; ++lead)
        for (std::size_t length = 0; length < 2 * vcl::IniNearBytes + 10; ++length)
            for (const std::string_view tail : { "", "\n", "\r", "\r\n", "\n\r", "\r\r" })
                for (const std::size_t equals : { std::size_t(0), length / 2, length, length + 1 }) {
                    std::string text = std::string(lead, ' ') + Filler(length) + std::string(tail) + "x=1";
                    if (equals < length)
                        text[lead + equals] = '=';
                    const std::size_t end = text.find_first_of("\r\n");
                    const std::string_view line
                        = std::string_view(text).substr(0, std::min(end, text.size()));
                    vcl::TLineBreaks breaks(text);
                    SCOPED_TRACE(testing::Message()
                        << lead << " " << length << " " << equals << " " << vcl::PrintableIniText(tail));
                    EXPECT_EQ(breaks.ContentEnd(0), line.size());
                    EXPECT_EQ(breaks.ContentEnd(lead + length / 3), line.size());
                    const vcl::TIniLineParts parts = vcl::ClassifyIniLine(line);
                    if (vcl::TrimIniBlanks(line).empty()) {
                        EXPECT_EQ(parts.Kind, vcl::TIniLineKind::Blank);
                        continue;
                    }
                    EXPECT_EQ(parts.Equals, line.find('='));
                    EXPECT_EQ(parts.Kind,
                        line.find('=') == std::string_view::npos ? vcl::TIniLineKind::Other
                                                                 : vcl::TIniLineKind::Entry);
                    if (parts.Kind == vcl::TIniLineKind::Entry) {
                        EXPECT_EQ(parts.Name, vcl::TrimIniBlanks(line.substr(0, parts.Equals)));
                    }
                }
}

// Every line of a text as TTextLines reads it must be what the accessor's
// rules make of it, wherever the breaks, the "=" and the bytes below 14 that
// break no line fall among the bytes it looks at eight at a time, and on
// either side of the length past which it leaves a line to memchr.
TEST(LangFileScanTest, EachLineIsReadByTheAccessorsRulesWhereverItsBytesFall)
{
    constexpr std::string_view Cycle = "k\t\xC3\xA4\x01 .\x0B";
    for (const std::string_view lead : { "", " ", "\t ", ";", "[" })
        for (std::size_t length = 0; length < 530; ++length)
            for (const std::string_view tail : { "", "\n", "\r", "\r\n", "\n\r", "\r\r" })
                for (const std::size_t equals : { std::size_t(0), length / 2, length - 1, length }) {
                    std::string text(lead);
                    for (std::size_t i = 0; i < length; ++i)
                        text += i == equals ? '=' : Cycle[i % Cycle.size()];
                    text += std::string(tail) + "x=1";
                    SCOPED_TRACE(testing::Message() << vcl::PrintableIniText(lead) << " " << length << " "
                                                    << equals << " " << vcl::PrintableIniText(tail));
                    vcl::TLineBreaks breaks(text);
                    std::size_t begin = 0;
                    for (TTextLines lines(text, "lang.ini"); lines.NextOrProblem();) {
                        const std::size_t end = breaks.ContentEnd(begin);
                        const std::string_view line = std::string_view(text).substr(begin, end - begin);
                        ASSERT_EQ(lines.Begin(), begin);
                        ASSERT_EQ(lines.Line(), line);
                        begin = breaks.NextLineStart(end);
                        ASSERT_EQ(lines.End(), begin);
                        const vcl::TIniLineParts parts = vcl::ClassifyIniLine(line);
                        switch (parts.Kind) {
                        case vcl::TIniLineKind::Blank:
                        case vcl::TIniLineKind::Comment:
                            EXPECT_EQ(lines.Kind(), TTextLines::TKind::Blank);
                            EXPECT_FALSE(lines.Problem());
                            break;
                        case vcl::TIniLineKind::Entry:
                            if (line[parts.First] == '[') {
                                EXPECT_TRUE(lines.Problem()); // a header without its "]"
                                break;
                            }
                            EXPECT_EQ(lines.Kind(), TTextLines::TKind::Entry);
                            EXPECT_EQ(lines.Name(), parts.Name);
                            EXPECT_EQ(lines.Place().Column, static_cast<int>(parts.First) + 1);
                            EXPECT_FALSE(lines.Problem());
                            break;
                        case vcl::TIniLineKind::Other:
                            EXPECT_TRUE(lines.Problem());
                            break;
                        case vcl::TIniLineKind::Header:
                            EXPECT_NE(lines.Kind(), TTextLines::TKind::Entry);
                            break;
                        }
                    }
                    EXPECT_EQ(begin, text.size());
                }
}

// A line's hash takes its bytes eight at a time and the last few apart: it
// must change with each of them and with nothing around the line.
TEST(LangFileScanTest, ALinesHashHangsOnEachOfItsBytesAndNothingElse)
{
    const std::string around = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    for (std::size_t length = 1; length <= 40; ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string line = around.substr(3, length);
        TLineRun alone;
        alone.Add(line);
        for (std::size_t from = 0; from + length <= around.size(); from += 7) {
            std::string moved = around;
            moved.replace(from, length, line);
            TLineRun amid;
            amid.Add(std::string_view(moved).substr(from, length));
            EXPECT_EQ(amid, alone);
        }
        for (std::size_t at = 0; at < length; ++at) {
            std::string changed = line;
            changed[at] ^= 0x20;
            TLineRun other;
            other.Add(changed);
            EXPECT_NE(other, alone) << "byte " << at;
        }
        TLineRun shorter;
        shorter.Add(std::string_view(line).substr(0, length - 1));
        EXPECT_NE(shorter, alone);
    }
}

// After a write-back the state is read again only where the sections the
// operation may edit stand; it must be the state of the file read whole.
const std::string StateText = "; notes\r\n"
                              "[A.Other]\r\nX=1\r\n"
                              "[E.F]\r\nF.C=one\r\nB.C=two\r\n; kept\r\n"
                              "[A.More]\r\nY=2\r\n"
                              "[E.F.ResStrings]\r\n1=r\r\n"
                              "[D.F]\r\nF.C=d\r\n"
                              "[D.F]\r\nF.C=again\r\n"
                              "[Z.Last]\r\nQ=q";

bool IsFormSection(std::string_view section)
{
    const std::string_view rest = section.substr(section.find('.') + 1);
    return vcl::SameIniName(rest, "F") || vcl::SameIniName(rest, "F.ResStrings");
}

// What a report says of the change from one state to another.
std::vector<std::string> ChangeLines(const xktcli::TLangFileState& from, const xktcli::TLangFileState& to)
{
    std::vector<std::string> lines;
    from.ChangesTo(to, [&](const xktcli::TKeyChange& change) {
        lines.push_back(xktcli::DescribeChange(change, "lang.ini", nullptr));
    });
    for (const std::string& moved : from.MovedSections(to))
        lines.push_back("moved " + moved);
    return lines;
}

// The same, and the sections of the state after.
std::vector<std::string> Described(const xktcli::TLangFileState& from, const xktcli::TLangFileState& to)
{
    std::vector<std::string> lines = ChangeLines(from, to);
    for (const std::string& name : to.SectionNames())
        lines.push_back("has " + name);
    return lines;
}

// The same, with the languages of the sections after in place of the
// sections, for a state that keeps the others than the form's as runs.
std::vector<std::string> DescribedInRuns(const xktcli::TLangFileState& from, const xktcli::TLangFileState& to)
{
    std::vector<std::string> lines = ChangeLines(from, to);
    vcl::TStringList names;
    for (const std::string& name : to.SectionNames())
        names.Add(name);
    vcl::TStringList languages;
    langfile::CollectLanguages(names, languages);
    for (const std::string& language : languages)
        lines.push_back("language " + language);
    return lines;
}

struct TWriteBack {
    const char* Name;
    std::function<void(vcl::TIniFile&)> Edit;
};

const TWriteBack WriteBacks[] = {
    { "a value written longer", [](vcl::TIniFile& ini) { ini.WriteString("E.F", "F.C", "a longer text"); } },
    { "keys deleted",
        [](vcl::TIniFile& ini) {
            ini.DeleteKey("E.F", "B.C");
            ini.DeleteKey("D.F", "F.C");
        } },
    { "a section erased and written again",
        [](vcl::TIniFile& ini) {
            ini.EraseSection("E.F.ResStrings");
            ini.WriteString("E.F.ResStrings", "2", "s");
        } },
    { "sections erased, duplicates too",
        [](vcl::TIniFile& ini) {
            ini.EraseSection("D.F");
            ini.EraseSection("E.F");
        } },
    { "a repeated section erased and written again",
        [](vcl::TIniFile& ini) {
            ini.EraseSection("D.F");
            ini.WriteString("D.F", "F.C", "again");
        } },
    { "sections added",
        [](vcl::TIniFile& ini) {
            ini.WriteString("N.F", "F.C", "new");
            ini.WriteString("N.F.ResStrings", "1", "n");
        } },
    { "the last section, without a break", [](vcl::TIniFile& ini) { ini.WriteString("Z.F", "F.C", "z"); } },
    { "a key deleted far down", [](vcl::TIniFile& ini) { ini.DeleteKey("L250.F", "F.C"); } },
    { "a value written far down, as long as before",
        [](vcl::TIniFile& ini) { ini.WriteString("L250.F", "F.C", "abc"); } },
    { "a section it does not edit, written too",
        [](vcl::TIniFile& ini) {
            ini.WriteString("E.F", "F.C", "once");
            ini.WriteString("A.Other", "X", "a longer value");
        } },
};

// So many form sections that the file is read whole instead.
std::string ManyFormSections()
{
    std::string text = StateText + "\r\n";
    for (int i = 0; i < 300; ++i)
        text += "[L" + std::to_string(i) + ".F]\r\nF.C=" + std::to_string(i) + "\r\n[A" + std::to_string(i)
            + ".Other]\r\n";
    return text;
}

// Form sections repeated one after another, which the accessor does not
// read: runs that the write-backs erase or keep.
const std::string RepeatedFormSections = "[A.Other]\r\nX=1\r\n"
                                         "[E.F]\r\nF.C=one\r\n[E.F]\r\nF.C=hidden\r\n[e.f]\r\nB.C=x\r\n"
                                         "[D.F]\r\nF.C=d\r\n[D.F]\r\nF.C=again\r\n"
                                         "[E.F.ResStrings]\r\n1=r\r\n"
                                         "[Z.Last]\r\nQ=q";

TEST(LangFileStateTest, ReadAgainWhereItEditsItIsTheFileReadWhole)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    for (const std::string& text : { StateText, ManyFormSections(), RepeatedFormSections })
        for (const TWriteBack& writeBack : WriteBacks) {
            SCOPED_TRACE(std::string(writeBack.Name) + ", " + text.substr(0, 40));
            xkttest::WriteFile(path, text);
            const xktcli::TLangFileState before = xktcli::TLangFileState::Read(path, "lang.ini");
            // The same with the sections other than the form's as runs, one of
            // which the last write-back changes.
            const xktcli::TLangFileState inRuns
                = xktcli::TLangFileState::Read(path, "lang.ini", IsFormSection);
            // And only language E's sections of the form kept, the others watched.
            const xktcli::TLangFileState watched = xktcli::TLangFileState::Read(
                path, "lang.ini",
                [](std::string_view name) { return IsFormSection(name) && name.starts_with("E."); },
                IsFormSection);
            vcl::WithIniFile(path, writeBack.Edit);
            const std::optional<xktcli::TLangFileState> edited = before.ReadIfChanged(IsFormSection);
            const std::optional<xktcli::TLangFileState> editedInRuns = inRuns.ReadIfChanged(IsFormSection);
            std::optional<xktcli::TLangFileState> editedWatched = watched.ReadIfChanged(IsFormSection);
            const xktcli::TLangFileState whole = xktcli::TLangFileState::Read(path, "lang.ini");
            if (writeBack.Name == std::string("a key deleted far down") && text != ManyFormSections()) {
                EXPECT_FALSE(edited); // no such section: the file is written as it was
                continue;
            }
            ASSERT_TRUE(edited);
            ASSERT_TRUE(editedInRuns);
            ASSERT_TRUE(editedWatched);
            EXPECT_EQ(Described(before, *edited), Described(before, whole));
            EXPECT_EQ(DescribedInRuns(inRuns, *editedInRuns), DescribedInRuns(before, whole));
            EXPECT_EQ(DescribedInRuns(watched, *editedWatched), DescribedInRuns(before, whole));
            xktcli::TLangFileState split = watched;
            split.SplitRunsUnlike(*editedWatched);
            EXPECT_EQ(DescribedInRuns(split, *editedWatched), DescribedInRuns(before, whole));
            // Where each section stands and its lines are those of the file:
            // a change of every section reads the same from either state.
            vcl::WithIniFile(path, [](vcl::TIniFile& ini) {
                vcl::TStringList sections;
                ini.ReadSections(sections);
                for (const std::string& section : sections)
                    ini.WriteString(section, "Added", section);
            });
            const xktcli::TLangFileState later = xktcli::TLangFileState::Read(path, "lang.ini");
            EXPECT_EQ(Described(*edited, later), Described(whole, later));
        }
}

TEST(LangFileStateTest, ARunWithARepeatedFormSectionIsReadAgainWhereItMustStand)
{
    // Erased with the one before it, then written again at the end byte for
    // byte as it was: the run that held it would end where the file ends.
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    xkttest::WriteFile(path, "[D.F]\r\nF.C=d\r\n[A.x]\r\nX=1\r\n[D.F]\r\nF.C=new\r\n[B.y]\r\nY=2\r\n");
    const xktcli::TLangFileState before = xktcli::TLangFileState::Read(path, "lang.ini");
    const xktcli::TLangFileState inRuns = xktcli::TLangFileState::Read(path, "lang.ini", IsFormSection);
    vcl::WithIniFile(path, [](vcl::TIniFile& ini) { ini.EraseSection("D.F"); });
    vcl::WithIniFile(path, [](vcl::TIniFile& ini) { ini.WriteString("D.F", "F.C", "new"); });
    const std::optional<xktcli::TLangFileState> edited = inRuns.ReadIfChanged(IsFormSection);
    const xktcli::TLangFileState whole = xktcli::TLangFileState::Read(path, "lang.ini");
    ASSERT_TRUE(edited);
    EXPECT_EQ(DescribedInRuns(inRuns, *edited), DescribedInRuns(before, whole));
}

// A copy of the whole file, which a dry run of a capture works on, takes
// the file's state over: what a write-back changes in the copy reads as
// the same change in the file itself would, by the file's lines.
TEST(LangFileStateTest, AWholeCopyReportsWhatTheSameWriteBackOfTheFileWould)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    const std::string copy = dir.File("copy.ini");
    auto keptOfE = [](std::string_view name) { return IsFormSection(name) && name.starts_with("E."); };
    for (const std::string& text :
        { std::string(vcl::Utf8Bom) + StateText, ManyFormSections(), RepeatedFormSections })
        for (const TWriteBack& writeBack : WriteBacks) {
            SCOPED_TRACE(std::string(writeBack.Name) + ", " + text.substr(0, 40));
            xkttest::WriteFile(path, text);
            xktcli::TLangFileState state
                = xktcli::TLangFileState::Read(path, "lang.ini", keptOfE, IsFormSection);
            std::optional<xktcli::TLangFileState> copied = std::move(state).WriteCopy(copy);
            ASSERT_TRUE(copied);
            EXPECT_EQ(xkttest::ReadFile(copy), text);
            const xktcli::TLangFileState before = xktcli::TLangFileState::Read(path, "lang.ini");
            vcl::WithIniFile(copy, writeBack.Edit);
            vcl::WithIniFile(path, writeBack.Edit);
            const xktcli::TLangFileState whole = xktcli::TLangFileState::Read(path, "lang.ini");
            std::optional<xktcli::TLangFileState> edited = copied->ReadIfChanged(IsFormSection);
            if (!edited) {
                EXPECT_EQ(ChangeLines(before, whole), std::vector<std::string>());
                continue;
            }
            copied->SplitRunsUnlike(*edited);
            EXPECT_EQ(DescribedInRuns(*copied, *edited), DescribedInRuns(before, whole));
        }
    // A UTF-16 file, which the state holds converted, is not copied by it.
    xkttest::WriteFile(path, std::string("\xFF\xFE[\0E\0.\0F\0]\0\r\0\n\0", 16));
    xktcli::TLangFileState utf16 = xktcli::TLangFileState::Read(path, "lang.ini");
    std::filesystem::remove(copy);
    EXPECT_FALSE(std::move(utf16).WriteCopy(copy));
    EXPECT_FALSE(std::filesystem::exists(copy));
    EXPECT_EQ(utf16.SectionNames(), std::vector<std::string> { "E.F" });
}

TEST(LangFileStateTest, EachKeyIsComparedOnceByItsFirstEntryOnBothSides)
{
    // Repeated keys, in other case too, before and after: only the first
    // entry of each counts, as the accessor reads it.
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    xkttest::WriteFile(path, "[S]\na=1\nA=2\nb=x\nb=y\nc=keep\nC=other\n[T]\nonly=1\nONLY=2\n");
    const xktcli::TLangFileState before = xktcli::TLangFileState::Read(path, "lang.ini");
    // Renamed over it, as a write-back does: the state before still reads its own lines.
    xkttest::WriteFile(path + ".new", "[S]\nc=keep\nd=new\nB=z\nD=dup\nb=x\nA=1\n[U]\nu=1\nU=2\nv=\n");
    std::filesystem::rename(path + ".new", path);
    const xktcli::TLangFileState after = xktcli::TLangFileState::Read(path, "lang.ini");
    EXPECT_EQ(ChangeLines(before, after),
        (std::vector<std::string> { "lang.ini:4:1: changed b in [S] from 'x' to 'z'",
            "lang.ini: added d=new to [S]", "lang.ini:9:1: removed only from [T]",
            "lang.ini: added u=1 to [U]", "lang.ini: added v= to [U]" }));
}

// The lines of the runs are hashed from each state's file when two
// readings are compared, here of files with too many form sections to
// read again one by one: a file whose runs are those of the file before
// shows the change of its form section alone, one whose run has a changed
// byte that change.
TEST(LangFileStateTest, RunsOfTwoReadingsAreComparedByTheirLinesInTheFiles)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    std::string text = "[Notes]\nn=1\n";
    for (int i = 0; i < 300; ++i)
        text += "[L" + std::to_string(i) + ".F]\nF.C=x\n[L" + std::to_string(i) + ".G]\nG.C=y\n";
    xkttest::WriteFile(path, text);
    const xktcli::TLangFileState before = xktcli::TLangFileState::Read(path, "lang.ini", IsFormSection);
    auto changesTo = [&](std::size_t at, char now) {
        std::string changed = text;
        changed[at] = now;
        xkttest::WriteFile(path + ".new", changed);
        std::filesystem::rename(path + ".new", path);
        const std::optional<xktcli::TLangFileState> after = before.ReadIfChanged(IsFormSection);
        return after ? ChangeLines(before, *after) : std::vector<std::string> {};
    };
    EXPECT_EQ(changesTo(text.find('x'), 'w'),
        (std::vector<std::string> { "lang.ini:4:1: changed F.C in [L0.F] from 'x' to 'w'" }));
    EXPECT_EQ(changesTo(text.rfind('y'), 'z'),
        (std::vector<std::string> { "lang.ini:1202:1: changed G.C in [L299.G] from 'y' to 'z'" }));
}

TEST(LangFileStateTest, AnUnchangedFileIsNotReadAgain)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    xkttest::WriteFile(path, StateText);
    const xktcli::TLangFileState before = xktcli::TLangFileState::Read(path, "lang.ini");
    vcl::WithIniFile(path, [](vcl::TIniFile& ini) { ini.WriteString("E.F", "F.C", "one"); });
    EXPECT_FALSE(before.ReadIfChanged(IsFormSection));
}

TEST(LangFileStateTest, AFileReplacedIsReadAgainUnlessItsBytesAreTheSame)
{
    // Larger than a read buffer, its one changed byte at the very end: a
    // file of the same size is told apart by its bytes.
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "[L" + std::to_string(i) + ".F]\nF.C=x\n";
    xkttest::WriteFile(path, text);
    const xktcli::TLangFileState before = xktcli::TLangFileState::Read(path, "lang.ini", IsFormSection);
    auto replaceBy = [&](const std::string& now) {
        xkttest::WriteFile(path + ".new", now);
        std::filesystem::rename(path + ".new", path);
    };
    replaceBy(text);
    EXPECT_FALSE(before.ReadIfChanged(IsFormSection));
    std::string changed = text;
    changed[changed.size() - 2] = 'y';
    replaceBy(changed);
    const std::optional<xktcli::TLangFileState> after = before.ReadIfChanged(IsFormSection);
    ASSERT_TRUE(after);
    EXPECT_EQ(ChangeLines(before, *after),
        (std::vector<std::string> { "lang.ini:40000:1: changed F.C in [L19999.F] from 'x' to 'y'" }));
}

// The languages as the component's scan reads them from a file.
std::vector<std::string> LanguagesOfFile(const std::string& path)
{
    const vcl::TIniFile ini(path);
    vcl::TStringList languages;
    langfile::ReadLanguages(ini, languages);
    return std::vector<std::string>(languages.begin(), languages.end());
}

// The working copy keeps every language in its first spelling, whether the
// runs keep their headers that name a language first or, where those would
// take more than an eighth of the file, they are read again from it.
TEST(LangFileStateTest, TheWorkingCopyHasTheFilesLanguages)
{
    xkttest::TTempDir dir;
    const std::string path = dir.File("lang.ini");
    std::string tinyLanguages = StateText + "\r\n";
    for (int i = 0; i < 300; ++i)
        tinyLanguages += "[L" + std::to_string(i) + ".Other]\r\n[l" + std::to_string(i) + ".More]\r\n";
    const std::string fewLanguages = StateText + "\r\n;" + std::string(2000, 'c') + "\r\n[b.x]\r\n[B.y]\r\n";
    for (const std::string& text : { fewLanguages, tinyLanguages }) {
        SCOPED_TRACE(text.size());
        xkttest::WriteFile(path, text);
        const xktcli::TLangFileState whole = xktcli::TLangFileState::Read(path, "lang.ini");
        const std::vector<std::string> described = DescribedInRuns(whole, whole);
        xktcli::TLangFileState state = xktcli::TLangFileState::Read(path, "lang.ini", IsFormSection);
        EXPECT_EQ(DescribedInRuns(state, state), described);
        const std::string copy = dir.File("copy.ini");
        const std::optional<xktcli::TLangFileState> outline
            = std::move(state).WriteOutline(copy, [](std::string_view) { return true; });
        ASSERT_TRUE(outline);
        EXPECT_EQ(LanguagesOfFile(copy), LanguagesOfFile(path));
        EXPECT_EQ(DescribedInRuns(*outline, *outline), described);
        // Its runs' lines only counted, a state compares with none, and
        // makes the same working copy, which does.
        xktcli::TLangFileState counted
            = xktcli::TLangFileState::Read(path, "lang.ini", IsFormSection, {}, xktcli::TRunLines::Counted);
        EXPECT_THROW(DescribedInRuns(counted, counted), std::logic_error);
        const std::string countedCopy = dir.File("counted.ini");
        const std::optional<xktcli::TLangFileState> countedOutline
            = std::move(counted).WriteOutline(countedCopy, [](std::string_view) { return true; });
        ASSERT_TRUE(countedOutline);
        EXPECT_EQ(xkttest::ReadFile(countedCopy), xkttest::ReadFile(copy));
        EXPECT_EQ(DescribedInRuns(*countedOutline, *countedOutline), described);
        EXPECT_EQ(ChangeLines(*outline, *countedOutline), std::vector<std::string>());
    }
}

} // namespace
