// Where the platform's layout rules put each control, worked out by hand.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "RenderSupport.h"
#include "render/CodePages.h"
#include "render/RenderError.h"

using namespace xktrender;
using xkttest::LayOutText;
using xkttest::Measure;

namespace {

// Line height of the default dialog font, MS Sans Serif 8: fonts-wine's strike
// states an ascent of 12 and a descent of 2 (the platform's font: 11 and 2).
constexpr int DialogLine = 14;

// DialogLine enters many of the expected rectangles below, so a change in the font's metrics shows
// here first. When this case fails along with others, settle this one before touching their
// numbers.
TEST(RenderLayoutTest, DialogFontHasTheLineHeightTheCasesCountWith)
{
    EXPECT_EQ(Measure().LineHeight(xkttest::DialogFont), DialogLine);
}

// Bounds hold left, top, width and height, not right and bottom, and count from the form's client
// corner even for nested controls. In the page control case, B stands at Left 8 on a page that
// starts at 4, and so is expected at 12.
struct TExpected {
    std::string Name;
    TRect Bounds;
};

struct TLayoutCase {
    // Also becomes the test's name in the INSTANTIATE call below, so it has to be unique in the
    // table and made of letters and digits only.
    const char* Name;
    std::string Body; // the form's objects, inside a 300 x 200 client area
    std::vector<TExpected> Expected;
    // Names that must have no laid-out control at all. That differs from a control that is laid
    // out but has Shown false, as on a page that is not active.
    std::vector<std::string> Absent = {};
};

// The body is pasted in as it is, so it must be empty or end with a newline, or its last word
// would run into the closing "end".
std::string FormOf(const std::string& body)
{
    return "object F: TForm\n  ClientWidth = 300\n  ClientHeight = 200\n" + body + "end\n";
}

// Both props and children must end with a newline or be empty. Children come after the properties,
// the order a form file needs, and since the result ends with a newline itself, calls can be
// joined with + or nested.
std::string Object(const std::string& name, const std::string& cls, const std::string& props,
    const std::string& children = "")
{
    return "object " + name + ": " + cls + "\n" + props + children + "end\n";
}

// Top and bottom are taken first, then left and right, and client gets the rest: 300 x 200 less 30
// above and 20 below leaves 150 of height, and less 50 and 40 at the sides leaves 210 of width.
// Among equal aligns the one already nearest the edge goes first: First at Left 280 gets 300 - 9 =
// 291, then Second 291 - 7 = 284. The page control case is fetched by its index, 6, further down,
// so add new cases after it.
const TLayoutCase LayoutCases[] = {
    { "AlignedInThePlatformsOrder",
        // Listed client first: order comes from the Align, not the file.
        Object("C", "TPanel", "Align = alClient\n") + Object("R", "TPanel", "Align = alRight\nWidth = 40\n")
            + Object("L", "TPanel", "Align = alLeft\nWidth = 50\n")
            + Object("B", "TPanel", "Align = alBottom\nHeight = 20\n")
            + Object("T", "TPanel", "Align = alTop\nHeight = 30\n"),
        { { "T", { 0, 0, 300, 30 } }, { "B", { 0, 180, 300, 20 } }, { "L", { 0, 30, 50, 150 } },
            { "R", { 260, 30, 40, 150 } }, { "C", { 50, 30, 210, 150 } } } },
    { "SameAlignByPosition",
        Object("Lower", "TPanel", "Align = alTop\nTop = 50\nHeight = 10\n")
            + Object("Upper", "TPanel", "Align = alTop\nTop = 0\nHeight = 20\n")
            + Object("Inner", "TPanel", "Align = alBottom\nTop = 100\nHeight = 5\n")
            + Object("Outer", "TPanel", "Align = alBottom\nTop = 190\nHeight = 10\n")
            + Object("Second", "TPanel", "Align = alRight\nLeft = 200\nWidth = 7\n")
            + Object("First", "TPanel", "Align = alRight\nLeft = 280\nWidth = 9\n"),
        { { "Upper", { 0, 0, 300, 20 } }, { "Lower", { 0, 20, 300, 10 } }, { "Outer", { 0, 190, 300, 10 } },
            { "Inner", { 0, 185, 300, 5 } }, { "First", { 291, 30, 9, 155 } },
            { "Second", { 284, 30, 7, 155 } } } },
    { "StatusBarAndHeaderAlignByDefault",
        Object("S", "TStatusBar", "Left = 0\nTop = 0\nWidth = 10\n")
            + Object("H", "THeaderControl", "Left = 5\nTop = 90\nWidth = 10\n"),
        { { "S", { 0, 181, 300, 19 } }, { "H", { 0, 0, 300, 17 } } } },
    { "NestedPanelsInsideTheirBevels",
        Object("Outer", "TPanel", "Left = 10\nTop = 20\nWidth = 200\nHeight = 100\n",
            Object("Inner", "TPanel", "Align = alClient\nBevelOuter = bvNone\nBorderWidth = 3\n",
                Object("Fill", "TPanel", "Align = alTop\nHeight = 10\n")
                    + Object("Ok", "TButton", "Left = 5\nTop = 6\n"))),
        // Outer's raised bevel takes 1 pixel; Inner's border 3.
        { { "Outer", { 10, 20, 200, 100 } }, { "Inner", { 11, 21, 198, 98 } },
            { "Fill", { 14, 24, 192, 10 } }, { "Ok", { 16, 27, 75, 25 } } } },
    { "GroupBoxClientBelowItsCaption",
        Object("G", "TGroupBox", "Left = 8\nTop = 8\nWidth = 185\nHeight = 105\nCaption = 'Options'\n",
            Object("Top1", "TPanel", "Align = alTop\nHeight = 20\n")
                + Object("Box", "TCheckBox", "Left = 10\nTop = 20\n")),
        // Aligned children start below the caption line and the 2-pixel frame;
        // placed ones count from the box's corner.
        { { "Top1", { 10, 8 + DialogLine + 2, 181, 20 } }, { "Box", { 18, 28, 97, 17 } } } },
    { "HiddenControlTakesItsChildren",
        Object(
            "Gone", "TPanel", "Visible = False\nAlign = alTop\nHeight = 50\n", Object("Child", "TButton", ""))
            + Object("Next", "TPanel", "Align = alTop\nHeight = 10\n"),
        { { "Next", { 0, 0, 300, 10 } } }, { "Gone", "Child" } },
    { "PageControlShowsItsActivePage",
        Object("Pages", "TPageControl", "Left = 0\nTop = 0\nWidth = 289\nHeight = 193\nActivePage = Two\n",
            Object("One", "TTabSheet", "Caption = 'One'\n", Object("A", "TButton", "Left = 8\nTop = 8\n"))
                + Object(
                    "Two", "TTabSheet", "Caption = 'Two'\n", Object("B", "TButton", "Left = 8\nTop = 8\n"))),
        // Tab row: a line and 7 pixels; the page 4 pixels inside the rest.
        { { "One", { 4, DialogLine + 7 + 4, 281, 193 - DialogLine - 7 - 8 } },
            { "Two", { 4, DialogLine + 7 + 4, 281, 193 - DialogLine - 7 - 8 } },
            { "B", { 12, DialogLine + 7 + 4 + 8, 75, 25 } } } },
};

// Adds nothing to the base class; TEST_P needs a class of its own to tie the table's rows to the
// test body.
class RenderLayoutCase : public testing::TestWithParam<TLayoutCase> { };

TEST_P(RenderLayoutCase, PutsEachControlWhereTheRulesSay)
{
    const TLayoutCase& c = GetParam();
    const xkttest::TLaidForm form = LayOutText(FormOf(c.Body));
    // Control throws when the name was not laid out, so a missing control fails the case with its
    // name in the message instead of comparing empty bounds.
    for (const TExpected& e : c.Expected)
        EXPECT_EQ(form.Control(e.Name).Bounds, e.Bounds) << e.Name;
    for (const std::string& name : c.Absent)
        EXPECT_FALSE(form.Has(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(Forms, RenderLayoutCase, testing::ValuesIn(LayoutCases),
    [](const testing::TestParamInfo<TLayoutCase>& info) { return info.param.Name; });

TEST(RenderLayoutTest, PageControlShowsOnlyTheActivePageAndItsControls)
{
    // Index 6 is the row PageControlShowsItsActivePage. Its form is used again so that the
    // rectangles there and the visibility here speak of the same layout.
    const xkttest::TLaidForm form = LayOutText(FormOf(LayoutCases[6].Body));
    // The inactive page and its button keep their place in the layout and are only marked as not
    // shown. A control with Visible = False is left out altogether.
    EXPECT_FALSE(form.Control("One").Shown);
    EXPECT_FALSE(form.Control("A").Shown);
    EXPECT_TRUE(form.Control("Two").Shown);
    EXPECT_TRUE(form.Control("B").Shown);
    const TLaidControl& pages = form.Control("Pages");
    // Has to be an ASSERT, since the lines below index into Items.
    ASSERT_EQ(pages.Items.size(), 2u);
    // Counts from zero: ActivePage names Two, the second sheet.
    EXPECT_EQ(pages.ActiveItem, 1);
    // The width comes from the measure instead of a fixed number, so the case holds whatever the
    // font gives for "One"; the margin is added once on each side.
    const int one = Measure().Measure(xkttest::DialogFont, "One").Width + 2 * TabTextMargin;
    // Tabs start 2 pixels in from the control's corner, and the row of 14 + 7 = 21 pixels leaves
    // them 19 of height.
    EXPECT_EQ(pages.Items[0].Bounds, (TRect { 2, 2, one, DialogLine + 7 - 2 }));
    EXPECT_EQ(pages.Items[1].Bounds.Left, 2 + one);
}

TEST(RenderLayoutTest, AutoSizeLabelsTakeTheirTextsSize)
{
    // The sizes given are deliberately wrong for the texts, so a label that was not resized cannot
    // pass by chance. Right spans 100 to 150, which is the edge that has to stay; Wrapped is
    // narrow enough that its three words need three lines, 3 * 14 = 42 pixels.
    const xkttest::TLaidForm form = LayOutText(FormOf(
        Object("Plain", "TLabel", "Left = 10\nTop = 10\nWidth = 5\nHeight = 5\nCaption = 'Wide &text'\n")
        + Object("Right", "TLabel",
            "Left = 100\nTop = 40\nWidth = 50\nHeight = 5\nAlignment = taRightJustify\nCaption = 'Wide "
            "text'\n")
        + Object("Wrapped", "TLabel",
            "Left = 10\nTop = 70\nWidth = 30\nHeight = 5\nWordWrap = True\nCaption = 'aaa bbb ccc'\n")
        + Object("Fixed", "TLabel",
            "Left = 10\nTop = 120\nWidth = 5\nHeight = 5\nAutoSize = False\nCaption = 'Wide text'\n")));
    const int wide = Measure().Measure(xkttest::DialogFont, "Wide text").Width;
    // Keeps the comparisons meaningful: a measured width near the given 5 could not tell a resized
    // label from an untouched one.
    ASSERT_GT(wide, 20);
    // The accelerator's "&" takes no room.
    EXPECT_EQ(form.Control("Plain").Bounds, (TRect { 10, 10, wide, DialogLine }));
    // Right-justified keeps its right edge.
    EXPECT_EQ(form.Control("Right").Bounds, (TRect { 150 - wide, 40, wide, DialogLine }));
    // Word-wrapped keeps its width; one word a line.
    EXPECT_EQ(form.Control("Wrapped").Bounds, (TRect { 10, 70, 30, 3 * DialogLine }));
    // With AutoSize off the stated 5 x 5 stays, although the text is wider.
    EXPECT_EQ(form.Control("Fixed").Bounds, (TRect { 10, 120, 5, 5 }));
}

TEST(RenderLayoutTest, FontsComeFromTheParentUnlessTheControlHasItsOwn)
{
    // P states a height and a style but no font name, so its name stays the default one. Each
    // label below then takes P's font as its starting point and changes only what it states.
    const xkttest::TLaidForm form = LayOutText(FormOf(Object("P", "TPanel",
        "Left = 0\nTop = 0\nParentFont = False\nFont.Height = -16\nFont.Style = [fsBold]\n",
        Object("Inherits", "TLabel", "Caption = 'x'\n")
            + Object("Own", "TLabel", "ParentFont = False\nFont.Name = 'Arial'\nCaption = 'x'\n")
            + Object("Sized", "TLabel", "Font.Size = 12\nFont.Style = []\nCaption = 'x'\n"))));
    const TFontSpec& inherits = form.Control("Inherits").Font;
    EXPECT_EQ(inherits.Name, "MS Sans Serif");
    EXPECT_EQ(inherits.Height, -16);
    EXPECT_TRUE(inherits.Bold);
    // ParentFont = False does not reset the font to the default: only the name is stated here, so
    // height and bold still come from P.
    const TFontSpec& own = form.Control("Own").Font;
    EXPECT_EQ(own.Name, "Arial");
    EXPECT_EQ(own.Height, -16);
    EXPECT_TRUE(own.Bold);
    // 12 points at 96 dpi.
    EXPECT_EQ(form.Control("Sized").Font.Height, -16);
    // An empty style set counts as stated and takes the parent's bold away. Sized has no
    // ParentFont line, so stating font properties is enough to depart from the parent.
    EXPECT_FALSE(form.Control("Sized").Font.Bold);
}

TEST(RenderLayoutTest, PixelsPerInchScalesToNinetySix)
{
    // Everything is scaled by 96 / 120 = 0.8 and rounded to the nearest pixel: the height 31 gives
    // 24.8 and so 25, the font height -14 gives -11.2 and so -11. The button states no font and
    // gets the form's, already scaled.
    const xkttest::TLaidForm form = LayOutText("object F: TForm\n  ClientWidth = 375\n  ClientHeight = 250\n"
                                               "  PixelsPerInch = 120\n  Font.Height = -14\n"
                                               "  object B: TButton\n    Left = 120\n    Top = 10\n"
                                               "    Width = 150\n    Height = 31\n  end\nend\n");
    EXPECT_EQ(form.Layout.ClientWidth, 300);
    EXPECT_EQ(form.Layout.ClientHeight, 200);
    EXPECT_EQ(form.Control("B").Bounds, (TRect { 96, 8, 120, 25 }));
    EXPECT_EQ(form.Control("B").Font.Height, -11);
}

TEST(RenderLayoutTest, ClientAreaFromTheWindowSizeLessFrameCaptionAndMenu)
{
    // No ClientWidth or ClientHeight is given, so the client area has to be derived from the outer
    // size. Menu names M before M is declared, so the name must be resolved after the objects are
    // read.
    const xkttest::TLaidForm form = LayOutText("object F: TForm\n  Width = 400\n  Height = 300\n  Menu = M\n"
                                               "  object M: TMainMenu\n    object I: TMenuItem\n"
                                               "      Caption = '&File'\n    end\n  end\nend\n");
    // The frame counts on both sides of each direction; the caption and menu bars take from the
    // height only.
    EXPECT_EQ(form.Layout.ClientWidth, 400 - 2 * FrameWidth);
    EXPECT_EQ(form.Layout.ClientHeight, 300 - 2 * FrameWidth - CaptionBarHeight - MenuBarHeight);
    ASSERT_EQ(form.Layout.MenuBar.size(), 1u);
    // The "&" is kept in the menu's text; only measuring leaves it out.
    EXPECT_EQ(form.Layout.MenuBar[0].Text, "&File");
}

TEST(RenderLayoutTest, HeaderSectionsSideBySideAndTheLastPanelToTheEnd)
{
    // The second section has no Width, to bring out the default one, and the last panel states 30,
    // to show that the stated width gives way to the room left.
    const xkttest::TLaidForm form
        = LayOutText(FormOf(Object("H", "THeaderControl",
                                "Sections = <\nitem\nText = 'a'\nWidth = 40\nend\nitem\nText = 'b'\nend>\n")
            + Object("S", "TStatusBar", "Panels = <\nitem\nWidth = 100\nend\nitem\nWidth = 30\nend>\n")));
    const TLaidControl& h = form.Control("H");
    ASSERT_EQ(h.Items.size(), 2u);
    EXPECT_EQ(h.Items[0].Bounds, (TRect { 0, 0, 40, 17 }));
    EXPECT_EQ(h.Items[1].Bounds, (TRect { 40, 0, 50, 17 })); // the default width
    const TLaidControl& s = form.Control("S");
    ASSERT_EQ(s.Items.size(), 2u);
    // Item bounds count from the form's client corner like the control's own: the bar stands at
    // 200 - 19 = 181. Its last panel runs from 100 to 300, hence 200 wide.
    EXPECT_EQ(s.Items[0].Bounds, (TRect { 0, 181, 100, 19 }));
    EXPECT_EQ(s.Items[1].Bounds, (TRect { 100, 181, 200, 19 }));
}

} // namespace

namespace {

// Texts that are not UTF-8 are read in the code page given, else in the one
// of their control's font character set.
TEST(RenderLayoutTest, TextsInTheirCodePage)
{
    struct TCase {
        std::string Text;
        int Charset;
        std::optional<int> CodePage;
        std::string Utf8;
    };
    // The raw bytes are chosen to be invalid UTF-8, or they would be passed through unchanged: CE
    // announces a two-byte character but EA cannot continue one, E4 stands alone without the bytes
    // it announces, and B9 can only continue a character.
    const TCase cases[] = {
        { "Öffnen", 1, std::nullopt, "Öffnen" }, // already UTF-8: as it is, whatever the set
        { "\xCE\xEA", 204, std::nullopt, "Ок" }, // RUSSIAN_CHARSET: 1251
        { "\xCE\xEA", 1, 1251, "Ок" }, // the code page given wins
        { "\xE4", 1, std::nullopt, "ä" }, // DEFAULT_CHARSET: 1252
        { "\xB9", 238, std::nullopt, "ą" }, // EASTEUROPE_CHARSET: 1250
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TextToUtf8(c.Text, c.Charset, c.CodePage), c.Utf8) << c.Charset;
    // A code page that is not known is an error, not a fall back to the character set's page.
    EXPECT_THROW(TextToUtf8("\xE4", 1, 99999), ERenderError);
}

TEST(RenderLayoutTest, TextThatIsNotInItsCodePageNamesItsControl)
{
    // 0x81 is no character of code page 1253.
    const std::string form = "object F: TForm\n  object B: TButton\n    Font.Charset = 161\n"
                             "    Caption = 'x'\n  end\nend\n";
    std::unique_ptr<vcl::TFormFile> file = vcl::TFormFile::Parse(form, "t.dfm");
    const TLayoutProps props(*file);
    try {
        // The bad byte is put in here, so the form text itself stays plain and parses. Other texts
        // pass unchanged through the same conversion, and charset is that of the control's font,
        // 161, which selects page 1253.
        LayOutForm(props, Measure(), [](const std::string& text, int charset) {
            return TextToUtf8(text == "x" ? "\x81" : text, charset, std::nullopt);
        });
        // Reached only when nothing was thrown; without it a missing error would pass unnoticed.
        FAIL() << "no error";
    } catch (const ERenderError& e) {
        // rfind with position 0 tests for a prefix, so the message may go on with details after
        // these words.
        EXPECT_EQ(
            std::string(e.what()).rfind("B.Caption: code page 1253: the bytes are not text in it", 0), 0u)
            << e.what();
    }
}

} // namespace
