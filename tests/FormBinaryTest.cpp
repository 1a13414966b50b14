/*
 * Checks the binary form format from both sides: forms are put together byte by byte as strings,
 * parsed into components, written back, and converted to and from the text format. Short, Le32 and
 * ProbeForm or CaptionBinary build the smallest form around one value, so the value's offset is
 * known and the result can be compared byte for byte. Reading a TProbe needs its class in the
 * registry, so FixturesRegistered has to be initialised before the tests run. The parameterised
 * suites pass a table of cases through one test body, and those for bad input compare the position
 * and message carried by EFormFileError.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "vcl/ComCtrls.h"
#include "vcl/FormBinary.h"
#include "vcl/FormClasses.h"
#include "vcl/FormConvert.h"
#include "vcl/FormFiles.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

// The position in the name list is the ordinal, so pmOff is 0, the value FMode starts with, and
// pmOn is 1. The order of the names therefore matters.
const TTypeInfo& TypeInfoProbeMode()
{
    static const TTypeInfo info { TTypeKind::tkEnumeration, "TProbeMode", { "pmOff", "pmOn" }, {}, nullptr };
    return info;
}

// The position in the name list is the bit number: psBold is 1 and psItalic is 2, so a set of both
// is the "3" that the Set case expects in FStyles.
const TTypeInfo& TypeInfoProbeStyles()
{
    static const TTypeInfo info { TTypeKind::tkSet, "TProbeStyles", { "psBold", "psItalic" }, {}, nullptr };
    return info;
}

// One published property of every kind a binary value can fill.
class TProbe : public TComponent {
    VCL_CLASS(TProbe)
public:
    explicit TProbe(TComponent* owner)
        : TComponent(owner)
        , FLines(std::make_unique<TStringList>())
        , FSections(std::make_unique<THeaderSections>())
    {
    }
    TStrings* Lines() const { return FLines.get(); }
    THeaderSections* Sections() const { return FSections.get(); }

    std::string FTitle;
    // 64 bits wide, so that the Int64 case can store 4294967296, which an int would lose.
    std::int64_t FCount = 0;
    bool FEnabled = false;
    int FMode = 0;
    int FStyles = 0;
    // Takes the values of all the floating tags: extended, double, single, currency and date.
    double FRatio = 0;
    // Holds the name of the handler as text, not a callable. It is empty while no handler is set,
    // which is also what a nil value leaves.
    std::string FOnClick;

private:
    // The probe owns both objects, and Lines() and Sections() hand out plain pointers to them. A
    // form fills them in place, so they have to exist as soon as the probe is constructed.
    std::unique_ptr<TStringList> FLines;
    std::unique_ptr<THeaderSections> FSections;
};

const TClassInfo& TProbe::StaticClass()
{
    // The floating property is put together by hand, with a getter and setter that cast to TProbe.
    // The casts are unchecked and rely on these functions being called with probes alone.
    TPropInfo ratio = props::Named("Ratio", TypeInfoDouble());
    ratio.GetFloat = [](const TPersistent& o) { return static_cast<const TProbe&>(o).FRatio; };
    ratio.SetFloat = [](TPersistent& o, double v) { static_cast<TProbe&>(o).FRatio = v; };
    static const TTypeInfo int64Type { TTypeKind::tkInt64, "Int64", {}, {}, nullptr };
    // Being a static, the class info is built on the first call, and each later call returns the
    // same object. Registration and lookups thus see one address for the class.
    static const TClassInfo info("TProbe", &TComponent::StaticClass(),
        {
            props::String<TProbe>("Title", &TProbe::FTitle),
            props::Ordinal<TProbe, std::int64_t>("Count", &TProbe::FCount, int64Type),
            props::Ordinal<TProbe, bool>("Enabled", &TProbe::FEnabled, TypeInfoBoolean()),
            props::Ordinal<TProbe, int>("Mode", &TProbe::FMode, TypeInfoProbeMode()),
            props::Ordinal<TProbe, int>("Styles", &TProbe::FStyles, TypeInfoProbeStyles()),
            std::move(ratio),
            props::String<TProbe>("OnClick", &TProbe::FOnClick, nullptr, TypeInfoMethod()),
            props::Object<TProbe, TStrings>("Lines", &TProbe::Lines),
            props::Object<TProbe, THeaderSections>("Sections", &TProbe::Sections),
        },
        FactoryOf<TProbe>());
    return info;
}

// A variable whose initialiser is run for its side effect: it registers the standard classes and
// TProbe during static initialisation, before a test body asks for a component by class name. The
// value itself carries no information.
const bool FixturesRegistered = [] {
    RegisterStandardClasses();
    RegisterClass(TProbe::StaticClass());
    return true;
}();

// A string with a one-byte length in front, the form in which the format stores names and short
// strings. The length is cut to a byte, so s may hold at most 255 bytes; 256 would give a length
// of 0.
std::string Short(const std::string& s)
{
    return char(s.size()) + s;
}

// Four bytes, lowest first. 100000 is 0x000186A0 and becomes A0 86 01 00.
std::string Le32(std::uint32_t v)
{
    return { char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char(v >> 24) };
}

// A form of class TForm named Form1 holding one TProbe named P with the
// property `name` set to the value bytes `value` (tag first).
std::string ProbeForm(const std::string& name, const std::string& value)
{
    // Adding up the bytes gives the offset of the value's tag: 4 for the signature, 6 + 6 + 1 for
    // the form, 7 + 2 for the probe's names and 6 for a property name of five letters make 32.
    // Title and Count both have five letters; a name of another length moves the offset.
    return std::string("TPF0") + Short("TForm") + Short("Form1") + '\0' // no properties
        + Short("TProbe") + Short("P") + Short(name) + value + '\0' // P's properties end
        + '\0' // P has no children
        + '\0'; // the form's children end
}

std::unique_ptr<TFormFile> Read(const std::string& data)
{
    // The name passed here is only a label for messages, but the tests of bad input expect it at
    // the start of what().
    return TFormFile::Parse(data, "test.dfm");
}

TProbe& ProbeOf(const TFormFile& file)
{
    // The reference points to an object in the tree of `file`, so callers keep the TFormFile alive
    // while they use it.
    return As<TProbe>(file.Root()->FindComponent("P"));
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps CR LF pairs and bytes above 127 as they are, which the byte comparisons
    // depend on. A file that cannot be opened gives an empty string and no error here.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Components as "Name: Class owner=O parent=P", in file order.
std::vector<std::string> Shape(const TFormFile& file)
{
    // Reduces an object tree to lines of text, so that the trees from two formats can be compared
    // with one EXPECT_EQ and a difference shows up readably. "-" stands for a missing owner or
    // parent, as for the root.
    std::vector<std::string> shape;
    for (const TComponent* c : file.FileComponents()) {
        std::string line = c->Name() + ": " + c->ClassName();
        line += " owner=" + (c->Owner() ? c->Owner()->Name() : std::string("-"));
        if (auto* control = dynamic_cast<const TControl*>(c))
            line += " parent=" + (control->Parent() ? control->Parent()->Name() : std::string("-"));
        // Properties of class kind hold an object and not a value with a text of its own, so they
        // stay out of the line.
        for (const TPropInfo* prop : c->ClassType().AllProps())
            if (prop->Kind() != TTypeKind::tkClass)
                line += " " + prop->Name + "=" + GetStrProp(*c, *prop);
        shape.push_back(line);
    }
    return shape;
}

} // namespace

// Bytes written out by hand from the format's rules, each tag named.
TEST(FormBinaryTest, AHandWrittenFormReadsToItsObjects)
{
    // Pieces with a zero byte inside are built with an explicit length, since a plain literal
    // would end at the first zero. Tags and the data after them are separate literals, so that a
    // letter such as the "a" of a name cannot be taken as a further digit of the hex escape.
    const std::string data = std::string("TPF0") // signature
        + Short("TForm") + Short("MainForm") // class name, component name
        + Short("Caption") + "\x06" + Short("Main") // vaString
        + Short("Font.Charset") + std::string("\x03\xCC\x00", 3) // vaInt16 204
        + '\0' // end of the form's properties
        + Short("TGroupBox") + Short("Box") // a child
        + Short("Caption") + "\x12" + Le32(2) + std::string("O\0K\0", 4) // vaWString "OK"
        + '\0' // end of Box's properties
        + Short("TButton") + Short("Ok") // Box's child
        + Short("Caption") + "\x14" + Le32(3) + "\xC3\xA9!" // vaUTF8String "é!"
        + Short("Hint") + "\x0C" + Le32(1) + "h" // vaLString
        + '\0' + '\0' // end of Ok's properties and children
        + '\0' // end of Box's children
        + Short("THeaderControl") + Short("Header") //
        + Short("Sections") + "\x0E" // vaCollection
        + "\x01" + Short("Text") + "\x06" + Short("Name") + Short("Width") + "\x03"
        + std::string("\x2C\x01", 2)
        + '\0' // item: vaList, Text vaString, Width vaInt16 300, end of its properties
        + std::string("\x02\x05\x01", 3) + '\0' // item with order vaInt8 5, vaList, no properties
        + '\0' // end of the collection
        + '\0' + '\0' // end of Header's properties and children
        + '\0'; // end of the form's children
    auto file = Read(data);
    EXPECT_EQ(file->Format(), TFormFormat::Binary);
    auto& form = As<TForm>(file->Root());
    EXPECT_EQ(form.Name(), "MainForm");
    EXPECT_EQ(form.Caption(), "Main");
    EXPECT_EQ(form.Font()->Charset(), 204);
    auto& box = As<TGroupBox>(form.FindComponent("Box"));
    auto& ok = As<TButton>(form.FindComponent("Ok"));
    EXPECT_EQ(box.Caption(), "OK");
    EXPECT_EQ(ok.Caption(), "\xC3\xA9!");
    EXPECT_EQ(ok.Hint(), "h");
    // Owner and parent differ for a nested control: the form at the root owns it, while the object
    // it is nested in becomes its parent.
    EXPECT_EQ(ok.Owner(), &form);
    EXPECT_EQ(ok.Parent(), &box);
    EXPECT_EQ(box.Parent(), &form);
    THeaderSections* sections = As<THeaderControl>(form.FindComponent("Header")).Sections();
    ASSERT_EQ(sections->Count(), 2);
    EXPECT_EQ(sections->Items(0)->Text(), "Name");
    // Nothing was changed, so writing has to give back the same bytes, including choices a fresh
    // value would not get: the plain ASCII "OK" stays a wide string and the second item keeps its
    // order value 5.
    EXPECT_EQ(file->Write(), data);
}

// One value kind per case. Name becomes part of the test's name, so within a suite it must be
// unique and made of letters and digits.
struct TKindCase {
    const char* Name;
    std::string Property;
    std::string Value; // tag and data
    std::string Read; // GetStrProp, or the lines joined
};

class FormBinaryKindTest : public testing::TestWithParam<TKindCase> { };

TEST_P(FormBinaryKindTest, IsReadAndWrittenBackAsRead)
{
    const TKindCase& c = GetParam();
    // The form has a single property, so a difference in the written bytes can only come from the
    // value under test or the frame around it.
    const std::string data = ProbeForm(c.Property, c.Value);
    auto file = Read(data);
    TProbe& probe = ProbeOf(*file);
    std::string read;
    // Lines.Strings is a path into a sub-object and Sections is a collection, so they are read
    // through the probe's accessors. TProbe publishes no Data property, so for that case the text
    // is a fixed word and the comparison of the written bytes is the real check.
    if (c.Property == "Lines.Strings")
        read = probe.Lines()->Text();
    else if (c.Property == "Sections")
        read = std::to_string(probe.Sections()->Count());
    else if (c.Property == "Data")
        read = "kept";
    else
        read = GetStrProp(probe, c.Property);
    EXPECT_EQ(read, c.Read);
    EXPECT_EQ(file->Write(), data);
}

// The bytes are little-endian. Int16 00 80 is 0x8000, or -32768; Int64 has its low half 0 and its
// high half 1, which is 4294967296; currency counts ten-thousandths, so 0x2710 = 10000 reads as 1.
// The length of a wide string counts 16-bit units, so one emoji stored as the pair D83D DE00 has
// length 2. Each collection item here is a list tag and the zero that ends its properties, and a
// last zero ends the collection.
INSTANTIATE_TEST_SUITE_P(FormBinaryTest, FormBinaryKindTest,
    testing::Values(TKindCase { "Int8", "Count", std::string("\x02\xFF", 2), "-1" },
        TKindCase { "Int16", "Count", std::string("\x03\x00\x80", 3), "-32768" },
        TKindCase { "Int32", "Count", "\x04" + Le32(100000), "100000" },
        TKindCase { "Int64", "Count", "\x13" + Le32(0) + Le32(1), "4294967296" },
        // 1.5 as 80-bit extended: mantissa C000000000000000, exponent 3FFF.
        TKindCase { "Extended", "Ratio", std::string("\x05\0\0\0\0\0\0\0\xC0\xFF\x3F", 11), "1.5" },
        TKindCase { "Double", "Ratio", std::string("\x15\0\0\0\0\0\0\x04\x40", 9), "2.5" },
        TKindCase { "Single", "Ratio", std::string("\x0F\0\0\x40\x3F", 5), "0.75" },
        TKindCase { "Currency", "Ratio", std::string("\x10\x10\x27\0\0\0\0\0\0", 9), "1" },
        TKindCase { "Date", "Ratio", std::string("\x11\0\0\0\0\0\0\xF0\x3F", 9), "1" },
        TKindCase { "String", "Title", "\x06" + Short("abc"), "abc" },
        TKindCase { "LString", "Title", "\x0C" + Le32(2) + "de", "de" },
        TKindCase { "Utf8String", "Title", "\x14" + Le32(2) + "\xC3\xA9", "\xC3\xA9" },
        TKindCase {
            "WString", "Title", "\x12" + Le32(2) + std::string("\x3D\xD8\x00\xDE", 4), "\xF0\x9F\x98\x80" },
        TKindCase { "Ident", "Mode", "\x07" + Short("pmOn"), "pmOn" },
        TKindCase { "False", "Enabled", "\x08", "False" }, TKindCase { "True", "Enabled", "\x09", "True" },
        TKindCase { "Set", "Styles", "\x0B" + Short("psBold") + Short("psItalic") + '\0', "3" },
        TKindCase { "Nil", "OnClick", "\x0D", "" },
        TKindCase { "MethodIdent", "OnClick", "\x07" + Short("ProbeClick"), "ProbeClick" },
        TKindCase {
            "List", "Lines.Strings", "\x01\x06" + Short("a") + "\x06" + Short("b") + '\0', "a\r\nb\r\n" },
        TKindCase { "Binary", "Data", "\x0A" + Le32(3) + "xyz", "kept" },
        TKindCase { "Collection", "Sections", std::string("\x0E\x01\0\x01\0\0", 6), "2" }),
    [](const testing::TestParamInfo<TKindCase>& info) { return std::string(info.param.Name); });

struct TStringTagCase {
    const char* Name;
    std::string Value;
    std::string Bytes; // tag and data as written
};

class FormBinaryStringTagTest : public testing::TestWithParam<TStringTagCase> { };

TEST_P(FormBinaryStringTagTest, AChangedStringTakesTheTagThePlatformChooses)
{
    // The value is set straight into the field, with no call that could announce the change, so
    // Write has to find it by looking at the object. The second parse makes sure that the newly
    // chosen tag reads back to the same string.
    const TStringTagCase& c = GetParam();
    const std::string before = ProbeForm("Title", "\x06" + Short("old"));
    auto file = Read(before);
    ProbeOf(*file).FTitle = c.Value;
    std::string written = file->Write();
    EXPECT_EQ(written, ProbeForm("Title", c.Bytes));
    EXPECT_EQ(ProbeOf(*Read(written)).FTitle, c.Value);
}

// Up to 255 bytes of ASCII take the one-byte length, and 256 need the long string. Other valid
// UTF-8 takes the shorter encoding: "caf\xC3\xA9" is 5 bytes as UTF-8 against 8 as wide
// characters, while the two Cyrillic letters need 4 either way and the tie goes to wide. Bytes
// that are not valid UTF-8, such as E9 74 E9, are written as a byte string.
INSTANTIATE_TEST_SUITE_P(FormBinaryTest, FormBinaryStringTagTest,
    testing::Values(TStringTagCase { "AsciiShort", "new", "\x06" + Short("new") },
        TStringTagCase { "AsciiLong", std::string(256, 'x'), "\x0C" + Le32(256) + std::string(256, 'x') },
        TStringTagCase { "MostlyAsciiIsUtf8", "caf\xC3\xA9", "\x14" + Le32(5) + "caf\xC3\xA9" },
        TStringTagCase {
            "CyrillicIsWide", "\xD0\x9F\xD0\xB8", "\x12" + Le32(2) + std::string("\x1F\x04\x38\x04", 4) },
        TStringTagCase { "RawBytesStayBytes", "\xE9t\xE9", "\x06" + Short("\xE9t\xE9") },
        TStringTagCase { "Empty", "", "\x06" + Short("") }),
    [](const testing::TestParamInfo<TStringTagCase>& info) { return std::string(info.param.Name); });

TEST(FormBinaryTest, ByteStringsAreReadInTheFormsCodePage)
{
    // CF F0 are two Cyrillic letters in code page 1251 and reach the property as UTF-8. Writing
    // has to turn them back into the same two bytes. Without a code page the property holds the
    // raw bytes.
    const std::string data = ProbeForm("Title", "\x06" + Short("\xCF\xF0"));
    TFormReadOptions cyrillic;
    cyrillic.CodePage = 1251;
    auto file = TFormFile::Parse(data, "test.dfm", cyrillic);
    EXPECT_EQ(ProbeOf(*file).FTitle, "\xD0\x9F\xD1\x80");
    EXPECT_EQ(file->Write(), data);
    EXPECT_EQ(ProbeOf(*Read(data)).FTitle, "\xCF\xF0");
}

TEST(FormBinaryTest, OnlyTheChangedValueIsRewritten)
{
    // Three zeros end P's properties, P's children and the form's children. The first is made a
    // string because adding two char constants would be integer arithmetic.
    const std::string tail = std::string(1, '\0') + '\0' + '\0';
    const std::string head
        = std::string("TPF0") + Short("TForm") + Short("Form1") + '\0' + Short("TProbe") + Short("P");
    // Count as vaInt32 although it fits Int8: kept while unchanged.
    const std::string count = Short("Count") + "\x04" + Le32(5);
    const std::string data = head + Short("Title") + "\x06" + Short("a") + count + tail;
    auto file = Read(data);
    ProbeOf(*file).FTitle = "\xD0\x9F";
    EXPECT_EQ(
        file->Write(), head + Short("Title") + "\x12" + Le32(1) + std::string("\x1F\x04", 2) + count + tail);
    // Once changed, the count loses its four-byte form and takes the smallest tag that holds it:
    // 300 does not fit a signed byte, so it becomes Int16 with the bytes 2C 01. The title changed
    // before stays as it was last written.
    ProbeOf(*file).FCount = 300;
    EXPECT_EQ(file->Write(),
        head + Short("Title") + "\x12" + Le32(1) + std::string("\x1F\x04", 2) + Short("Count") + "\x03"
            + std::string("\x2C\x01", 2) + tail);
}

TEST(FormBinaryTest, ARenameAnAddedPropertyAndAnotherItemCountAreWritten)
{
    // The file mentions neither Enabled nor Sections, so both have to be added to the output
    // because the object now differs from its defaults.
    const std::string data = ProbeForm("Title", "\x06" + Short("t"));
    auto file = Read(data);
    TProbe& probe = ProbeOf(*file);
    probe.SetName("Renamed");
    probe.FEnabled = true;
    probe.Sections()->Add()->SetText("S");
    auto again = Read(file->Write());
    TProbe& read = As<TProbe>(again->Root()->FindComponent("Renamed"));
    EXPECT_EQ(read.FTitle, "t");
    EXPECT_TRUE(read.FEnabled);
    ASSERT_EQ(read.Sections()->Count(), 1);
    EXPECT_EQ(read.Sections()->Items(0)->Text(), "S");
    // Writes both once more: the form read from the output gives the same bytes, and a second
    // Write of the changed one does not add the new properties twice.
    EXPECT_EQ(again->Write(), file->Write());
}

TEST(FormBinaryTest, TheResourceWrappedFormIsReadAndItsSizeKeptRight)
{
    const std::string form = ProbeForm("Title", "\x06" + Short("t"));
    const std::string header = std::string("\xFF\x0A\x00", 3) + "TFORM1" + '\0' + "\x30\x10";
    // The wrapper ends with a four-byte count of the form's bytes that follow. The count covers
    // the form alone, not the header.
    const std::string data = header + Le32(std::uint32_t(form.size())) + form;
    auto file = Read(data);
    EXPECT_EQ(file->Format(), TFormFormat::Binary);
    EXPECT_EQ(ProbeOf(*file).FTitle, "t");
    EXPECT_EQ(file->Write(), data);
    ProbeOf(*file).FTitle = "longer";
    const std::string changed = ProbeForm("Title", "\x06" + Short("longer"));
    // The new title is five bytes longer, so the count in the header has to grow by five as well,
    // while the bytes before it stay untouched.
    EXPECT_EQ(file->Write(), header + Le32(std::uint32_t(changed.size())) + changed);
    // The wrapper has no counterpart in the text format, so the wrapped and the bare form convert
    // to the same text.
    EXPECT_EQ(FormBinaryToText(data, "test.dfm"), FormBinaryToText(form, "test.dfm"));
}

TEST(FormBinaryTest, EveryTruncationIsRefusedWithItsOffset)
{
    // The binary form comes from a realistic text form, so the cuts fall inside many kinds of
    // names, values and lists. The loop stops one byte short of the full size, because the whole
    // form is valid.
    const std::string data = FormTextToBinary(ReadFile(XKT_TEST_DATA "/forms/MainForm.dfm"), "MainForm.dfm");
    for (std::size_t size = 0; size < data.size(); ++size) {
        try {
            Read(data.substr(0, size));
            ADD_FAILURE() << "a form cut to " << size << " bytes was read";
        } catch (const EFormFileError& e) {
            // Below four bytes the signature is incomplete and the data is treated as text, whose
            // errors are not given as a byte offset.
            if (size < 4)
                continue; // too short to be told from text
            // An offset equal to size is allowed: it names the place right after the last byte,
            // where the next one was expected.
            EXPECT_LE(e.Offset(), size) << size;
            EXPECT_NE(std::string(e.what()).find("test.dfm: byte " + std::to_string(e.Offset()) + ": "),
                std::string::npos)
                << e.what();
        }
    }
}

struct TMalformedCase {
    const char* Name;
    std::string Data;
    // Counted from the start of the whole data, with a resource header included.
    std::size_t Offset;
    std::string Text;
};

class FormBinaryMalformedTest : public testing::TestWithParam<TMalformedCase> { };

TEST_P(FormBinaryMalformedTest, IsRefusedNamingTheByte)
{
    // For a faulty value the offset is that of its tag, even when the length after it is wrong: a
    // length of 100 stands at byte 33 but is reported at 32. HugeLength has to be refused by the
    // size limit before the check against the end of the data. Data after the form is found at 38,
    // which is 32 plus 3 bytes of value and 3 closing zeros. The wrong resource size stands at 7,
    // after 3 + 2 + 2 header bytes.
    const TMalformedCase& c = GetParam();
    try {
        Read(c.Data);
        ADD_FAILURE() << "read";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.Offset(), c.Offset);
        EXPECT_EQ(e.Text(), c.Text);
        EXPECT_EQ(std::string(e.what()), "test.dfm: byte " + std::to_string(c.Offset) + ": " + c.Text);
    }
}

// Panels nested `levels` deep, each with its own two-letter name: AA, BA and on to ZA, then AB. A
// level opens with 7 + 3 + 1 = 11 bytes, so with a limit of 64 the first panel too many starts at
// 4 + 11 * 64 = 708, the offset the TooDeep case expects. The second loop closes one child list
// for each level.
std::string Nested(int levels)
{
    std::string data = "TPF0";
    for (int i = 0; i < levels; ++i)
        data += Short("TPanel") + Short({ char('A' + i % 26), char('A' + i / 26) }) + '\0';
    for (int i = 0; i < levels; ++i)
        data += '\0';
    return data;
}

// The probe's first value tag is byte 32 of a ProbeForm.
INSTANTIATE_TEST_SUITE_P(FormBinaryTest, FormBinaryMalformedTest,
    testing::Values(TMalformedCase { "BadTag", ProbeForm("Title", "\x2A"), 32, "unknown value tag 42" },
        TMalformedCase { "NullAsValue", ProbeForm("Title", std::string(1, '\0')), 32, "value expected" },
        TMalformedCase { "LengthBeyondTheEnd", ProbeForm("Title", "\x0C" + Le32(100) + "ab"), 32,
            "length 100 goes beyond the end of the file" },
        TMalformedCase { "HugeLength", ProbeForm("Title", "\x0C" + Le32(0xFFFFFFF0u)), 32,
            "string longer than 1048576 bytes" },
        TMalformedCase { "WideUnpaired", ProbeForm("Title", "\x12" + Le32(1) + std::string("\x00\xD8", 2)),
            32, "unpaired surrogate 55296" },
        TMalformedCase { "NotACollection", ProbeForm("Title", std::string("\x0E\0", 2)), 32,
            "invalid value for P.Title: not a collection" },
        TMalformedCase { "WrongType", ProbeForm("Count", "\x06" + Short("x")), 32,
            "invalid value for P.Count: integer expected" },
        TMalformedCase { "TooDeep", Nested(MaxFormNesting + 1), 4 + 11 * std::size_t(MaxFormNesting),
            "nested deeper than 64 levels" },
        TMalformedCase { "DataAfterTheForm", ProbeForm("Title", "\x06" + Short("t")) + "x", 38,
            "data after the end of the form" },
        TMalformedCase { "ResourceSizeWrong",
            std::string("\xFF\x0A\x00", 3) + "N" + '\0' + "\x30\x10" + Le32(9) + "TPF0", 7,
            "resource size 9 is not the 4 bytes that follow" }),
    [](const testing::TestParamInfo<TMalformedCase>& info) { return std::string(info.param.Name); });

// The test form has a string split where the IDE would not split it; the
// shipped example is as the IDE writes forms.
TEST(FormBinaryTest, RealisticFormsConvertToBinaryAndBackToTheSameObjects)
{
    for (const char* path : { XKT_TEST_DATA "/forms/MainForm.dfm", XKT_EXAMPLES_DIR "/MainForm.dfm" }) {
        const std::string text = ReadFile(path);
        const std::string binary = FormTextToBinary(text, path);
        auto fromText = TFormFile::Parse(text, path);
        auto fromBinary = TFormFile::Parse(binary, path);
        EXPECT_EQ(fromBinary->Format(), TFormFormat::Binary);
        EXPECT_EQ(Shape(*fromBinary), Shape(*fromText)) << path;
        EXPECT_EQ(fromBinary->Write(), binary) << path;
        const std::string back = FormBinaryToText(binary, path);
        // The regained text is not compared with the original, since a string may come back split
        // at other places. Converting it again has to give the same binary, and its objects have
        // to match.
        EXPECT_EQ(FormTextToBinary(back, path), binary) << path;
        EXPECT_EQ(Shape(*TFormFile::Parse(back, path)), Shape(*fromText)) << path;
    }
    // The example has LF line ends; the IDE writes CR LF.
    std::string example = ReadFile(XKT_EXAMPLES_DIR "/MainForm.dfm");
    // Converting back writes CR LF whatever the input had. The expected text is made by replacing
    // each LF, so this holds only while the example is stored with bare LF.
    EXPECT_EQ(FormBinaryToText(FormTextToBinary(example, "example"), "example"),
        StringReplace(example, "\n", "\r\n"));
}

// A text form whose root has the caption `literal` as written.
std::string CaptionForm(const std::string& literal)
{
    // The two spaces and "Caption = " take twelve columns of the second line, which places the
    // literal at column 13 for the error messages.
    return "object Form1: TForm\r\n  Caption = " + literal + "\r\nend\r\n";
}

// Its binary form, with the caption's tag and data `value`.
std::string CaptionBinary(const std::string& value)
{
    // The value's tag follows 4 + 6 + 6 + 8 = 24 bytes, and the property name starts at 16. The
    // two zeros end the form's properties and its empty list of children.
    return "TPF0" + Short("TForm") + Short("Form1") + Short("Caption") + value + '\0' + '\0';
}

struct TConvertStringCase {
    const char* Name;
    // Empty when the caller names no code page. Raw bytes then stay bytes, and #n codes above 127
    // make the string Unicode.
    std::optional<int> CodePage;
    std::string Literal; // as the text form has it
    std::string Value; // tag and data in the binary form
    std::string Back; // the literal converting back gives
};

class FormConvertStringTest : public testing::TestWithParam<TConvertStringCase> { };

TEST_P(FormConvertStringTest, TakesTheTagOfItsCharactersInTheCodePageAndConvertsBack)
{
    const TConvertStringCase& c = GetParam();
    // Back is kept apart from Literal because converting back may choose another notation: #1055
    // in code page 1251 becomes the byte CF and returns as a quoted raw byte.
    const std::string text = CaptionForm(c.Literal);
    const std::string binary = FormTextToBinary(text, "test.dfm", c.CodePage);
    EXPECT_EQ(binary, CaptionBinary(c.Value));
    EXPECT_EQ(FormBinaryToText(binary, "test.dfm", c.CodePage), CaptionForm(c.Back));
    TFormReadOptions options;
    options.CodePage = c.CodePage;
    // Reading either format directly has to give the same caption, so the reader and the converter
    // must agree on how bytes and codes are understood.
    EXPECT_EQ(As<TForm>(TFormFile::Parse(binary, "test.dfm", options)->Root()).Caption(),
        As<TForm>(TFormFile::Parse(text, "test.dfm", options)->Root()).Caption());
}

// 300 times U+041F: as #n codes, as cp1251 bytes, and in the pieces of 64
// characters the IDE writes.
std::string ManyPe(const std::string& pe, std::size_t count)
{
    // Works for a text of any length, so the SetLongerThanALine case also uses it to repeat a
    // whole set element.
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += pe;
    return out;
}

std::string LongPeBack()
{
    // 300 characters make four pieces of 64 and a last one of 44. The literal starts on a line of
    // its own, and each piece but the last ends with a plus sign.
    std::string back = "\r\n    '" + ManyPe("\xCF", 64);
    for (std::size_t i = 1; i < 4; ++i)
        back += "' +\r\n    '" + ManyPe("\xCF", 64);
    return back + "' +\r\n    '" + ManyPe("\xCF", 300 - 4 * 64) + "'";
}

// With a code page, a string whose characters all exist in it becomes a byte string, long once it
// passes 255 bytes. Otherwise it becomes Unicode in the shorter encoding, and wide on a tie: 'a'
// with U+1F600 takes 5 bytes as UTF-8 against 6 as wide, U+041F with U+4E2D takes 5 against 4. A
// code below 128, such as #13, may stand beside raw bytes even without a code page.
INSTANTIATE_TEST_SUITE_P(FormBinaryTest, FormConvertStringTest,
    testing::Values(TConvertStringCase { "RawCodePageBytes", 1251, "'\xCF\xF0\xE8'",
                        "\x06" + Short("\xCF\xF0\xE8"), "'\xCF\xF0\xE8'" },
        TConvertStringCase {
            "CodesOnly", 1251, "#1055#1088#1080", "\x06" + Short("\xCF\xF0\xE8"), "'\xCF\xF0\xE8'" },
        // U+2116 is B9 in cp1251.
        TConvertStringCase { "RawBytesAndCodes", 1251, "'\xC8\xF2\xEE\xE3\xEE: '#8470' 5'",
            "\x06" + Short("\xC8\xF2\xEE\xE3\xEE: \xB9 5"), "'\xC8\xF2\xEE\xE3\xEE: \xB9 5'" },
        // U+4E2D is not in cp1251: the string is Unicode, wide as the shorter.
        TConvertStringCase { "OutsideTheCodePageIsWide", 1251, "'\xCF'#20013",
            "\x12" + Le32(2) + std::string("\x1F\x04\x2D\x4E", 4), "#1055#20013" },
        // U+1F600 as a surrogate pair: UTF-8 is the shorter.
        TConvertStringCase { "SurrogatePairIsUtf8", 1251, "'a'#55357#56832",
            "\x14" + Le32(5) + "a\xF0\x9F\x98\x80", "'a'#55357#56832" },
        TConvertStringCase { "MultiByteCodePage", 936, "#20013#25991", "\x06" + Short("\xD6\xD0\xCE\xC4"),
            "'\xD6\xD0\xCE\xC4'" },
        TConvertStringCase { "LongIsLString", 1251, ManyPe("#1055", 300),
            "\x0C" + Le32(300) + ManyPe("\xCF", 300), LongPeBack() },
        // cp932 writes U+00AC as 81 CA, which reads back as U+FFE2.
        TConvertStringCase { "ByteOfAnotherCharacterIsNotTaken", 932, "#172",
            "\x12" + Le32(1) + std::string("\xAC\x00", 2), "#172" },
        // D0 9F reads as UTF-8 too, but a byte string's bytes stay raw.
        TConvertStringCase {
            "BytesThatLookLikeUtf8StayRaw", 1251, "'\xD0\x9F'", "\x06" + Short("\xD0\x9F"), "'\xD0\x9F'" },
        TConvertStringCase { "CodesWithoutACodePageAreUnicode", std::nullopt, "#1055#1088",
            "\x12" + Le32(2) + std::string("\x1F\x04\x40\x04", 4), "#1055#1088" },
        // An IDE reads raw bytes in its code page, also bytes that look like UTF-8.
        TConvertStringCase { "RawUtf8WithoutACodePageStaysBytes", std::nullopt, "'\xC3\xA9'",
            "\x06" + Short("\xC3\xA9"), "'\xC3\xA9'" },
        TConvertStringCase { "RawBytesWithoutACodePageStayBytes", std::nullopt, "'\xCF\xF0'#13",
            "\x06" + Short("\xCF\xF0\x0D"), "'\xCF\xF0'#13" }),
    [](const testing::TestParamInfo<TConvertStringCase>& info) { return std::string(info.param.Name); });

// The raw bytes of a file that starts with the UTF-8 mark are UTF-8, in
// any code page.
TEST(FormBinaryTest, TheRawBytesOfAFormMarkedAsUtf8AreUtf8)
{
    // The mark settles what the raw bytes mean, so they may stand beside a code above 127 even
    // without a code page. D0 9F is U+041F and #1088 is U+0440: CF F0 in code page 1251, and two
    // wide characters without one. The text converted back has no mark and uses codes.
    const std::string text = "\xEF\xBB\xBF" + CaptionForm("'\xD0\x9F'#1088");
    EXPECT_EQ(FormTextToBinary(text, "test.dfm", 1251), CaptionBinary("\x06" + Short("\xCF\xF0")));
    const std::string unicode = FormTextToBinary(text, "test.dfm");
    EXPECT_EQ(unicode, CaptionBinary("\x12" + Le32(2) + std::string("\x1F\x04\x40\x04", 4)));
    EXPECT_EQ(FormBinaryToText(unicode, "test.dfm"), CaptionForm("#1055#1088"));
}

// A reference to a component of another form or data module is a dotted
// identifier, in both formats, and so may a class name or a set element be
// (a component name may not).
TEST(FormBinaryTest, DottedReferencesAndClassNamesConvertBothWays)
{
    const std::string text
        = "object Form1: Forms.TForm\r\n  DataSource = Data1.Source1\r\n  Anchors = [a.b]\r\nend\r\n";
    const std::string binary = FormTextToBinary(text, "test.dfm");
    // The empty name, a single zero, ends the set; the next two zeros end the form's properties
    // and children.
    EXPECT_EQ(binary,
        "TPF0" + Short("Forms.TForm") + Short("Form1") + Short("DataSource") + "\x07" + Short("Data1.Source1")
            + Short("Anchors") + "\x0B" + Short("a.b") + '\0' + '\0' + '\0');
    EXPECT_EQ(FormBinaryToText(binary, "test.dfm"), text);
}

TEST(FormBinaryTest, InheritedInlineAndChildPositionsConvertBothWays)
{
    const std::string text = "inherited Form1: TForm1\r\n  inline Frame: TFrame [2]\r\n  end\r\nend\r\n";
    const std::string binary = FormTextToBinary(text, "test.dfm");
    // The prefix byte has F in its high half and flags in its low half: 1 for inherited, 2 for a
    // child position, 4 for inline. F6 is thus inline with a position, and the position follows as
    // an ordinary integer value before the class name.
    EXPECT_EQ(binary,
        "TPF0\xF1" + Short("TForm1") + Short("Form1") + '\0' // inherited
            + "\xF6\x02\x02" + Short("TFrame") + Short("Frame") + '\0' + '\0' // inline, position Int8 2
            + '\0');
    EXPECT_EQ(FormBinaryToText(binary, "test.dfm"), text);
}

// A length byte of 0xF0 or more is where the prefix byte would be.
TEST(FormBinaryTest, AClassNameOf240BytesOrMoreHasThePrefixByte)
{
    // 1 + 239 = 240 bytes, the shortest name whose length byte is 0xF0. The prefix F0 has no flags
    // set and is there only so that the length after it is not taken for a prefix.
    const std::string cls = "T" + std::string(239, 'x');
    const std::string text = "object Form1: " + cls + "\r\nend\r\n";
    const std::string binary = FormTextToBinary(text, "test.dfm");
    EXPECT_EQ(binary, "TPF0\xF0" + Short(cls) + Short("Form1") + '\0' + '\0');
    EXPECT_EQ(FormBinaryToText(binary, "test.dfm"), text);
    // No class of this name is registered here, yet the root can be read and reports the class
    // name from the file.
    EXPECT_EQ(Read(binary)->Root()->ClassName(), cls);
}

struct TConvertRefusalCase {
    const char* Name;
    std::optional<int> CodePage;
    std::string Form; // text or binary
    // Only the beginning is compared, so whatever the message adds after it does not matter to the
    // test.
    std::string Message; // what the error message starts with
};

class FormConvertRefusalTest : public testing::TestWithParam<TConvertRefusalCase> { };

TEST_P(FormConvertRefusalTest, NamesWhereTheStringStands)
{
    // Errors in text are placed by line and column, errors in binary by byte. Byte 24 is the
    // caption's tag, 25 the length of a name after the tag, and 16 the start of the property name.
    // The UTF-8 mark does not move the caption, since it stands on the first line. In code page
    // 936 the byte 81 starts a two-byte character, so it is not text when nothing follows it. The
    // large currency has the raw integer value 2 to the power 56.
    const TConvertRefusalCase& c = GetParam();
    try {
        // The form's own signature decides the direction of the conversion, so one table can hold
        // cases for both.
        if (formfile::IsBinaryForm(c.Form))
            FormBinaryToText(c.Form, "test.dfm", c.CodePage);
        else
            FormTextToBinary(c.Form, "test.dfm", c.CodePage);
        ADD_FAILURE() << "converted";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(std::string(e.what()).substr(0, c.Message.size()), c.Message);
    }
}

// The caption's value starts at column 13, its tag at byte 24.
INSTANTIATE_TEST_SUITE_P(FormBinaryTest, FormConvertRefusalTest,
    testing::Values(TConvertRefusalCase { "TextNotInTheCodePage", 936, CaptionForm("'a\x81'"),
                        "test.dfm:2:13: code page 936: the bytes are not text in it" },
        TConvertRefusalCase { "RawBytesAndCodesWithoutACodePage", std::nullopt, CaptionForm("'\xCF'#8470"),
            "test.dfm:2:13: raw bytes of a code page and #n codes above 127 in one string: it converts only "
            "in "
            "its code page" },
        TConvertRefusalCase { "NotUtf8InAFileMarkedAsUtf8", std::nullopt,
            "\xEF\xBB\xBF" + CaptionForm("'\xCF'"),
            "test.dfm:2:13: bytes that are not UTF-8 in a file marked as UTF-8" },
        TConvertRefusalCase { "CodePageWithoutAConverter", 12345, CaptionForm("#1055"),
            "test.dfm:2:13: code page 12345: the system has no converter for it" },
        TConvertRefusalCase { "PathPartStartingWithADigit", std::nullopt,
            "TPF0" + Short("TForm") + Short("Form1") + Short("Lines.2x") + "\x06" + Short("a") + '\0' + '\0',
            "test.dfm: byte 16: a name the text format cannot hold" },
        TConvertRefusalCase { "Utf8StringThatIsNotUtf8", std::nullopt,
            CaptionBinary("\x14" + Le32(1) + "\xCF"), "test.dfm: byte 24: a UTF-8 string that is not UTF-8" },
        TConvertRefusalCase { "SingleOutOfRange", std::nullopt, CaptionForm("3.5e38s"),
            "test.dfm:2:13: float out of the range of a single" },
        TConvertRefusalCase { "CurrencyOutOfRange", std::nullopt, CaptionForm("2e11c"),
            "test.dfm:2:13: float out of the range of a currency" },
        TConvertRefusalCase { "InfiniteDouble", std::nullopt,
            CaptionBinary("\x15" + std::string("\0\0\0\0\0\0\xF0\x7F", 8)),
            "test.dfm: byte 24: a float the text format has no notation for" },
        TConvertRefusalCase { "HugeCurrency", std::nullopt,
            CaptionBinary("\x10" + Le32(0) + Le32(0x01000000)),
            "test.dfm: byte 24: a currency too large for the text format to hold exactly" },
        TConvertRefusalCase { "DottedComponentName", std::nullopt, "object A.B: TForm\r\nend\r\n",
            "test.dfm:1:8: invalid component name 'A.B'" },
        TConvertRefusalCase { "KeywordAsValue", std::nullopt, CaptionBinary("\x07" + Short("End")),
            "test.dfm: byte 25: a name the text format cannot hold" },
        TConvertRefusalCase { "PropertyNamedInline", std::nullopt,
            "TPF0" + Short("TForm") + Short("Form1") + Short("inline") + "\x08" + '\0' + '\0',
            "test.dfm: byte 16: a property name the text format reads as the start of an object" },
        TConvertRefusalCase { "SetLongerThanALine", std::nullopt,
            CaptionBinary("\x0B" + ManyPe(Short(std::string(255, 's')), 300) + '\0'),
            "test.dfm: byte 24: a set too long for a line of the text format" },
        TConvertRefusalCase { "ByteStringNotInTheCodePage", 936, CaptionBinary("\x06" + Short("a\x81")),
            "test.dfm: byte 24: code page 936: the bytes are not text in it" }),
    [](const testing::TestParamInfo<TConvertRefusalCase>& info) { return std::string(info.param.Name); });
