/*
 * Measures the texts of a finished layout and reports those that need more room than their control
 * or item gives. Run goes through the controls in order and picks a check by kind; the checks
 * compare a measured size with the room left inside the margins and collect their findings through
 * Add. AutoSize labels have already grown to their text, so they are held against the parent's
 * edges and the neighbours that TNeighbourGrid finds. Layout and measure are kept by reference and
 * must outlive the checker.
 */
#include "FitCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace xktrender {

namespace {

// The percentage is the excess over the room, rounded: 80 px of text in 60 px gives 100 * 20 / 60,
// so +33%. With a room of 0 or less there is nothing to divide by, and 100 is shown.
std::string Overflow(int size, int room, std::string_view dimension)
{
    const long percent = room > 0 ? std::lround(100.0 * (size - room) / room) : 100;
    return "text " + std::to_string(size) + " px " + std::string(dimension) + ", control "
        + std::to_string(room) + " px (+" + std::to_string(percent) + "%)";
}

// The shown controls a label can run over, by the cells of a grid they
// cover within their parent's part of the form, so that finding a label's
// neighbours takes the time of the cells it covers, not of the whole form.
class TNeighbourGrid {
public:
    // Cells are 64 px wide and high until the form's longer side passes 64 of them; from there the
    // cell grows with the form. A side of 6400 px gives cells of 100 px, which bounds the number
    // of cells a control can cover.
    explicit TNeighbourGrid(const TFormLayout& layout)
        : FLayout(layout)
        , FCellSize(
              std::max(MinCellSize, std::max(layout.ClientWidth, layout.ClientHeight) / MaxCellsPerSide))
    {
        for (std::size_t i = 0; i < layout.Controls.size(); ++i) {
            const TLaidControl& c = layout.Controls[i];
            if (c.Shown && c.Kind != TControlKind::Bevel && c.Kind != TControlKind::Image)
                ForEachCell(c, [&](std::uint64_t cell) { FCells[cell].push_back(i); });
        }
    }

    // Calls `visit` with each control near `c` under the same parent until it returns true.
    template <class F> void ForEachNear(const TLaidControl& c, F&& visit) const
    {
        // A control that shares several cells with `c` can come up more than once, and `c` itself
        // comes up if the grid holds it, so `visit` must cope with both. Once it returns true, the
        // remaining cells are still walked but visit nothing.
        bool done = false;
        ForEachCell(c, [&](std::uint64_t cell) {
            auto it = FCells.find(cell);
            if (it == FCells.end())
                return;
            for (std::size_t i = 0; i < it->second.size() && !done; ++i)
                done = visit(FLayout.Controls[it->second[i]]);
        });
    }

private:
    static constexpr int MinCellSize = 64;
    static constexpr int MaxCellsPerSide = 64;

    // Cells outside the form's client area are not drawn and not counted.
    template <class F> void ForEachCell(const TLaidControl& c, F&& f) const
    {
        const int left = std::max(0, c.Bounds.Left) / FCellSize;
        const int top = std::max(0, c.Bounds.Top) / FCellSize;
        // Right and bottom edges are exclusive, hence the - 1: a control from 0 to 64 stays in
        // cell 0 and does not reach into cell 1.
        const int right = std::min(FLayout.ClientWidth, c.Bounds.Right() - 1) / FCellSize;
        const int bottom = std::min(FLayout.ClientHeight, c.Bounds.Bottom() - 1) / FCellSize;
        // The key holds parent + 1 in its high 32 bits, so that the form's own controls, with
        // parent -1, get 0, then 16 bits each for row and column. The cell size keeps both at 64
        // or below, so a column cannot spill into the row.
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                f(std::uint64_t(std::uint32_t(c.Parent + 1)) << 32 | std::uint64_t(y) << 16
                    | std::uint64_t(x));
    }

    const TFormLayout& FLayout;
    int FCellSize;
    std::unordered_map<std::uint64_t, std::vector<std::size_t>> FCells;
};

class TChecker {
public:
    TChecker(const TFormLayout& layout, const TTextMeasure& measure)
        : FLayout(layout)
        , FMeasure(measure)
        , FNeighbours(layout)
    {
    }

    std::vector<TFitProblem> Run();

private:
    int Width(const TFontSpec& font, const std::string& text, bool accel) const
    {
        return FMeasure.Measure(font, accel ? StripAccelerators(text).Text : text).Width;
    }
    void Add(const TLaidControl& c, std::string key, std::string message, const TRect& outline)
    {
        FProblems.push_back({ c.Name, std::move(key), std::move(message), outline });
    }
    std::string CaptionKey(const TLaidControl& c) const { return c.Name + "." + c.TextLetter; }
    void CheckWidth(const TLaidControl& c, int room, bool accel);
    void CheckLabel(const TLaidControl& c);
    void CheckAutoLabel(const TLaidControl& c);
    void CheckItems(const TLaidControl& c, int margin, bool accel);
    void CheckTabs(const TLaidControl& c);
    const TLaidControl* ParentOf(const TLaidControl& c) const
    {
        return c.Parent < 0 ? nullptr : &FLayout.Controls[std::size_t(c.Parent)];
    }

    const TFormLayout& FLayout;
    const TTextMeasure& FMeasure;
    TNeighbourGrid FNeighbours;
    std::vector<TFitProblem> FProblems;
};

void TChecker::CheckWidth(const TLaidControl& c, int room, bool accel)
{
    const int width = Width(c.Font, c.Text, accel);
    if (width > room)
        Add(c, CaptionKey(c), Overflow(width, room, "wide"), c.Bounds);
}

// Gives one finding at most. Unwrapped text is tested for width, then for height if the width
// fits; wrapped text is broken at the label's width, so its height alone is compared.
void TChecker::CheckLabel(const TLaidControl& c)
{
    const std::string text = StripAccelerators(c.Text).Text;
    const TTextSize size = FMeasure.Measure(c.Font, text, c.WordWrap ? c.Bounds.Width : 0);
    if (!c.WordWrap && size.Width > c.Bounds.Width)
        Add(c, CaptionKey(c), Overflow(size.Width, c.Bounds.Width, "wide"), c.Bounds);
    else if (size.Height > c.Bounds.Height)
        Add(c, CaptionKey(c), Overflow(size.Height, c.Bounds.Height, "tall"), c.Bounds);
}

// The right edge, the bottom and the neighbours are tried in this order, and the first hit ends
// the check.
void TChecker::CheckAutoLabel(const TLaidControl& c)
{
    const TLaidControl* parent = ParentOf(c);
    const TRect area = parent ? parent->Bounds : TRect { 0, 0, FLayout.ClientWidth, FLayout.ClientHeight };
    const std::string parentName = parent ? parent->Name : FLayout.Name;
    if (c.Bounds.Right() > area.Right()) {
        Add(c, CaptionKey(c),
            "text " + std::to_string(c.Bounds.Width) + " px wide runs "
                + std::to_string(c.Bounds.Right() - area.Right()) + " px past the right edge of "
                + parentName,
            c.Bounds);
        return;
    }
    if (c.Bounds.Bottom() > area.Bottom()) {
        Add(c, CaptionKey(c),
            "text " + std::to_string(c.Bounds.Height) + " px tall runs "
                + std::to_string(c.Bounds.Bottom() - area.Bottom()) + " px past the bottom of " + parentName,
            c.Bounds);
        return;
    }
    FNeighbours.ForEachNear(c, [&](const TLaidControl& other) {
        // Passes over the label itself and any control that encloses it completely, such as a
        // panel that lies behind the label as its sibling.
        if (&other == &c || other.Bounds.Contains(c.Bounds) || !other.Bounds.Intersects(c.Bounds))
            return false;
        Add(c, CaptionKey(c),
            "text " + std::to_string(c.Bounds.Width) + " x " + std::to_string(c.Bounds.Height)
                + " px runs over " + other.Name,
            c.Bounds);
        return true;
    });
}

void TChecker::CheckItems(const TLaidControl& c, int margin, bool accel)
{
    for (std::size_t i = 0; i < c.Items.size(); ++i) {
        const TLaidItem& item = c.Items[i];
        const int width = Width(c.Font, item.Text, accel);
        // The margin is kept free on both sides: a section of 50 px with a margin of 6 would leave
        // 38 px for its text.
        const int room = item.Bounds.Width - 2 * margin;
        if (width > room)
            Add(c, c.Name + "." + std::to_string(i) + ".T", Overflow(width, room, "wide"), item.Bounds);
    }
}

void TChecker::CheckTabs(const TLaidControl& c)
{
    if (c.Items.empty())
        return;
    const TLaidItem& last = c.Items.back();
    // The tabs start 2 px inside the control, and as much is kept free at the far end.
    const int room = c.Bounds.Width - 4;
    const int width = last.Bounds.Right() - c.Items.front().Bounds.Left;
    // Findings go to the tab's sheet, which owns the caption. With three tabs of 70 px on a
    // control 200 px wide, 210 px stand against 196; the third tab ends 212 px from the control's
    // left, past the limit of 198, and is the one reported.
    for (const TLaidItem& tab : c.Items) {
        const TLaidControl& sheet = FLayout.Controls[std::size_t(tab.Control)];
        const int text = Width(c.Font, tab.Text, true);
        // LayOutForm makes a tab as wide as its caption plus both margins unless the form sets
        // TabWidth, so this case belongs to fixed-width tabs.
        if (text > tab.Bounds.Width - 2 * TabTextMargin)
            Add(sheet, CaptionKey(sheet), Overflow(text, tab.Bounds.Width - 2 * TabTextMargin, "wide"),
                tab.Bounds);
        else if (tab.Bounds.Right() > c.Bounds.Left + 2 + room && width > room)
            Add(sheet, CaptionKey(sheet),
                "tabs " + std::to_string(width) + " px wide, control " + std::to_string(room)
                    + " px: this tab starts a second row",
                tab.Bounds);
    }
}

std::vector<TFitProblem> TChecker::Run()
{
    using K = TControlKind;
    // Shown is not looked at, so captions on the sheets behind the active tab are measured too.
    for (const TLaidControl& c : FLayout.Controls) {
        switch (c.Kind) {
        case K::Button:
        case K::SpeedButton:
            CheckWidth(c, c.Bounds.Width - 2 * ButtonTextMargin, true);
            break;
        case K::CheckBox:
        case K::RadioButton:
            CheckWidth(c, c.Bounds.Width - CheckBoxSize - CheckBoxGap, true);
            break;
        case K::Label:
            if (c.AutoSize)
                CheckAutoLabel(c);
            else
                CheckLabel(c);
            break;
        case K::GroupBox:
            CheckWidth(c, c.Bounds.Width - 2 * GroupCaptionMargin, true);
            break;
        case K::RadioGroup:
            CheckWidth(c, c.Bounds.Width - 2 * GroupCaptionMargin, true);
            // An item is reported under the group's own caption key; the message quotes its text
            // to tell the items apart.
            for (const TLaidItem& item : c.Items) {
                const int width = Width(c.Font, item.Text, true);
                const int room = item.Bounds.Width - CheckBoxSize - CheckBoxGap;
                if (width > room)
                    Add(c, CaptionKey(c), "item '" + item.Text + "': " + Overflow(width, room, "wide"),
                        item.Bounds);
            }
            break;
        case K::Panel:
            if (!c.Text.empty())
                CheckWidth(c, c.ClientArea.Width, false);
            break;
        case K::HeaderControl:
            CheckItems(c, HeaderTextMargin, false);
            break;
        case K::StatusBar:
            CheckItems(c, StatusTextMargin, false);
            break;
        case K::PageControl:
            CheckTabs(c);
            break;
        default:
            break;
        }
    }
    // Moving a member out needs the std::move to avoid a copy, and it limits a checker to one Run.
    return std::move(FProblems);
}

} // namespace

std::vector<TFitProblem> CheckFit(const TFormLayout& layout, const TTextMeasure& measure)
{
    return TChecker(layout, measure).Run();
}

} // namespace xktrender
