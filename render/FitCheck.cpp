#include "FitCheck.h"

#include <cmath>

namespace xktrender {

namespace {

std::string Overflow(int size, int room, std::string_view dimension)
{
    const long percent = room > 0 ? std::lround(100.0 * (size - room) / room) : 100;
    return "text " + std::to_string(size) + " px " + std::string(dimension) + ", control "
        + std::to_string(room) + " px (+" + std::to_string(percent) + "%)";
}

class TChecker {
public:
    TChecker(const TFormLayout& layout, const TTextMeasure& measure)
        : FLayout(layout)
        , FMeasure(measure)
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
    std::vector<TFitProblem> FProblems;
};

void TChecker::CheckWidth(const TLaidControl& c, int room, bool accel)
{
    const int width = Width(c.Font, c.Text, accel);
    if (width > room)
        Add(c, CaptionKey(c), Overflow(width, room, "wide"), c.Bounds);
}

void TChecker::CheckLabel(const TLaidControl& c)
{
    const std::string text = StripAccelerators(c.Text).Text;
    const TTextSize size = FMeasure.Measure(c.Font, text, c.WordWrap ? c.Bounds.Width : 0);
    if (!c.WordWrap && size.Width > c.Bounds.Width)
        Add(c, CaptionKey(c), Overflow(size.Width, c.Bounds.Width, "wide"), c.Bounds);
    else if (size.Height > c.Bounds.Height)
        Add(c, CaptionKey(c), Overflow(size.Height, c.Bounds.Height, "tall"), c.Bounds);
}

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
    for (const TLaidControl& other : FLayout.Controls) {
        if (&other == &c || other.Parent != c.Parent || !other.Shown || other.Kind == TControlKind::Bevel
            || other.Kind == TControlKind::Image || other.Bounds.Contains(c.Bounds))
            continue;
        if (other.Bounds.Intersects(c.Bounds)) {
            Add(c, CaptionKey(c),
                "text " + std::to_string(c.Bounds.Width) + " x " + std::to_string(c.Bounds.Height)
                    + " px runs over " + other.Name,
                c.Bounds);
            return;
        }
    }
}

void TChecker::CheckItems(const TLaidControl& c, int margin, bool accel)
{
    for (std::size_t i = 0; i < c.Items.size(); ++i) {
        const TLaidItem& item = c.Items[i];
        const int width = Width(c.Font, item.Text, accel);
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
    const int room = c.Bounds.Width - 4;
    const int width = last.Bounds.Right() - c.Items.front().Bounds.Left;
    std::vector<const TLaidControl*> sheets;
    for (const TLaidControl& s : FLayout.Controls)
        if (s.Parent >= 0 && &FLayout.Controls[std::size_t(s.Parent)] == &c
            && s.Kind == TControlKind::TabSheet)
            sheets.push_back(&s);
    for (std::size_t i = 0; i < c.Items.size() && i < sheets.size(); ++i) {
        const TLaidItem& tab = c.Items[i];
        const int text = Width(c.Font, tab.Text, true);
        if (text > tab.Bounds.Width - 2 * TabTextMargin)
            Add(*sheets[i], CaptionKey(*sheets[i]),
                Overflow(text, tab.Bounds.Width - 2 * TabTextMargin, "wide"), tab.Bounds);
        else if (tab.Bounds.Right() > c.Bounds.Left + 2 + room && width > room)
            Add(*sheets[i], CaptionKey(*sheets[i]),
                "tabs " + std::to_string(width) + " px wide, control " + std::to_string(room)
                    + " px: this tab starts a second row",
                tab.Bounds);
    }
}

std::vector<TFitProblem> TChecker::Run()
{
    using K = TControlKind;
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
    return std::move(FProblems);
}

} // namespace

std::vector<TFitProblem> CheckFit(const TFormLayout& layout, const TTextMeasure& measure)
{
    return TChecker(layout, measure).Run();
}

} // namespace xktrender
