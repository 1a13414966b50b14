// Whether a text fits its control: measured overflows by a known margin,
// fits by a pixel, and the drawn picture shows it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RenderSupport.h"
#include "render/FitCheck.h"
#include "render/FormPainter.h"
#include "render/RenderError.h"

using namespace xktrender;
using xkttest::LayOutText;
using xkttest::Measure;

namespace {

// Measures without the accelerator marks, since a control underlines the letter instead of showing
// the "&".
int TextWidth(const std::string& text)
{
    return Measure().Measure(xkttest::DialogFont, StripAccelerators(text).Text).Width;
}

// The closing "end" is appended directly, so `objects` must be empty or finish with a line break.
// The 400 x 300 client area is what the picture size test counts on.
std::string FormWith(const std::string& objects)
{
    return "object F: TForm\n  ClientWidth = 400\n  ClientHeight = 300\n" + objects + "end\n";
}

// The percentage is relative to the room, not to the text: 100 px in 88 px is 12 / 88, or +14%.
// The room must not be zero.
std::string Overflow(int text, int room)
{
    return "text " + std::to_string(text) + " px wide, control " + std::to_string(room) + " px (+"
        + std::to_string(std::lround(100.0 * (text - room) / room)) + "%)";
}

// A control whose text has `room + delta` pixels, built around the text's
// measured width: negative deltas overflow by that margin.
struct TFitCase {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* Name;
    // Goes between single quotes in the form text, so it must not contain one itself.
    std::string Text;
    // The form objects for a room of `width` pixels.
    std::string (*Objects)(const std::string& text, int width);
    // The key CheckFit should report. The ".T" in it also tells the test to measure the text with
    // its "&" left in.
    std::string Key;
};

// Adds the margin on both sides, so that exactly `room` pixels remain for the caption. The other
// builders do the same with their own margins.
std::string ButtonOf(const std::string& text, int room)
{
    return "object OkButton: TButton\nLeft = 8\nTop = 8\nHeight = 25\nWidth = "
        + std::to_string(room + 2 * ButtonTextMargin) + "\nCaption = '" + text + "'\nend\n";
}

// The box and its gap stand on one side only, so they are added once and not doubled.
std::string CheckBoxOf(const std::string& text, int room)
{
    return "object Box: TCheckBox\nLeft = 8\nTop = 8\nHeight = 17\nWidth = "
        + std::to_string(room + CheckBoxSize + CheckBoxGap) + "\nCaption = '" + text + "'\nend\n";
}

std::string RadioOf(const std::string& text, int room)
{
    return "object Choice: TRadioButton\nLeft = 8\nTop = 8\nHeight = 17\nWidth = "
        + std::to_string(room + CheckBoxSize + CheckBoxGap) + "\nCaption = '" + text + "'\nend\n";
}

// AutoSize must be off, or the label would take its width from the text and `room` would mean
// nothing. There is no margin to add.
std::string FixedLabelOf(const std::string& text, int room)
{
    return "object Info: TLabel\nLeft = 8\nTop = 8\nHeight = 20\nAutoSize = False\nWidth = "
        + std::to_string(room) + "\nCaption = '" + text + "'\nend\n";
}

// The tested text is in the second section, which shows that the key counts sections from zero:
// Header.1.T.
std::string HeaderOf(const std::string& text, int room)
{
    return "object Header: THeaderControl\nSections = <\nitem\nText = 'x'\nWidth = 30\nend\nitem\nText = '"
        + text + "'\nWidth = " + std::to_string(room + 2 * HeaderTextMargin) + "\nend>\nend\n";
}

// A second panel follows because a VCL status bar stretches its last panel to the bar's edge, and
// the tested one has to keep its given width.
std::string StatusOf(const std::string& text, int room)
{
    return "object Status: TStatusBar\nPanels = <\nitem\nText = '" + text + "'\nWidth = "
        + std::to_string(room + 2 * StatusTextMargin) + "\nend\nitem\nText = 'x'\nend>\nend\n";
}

std::string GroupOf(const std::string& text, int room)
{
    return "object Group: TGroupBox\nLeft = 8\nTop = 8\nHeight = 60\nWidth = "
        + std::to_string(room + 2 * GroupCaptionMargin) + "\nCaption = '" + text + "'\nend\n";
}

// The width is set on the page control but the caption belongs to the sheet, so the problem is
// expected under Sheet.C.
std::string TabOf(const std::string& text, int room)
{
    return "object Pages: TPageControl\nLeft = 0\nTop = 0\nWidth = 390\nHeight = 200\nTabWidth = "
        + std::to_string(room + 2 * TabTextMargin) + "\nobject Sheet: TTabSheet\nCaption = '" + text
        + "'\nend\nend\n";
}

const TFitCase FitCases[] = {
    { "Button", "&Abbrechen und schließen", ButtonOf, "OkButton.C" },
    { "CheckBox", "Beim Start &anzeigen", CheckBoxOf, "Box.C" },
    { "RadioButton", "Alle Dateien ersetzen", RadioOf, "Choice.C" },
    { "FixedLabel", "Dateiname eingeben:", FixedLabelOf, "Info.C" },
    { "HeaderSection", "Geändert am", HeaderOf, "Header.1.T" },
    { "StatusPanel", "Keine Änderungen", StatusOf, "Status.0.T" },
    { "GroupCaption", "&Einstellungen", GroupOf, "Group.C" },
    { "FixedTab", "Erweiterte Optionen", TabOf, "Sheet.C" },
};

class RenderFitCase : public testing::TestWithParam<TFitCase> { };

TEST_P(RenderFitCase, OverflowByAKnownMarginFitsByAPixel)
{
    const TFitCase& c = GetParam();
    // Accelerators and the control's item use StripAccelerators' text, except
    // header sections and status panels, which show "&" as it is.
    const bool plain = c.Key.find(".T") != std::string::npos;
    const int width = plain ? Measure().Measure(xkttest::DialogFont, c.Text).Width : TextWidth(c.Text);
    // Keeps the room positive: with the largest shortfall of 12 px more than 28 px are left, so
    // Overflow never divides by zero.
    ASSERT_GT(width, 40);
    // For a 100 px text these are rooms of 88 and 99 px, reported as +14% and +1%.
    for (int delta : { -12, -1 }) {
        const xkttest::TLaidForm form = LayOutText(FormWith(c.Objects(c.Text, width + delta)));
        const std::vector<TFitProblem> problems = CheckFit(form.Layout, Measure());
        // Must be an assertion, since the lines below read the first element.
        ASSERT_EQ(problems.size(), 1u) << delta;
        EXPECT_EQ(problems[0].Key, c.Key);
        EXPECT_EQ(problems[0].Message, Overflow(width, width + delta));
    }
    // The limit is inclusive: a text exactly as wide as its room fits.
    for (int delta : { 0, 1 }) {
        const xkttest::TLaidForm form = LayOutText(FormWith(c.Objects(c.Text, width + delta)));
        EXPECT_TRUE(CheckFit(form.Layout, Measure()).empty()) << delta;
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, RenderFitCase, testing::ValuesIn(FitCases),
    [](const testing::TestParamInfo<TFitCase>& info) { return info.param.Name; });

TEST(RenderFitTest, WrappedTextTallerThanItsLabel)
{
    // Ends with an open "Height = " so that the same label can be completed with two different
    // heights.
    const std::string label = "object Info: TLabel\nLeft = 8\nTop = 8\nWidth = 60\nAutoSize = False\n"
                              "WordWrap = True\nCaption = 'Eins zwei drei vier fünf sechs'\nHeight = ";
    // The 60 is the wrapping width and must equal the label's Width above.
    const int height = Measure().Measure(xkttest::DialogFont, "Eins zwei drei vier fünf sechs", 60).Height;
    // Makes sure the text really wraps; on a single line the test would say nothing about
    // wrapping.
    ASSERT_GE(height, 2 * Measure().LineHeight(xkttest::DialogFont));
    const xkttest::TLaidForm cut = LayOutText(FormWith(label + std::to_string(height - 1) + "\nend\n"));
    const std::vector<TFitProblem> problems = CheckFit(cut.Layout, Measure());
    ASSERT_EQ(problems.size(), 1u);
    // The overflow is a single pixel, so the percentage is 100 / (height - 1): a 26 px text in 25
    // px gives +4%.
    EXPECT_EQ(problems[0].Message,
        "text " + std::to_string(height) + " px tall, control " + std::to_string(height - 1) + " px (+"
            + std::to_string(std::lround(100.0 / (height - 1))) + "%)");
    EXPECT_TRUE(
        CheckFit(LayOutText(FormWith(label + std::to_string(height) + "\nend\n")).Layout, Measure()).empty());
}

TEST(RenderFitTest, AutoSizeLabelPastItsParentOrOverANeighbour)
{
    const int width = TextWidth("Geben Sie einen Namen ein");
    // Places the label so that its right edge falls 5 px outside the 200 px panel. At a width of
    // 130, Left is 75 and the label ends at 205.
    const std::string past = "object P: TPanel\nLeft = 0\nTop = 0\nWidth = 200\nHeight = 100\n"
                             "object L: TLabel\nTop = 4\nCaption = 'Geben Sie einen Namen ein'\nLeft = "
        + std::to_string(200 - width + 5) + "\nend\nend\n";
    const std::vector<TFitProblem> pastProblems = CheckFit(LayOutText(FormWith(past)).Layout, Measure());
    ASSERT_EQ(pastProblems.size(), 1u);
    EXPECT_EQ(pastProblems[0].Message,
        "text " + std::to_string(width) + " px wide runs 5 px past the right edge of P");

    // Label and edit field start at nearly the same height, so only Left, filled in below, decides
    // whether they meet.
    const std::string over
        = "object L: TLabel\nLeft = 8\nTop = 10\nCaption = 'Geben Sie einen Namen ein'\nend\n"
          "object E: TEdit\nTop = 8\nWidth = 100\nLeft = ";
    // The label covers the columns from 8 up to 8 + width, the end not included. An edit field at
    // 8 + width - 1 loses one column to it; at 8 + width the two only touch, which is no problem.
    const std::vector<TFitProblem> overProblems
        = CheckFit(LayOutText(FormWith(over + std::to_string(8 + width - 1) + "\nend\n")).Layout, Measure());
    ASSERT_EQ(overProblems.size(), 1u);
    EXPECT_EQ(overProblems[0].Key, "L.C");
    EXPECT_NE(overProblems[0].Message.find("runs over E"), std::string::npos) << overProblems[0].Message;
    EXPECT_TRUE(CheckFit(LayOutText(FormWith(over + std::to_string(8 + width) + "\nend\n")).Layout, Measure())
                    .empty());
}

TEST(RenderFitTest, TabsWiderThanTheirControlStartASecondRow)
{
    // No TabWidth here, so the captions set the tab widths, and three of them need more than the
    // 120 px available.
    const std::string form
        = FormWith("object Pages: TPageControl\nLeft = 0\nTop = 0\nWidth = 120\nHeight = 90\n"
                   "object A: TTabSheet\nCaption = 'Allgemein'\nend\n"
                   "object B: TTabSheet\nCaption = 'Erweitert'\nend\n"
                   "object C: TTabSheet\nCaption = 'Verbindungen'\nend\nend\n");
    const std::vector<TFitProblem> problems = CheckFit(LayOutText(form).Layout, Measure());
    ASSERT_FALSE(problems.empty());
    // Only the last problem is checked, so earlier tabs may be reported as well.
    EXPECT_EQ(problems.back().Key, "C.C");
    EXPECT_NE(problems.back().Message.find("second row"), std::string::npos);
}

// The columns of the picture's black (text) pixels within the rows of `r`.
struct TInk {
    // Starting values that the first black pixel replaces through min and max. Without any, Right
    // stays -1, which the caller takes as no text drawn.
    int Left = 1 << 30;
    int Right = -1;
};

// Searches the full width of the picture, not just the control, because text that runs out of it
// is what the test looks for. Columns are returned relative to the client area, like the control's
// bounds. The picture must be painted at scale 1, as the offsets are not scaled.
TInk InkInRows(const TPixels& pixels, const TRect& r, const TPictureGeometry& g)
{
    TInk ink;
    // Leaves out two rows at the top and bottom, so that dark lines along those edges are not
    // taken for text.
    for (int y = g.ClientTop + r.Top + 2; y < g.ClientTop + r.Bottom() - 2; ++y)
        for (int x = 0; x < pixels.Width; ++x) {
            const std::uint32_t p = pixels.At(x, y);
            const bool black = ((p >> 16) & 0xFF) < 0x30 && ((p >> 8) & 0xFF) < 0x30 && (p & 0xFF) < 0x30;
            if (black) {
                ink.Left = std::min(ink.Left, x - g.ClientLeft);
                // One past the last black column, to match TRect::Right(): ink in column 10 alone
                // gives 10..11.
                ink.Right = std::max(ink.Right, x - g.ClientLeft + 1);
            }
        }
    return ink;
}

TEST(RenderFitTest, DrawnTextLiesInsideItsControlWhenItFitsAndCrossesItWhenNot)
{
    struct TPictureCase {
        std::string (*Objects)(const std::string&, int);
        std::string Name;
    };
    for (const TPictureCase& c :
        { TPictureCase { ButtonOf, "OkButton" }, TPictureCase { CheckBoxOf, "Box" } }) {
        const std::string text = "Einstellungen &speichern";
        const int width = TextWidth(text);
        // A button's bounds include margins outside the text room, so text can exceed the room and
        // still lie within the control. The shortfall must be more than the margins take up before
        // ink crosses the edge.
        for (int delta : { -15, 1 }) {
            const xkttest::TLaidForm form = LayOutText(FormWith(c.Objects(text, width + delta)));
            const TRect r = form.Control(c.Name).Bounds;
            const TPixels pixels = PaintPixels(form.Layout, Measure(), {});
            const TInk ink = InkInRows(pixels, r, GeometryOf(form.Layout));
            ASSERT_GE(ink.Right, 0) << c.Name << ": no text drawn";
            if (delta > 0) {
                EXPECT_GE(ink.Left, r.Left) << c.Name;
                EXPECT_LE(ink.Right, r.Right()) << c.Name;
            } else {
                // Either side will do, since where the excess shows depends on how the control
                // aligns its text.
                EXPECT_TRUE(ink.Left < r.Left || ink.Right > r.Right())
                    << c.Name << ": ink " << ink.Left << ".." << ink.Right << " within " << r;
            }
        }
    }
}

TEST(RenderFitTest, PictureGrowsWithTheScaleAndRefusesAHugeOne)
{
    const xkttest::TLaidForm form = LayOutText(FormWith(""));
    // The geometry is in unscaled pixels, with the frame on all sides and the caption bar on top;
    // the painted picture is this size times Scale.
    const TPictureGeometry g = GeometryOf(form.Layout);
    EXPECT_EQ(g.Width, 400 + 2 * FrameWidth);
    EXPECT_EQ(g.Height, 300 + 2 * FrameWidth + CaptionBarHeight);
    TPaintOptions twice;
    twice.Scale = 2;
    const TPixels pixels = PaintPixels(form.Layout, Measure(), twice);
    EXPECT_EQ(pixels.Width, 2 * g.Width);
    EXPECT_EQ(pixels.Height, 2 * g.Height);
    // Laid out before the expectation, so the error has to come from painting and not from the
    // layout.
    const xkttest::TLaidForm huge
        = LayOutText("object F: TForm\n  ClientWidth = 20000\n  ClientHeight = 10\nend\n");
    EXPECT_THROW(PaintPng(huge.Layout, Measure(), {}), ERenderError);
}

} // namespace
