// Forms as real projects have them, through the tool: captured, applied
// back byte for byte, edited in the language file and applied again, and
// the written texts read the way the IDE reads a form file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "cli/Commands.h"
#include "cli/TextOut.h"
#include "langfile/LangFile.h"
#include "vcl/IniFiles.h"

namespace {

namespace fs = std::filesystem;
using xkttest::ReadFile;
using xkttest::TTempDir;
using xkttest::WriteFile;

const std::string FormsData = std::string(XKT_TEST_DATA) + "/forms";

struct TRun {
    int Exit;
    std::string Out;
    std::string Err;
};

TRun RunTool(const xktcli::TArgs& args)
{
    std::ostringstream out, err;
    const int exit = xktcli::RunTool(args, out, err);
    return { exit, out.str(), err.str() };
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::size_t IndentOf(const std::string& line)
{
    return line.find_first_not_of(' ');
}

bool StartsWith(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// Appends code point `c` as UTF-8.
void AppendUtf8(std::string& out, std::uint32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// A string value as the IDE reads it: quoted runs are the file's bytes,
// `#n` a UTF-16 code unit (pairs joined), `+` joins pieces. The result is
// UTF-8 where the file's raw bytes are.
std::string IdeReading(const std::string& literal)
{
    std::string text;
    std::uint32_t highSurrogate = 0;
    for (std::size_t i = 0; i < literal.size();) {
        const char c = literal[i];
        if (c == '\'') {
            for (++i; i < literal.size(); ++i) {
                if (literal[i] == '\'' && i + 1 < literal.size() && literal[i + 1] == '\'')
                    text += literal[++i];
                else if (literal[i] == '\'')
                    break;
                else
                    text += literal[i];
            }
            ++i;
        } else if (c == '#') {
            std::size_t end = i + 1;
            const bool hex = end < literal.size() && literal[end] == '$';
            end += hex ? 1 : 0;
            const std::size_t digits = end;
            while (end < literal.size() && std::isxdigit(static_cast<unsigned char>(literal[end])))
                ++end;
            const auto unit = static_cast<std::uint32_t>(
                std::stoul(literal.substr(digits, end - digits), nullptr, hex ? 16 : 10));
            if (unit >= 0xD800 && unit < 0xDC00) {
                highSurrogate = unit;
            } else if (unit >= 0xDC00 && unit < 0xE000) {
                AppendUtf8(text, 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
                highSurrogate = 0;
            } else {
                AppendUtf8(text, unit);
            }
            i = end;
        } else {
            ++i; // blanks, line breaks and the "+" between pieces
        }
    }
    return text;
}

// The literal of property `prop` in the object named `component` (the
// root when its header has no indent), with its continuation lines; empty
// when the object does not state it.
std::string PropertyLiteral(
    const std::vector<std::string>& lines, const std::string& component, const std::string& prop)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& header = lines[i];
        const std::size_t indent = IndentOf(header);
        if (indent == std::string::npos || !StartsWith(header.substr(indent), "object " + component + ":"))
            continue;
        for (std::size_t j = i + 1; j < lines.size() && IndentOf(lines[j]) > indent; ++j) {
            if (IndentOf(lines[j]) != indent + 2)
                continue;
            const std::string body = lines[j].substr(indent + 2);
            if (StartsWith(body, "object ") || StartsWith(body, "end"))
                break;
            if (!StartsWith(body, prop + " = "))
                continue;
            std::string literal = body.substr(prop.size() + 3);
            for (std::size_t k = j + 1; k < lines.size() && IndentOf(lines[k]) > indent + 2; ++k)
                literal += lines[k];
            return literal;
        }
    }
    return {};
}

bool IsTextProperty(const std::string& line)
{
    const std::size_t indent = IndentOf(line);
    if (indent == std::string::npos)
        return false;
    for (const char* prop : { "Caption = ", "Hint = ", "Text = " })
        if (StartsWith(line.substr(indent), prop))
            return true;
    return false;
}

// A string piece after a "+" line of a text property.
bool IsContinuation(const std::string& line)
{
    const std::size_t indent = IndentOf(line);
    return indent != std::string::npos && (line[indent] == '\'' || line[indent] == '#');
}

// Every line of `before` that is no text property stands in `after` in the
// same order, and `after` adds nothing but text property lines.
void ExpectOnlyTextLinesChanged(const std::string& before, const std::string& after)
{
    const std::vector<std::string> in = Lines(before);
    const std::vector<std::string> out = Lines(after);
    std::size_t o = 0;
    for (const std::string& line : in) {
        if (IsTextProperty(line) || IsContinuation(line))
            continue;
        while (o < out.size() && out[o] != line) {
            EXPECT_TRUE(IsTextProperty(out[o]) || IsContinuation(out[o])) << "added: " << out[o];
            ++o;
        }
        ASSERT_LT(o, out.size()) << "missing or reordered: " << line;
        ++o;
    }
}

// The form section of `language` as key -> value.
std::map<std::string, std::string> SectionValues(const std::string& langFile, const std::string& section)
{
    vcl::TIniFile ini(langFile);
    vcl::TStringList lines;
    ini.ReadSectionValues(section, lines);
    std::map<std::string, std::string> values;
    for (const std::string& line : lines)
        values[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    return values;
}

// A translation of every value: a non-ASCII letter in front of the text
// (after its escaped edge spaces), the rest kept.
std::string Edited(const std::string& value)
{
    const std::size_t text = value.find_first_not_of('`');
    return value.substr(0, text == std::string::npos ? value.size() : text) + "\xC3\x9C" // U+00DC
        + (text == std::string::npos ? std::string() : value.substr(text));
}

struct TFormCase {
    const char* File;
    const char* Form;
    int CaptureExit;
    std::vector<std::string> Keys; // every key the capture writes, in file order
    std::string Err; // what the capture reports on standard error, FORM for the form file
    std::string CodePage = {}; // --codepage, where the form's strings are raw bytes of one
    // A string of raw bytes and #n codes, which the IDE does not write: its
    // binary twin converts back with the codes' characters raw.
    bool MixesRawBytesAndCodes = false;
};

void PrintTo(const TFormCase& c, std::ostream* os)
{
    *os << c.File;
}

const TFormCase FormCases[] = {
    { "StandardActions.dfm", "EditorForm", 0,
        { "EditorForm.C", "FilterEdit.H", "FilterEdit.T", "PipeLabel.C", "EdgeLabel.C", "FileOpen1.C",
            "FileOpen1.H", "FileSaveAs1.C", "FileSaveAs1.H", "EditCut1.C", "EditCut1.H", "HelpContents1.C",
            "HelpContents1.H" },
        "" },
    // The unnamed pages have no key; the components on them have.
    { "Notebook.dfm", "WizardForm", 0, { "WizardForm.C", "WelcomeLabel.C", "AcceptCheck.C", "NextButton.C" },
        "" },
    // A data module's and a frame's root has no caption.
    { "DataModule.dfm", "MainData", 0, { "FileOpen1.C", "FileOpen1.H", "FileExit1.C", "FileExit1.H" }, "" },
    { "Frame.dfm", "OrderFrame", 0, { "TitleLabel.C", "StateEdit.T", "RefreshButton.C" }, "" },
    // The palette's classes publish their texts, also where the file states none.
    { "Toolbar.dfm", "ViewerForm", 0,
        { "ViewerForm.C", "OpenSpeedButton.C", "CloseBitBtn.C", "GeneralSheet.C" }, "" },
    // A cp1251 form read in its code page: captured as UTF-8, written back as read.
    { "Cp1251.dfm", "OrderForm", 0, { "OrderForm.C", "SaveButton.C", "SaveButton.H", "NoteLabel.C" }, "",
        "1251", true },
    // Texts stored as raw bytes of the GBK code page, captured as those bytes.
    { "Gbk.dfm", "FileForm", 0, { "FileForm.C", "OpenButton.C", "OpenButton.H" },
        "xktlang: FORM: its texts are stored as raw bytes of a code page and are captured as those bytes; "
        "--codepage N reads them as text of code page N\n" },
    // The NUL and the lone LF cannot be stored; everything else is.
    { "Segments.dfm", "SegmentForm", 1, { "SegmentForm.C", "DigitsEdit.H", "OkButton.C" },
        "xktlang: FORM: Text of DigitsEdit left out (DigitsEdit.T): it holds a NUL byte\n"
        "xktlang: FORM: Caption of TwoLinesLabel left out (TwoLinesLabel.C): it holds a CR or LF that is "
        "not part of a CR LF line break\n" },
};

struct TRealForm : ::testing::TestWithParam<TFormCase> {
    TTempDir Dir;
    std::string Form = Dir.File(GetParam().File);
    std::string LangFile = Dir.File("lang.ini");
    std::string Original;

    void SetUp() override
    {
        fs::copy_file(FormsData + "/" + GetParam().File, Form);
        Original = ReadFile(Form);
    }

    xktcli::TArgs WithCodePage(xktcli::TArgs args) const
    {
        if (!GetParam().CodePage.empty())
            args.insert(args.end(), { "--codepage", GetParam().CodePage });
        return args;
    }
    TRun Capture(const std::string& form)
    {
        return RunTool(
            WithCodePage({ "capture", form, "--language", "English", "--lang", LangFile, "--new" }));
    }
    TRun Apply(const std::string& language, const std::string& out)
    {
        return RunTool(
            WithCodePage({ "apply", Form, "--language", language, "--lang", LangFile, "-o", out }));
    }
};

} // namespace

TEST_P(TRealForm, CaptureThenApplyGivesTheFormBackByteForByte)
{
    const TFormCase& c = GetParam();
    const TRun capture = Capture(Form);
    EXPECT_EQ(capture.Exit, c.CaptureExit) << capture.Err;
    EXPECT_EQ(capture.Err, vcl::StringReplace(c.Err, "FORM", Form));
    std::vector<std::string> keys;
    for (const auto& line : Lines(ReadFile(LangFile)))
        if (!line.empty() && line[0] != '[')
            keys.push_back(line.substr(0, line.find('=')));
    EXPECT_EQ(keys, c.Keys);

    const TRun apply = Apply("English", Dir.File("out.dfm"));
    ASSERT_EQ(apply.Exit, 0) << apply.Err;
    EXPECT_EQ(apply.Err, "");
    EXPECT_EQ(ReadFile(Dir.File("out.dfm")), Original);
}

TEST_P(TRealForm, EditedTextsChangeOnlyTheirLinesAndReadAsIntended)
{
    const TFormCase& c = GetParam();
    Capture(Form);
    const std::string section = langfile::FormSectionName("English", c.Form);
    const std::map<std::string, std::string> english = SectionValues(LangFile, section);
    {
        vcl::TIniFile ini(LangFile);
        for (const auto& [key, value] : english)
            ini.WriteString(langfile::FormSectionName("German", c.Form), key, Edited(value));
        ini.UpdateFile();
    }
    const std::string out = Dir.File("de.dfm");
    const TRun apply = Apply("German", out);
    ASSERT_EQ(apply.Exit, 0) << apply.Err;
    const std::string translated = ReadFile(out);
    ExpectOnlyTextLinesChanged(Original, translated);

    const TRun show
        = RunTool(WithCodePage({ "show", Form, "--language", "German", "--lang", LangFile, "--json" }));
    ASSERT_EQ(show.Exit, 0) << show.Err;
    const std::vector<std::string> lines = Lines(translated);
    for (const auto& [key, value] : english) {
        SCOPED_TRACE(key);
        const langfile::TEntry entry = langfile::ParseEntry(key + "=" + Edited(value));
        const std::string property(langfile::PropertyName(entry.Property));
        EXPECT_EQ(IdeReading(PropertyLiteral(lines, entry.ComponentName, property)), entry.Text);
        bool lossy = false;
        const std::string json
            = "\"" + vcl::AnsiLowerCase(property) + "\": " + xktcli::JsonString(entry.Text, lossy);
        EXPECT_NE(show.Out.find(json), std::string::npos) << json << "\n" << show.Out;
    }
}

// The form's binary twin, made by convert in the form's code page,
// captures the same entries, is written back byte for byte and converts
// back to the text form.
TEST_P(TRealForm, TheBinaryTwinCapturesAndAppliesAsTheTextForm)
{
    const TFormCase& c = GetParam();
    Capture(Form);
    const std::string textCapture = ReadFile(LangFile);
    const std::string twin = Dir.File("twin.dfm");
    const TRun convert = RunTool(WithCodePage({ "convert", Form, "--to", "binary", "-o", twin }));
    ASSERT_EQ(convert.Exit, 0) << convert.Err;
    const std::string binary = ReadFile(twin);
    fs::remove(LangFile);

    const TRun capture = Capture(twin);
    EXPECT_EQ(capture.Exit, c.CaptureExit) << capture.Err;
    EXPECT_EQ(ReadFile(LangFile), textCapture);
    const TRun apply = RunTool(WithCodePage(
        { "apply", twin, "--language", "English", "--lang", LangFile, "-o", Dir.File("out.dfm") }));
    ASSERT_EQ(apply.Exit, 0) << apply.Err;
    EXPECT_EQ(ReadFile(Dir.File("out.dfm")), binary);

    const std::string back = Dir.File("back.dfm");
    const TRun convertBack = RunTool(WithCodePage({ "convert", twin, "-o", back }));
    ASSERT_EQ(convertBack.Exit, 0) << convertBack.Err;
    if (!c.MixesRawBytesAndCodes) {
        EXPECT_EQ(ReadFile(back), Original);
    }
    fs::remove(LangFile);
    Capture(back);
    EXPECT_EQ(ReadFile(LangFile), textCapture);
}

TEST(RealFormsTest, AStringOfRawBytesAndCodesConvertsOnlyInItsCodePage)
{
    TTempDir dir;
    const std::string form = dir.File("Cp1251.dfm");
    fs::copy_file(FormsData + "/Cp1251.dfm", form);
    const std::string out = dir.File("twin.dfm");
    const TRun convert = RunTool({ "convert", form, "-o", out });
    EXPECT_EQ(convert.Exit, 2);
    EXPECT_EQ(convert.Err,
        "xktlang: " + form
            + ":27:15: raw bytes of a code page and #n codes above 127 in one string: it converts only in "
              "its "
              "code page\n");
    EXPECT_FALSE(fs::exists(out));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, TRealForm, ::testing::ValuesIn(FormCases),
    [](const auto& info) { return fs::path(info.param.File).stem().string(); });

TEST(RealFormsTest, ACaptionTypedForADataModuleIsNeverWrittenIntoIt)
{
    TTempDir dir;
    const std::string form = dir.File("DataModule.dfm");
    fs::copy_file(FormsData + "/DataModule.dfm", form);
    WriteFile(dir.File("lang.ini"),
        "[German.MainData]\nMainData.C=Hauptdaten\nFileOpen1.C=\xC3\x96"
        "ffnen\n");
    const TRun apply = RunTool({ "apply", form, "--language", "German", "--lang", dir.File("lang.ini") });
    ASSERT_EQ(apply.Exit, 0) << apply.Err;
    EXPECT_EQ(apply.Out.find("Caption = 'Hauptdaten'"), std::string::npos) << apply.Out;
    EXPECT_EQ(apply.Out.find("Hauptdaten"), std::string::npos) << apply.Out;
    EXPECT_NE(apply.Out.find("Caption = #214'ffnen'"), std::string::npos) << apply.Out;
}

TEST(RealFormsTest, CheckNamesUnnamedComponentsAndHandTypedShortLongHints)
{
    TTempDir dir;
    const std::string form = dir.File("Notebook.dfm");
    fs::copy_file(FormsData + "/Notebook.dfm", form);
    WriteFile(dir.File("lang.ini"),
        "[English.WizardForm]\nWizardForm.C=Setup\n.C=Welcome\nNextButton.C=&Next >\n"
        "NextButton.H=Next|Goes to the next page\nWelcomeLabel.C=Welcome to the setup wizard.\n"
        "AcceptCheck.C=I &accept the agreement\n");
    const TRun check = RunTool({ "check", dir.File("lang.ini"), form });
    EXPECT_EQ(check.Exit, 1);
    const std::string lang = dir.File("lang.ini");
    EXPECT_NE(check.Out.find(lang
                  + ":3:1: .C applies nothing: a component without a name cannot be addressed by a "
                    "key\n"),
        std::string::npos)
        << check.Out;
    EXPECT_NE(check.Out.find(lang
                  + ":5:1: NextButton.H: charset part \"Goes to the next page\" is not a number "
                    "0-255, so the text reads as \"Next\"; a text holding \"|\" (a hand-typed "
                    "short|long hint) must end in \"|\" and the charset, if any: \"Next|Goes to "
                    "the next page|\"\n"),
        std::string::npos)
        << check.Out;
    EXPECT_EQ(check.Out.find("has no \".\""), std::string::npos) << check.Out;
}

TEST(RealFormsTest, TranslatedHintsApplyToThePaletteClassesThatPublishThem)
{
    TTempDir dir;
    const std::string form = dir.File("Toolbar.dfm");
    fs::copy_file(FormsData + "/Toolbar.dfm", form);
    WriteFile(dir.File("lang.ini"),
        "[German.ViewerForm]\n"
        "OpenSpeedButton.H=\xC3\x96"
        "ffnen|\xC3\x96"
        "ffnet eine Datei|\n"
        "CloseBitBtn.H=Schlie\xC3\x9F"
        "en\n"
        "ZoomTrackBar.H=Vergr\xC3\xB6\xC3\x9F"
        "erung\n"
        "GeneralSheet.C=Allgemein\n"
        "GeneralSheet.H=Allgemeine Einstellungen\n");
    const TRun apply = RunTool({ "apply", form, "--language", "German", "--lang", dir.File("lang.ini") });
    ASSERT_EQ(apply.Exit, 0) << apply.Err;
    const std::vector<std::string> lines = Lines(apply.Out);
    struct TApplied {
        const char* Component;
        const char* Property;
        const char* Text;
    };
    const TApplied applied[] = {
        { "OpenSpeedButton", "Hint",
            "\xC3\x96"
            "ffnen|\xC3\x96"
            "ffnet eine Datei" },
        { "CloseBitBtn", "Hint",
            "Schlie\xC3\x9F"
            "en" },
        { "ZoomTrackBar", "Hint",
            "Vergr\xC3\xB6\xC3\x9F"
            "erung" },
        { "GeneralSheet", "Caption", "Allgemein" },
        { "GeneralSheet", "Hint", "Allgemeine Einstellungen" },
    };
    for (const TApplied& a : applied)
        EXPECT_EQ(IdeReading(PropertyLiteral(lines, a.Component, a.Property)), a.Text) << a.Component;
    ExpectOnlyTextLinesChanged(ReadFile(form), apply.Out);
}

// A translation in the form's code page is written with its bytes raw, as
// the IDE that saved the form wrote them, even where some of its bytes
// happen to form UTF-8 (C4 BC in the GBK bytes of U+6587 U+4EF6).
TEST(RealFormsTest, ATextInTheFormsCodePageIsWrittenRawNeverMixedWithCodes)
{
    TTempDir dir;
    const std::string form = dir.File("Gbk.dfm");
    fs::copy_file(FormsData + "/Gbk.dfm", form);
    const std::string newFile = "\xD0\xC2\xCE\xC4\xBC\xFE"; // U+65B0 U+6587 U+4EF6 in GBK
    WriteFile(dir.File("lang.ini"),
        "[Chinese.FileForm]\nFileForm.C=" + newFile + "\nOpenButton.C=ZZ\xCE\xC4\xBC\xFE\n");
    const TRun apply = RunTool({ "apply", form, "--language", "Chinese", "--lang", dir.File("lang.ini") });
    ASSERT_EQ(apply.Exit, 0) << apply.Err;
    EXPECT_NE(apply.Out.find("  Caption = '" + newFile + "'\r\n"), std::string::npos) << apply.Out;
    EXPECT_NE(apply.Out.find("    Caption = 'ZZ\xCE\xC4\xBC\xFE'\r\n"), std::string::npos) << apply.Out;
    EXPECT_EQ(apply.Out.find('#'), std::string::npos) << apply.Out;
    ExpectOnlyTextLinesChanged(ReadFile(form), apply.Out);
}

// The IDE's reading of a form captured in its code page: the language file
// holds UTF-8, and a translation applied is written as #n codes.
TEST(RealFormsTest, ACodePageFormCapturesIntoUtf8AndTakesUtf8Translations)
{
    TTempDir dir;
    const std::string form = dir.File("Cp1251.dfm");
    fs::copy_file(FormsData + "/Cp1251.dfm", form);
    const std::string lang = dir.File("lang.ini");
    const TRun capture = RunTool(
        { "capture", form, "--language", "Russian", "--lang", lang, "--new", "--codepage", "1251" });
    ASSERT_EQ(capture.Exit, 0) << capture.Err;
    const std::map<std::string, std::string> russian = SectionValues(lang, "Russian.OrderForm");
    EXPECT_EQ(russian.at("OrderForm.C"), "\xD0\x97\xD0\xB0\xD0\xBA\xD0\xB0\xD0\xB7\xD1\x8B"); // U+0417 ...
    EXPECT_EQ(russian.at("NoteLabel.C"), "\xD0\x98\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE: \xE2\x84\x96 5");
    {
        vcl::TIniFile ini(lang);
        ini.WriteString("Russian.OrderForm", "SaveButton.C",
            "\xD0\x97\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD0\xB0\xD1\x82\xD1\x8C");
        ini.UpdateFile();
    }
    const TRun apply
        = RunTool({ "apply", form, "--language", "Russian", "--lang", lang, "--codepage", "1251" });
    ASSERT_EQ(apply.Exit, 0) << apply.Err;
    ExpectOnlyTextLinesChanged(ReadFile(form), apply.Out);
    EXPECT_EQ(IdeReading(PropertyLiteral(Lines(apply.Out), "SaveButton", "Caption")),
        "\xD0\x97\xD0\xB0\xD0\xBF\xD0\xB8\xD1\x81\xD0\xB0\xD1\x82\xD1\x8C");
    EXPECT_NE(apply.Out.find("Caption = #1047#1072#1087#1080#1089#1072#1090#1100"), std::string::npos)
        << apply.Out;
    // cp1251 bytes are not UTF-8 (code page 65001) on any system; ASCII
    // (20127) would not do, since Windows takes its high bytes for others.
    const TRun wrong = RunTool({ "show", form, "--codepage", "65001" });
    EXPECT_EQ(wrong.Exit, 2);
    EXPECT_NE(
        wrong.Err.find("Cp1251.dfm:4:13: code page 65001: the bytes are not text in it"), std::string::npos)
        << wrong.Err;
}
