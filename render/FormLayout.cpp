/*
 * Turns the components of a form file into placed controls in the form's client coordinates, at 96
 * pixels per inch. TBuilder works in two passes: AddControl collects the visible controls with
 * their texts, fonts, aligns and designed sizes, then LayOutChildren goes down the tree and sets
 * bounds, client areas, tabs and items. The first pass must be complete before the second, since
 * aligning needs all children of a parent at once. The second adds no controls, so references into
 * Out.Controls stay valid during it.
 */
#include "FormLayout.h"

#include <algorithm>
#include <unordered_map>

#include "RenderError.h"
#include "component/XKTLang.h"
#include "vcl/Graphics.h"
#include "vcl/Menus.h"
#include "vcl/TypInfo.h"

namespace xktrender {

namespace {

constexpr int DefaultPixelsPerInch = 96;
constexpr int RadioGroupSideMargin = 8;

// Rounds to the nearest whole number, halves away from zero, alike for both signs: 3 * 1 / 2 gives
// 2 and -3 * 1 / 2 gives -2. Integer division cuts towards zero, so a negative product is turned
// positive first and its sign put back. The denominator must be positive.
int MulDiv(std::int64_t value, int numerator, int denominator)
{
    const std::int64_t product = value * numerator;
    const std::int64_t half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : -((-product + half) / denominator));
}

class TBuilder {
public:
    TBuilder(const TLayoutProps& props, const TTextMeasure& measure,
        const std::function<std::string(const std::string&, int)>& decode, TFormLayout& out)
        : P(props)
        , M(measure)
        , Decode(decode)
        , Out(out)
    {
    }

    void Build();

private:
    // Takes a length from the form's own resolution to 96 per inch: 150 in a form made at 120
    // becomes 120.
    int Scaled(std::int64_t value) const { return MulDiv(value, DefaultPixelsPerInch, FPixelsPerInch); }
    // The fallback is returned unscaled, so callers must give it in 96-per-inch pixels.
    int ScaledOr(const vcl::TComponent& c, std::string_view path, int fallback) const
    {
        const std::optional<std::int64_t> v = P.Int(c, path);
        return v ? Scaled(*v) : fallback;
    }
    TFontSpec FontOf(const vcl::TComponent& c, const TFontSpec& inherited) const;
    std::string TextOf(const vcl::TComponent& c, std::string_view prop) const;
    void AddControl(const vcl::TComponent& c);
    void ReadTexts(TLaidControl& control, const TControlClass& cls) const;
    void ReadItems(TLaidControl& control) const;
    void SizeAutoLabel(TLaidControl& control) const;
    void LayOutChildren(int parent, int originX, int originY, TRect client, bool shown);
    void AlignChildren(const std::vector<int>& children, TRect client);
    TRect ClientAreaOf(TLaidControl& control) const;
    void LayOutTabs(int pageControl);
    void LayOutRadioItems(TLaidControl& control) const;
    void LayOutMenuBar(const vcl::TComponent& form);

    const TLayoutProps& P;
    const TTextMeasure& M;
    const std::function<std::string(const std::string&, int)>& Decode;
    TFormLayout& Out;
    int FPixelsPerInch = DefaultPixelsPerInch;
    // Index of each collected component in Out.Controls. A component left out of the drawing has
    // no entry, which is how AddControl recognises its children.
    std::unordered_map<const vcl::TComponent*, int> FIndex;
    // FAligns, FDesigned and FChildren run parallel to Out.Controls: one index serves all four, so
    // an entry must be added to all of them together.
    std::vector<TAlign> FAligns;
    std::vector<TRect> FDesigned; // Left/Top/Width/Height as the file states them
    std::vector<std::vector<int>> FChildren; // per control
    std::vector<int> FFormChildren;
};

TFontSpec TBuilder::FontOf(const vcl::TComponent& c, const TFontSpec& inherited) const
{
    const std::optional<std::string> name = P.String(c, "Font.Name");
    const std::optional<std::int64_t> height = P.Int(c, "Font.Height");
    const std::optional<std::int64_t> size = P.Int(c, "Font.Size");
    const std::optional<std::vector<std::string>> style = P.Set(c, "Font.Style");
    // Any font property stated in the file makes the font the control's own, even where ParentFont
    // is not stated as false. What it leaves out still comes from the inherited font.
    const bool own = !P.BoolOr(c, "ParentFont", true) || P.File().FileValue(c, "Font.Name")
        || P.File().FileValue(c, "Font.Height") || P.File().FileValue(c, "Font.Size")
        || P.File().FileValue(c, "Font.Style");
    if (!own)
        return inherited;
    TFontSpec font = inherited;
    if (name && !name->empty())
        font.Name = *name;
    // Height wins where both are given. Size is in points, 72 to the inch, and so does not depend
    // on the form's resolution: size 8 becomes 8 * 96 / 72 = 10.67, rounded to 11 and stored as
    // -11. The platform reads a negative height as that of the characters without their internal
    // leading.
    if (height)
        font.Height = Scaled(*height);
    else if (size)
        font.Height = -MulDiv(*size, DefaultPixelsPerInch, 72);
    // A stated style replaces all four flags, so an empty set clears a bold font inherited from
    // the parent.
    if (style) {
        auto has = [&](std::string_view e) {
            return std::any_of(
                style->begin(), style->end(), [&](const std::string& s) { return vcl::AnsiSameText(s, e); });
        };
        font.Bold = has("fsBold");
        font.Italic = has("fsItalic");
        font.Underline = has("fsUnderline");
        font.StrikeOut = has("fsStrikeOut");
    }
    return font;
}

std::string TBuilder::TextOf(const vcl::TComponent& c, std::string_view prop) const
{
    const std::optional<std::string> text = P.String(c, prop);
    if (!text)
        return {};
    // The callback knows nothing of the component, so its error is thrown again with the component
    // and property in front, as in "OkButton.Caption: ".
    try {
        return Decode(*text, int(P.IntOr(c, "Font.Charset", vcl::DEFAULT_CHARSET)));
    } catch (const ERenderError& e) {
        throw ERenderError(c.Name() + "." + std::string(prop) + ": " + e.what());
    }
}

void TBuilder::ReadTexts(TLaidControl& control, const TControlClass& cls) const
{
    using K = TControlKind;
    const vcl::TComponent& c = *control.Component;
    const bool textControl = cls.Kind == K::Edit || cls.Kind == K::ComboBox;
    // The letter ends the language-file key that CheckFit builds for this text, so it must agree
    // with the property read on the next line.
    control.TextLetter = textControl ? 'T' : 'C';
    control.Text = TextOf(c, textControl ? "Text" : "Caption");
    // The centred default of panels and buttons holds just where the file is silent; a stated
    // taLeftJustify leaves the alignment as it was.
    const std::optional<std::string> alignment = P.Ident(c, "Alignment");
    if (alignment && vcl::AnsiSameText(*alignment, "taRightJustify"))
        control.Alignment = TTextAlign::Right;
    else if (alignment && vcl::AnsiSameText(*alignment, "taCenter"))
        control.Alignment = TTextAlign::Center;
    else if (!alignment && (cls.Kind == K::Panel || cls.Kind == K::Button))
        control.Alignment = TTextAlign::Center;
    control.AutoSize = P.BoolOr(c, "AutoSize", cls.AutoSize);
    control.WordWrap = P.BoolOr(c, "WordWrap", false);
    control.Checked = P.BoolOr(c, "Checked", false);
    const std::string_view lines = cls.Kind == K::Memo ? "Lines" : "Items";
    const int charset = int(P.IntOr(c, "Font.Charset", vcl::DEFAULT_CHARSET));
    if (std::optional<std::vector<std::string>> list = P.Lines(c, lines))
        for (const std::string& line : *list)
            control.Lines.push_back(Decode(line, charset));
    if (cls.Kind == K::RadioGroup)
        control.ActiveItem = int(P.IntOr(c, "ItemIndex", -1));
    // ReadItems looks at the control's Component and Kind, which AddControl has set by now.
    ReadItems(control);
}

// Header sections and status panels side by side, the last panel to the bar's end.
void TBuilder::ReadItems(TLaidControl& control) const
{
    const XKTLang::TTextItems items = XKTLang::TextItemsOf(control.Component);
    if (!items.Items)
        return;
    const bool status = control.Kind == TControlKind::StatusBar;
    const std::string_view collection = status ? "Panels" : "Sections";
    const int charset = int(P.IntOr(*control.Component, "Font.Charset", vcl::DEFAULT_CHARSET));
    // A simple status bar shows one text in place of its panels. Its item gets empty bounds here;
    // as the last item it is later stretched over the whole bar.
    if (status && P.BoolOr(*control.Component, "SimplePanel", false)) {
        control.Items.push_back({ TextOf(*control.Component, "SimpleText"), {} });
        return;
    }
    for (int i = 0; i < items.Items->Count(); ++i) {
        const vcl::TCollectionItem& item = *items.Items->Items(i);
        const vcl::TPropInfo* text = vcl::GetPropInfo(item, "Text");
        // The width is all that is known at this point; LayOutChildren fills in position and
        // height once the bar itself has its place.
        const int width = Scaled(P.ItemInt(*control.Component, collection, i, "Width").value_or(50));
        control.Items.push_back(
            { text ? Decode(vcl::GetStrProp(item, *text), charset) : std::string(), { 0, 0, width, 0 } });
    }
}

// Collects one control, or drops it. Parents must come before their children: a parent not yet in
// FIndex counts as not drawn, and the child is dropped with it.
void TBuilder::AddControl(const vcl::TComponent& c)
{
    const bool placed = P.File().FileValue(c, "Left") || P.File().FileValue(c, "Top");
    const TControlClass cls = ControlClassOf(c, placed);
    if (cls.Kind == TControlKind::NonVisual || cls.Kind == TControlKind::Form)
        return;
    const vcl::TComponent* parent = P.File().FileParent(c);
    int parentIndex = -1;
    if (parent != P.File().Root()) {
        auto it = FIndex.find(parent);
        if (it == FIndex.end())
            return; // inside a hidden control, or inside something not drawn
        parentIndex = it->second;
    }
    // Returning before the control enters FIndex also drops everything inside it, at whatever
    // depth.
    if (!P.BoolOr(c, "Visible", true)
        || (cls.Kind == TControlKind::TabSheet && !P.BoolOr(c, "TabVisible", true)))
        return;
    TLaidControl control;
    control.Component = &c;
    control.Name = c.Name();
    control.ClassName = c.ClassName();
    control.Kind = cls.Kind;
    control.Parent = parentIndex;
    // The parent's font is already resolved, as the parent was added earlier, so fonts pass down
    // level by level.
    control.Font = FontOf(c, parentIndex < 0 ? Out.Font : Out.Controls[std::size_t(parentIndex)].Font);
    ReadTexts(control, cls);
    // Sizes missing in the file come from the class table as they are: a TButton without Width is
    // 75 px wide at any PixelsPerInch, while a stated 94 at 120 per inch is scaled to 75.
    const TRect designed { ScaledOr(c, "Left", 0), ScaledOr(c, "Top", 0), ScaledOr(c, "Width", cls.Width),
        ScaledOr(c, "Height", cls.Height) };
    const std::optional<std::string> align = P.Ident(c, "Align");
    const int index = int(Out.Controls.size());
    FIndex.emplace(&c, index);
    Out.Controls.push_back(std::move(control));
    FAligns.push_back(align ? AlignFromName(*align) : cls.Align);
    FDesigned.push_back(designed);
    FChildren.emplace_back();
    (parentIndex < 0 ? FFormChildren : FChildren[std::size_t(parentIndex)]).push_back(index);
}

// Fits an AutoSize label to its text. A wrapped label keeps its width and changes its height; an
// unwrapped one takes both from the text.
void TBuilder::SizeAutoLabel(TLaidControl& control) const
{
    if (control.Kind != TControlKind::Label || !control.AutoSize)
        return;
    const std::string text = StripAccelerators(control.Text).Text;
    TRect& r = control.Bounds;
    if (control.WordWrap) {
        r.Height = M.Measure(control.Font, text, r.Width).Height;
        return;
    }
    const TTextSize size = M.Measure(control.Font, text);
    // Right-aligned text grows to the left. Left must be set while Width still has its old value:
    // a label at 100, 50 px wide, with 70 px of text moves to 80 and still ends at 150.
    if (control.Alignment == TTextAlign::Right)
        r.Left = r.Right() - size.Width;
    r.Width = size.Width;
    r.Height = size.Height;
}

// Gives aligned children the edges of `client`, a copy that shrinks with each one. In an area of
// 400 x 300, a top bar of 29 px and a bottom bar of 19 px leave a Client child 400 x 252 at top
// 29. Children with TAlign::None keep their bounds.
void TBuilder::AlignChildren(const std::vector<int>& children, TRect client)
{
    auto byPosition = [&](TAlign align) {
        std::vector<int> group;
        for (int i : children)
            if (FAligns[std::size_t(i)] == align)
                group.push_back(i);
        // The child designed nearest to the edge is placed first and gets the outermost strip. The
        // sort is stable, so children at equal positions keep their order in the file.
        std::stable_sort(group.begin(), group.end(), [&](int a, int b) {
            const TRect& ra = FDesigned[std::size_t(a)];
            const TRect& rb = FDesigned[std::size_t(b)];
            switch (align) {
            case TAlign::Top:
                return ra.Top < rb.Top;
            case TAlign::Bottom:
                return ra.Bottom() > rb.Bottom();
            case TAlign::Left:
                return ra.Left < rb.Left;
            case TAlign::Right:
                return ra.Right() > rb.Right();
            default:
                return false;
            }
        });
        return group;
    };
    for (TAlign align : { TAlign::Top, TAlign::Bottom, TAlign::Left, TAlign::Right, TAlign::Client })
        for (int i : byPosition(align)) {
            TRect& r = Out.Controls[std::size_t(i)].Bounds;
            switch (align) {
            case TAlign::Top:
                r = { client.Left, client.Top, client.Width, r.Height };
                client.Top += r.Height;
                client.Height -= r.Height;
                break;
            case TAlign::Bottom:
                r = { client.Left, client.Bottom() - r.Height, client.Width, r.Height };
                client.Height -= r.Height;
                break;
            case TAlign::Left:
                r = { client.Left, client.Top, r.Width, client.Height };
                client.Left += r.Width;
                client.Width -= r.Width;
                break;
            case TAlign::Right:
                r = { client.Right() - r.Width, client.Top, r.Width, client.Height };
                client.Width -= r.Width;
                break;
            case TAlign::Client:
                // The area is not reduced here, so several Client children lie on top of each
                // other.
                r = client;
                break;
            case TAlign::None:
                break;
            }
            // A wrapped label's height follows its new width.
            TLaidControl& control = Out.Controls[std::size_t(i)];
            if (control.WordWrap && align != TAlign::Left && align != TAlign::Right)
                SizeAutoLabel(control);
        }
}

// The part of a control in which its aligned children are placed. It is worked out from Bounds and
// so has to be called after AlignChildren; the insets stop at a width and height of 0.
TRect TBuilder::ClientAreaOf(TLaidControl& control) const
{
    using K = TControlKind;
    TRect r = control.Bounds;
    auto inset = [&](int left, int top, int right, int bottom) {
        return TRect { r.Left + left, r.Top + top, std::max(0, r.Width - left - right),
            std::max(0, r.Height - top - bottom) };
    };
    const vcl::TComponent& c = *control.Component;
    switch (control.Kind) {
    case K::GroupBox:
    case K::RadioGroup: {
        const int top = M.LineHeight(control.Font);
        return inset(GroupBoxFrame, top + GroupBoxFrame, GroupBoxFrame, GroupBoxFrame);
    }
    case K::Panel: {
        // BevelWidth counts once for each bevel present. With nothing stated there is the outer
        // one alone, 1 px thick, so a panel of 185 x 41 has a client area of 183 x 39.
        const int bevel = ScaledOr(c, "BevelWidth", 1);
        auto hasBevel = [&](std::string_view path, std::string_view fallback) {
            return !vcl::AnsiSameText(P.Ident(c, path).value_or(std::string(fallback)), "bvNone");
        };
        const int border = ScaledOr(c, "BorderWidth", 0) + (hasBevel("BevelOuter", "bvRaised") ? bevel : 0)
            + (hasBevel("BevelInner", "bvNone") ? bevel : 0);
        return inset(border, border, border, border);
    }
    case K::PageControl: {
        // A TabHeight of 0, stated or by default, means that the height follows the font.
        const int tabHeight = ScaledOr(c, "TabHeight", 0) > 0 ? ScaledOr(c, "TabHeight", 0)
                                                              : M.LineHeight(control.Font) + TabExtraHeight;
        return inset(PageMargin, tabHeight + PageMargin, PageMargin, PageMargin);
    }
    default:
        return r;
    }
}

// Places the tabs from left to right, picks the active one and shows its sheet alone. It must run
// before the sheets are aligned, since it sets their align to Client.
void TBuilder::LayOutTabs(int pageControl)
{
    TLaidControl& pages = Out.Controls[std::size_t(pageControl)];
    const vcl::TComponent& c = *pages.Component;
    const std::string active = P.Ident(c, "ActivePage").value_or(std::string());
    const int fixedWidth = ScaledOr(c, "TabWidth", 0);
    // Takes back the tab height that ClientAreaOf added to the top, so the page control's
    // ClientArea must be set already.
    const int tabHeight = pages.ClientArea.Top - pages.Bounds.Top - PageMargin;
    int x = pages.Bounds.Left + 2;
    std::vector<int>& sheets = FChildren[std::size_t(pageControl)];
    for (int sheet : sheets) {
        TLaidControl& s = Out.Controls[std::size_t(sheet)];
        if (s.Kind != TControlKind::TabSheet)
            continue;
        const int textWidth = M.Measure(pages.Font, StripAccelerators(s.Text).Text).Width;
        const int width = fixedWidth > 0 ? fixedWidth : textWidth + 2 * TabTextMargin;
        // ActiveItem counts tabs, not controls. Without an ActivePage the first tab is taken, and
        // the test for a negative value keeps later tabs from replacing it.
        if (pages.ActiveItem < 0 && (active.empty() || vcl::AnsiSameText(active, s.Name)))
            pages.ActiveItem = int(pages.Items.size());
        pages.Items.push_back({ s.Text, { x, pages.Bounds.Top + 2, width, tabHeight - 2 }, sheet });
        FAligns[std::size_t(sheet)] = TAlign::Client;
        x += width;
    }
    // `n` counts sheets in the order the tabs were added, so it matches ActiveItem. If ActivePage
    // names no sheet in the list, ActiveItem stays negative and the first sheet is shown.
    int n = 0;
    for (int sheet : sheets)
        if (Out.Controls[std::size_t(sheet)].Kind == TControlKind::TabSheet)
            Out.Controls[std::size_t(sheet)].Shown = n++ == std::max(pages.ActiveItem, 0);
}

// Fills the columns downwards. Five items in 2 columns give 3 per column; in a group of 185 x 105
// with a 13 px line, items are 87 px wide and 87 / 3 = 29 px high. Items 0 to 2 start 14, 43 and
// 72 px below the group's top, and item 3 begins the second column, 95 px from its left.
void TBuilder::LayOutRadioItems(TLaidControl& control) const
{
    const int count = int(control.Lines.size());
    if (count == 0)
        return;
    // At least one column, as the next line divides by the number.
    const int columns = std::max(1, int(P.IntOr(*control.Component, "Columns", 1)));
    const int perColumn = (count + columns - 1) / columns;
    const int textHeight = M.LineHeight(control.Font);
    const TRect& r = control.Bounds;
    const int itemWidth = (r.Width - 2 * RadioGroupSideMargin + 6) / columns;
    const int space = r.Height - textHeight - 5;
    const int itemHeight = space / perColumn;
    // Pixels the division leaves over are shared between top and bottom, which centres the rows.
    const int topMargin = textHeight + 1 + (space % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        control.Items.push_back({ control.Lines[std::size_t(i)],
            { r.Left + RadioGroupSideMargin + (i / perColumn) * itemWidth,
                r.Top + topMargin + (i % perColumn) * itemHeight, itemWidth, itemHeight } });
}

// Lays out the children of one control, or of the form when `parent` is -1, and then calls itself
// for each child. `originX` and `originY` are the parent's outer corner, from which Left and Top
// count; `client` is used for aligned children alone.
void TBuilder::LayOutChildren(int parent, int originX, int originY, TRect client, bool shown)
{
    const std::vector<int>& children = parent < 0 ? FFormChildren : FChildren[std::size_t(parent)];
    if (parent >= 0 && Out.Controls[std::size_t(parent)].Kind == TControlKind::PageControl)
        LayOutTabs(parent);
    for (int i : children) {
        TLaidControl& control = Out.Controls[std::size_t(i)];
        const TRect& d = FDesigned[std::size_t(i)];
        // Bounds become form coordinates here: a button with Left 10 on a panel at 50 is at 60.
        control.Bounds = { originX + d.Left, originY + d.Top, d.Width, d.Height };
        SizeAutoLabel(control);
    }
    AlignChildren(children, client);
    for (int i : children) {
        TLaidControl& control = Out.Controls[std::size_t(i)];
        // A control inside a hidden sheet becomes hidden too, at any depth, while a sheet keeps
        // what LayOutTabs decided for it.
        control.Shown = control.Shown && shown;
        control.ClientArea = ClientAreaOf(control);
        if (control.Kind == TControlKind::HeaderControl || control.Kind == TControlKind::StatusBar) {
            int x = control.Bounds.Left;
            const bool status = control.Kind == TControlKind::StatusBar;
            for (std::size_t k = 0; k < control.Items.size(); ++k) {
                TRect& b = control.Items[k].Bounds;
                // The last status panel takes the rest of the bar: on a bar of 400 px, panels of
                // 100 and 50 px become 100 and 300. Header sections keep their widths.
                const bool last = status && k + 1 == control.Items.size();
                b = { x, control.Bounds.Top, last ? control.Bounds.Right() - x : b.Width,
                    control.Bounds.Height };
                x += b.Width;
            }
        }
        if (control.Kind == TControlKind::RadioGroup)
            LayOutRadioItems(control);
        LayOutChildren(i, control.Bounds.Left, control.Bounds.Top, control.ClientArea, control.Shown);
    }
}

// Lays the top-level menu captions side by side, from 0,0 of the bar itself. It measures with
// Out.Font, so Build has to set that first.
void TBuilder::LayOutMenuBar(const vcl::TComponent& form)
{
    const std::optional<vcl::TFormValue> menuName = P.File().FileValue(form, "Menu");
    // A name that finds no component, or one that is not a menu, gives null, and the form is drawn
    // without a bar.
    const auto* menu
        = menuName ? dynamic_cast<const vcl::TMenu*>(form.FindComponent(menuName->Text)) : nullptr;
    if (!menu)
        return;
    int x = 0;
    const vcl::TMenuItem& items = *menu->Items();
    for (int i = 0; i < items.Count(); ++i) {
        const vcl::TMenuItem& item = *items.Items(i);
        if (!P.BoolOr(item, "Visible", true))
            continue;
        const std::string text = Decode(item.Caption(), vcl::DEFAULT_CHARSET);
        const int width = M.Measure(Out.Font, StripAccelerators(text).Text).Width + 2 * MenuItemMargin;
        Out.MenuBar.push_back({ text, { x, 0, width, MenuBarHeight } });
        x += width;
    }
}

void TBuilder::Build()
{
    const vcl::TComponent& form = *P.File().Root();
    // Comes first because Scaled divides by it; the lower limit of 24 also rules out a zero or
    // negative divisor.
    FPixelsPerInch
        = int(std::clamp<std::int64_t>(P.IntOr(form, "PixelsPerInch", DefaultPixelsPerInch), 24, 960));
    Out.Name = form.Name();
    Out.Font = FontOf(form, TFontSpec {});
    Out.Caption = TextOf(form, "Caption");
    LayOutMenuBar(form);
    // An outer Height includes the menu bar, so the bar has to be laid out before the client
    // height can be derived from it. A stated ClientHeight is used without this deduction.
    const int menu = Out.MenuBar.empty() ? 0 : MenuBarHeight;
    Out.ClientWidth
        = std::max(0, ScaledOr(form, "ClientWidth", ScaledOr(form, "Width", 400) - 2 * FrameWidth));
    Out.ClientHeight = std::max(0,
        ScaledOr(
            form, "ClientHeight", ScaledOr(form, "Height", 300) - 2 * FrameWidth - CaptionBarHeight - menu));
    // The form is the root and not one of its own controls; its direct children get parent -1.
    for (const vcl::TComponent* c : P.File().FileComponents())
        if (c != &form)
            AddControl(*c);
    LayOutChildren(-1, 0, 0, { 0, 0, Out.ClientWidth, Out.ClientHeight }, true);
}

} // namespace

TFormLayout LayOutForm(const TLayoutProps& props, const TTextMeasure& measure,
    const std::function<std::string(const std::string&, int charset)>& decode)
{
    TFormLayout layout;
    // The builder keeps references to all four arguments and lives for this statement alone. An
    // ERenderError from the decoding passes through, so the caller gets no half-filled layout.
    TBuilder(props, measure, decode, layout).Build();
    return layout;
}

} // namespace xktrender
