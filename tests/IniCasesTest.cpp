// Runs the measured cases in data/ini-cases through `xktlang ini`, in
// process, and compares standard output and exit status with what the
// Windows private-profile API gave.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/Commands.h"

namespace {

// Turns tab-separated .cases files into one test per case. CaseFiles lists the folder,
// LoadCaseFile parses a file, and each test writes its case's bytes to a temporary file and runs
// the queries on it in order. Parsing happens while the tests are being registered, before one can
// fail, so a malformed record becomes a case of its own that carries the error and fails when it
// runs.
const std::filesystem::path CaseFolder = std::filesystem::path(XKT_TEST_DATA) / "ini-cases";

struct TIniQuery {
    std::vector<std::string> Args; // after FILE
    std::string Out;
    int Exit = 0;
    // Where the query stands in the .cases file, for failure messages.
    int Line = 0;
};

// The unnamed namespace keeps this apart from the type of the same name in HostileInputTest.cpp.
struct TIniCase {
    std::string Group; // the .cases file's stem
    std::string Name;
    // False leaves the path without a file, to test how a missing one reads.
    bool HasFile = true;
    std::string Bytes;
    std::vector<TIniQuery> Queries;
    std::string Error; // a malformed case file: the test reports it
};

void PrintTo(const TIniCase& c, std::ostream* os)
{
    *os << c.Group << '/' << c.Name;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Returns false for a backslash at the end, an unknown letter or \x without two hex digits; `out`
// then holds only the part before it.
bool Unescape(const std::string& field, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i]) {
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        case '0':
            // Takes a single digit, unlike C: "\01" is a NUL followed by the character 1.
            out += '\0';
            break;
        case 'x': {
            // A digit past the end of the field counts as -1, the same as a wrong one.
            int high = i + 1 < field.size() ? HexDigit(field[i + 1]) : -1;
            int low = i + 2 < field.size() ? HexDigit(field[i + 2]) : -1;
            if (high < 0 || low < 0)
                return false;
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own step moves past them.
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitAtTabs(const std::string& line)
{
    // Starts with one empty field, so the result is never empty and raw[0] can be read. Empty
    // fields are kept: "a", two tabs and "b" give three.
    std::vector<std::string> fields(1);
    for (char c : line) {
        if (c == '\t')
            fields.emplace_back();
        else
            fields.back() += c;
    }
    return fields;
}

// How many fields follow the keyword; a query's count depends on its kind.
int FieldCount(const std::string& keyword, const std::vector<std::string>& fields)
{
    if (keyword == "nofile" || keyword == "end")
        return 0;
    if (keyword == "query") {
        const std::string kind = fields.size() > 1 ? fields[1] : "";
        // The count includes the kind itself, so get takes 3: the kind and two arguments.
        return kind == "sections" ? 1 : kind == "section" ? 2 : kind == "get" ? 3 : -1;
    }
    if (keyword == "case" || keyword == "file" || keyword == "out" || keyword == "exit")
        return 1;
    return -1;
}

// The records of a case come in a fixed frame: case, then file or nofile, then queries, each
// closed by its exit, then end. The first error ends the parsing, but the cases read so far are
// still returned.
std::vector<TIniCase> LoadCaseFile(const std::filesystem::path& path)
{
    std::vector<TIniCase> cases;
    const std::string group = path.stem().string();
    // Binary mode keeps a CR before the line feed, which would become part of the last field, so
    // the case files need plain LF line ends.
    std::ifstream in(path, std::ios::binary);
    auto fail = [&](int lineNumber, const std::string& what) {
        TIniCase broken;
        broken.Group = group;
        broken.Name = "line" + std::to_string(lineNumber);
        broken.Error = path.string() + ":" + std::to_string(lineNumber) + ": " + what;
        cases.push_back(broken);
    };
    if (!in) {
        fail(0, "cannot open");
        return cases;
    }
    // Points into `cases`, so nothing may be added to the vector while it is in use. A new case is
    // refused until the last one has ended, and after each fail() the function returns.
    TIniCase* current = nullptr;
    TIniQuery query;
    bool inQuery = false;
    std::string line;
    for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
        if (line.empty() || line[0] == '#')
            continue;
        // Split before unescaping, so that a tab written as \t stays inside its field.
        std::vector<std::string> raw = SplitAtTabs(line);
        const std::string keyword = raw[0];
        int count = FieldCount(keyword, raw);
        if (count < 0 || static_cast<int>(raw.size()) - 1 > count)
            return fail(lineNumber, "unknown record or too many fields"), cases;
        // Missing fields become empty ones, so a bare "out" stands for an empty line of output.
        raw.resize(static_cast<std::size_t>(count) + 1);
        std::vector<std::string> fields;
        for (std::size_t i = 1; i < raw.size(); ++i) {
            std::string field;
            if (!Unescape(raw[i], field))
                return fail(lineNumber, "bad escape"), cases;
            fields.push_back(field);
        }
        if (keyword == "case") {
            if (current)
                return fail(lineNumber, "case without end"), cases;
            current = &cases.emplace_back();
            current->Group = group;
            current->Name = fields[0];
            continue;
        }
        if (!current)
            return fail(lineNumber, "record outside a case"), cases;
        if (keyword == "file") {
            // Appends, so a file's bytes can be spread over several records.
            current->Bytes += fields[0];
        } else if (keyword == "nofile") {
            current->HasFile = false;
        } else if (keyword == "query") {
            if (inQuery)
                return fail(lineNumber, "query without exit"), cases;
            // Filled by position: the arguments with the kind first, no output yet, status 0 and
            // the line.
            query = TIniQuery { fields, "", 0, lineNumber };
            inQuery = true;
        } else if (keyword == "out") {
            if (!inQuery)
                return fail(lineNumber, "out outside a query"), cases;
            // Each record is one line of output; a query without any expects none.
            query.Out += fields[0] + "\n";
        } else if (keyword == "exit") {
            if (!inQuery)
                return fail(lineNumber, "exit outside a query"), cases;
            // Checked first because std::stoi throws when there is no number and ignores trailing
            // letters.
            if (fields[0].empty() || fields[0].find_first_not_of("0123456789") != std::string::npos)
                return fail(lineNumber, "exit status is not a number"), cases;
            query.Exit = std::stoi(fields[0]);
            // Only here is a query stored, so one without an exit record never reaches the case.
            current->Queries.push_back(query);
            inQuery = false;
        } else if (keyword == "end") {
            if (inQuery)
                return fail(lineNumber, "end inside a query"), cases;
            current = nullptr;
        }
    }
    if (current)
        fail(0, "last case without end");
    return cases;
}

std::vector<std::filesystem::path> CaseFiles()
{
    std::vector<std::filesystem::path> files;
    // With an error code a missing folder gives an empty list instead of an exception; the test at
    // the end of the file reports it.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(CaseFolder, ec))
        if (entry.path().extension() == ".cases")
            files.push_back(entry.path());
    // The order of a directory listing is not specified; sorting keeps the order of the tests the
    // same.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<TIniCase> AllCases()
{
    std::vector<TIniCase> all;
    for (const auto& file : CaseFiles()) {
        std::vector<TIniCase> cases = LoadCaseFile(file);
        all.insert(all.end(), cases.begin(), cases.end());
    }
    return all;
}

// GoogleTest accepts only letters, digits and underscores here and wants unique names, so two
// cases of a group must differ in more than punctuation: "a-b" and "a b" would both end in a_b.
std::string TestName(const testing::TestParamInfo<TIniCase>& info)
{
    std::string name = info.param.Group + "_" + info.param.Name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

std::string Describe(const TIniQuery& query)
{
    std::string text = "query at line " + std::to_string(query.Line) + ":";
    // Cuts long arguments to 60 bytes to keep failure messages readable.
    for (const std::string& arg : query.Args)
        text += " '" + arg.substr(0, 60) + "'";
    return text;
}

class IniCases : public testing::TestWithParam<TIniCase> { };

TEST_P(IniCases, ReadAsTheProfileApiRead)
{
    const TIniCase& c = GetParam();
    // Comes first, so that a malformed record shows its own message and not the lack of queries.
    ASSERT_EQ(c.Error, "");
    // A case without queries would otherwise pass without checking anything.
    ASSERT_FALSE(c.Queries.empty());
    xkttest::TTempDir dir;
    const std::string path = dir.File("case.ini");
    if (c.HasFile)
        xkttest::WriteFile(path, c.Bytes);
    for (const TIniQuery& query : c.Queries) {
        // The file comes first, then the arguments as the case file gives them.
        xktcli::TArgs args { path };
        args.insert(args.end(), query.Args.begin(), query.Args.end());
        std::ostringstream out, err;
        int exit = xktcli::RunIniCommand(args, out, err);
        EXPECT_EQ(exit, query.Exit) << Describe(query);
        EXPECT_EQ(out.str(), query.Out) << Describe(query);
        // Windows reads a missing file as empty; the tool says that it did.
        EXPECT_EQ(err.str(), c.HasFile ? "" : "xktlang ini: " + path + ": no such file; it reads as empty\n")
            << Describe(query);
    }
    if (c.HasFile) {
        EXPECT_EQ(xkttest::ReadFile(path), c.Bytes) << "reading must not change the file";
    }
}

INSTANTIATE_TEST_SUITE_P(Measured, IniCases, testing::ValuesIn(AllCases()), TestName);

// Guards against a case folder that went missing or a group that parses to nothing.
TEST(IniCaseFiles, EveryGroupHoldsCases)
{
    std::vector<std::filesystem::path> files = CaseFiles();
    EXPECT_GE(files.size(), 8u) << CaseFolder;
    for (const auto& file : files)
        EXPECT_GE(LoadCaseFile(file).size(), 3u) << file;
}

} // namespace
