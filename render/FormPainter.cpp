/*
 * Draws a laid-out form as a classic window with cairo and pango, and hands it back as raw pixels,
 * PNG bytes or an SVG document. All three outputs go through Paint, which scales the context,
 * draws frame, caption and menu bar in window coordinates, then moves the origin to the client
 * area and draws the shown controls in list order, so a parent lies under its children. Outlines
 * go on last, over everything. The drawing helpers share one cairo context whose colour, line
 * width, dash and clip outlast a call, so a helper sets what it needs and undoes a dash or clip.
 * Cairo reports errors through a status, which is checked after drawing and turned into
 * ERenderError.
 */
#include "FormPainter.h"

#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "RenderError.h"

namespace xktrender {

namespace {

// Components run from 0 to 1, as cairo takes them; 0.502 is 128 / 255.
struct TColor {
    double R, G, B;
};

constexpr TColor BtnFace { 0.831, 0.816, 0.784 };
constexpr TColor BtnHighlight { 1, 1, 1 };
constexpr TColor BtnShadow { 0.502, 0.502, 0.502 };
constexpr TColor DarkShadow { 0.251, 0.251, 0.251 };
constexpr TColor WindowColor { 1, 1, 1 };
constexpr TColor WindowText { 0, 0, 0 };
constexpr TColor ActiveCaption { 0.039, 0.141, 0.416 };
constexpr TColor ActiveCaptionEnd { 0.651, 0.792, 0.941 };
constexpr TColor CaptionText { 1, 1, 1 };
constexpr TColor Placeholder { 0.75, 0.75, 0.75 };
constexpr TColor Problem { 0.9, 0, 0 };

// Counted from the control's outer left edge: two pixels of sunken edge and one of space.
constexpr int EditTextIndent = 3;
constexpr int ComboButtonWidth = 17;
constexpr int CaptionButtonWidth = 16;
constexpr int CaptionButtonHeight = 14;

// Borrows the context and the measure, so both must outlive the painter. PaintWindow expects the
// origin at the window's corner, PaintControl and Outline at the client area's; Paint moves it
// between them.
class TPainter {
public:
    TPainter(cairo_t* cr, const TTextMeasure& measure)
        : FCr(cr)
        , FMeasure(measure)
    {
    }

    void PaintWindow(const TFormLayout& layout, const TPictureGeometry& geometry);
    void PaintControl(const TLaidControl& control);
    void Outline(const TRect& r);

private:
    void Fill(const TRect& r, TColor c);
    void Line(double x1, double y1, double x2, double y2, TColor c);
    // A 3D edge: `topLeft` on the top and left, `bottomRight` on the others.
    void Edge(const TRect& r, TColor topLeft, TColor bottomRight);
    void Raised(const TRect& r);
    void Sunken(const TRect& r);
    void Etched(const TRect& r);
    // `text` with accelerators when `accel`, from (x, y), or aligned in `box`.
    void Text(const TFontSpec& font, const std::string& text, double x, double y, bool accel,
        TColor c = WindowText, int wrapWidth = 0);
    void TextIn(const TFontSpec& font, const std::string& text, const TRect& box, TTextAlign align,
        bool accel, bool centerVertically);
    void CheckMark(const TRect& box);

    void PaintLabel(const TLaidControl& control);
    void PaintEdit(const TLaidControl& control, bool dropDown);
    void PaintLines(const TLaidControl& control);
    void PaintCheck(const TLaidControl& control, bool radio);
    void PaintGroup(const TLaidControl& control);
    void PaintTabs(const TLaidControl& control);
    void PaintItems(const TLaidControl& control, bool raised);
    void PaintPlaceholder(const TLaidControl& control, bool dashed);

    cairo_t* FCr;
    const TTextMeasure& FMeasure;
};

void TPainter::Fill(const TRect& r, TColor c)
{
    cairo_set_source_rgb(FCr, c.R, c.G, c.B);
    cairo_rectangle(FCr, r.Left, r.Top, r.Width, r.Height);
    cairo_fill(FCr);
}

// The half-pixel shift puts a one-pixel stroke on pixel centres. At scale 1 a line at y = 10 then
// fills row 10; without the shift it would smear over rows 9 and 10.
void TPainter::Line(double x1, double y1, double x2, double y2, TColor c)
{
    cairo_set_source_rgb(FCr, c.R, c.G, c.B);
    cairo_set_line_width(FCr, 1);
    cairo_move_to(FCr, x1 + 0.5, y1 + 0.5);
    cairo_line_to(FCr, x2 + 0.5, y2 + 0.5);
    cairo_stroke(FCr);
}

// Right() and Bottom() lie one past the rectangle, hence the - 1: Left 10 and Width 5 cover
// columns 10 to 14. The right and bottom lines come last, so `bottomRight` wins in the corners
// both colours share.
void TPainter::Edge(const TRect& r, TColor topLeft, TColor bottomRight)
{
    // Inset can shrink a tiny control to nothing; the lines would then fall outside it.
    if (r.Width <= 0 || r.Height <= 0)
        return;
    const int right = r.Right() - 1;
    const int bottom = r.Bottom() - 1;
    Line(r.Left, bottom, r.Left, r.Top, topLeft);
    Line(r.Left, r.Top, right, r.Top, topLeft);
    Line(right, r.Top, right, bottom, bottomRight);
    Line(right, bottom, r.Left, bottom, bottomRight);
}

// Sizes stop at zero instead of going negative, which lets Edge skip them: a rectangle 1 wide
// inset by 1 gets width 0.
TRect Inset(const TRect& r, int by)
{
    return { r.Left + by, r.Top + by, std::max(0, r.Width - 2 * by), std::max(0, r.Height - 2 * by) };
}

// Two nested one-pixel edges, light from the top left. The inside is left as it is, so a caller
// that wants a face fills it first.
void TPainter::Raised(const TRect& r)
{
    Edge(r, BtnHighlight, DarkShadow);
    Edge(Inset(r, 1), BtnFace, BtnShadow);
}

// The shades of a raised edge reversed, which reads as a hollow; like Raised it leaves the inside
// alone.
void TPainter::Sunken(const TRect& r)
{
    Edge(r, BtnShadow, BtnHighlight);
    Edge(Inset(r, 1), DarkShadow, BtnFace);
}

// The inner edge repeats the outer one with its colours swapped, which makes a two-pixel groove.
void TPainter::Etched(const TRect& r)
{
    Edge(r, BtnShadow, BtnHighlight);
    Edge(Inset(r, 1), BtnHighlight, BtnShadow);
}

// (x, y) is the text's top-left corner, not its baseline. With `accel` the markers are stripped
// here, so callers pass the raw text. Word-wrapped labels pass a `wrapWidth`; the other callers
// leave it at 0. The layout from MakeLayout is released at the end.
void TPainter::Text(
    const TFontSpec& font, const std::string& text, double x, double y, bool accel, TColor c, int wrapWidth)
{
    const TAccelText shown = accel ? StripAccelerators(text) : TAccelText { text, {} };
    PangoLayout* layout = FMeasure.MakeLayout(font, shown.Text, wrapWidth);
    cairo_set_source_rgb(FCr, c.R, c.G, c.B);
    cairo_move_to(FCr, x, y);
    pango_cairo_show_layout(FCr, layout);
    // Drawn by hand: the bitmap dialog fonts state no usable underline.
    for (std::size_t offset : shown.Underlined) {
        // Pango gives the character's box relative to the layout and in its own units, so it is
        // divided by PANGO_SCALE and moved by (x, y). The offset counts in the stripped text, and
        // LayoutIndex turns it into the layout's own index.
        PangoRectangle box;
        pango_layout_index_to_pos(layout, int(LayoutIndex(shown.Text, offset)), &box);
        const double left = x + box.x / double(PANGO_SCALE);
        // Rounded so that Line meets a whole pixel row, two above the bottom of the character's
        // box: y = 5 and a box 13 high give row 16.
        const double underline = std::round(y + (box.y + box.height) / double(PANGO_SCALE)) - 2;
        Line(left, underline, left + box.width / double(PANGO_SCALE) - 1, underline, c);
    }
    g_object_unref(layout);
}

// Measures the text without its accelerator markers, or they would widen it and shift centred and
// right-aligned text, but hands the raw text on, because Text needs the markers for the
// underlines. Nothing is clipped or wrapped: text wider than `box` runs over its edges. The halves
// are whole numbers, so text 30 wide in a box 75 wide starts 22 from the left.
void TPainter::TextIn(const TFontSpec& font, const std::string& text, const TRect& box, TTextAlign align,
    bool accel, bool centerVertically)
{
    const std::string plain = accel ? StripAccelerators(text).Text : text;
    const TTextSize size = FMeasure.Measure(font, plain);
    double x = box.Left;
    if (align == TTextAlign::Right)
        x = box.Right() - size.Width;
    else if (align == TTextAlign::Center)
        x = box.Left + (box.Width - size.Width) / 2;
    const double y = centerVertically ? box.Top + (box.Height - size.Height) / 2 : box.Top;
    Text(font, text, x, y, accel);
}

void TPainter::CheckMark(const TRect& box)
{
    cairo_set_source_rgb(FCr, 0, 0, 0);
    cairo_set_line_width(FCr, 2);
    cairo_move_to(FCr, box.Left + 3, box.Top + 6);
    cairo_line_to(FCr, box.Left + 5.5, box.Top + 9);
    cairo_line_to(FCr, box.Left + 10, box.Top + 3.5);
    cairo_stroke(FCr);
}

// PaintGroup also calls this with a makeshift control that has just Bounds, Text, Font and Checked
// set, so nothing else may be read here.
void TPainter::PaintCheck(const TLaidControl& control, bool radio)
{
    const TRect& r = control.Bounds;
    // The box sits at the left edge, centred in height: in a control 17 high it starts 2 below the
    // top.
    const TRect box { r.Left, r.Top + (r.Height - CheckBoxSize) / 2, CheckBoxSize, CheckBoxSize };
    if (radio) {
        const double cx = box.Left + CheckBoxSize / 2.0;
        const double cy = box.Top + CheckBoxSize / 2.0;
        // cairo_arc joins the arc to the current point by a line if there is one, and drawing text
        // leaves one behind. Starting a new path prevents a stray stroke from the last text to the
        // circle.
        cairo_new_path(FCr);
        // Radius 6, half a pixel less than half the box, so the one-pixel ring drawn on it stays
        // within the 13 pixels.
        cairo_arc(FCr, cx, cy, CheckBoxSize / 2.0 - 0.5, 0, 2 * M_PI);
        cairo_set_source_rgb(FCr, 1, 1, 1);
        // Keeps the path, so that the ring below is stroked on the same circle.
        cairo_fill_preserve(FCr);
        cairo_set_source_rgb(FCr, BtnShadow.R, BtnShadow.G, BtnShadow.B);
        cairo_set_line_width(FCr, 1);
        cairo_stroke(FCr);
        if (control.Checked) {
            cairo_new_path(FCr);
            cairo_arc(FCr, cx, cy, 2, 0, 2 * M_PI);
            cairo_set_source_rgb(FCr, 0, 0, 0);
            cairo_fill(FCr);
        }
    } else {
        Fill(box, WindowColor);
        Sunken(box);
        if (control.Checked)
            CheckMark(box);
    }
    const int textLeft = r.Left + CheckBoxSize + CheckBoxGap;
    TextIn(control.Font, control.Text, { textLeft, r.Top, r.Right() - textLeft, r.Height }, TTextAlign::Left,
        true, true);
}

// The frame's top edge runs through the middle of the caption's first line: a line height of 13
// starts it 6 below the control's top. The inside is not filled, so the parent's background shows
// through.
void TPainter::PaintGroup(const TLaidControl& control)
{
    const TRect& r = control.Bounds;
    const int half = FMeasure.LineHeight(control.Font) / 2;
    Etched({ r.Left, r.Top + half, r.Width, r.Height - half });
    if (control.Text.empty())
        return;
    const std::string plain = StripAccelerators(control.Text).Text;
    const TTextSize size = FMeasure.Measure(control.Font, plain);
    // Wipes out the frame's line behind the caption, with one pixel to spare on either side; it
    // must come after the frame and before the text.
    Fill({ r.Left + GroupCaptionMargin, r.Top, size.Width + 2, size.Height }, BtnFace);
    Text(control.Font, control.Text, r.Left + GroupCaptionMargin + 1, r.Top, true);
    if (control.Kind != TControlKind::RadioGroup)
        return;
    for (std::size_t i = 0; i < control.Items.size(); ++i) {
        // Each item is drawn as a radio button in the group's font. Its bounds are used as they
        // stand, so they must count from the same origin as the group's. An ActiveItem of -1
        // matches no item and leaves all of them unchecked.
        TLaidControl item;
        item.Bounds = control.Items[i].Bounds;
        item.Text = control.Items[i].Text;
        item.Font = control.Font;
        item.Checked = int(i) == control.ActiveItem;
        PaintCheck(item, true);
    }
}

// The page's body starts at the bottom of the first tab, which takes the tabs to be in one row.
// The body goes first, so that the active tab can cover part of its edge.
void TPainter::PaintTabs(const TLaidControl& control)
{
    if (control.Items.empty()) {
        Raised(control.Bounds);
        return;
    }
    const TRect& first = control.Items.front().Bounds;
    const int top = first.Bottom();
    Raised({ control.Bounds.Left, top, control.Bounds.Width, control.Bounds.Bottom() - top });
    for (std::size_t i = 0; i < control.Items.size(); ++i) {
        TRect tab = control.Items[i].Bounds;
        const bool active = int(i) == control.ActiveItem;
        // The active tab grows by 2 to the left, right and top and by 1 at the bottom. A tab at
        // top 2 and 18 high becomes top 0 and 21 high, so its fill covers row 20, the body's
        // highlight, and joins tab and page.
        if (active)
            tab = { tab.Left - 2, tab.Top - 2, tab.Width + 4, tab.Height + 3 };
        Fill(tab, BtnFace);
        Line(tab.Left, tab.Bottom() - 1, tab.Left, tab.Top, BtnHighlight);
        Line(tab.Left, tab.Top, tab.Right() - 1, tab.Top, BtnHighlight);
        Line(tab.Right() - 1, tab.Top + 1, tab.Right() - 1, tab.Bottom() - 1, DarkShadow);
        TextIn(control.Font, control.Items[i].Text, tab, TTextAlign::Center, true, true);
    }
}

// Header sections are raised and status panels get a single sunken line, each with its own text
// margin. An ampersand in these texts is shown as it is, since they have no accelerators.
void TPainter::PaintItems(const TLaidControl& control, bool raised)
{
    for (const TLaidItem& item : control.Items) {
        if (raised)
            Raised(item.Bounds);
        else
            Edge(item.Bounds, BtnShadow, BtnHighlight);
        const int margin = raised ? HeaderTextMargin : StatusTextMargin;
        TextIn(control.Font, item.Text,
            { item.Bounds.Left + margin, item.Bounds.Top, item.Bounds.Width - 2 * margin,
                item.Bounds.Height },
            TTextAlign::Left, false, true);
    }
}

// Stands in for a control whose look is not drawn: an image becomes a grey box with a cross, other
// kinds a dashed frame that leaves the background visible. The text is the component's name, not
// its caption.
void TPainter::PaintPlaceholder(const TLaidControl& control, bool dashed)
{
    const TRect& r = control.Bounds;
    if (!dashed)
        Fill(r, Placeholder);
    cairo_set_source_rgb(FCr, BtnShadow.R, BtnShadow.G, BtnShadow.B);
    cairo_set_line_width(FCr, 1);
    const double dash[] = { 3, 2 };
    // A count of 0 switches dashing off and gives a solid line.
    cairo_set_dash(FCr, dash, dashed ? 2 : 0, 0);
    // The half pixel and the - 1 keep the stroke inside the bounds: for Left 0 and Width 10 it
    // runs from 0.5 to 9.5.
    cairo_rectangle(FCr, r.Left + 0.5, r.Top + 0.5, std::max(0, r.Width - 1), std::max(0, r.Height - 1));
    if (!dashed) {
        cairo_move_to(FCr, r.Left, r.Top);
        cairo_line_to(FCr, r.Right(), r.Bottom());
        cairo_move_to(FCr, r.Right(), r.Top);
        cairo_line_to(FCr, r.Left, r.Bottom());
    }
    cairo_stroke(FCr);
    // The dash belongs to the context; left on, it would break up the lines of whatever is drawn
    // next.
    cairo_set_dash(FCr, dash, 0, 0);
    TextIn(control.Font, control.Name, r, TTextAlign::Center, false, true);
}

// An unwrapped label is a single TextIn call. A wrapped one is measured and drawn with the same
// width, the control's own, so that its lines break alike both times, and the block is placed as a
// whole by its measured width.
void TPainter::PaintLabel(const TLaidControl& control)
{
    const TRect& r = control.Bounds;
    if (!control.WordWrap) {
        TextIn(control.Font, control.Text, r, control.Alignment, true, false);
        return;
    }
    const TTextSize size = FMeasure.Measure(control.Font, StripAccelerators(control.Text).Text, r.Width);
    const double x = control.Alignment == TTextAlign::Right ? r.Right() - size.Width
        : control.Alignment == TTextAlign::Center           ? r.Left + (r.Width - size.Width) / 2.0
                                                            : r.Left;
    Text(control.Font, control.Text, x, r.Top, true, WindowText, r.Width);
}

// Edit text is shown literally, ampersands included, and starts at the left whatever the control's
// Alignment.
void TPainter::PaintEdit(const TLaidControl& control, bool dropDown)
{
    const TRect& r = control.Bounds;
    Fill(r, WindowColor);
    Sunken(r);
    TRect text { r.Left + EditTextIndent, r.Top, r.Width - 2 * EditTextIndent, r.Height };
    if (dropDown) {
        // Lies inside the two-pixel sunken edge. In a combo box at 0 and 100 wide the button
        // covers 81 to 98, and the text box, cut by the button's width below, ends at 80.
        const TRect button { r.Right() - 2 - ComboButtonWidth, r.Top + 2, ComboButtonWidth, r.Height - 4 };
        Fill(button, BtnFace);
        Raised(button);
        const double cx = button.Left + button.Width / 2.0;
        const double cy = button.Top + button.Height / 2.0;
        cairo_set_source_rgb(FCr, 0, 0, 0);
        // The drop-down arrow; cairo_fill closes the triangle's third side by itself.
        cairo_move_to(FCr, cx - 3.5, cy - 1.5);
        cairo_line_to(FCr, cx + 3.5, cy - 1.5);
        cairo_line_to(FCr, cx, cy + 2);
        cairo_fill(FCr);
        text.Width -= ComboButtonWidth;
    }
    TextIn(control.Font, control.Text, text, TTextAlign::Left, false, true);
}

// Lines are drawn from the top without wrapping. Long ones, and a last one that fits in part, are
// cut by the clip at the inner edge.
void TPainter::PaintLines(const TLaidControl& control)
{
    const TRect& r = control.Bounds;
    Fill(r, WindowColor);
    Sunken(r);
    // The clip lasts until the matching restore; without the pair all later controls would be cut
    // to this one's inside.
    cairo_save(FCr);
    cairo_rectangle(FCr, r.Left + 2, r.Top + 2, std::max(0, r.Width - 4), std::max(0, r.Height - 4));
    cairo_clip(FCr);
    const int lineHeight = FMeasure.LineHeight(control.Font);
    int y = r.Top + 2;
    for (const std::string& line : control.Lines) {
        if (y > r.Bottom())
            break;
        Text(control.Font, line, r.Left + EditTextIndent, y, false);
        y += lineHeight;
    }
    cairo_restore(FCr);
}

// Draws one control without its children, which follow as entries of their own in the layout.
// Whether it is Shown is for the caller to check.
void TPainter::PaintControl(const TLaidControl& control)
{
    using K = TControlKind;
    const TRect& r = control.Bounds;
    switch (control.Kind) {
    case K::Label:
        PaintLabel(control);
        break;
    case K::Button:
    case K::SpeedButton:
        Fill(r, BtnFace);
        Raised(r);
        TextIn(control.Font, control.Text, r, TTextAlign::Center, true, true);
        break;
    case K::Edit:
    case K::ComboBox:
        PaintEdit(control, control.Kind == K::ComboBox);
        break;
    case K::Memo:
    case K::ListBox:
        PaintLines(control);
        break;
    case K::CheckBox:
    case K::RadioButton:
        PaintCheck(control, control.Kind == K::RadioButton);
        break;
    case K::GroupBox:
    case K::RadioGroup:
        PaintGroup(control);
        break;
    case K::Panel:
        Fill(r, BtnFace);
        // The client area is the bounds less the bevels, so equal rectangles mean a panel without
        // bevels, which stays flat.
        if (control.ClientArea != r)
            Raised(r);
        TextIn(control.Font, control.Text, r, control.Alignment, false, true);
        break;
    case K::PageControl:
        PaintTabs(control);
        break;
    case K::StatusBar:
    case K::HeaderControl:
        Fill(r, BtnFace);
        PaintItems(control, control.Kind == K::HeaderControl);
        break;
    case K::ToolBar:
        Fill(r, BtnFace);
        Line(r.Left, r.Top, r.Right() - 1, r.Top, BtnHighlight);
        break;
    case K::Bevel:
        Etched(r);
        break;
    case K::Image:
    case K::Other:
        PaintPlaceholder(control, control.Kind == K::Other);
        break;
    // A tab sheet's background comes from its page control's body, drawn earlier, so there is
    // nothing to add here.
    case K::TabSheet:
    case K::Form:
    case K::NonVisual:
        break;
    }
}

// Must run before Paint moves the origin to the client area. The frame and the positions of
// caption and menu use the same metrics as GeometryOf; change them together, or the client area
// will no longer meet the menu bar.
void TPainter::PaintWindow(const TFormLayout& layout, const TPictureGeometry& g)
{
    const TRect window { 0, 0, g.Width, g.Height };
    Fill(window, BtnFace);
    Raised(window);
    const TRect bar { FrameWidth - 1, FrameWidth - 1, g.Width - 2 * (FrameWidth - 1), CaptionBarHeight - 1 };
    // Runs from left to right across the bar; with both y values equal the height has no effect.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(bar.Left, 0, bar.Right(), 0);
    cairo_pattern_add_color_stop_rgb(gradient, 0, ActiveCaption.R, ActiveCaption.G, ActiveCaption.B);
    cairo_pattern_add_color_stop_rgb(gradient, 1, ActiveCaptionEnd.R, ActiveCaptionEnd.G, ActiveCaptionEnd.B);
    cairo_set_source(FCr, gradient);
    cairo_rectangle(FCr, bar.Left, bar.Top, bar.Width, bar.Height);
    cairo_fill(FCr);
    // The context holds its own reference to the pattern, so this just gives up ours.
    cairo_pattern_destroy(gradient);
    // Starts from the form's font, so the fields not set below carry over to the caption.
    TFontSpec captionFont = layout.Font;
    captionFont.Bold = true;
    captionFont.Name = "MS Sans Serif";
    captionFont.Height = -11;
    const TTextSize size = FMeasure.Measure(captionFont, layout.Caption);
    Text(captionFont, layout.Caption, bar.Left + 4, bar.Top + (bar.Height - size.Height) / 2.0, false,
        CaptionText);
    // Three blank buttons, counted from the right. The gap sets the first one apart from the other
    // two: with the bar's right edge at 200 they start at 182, 164 and 148, so the last two touch.
    for (int i = 0; i < 3; ++i) {
        const int gap = i == 0 ? 0 : 2;
        const TRect button { bar.Right() - 2 - (i + 1) * CaptionButtonWidth - gap, bar.Top + 2,
            CaptionButtonWidth, CaptionButtonHeight };
        Fill(button, BtnFace);
        Raised(button);
    }
    const int menuTop = FrameWidth + CaptionBarHeight;
    // Menu items count from the bar's own corner, hence the added FrameWidth and menuTop; a
    // control's items need no such shift.
    for (const TLaidItem& item : layout.MenuBar)
        TextIn(layout.Font, item.Text,
            { FrameWidth + item.Bounds.Left, menuTop, item.Bounds.Width, MenuBarHeight }, TTextAlign::Center,
            true, true);
}

// The rectangle grows by 1 and the stroke is 2 wide, so the line lies just outside `r` and hides
// nothing of the control itself.
void TPainter::Outline(const TRect& r)
{
    cairo_set_source_rgba(FCr, Problem.R, Problem.G, Problem.B, 0.9);
    cairo_set_line_width(FCr, 2);
    cairo_rectangle(FCr, r.Left - 1, r.Top - 1, r.Width + 2, r.Height + 2);
    cairo_stroke(FCr);
}

// Changes the context's scale and origin and does not restore them, so it needs a fresh context
// for each picture. Because scaling comes first, all drawing code keeps to 96 dpi units.
void Paint(cairo_t* cr, const TFormLayout& layout, const TTextMeasure& measure, const TPaintOptions& options)
{
    const TPictureGeometry g = GeometryOf(layout);
    cairo_scale(cr, options.Scale, options.Scale);
    TPainter painter(cr, measure);
    painter.PaintWindow(layout, g);
    cairo_translate(cr, g.ClientLeft, g.ClientTop);
    for (const TLaidControl& control : layout.Controls)
        if (control.Shown)
            painter.PaintControl(control);
    for (const TRect& r : options.Outlines)
        painter.Outline(r);
}

struct TSurfaceSize {
    int Width;
    int Height;
};

// Rounds up so that a partly covered last column or row is kept: 333 at scale 1.5 is 499.5 and
// gives 500.
TSurfaceSize ScaledSize(const TFormLayout& layout, double scale)
{
    const TPictureGeometry g = GeometryOf(layout);
    const double w = std::ceil(g.Width * scale);
    const double h = std::ceil(g.Height * scale);
    // Written as !(scale > 0) so that NaN is refused along with zero and negative scales. The
    // limit is tested on the doubles, before the conversion to int, which is undefined for values
    // out of range.
    if (!(scale > 0) || w > MaxPictureSide || h > MaxPictureSide)
        throw ERenderError("form " + layout.Name + ": a picture of " + std::to_string(std::llround(w)) + " x "
            + std::to_string(std::llround(h)) + " pixels is above the limit of "
            + std::to_string(MaxPictureSide));
    return { std::max(1, int(w)), std::max(1, int(h)) };
}

using TSurface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using TContext = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// Cairo calls do not throw. A context keeps its first error and ignores later drawing, so one
// check after painting covers all of it.
void CheckStatus(cairo_status_t status, const TFormLayout& layout)
{
    if (status != CAIRO_STATUS_SUCCESS)
        throw ERenderError("form " + layout.Name + ": " + cairo_status_to_string(status));
}

// Common part of the pixel and PNG outputs. The caller gets a finished surface and owns it.
TSurface PaintImage(const TFormLayout& layout, const TTextMeasure& measure, const TPaintOptions& options)
{
    const TSurfaceSize size = ScaledSize(layout, options.Scale);
    TSurface surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size.Width, size.Height), cairo_surface_destroy);
    CheckStatus(cairo_surface_status(surface.get()), layout);
    {
        TContext cr(cairo_create(surface.get()), cairo_destroy);
        Paint(cr.get(), layout, measure, options);
        CheckStatus(cairo_status(cr.get()), layout);
    }
    // Cairo requires a flush before the pixels are read directly, as PaintPixels does.
    cairo_surface_flush(surface.get());
    return surface;
}

// Cairo's write callback, shared by PNG and SVG. The output arrives in pieces, in order, and
// `closure` must point to the std::string that gathers them.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length)
{
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

// Size of the whole window and the client area's origin in it, before scaling. A client area of
// 300 x 200 with a menu gives 308 x 246 and the origin (4, 42); without a menu, 308 x 227 and (4,
// 23).
TPictureGeometry GeometryOf(const TFormLayout& layout)
{
    const int menu = layout.MenuBar.empty() ? 0 : MenuBarHeight;
    return { layout.ClientWidth + 2 * FrameWidth,
        layout.ClientHeight + 2 * FrameWidth + CaptionBarHeight + menu, FrameWidth,
        FrameWidth + CaptionBarHeight + menu };
}

// Returns rows packed without gaps, top row first, each pixel a 32-bit ARGB value in the machine's
// byte order with its colours premultiplied by alpha, as cairo stores them.
TPixels PaintPixels(const TFormLayout& layout, const TTextMeasure& measure, const TPaintOptions& options)
{
    TSurface surface = PaintImage(layout, measure, options);
    TPixels pixels;
    pixels.Width = cairo_image_surface_get_width(surface.get());
    pixels.Height = cairo_image_surface_get_height(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    pixels.Data.resize(std::size_t(pixels.Width) * std::size_t(pixels.Height));
    // Copied row by row because cairo's stride counts in bytes and may include padding after the
    // pixels.
    for (int y = 0; y < pixels.Height; ++y)
        std::copy_n(reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * std::size_t(stride)),
            pixels.Width, pixels.Data.begin() + std::ptrdiff_t(y) * pixels.Width);
    return pixels;
}

std::string PaintPng(const TFormLayout& layout, const TTextMeasure& measure, const TPaintOptions& options)
{
    TSurface surface = PaintImage(layout, measure, options);
    std::string bytes;
    CheckStatus(cairo_surface_write_to_png_stream(surface.get(), AppendBytes, &bytes), layout);
    return bytes;
}

std::string PaintSvg(const TFormLayout& layout, const TTextMeasure& measure, const TPaintOptions& options)
{
    const TSurfaceSize size = ScaledSize(layout, options.Scale);
    // Declared outside the block so that it outlives the surface, which holds a pointer to it and
    // may write until it is finished.
    std::string bytes;
    {
        TSurface surface(cairo_svg_surface_create_for_stream(AppendBytes, &bytes, size.Width, size.Height),
            cairo_surface_destroy);
        CheckStatus(cairo_surface_status(surface.get()), layout);
        TContext cr(cairo_create(surface.get()), cairo_destroy);
        Paint(cr.get(), layout, measure, options);
        CheckStatus(cairo_status(cr.get()), layout);
        // The order matters: the context lets go of the surface first, then finishing writes out
        // the rest of the document. Before that `bytes` may be incomplete, and a write error may
        // not show until the check that follows.
        cr.reset();
        cairo_surface_finish(surface.get());
        CheckStatus(cairo_surface_status(surface.get()), layout);
    }
    return bytes;
}

} // namespace xktrender
