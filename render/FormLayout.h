// A form laid out as the platform lays it out: each visible control's
// rectangle at 96 dpi in the form's client area, with the texts its
// components hold now (after a language was applied) and its font.
//
// Rules: Left/Top/Width/Height place a control in its parent; a child's
// Left/Top count from the parent's top-left corner, while aligned children
// share the parent's client area (a group box's less the caption's height
// and its frame, a panel's less its bevels, a page control's less the tab
// row). Within a parent the aligned controls take their place in the
// platform's order: all alTop (by Top), then alBottom (lowest first), alLeft
// (by Left), alRight (rightmost first), and alClient fills the rest; ties
// keep file order. Visible = False hides a control with its children; a page
// control shows its ActivePage (else its first page). An AutoSize label
// takes its text's size (with WordWrap its width stays and its height
// grows), keeping its right edge when right-justified. Fonts: a control
// with ParentFont = False or Font.* of its own starts from its parent's font
// and takes those; Font.Size counts in points at PixelsPerInch. Everything
// is scaled from the form's PixelsPerInch to 96.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ControlClasses.h"
#include "LayoutProps.h"
#include "TextMeasure.h"

namespace xktrender {

struct TRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    int Right() const { return Left + Width; }
    int Bottom() const { return Top + Height; }
    bool Contains(const TRect& r) const
    {
        return r.Left >= Left && r.Top >= Top && r.Right() <= Right() && r.Bottom() <= Bottom();
    }
    bool Intersects(const TRect& r) const
    {
        return r.Left < Right() && Left < r.Right() && r.Top < Bottom() && Top < r.Bottom();
    }
    bool operator==(const TRect&) const = default;
};

enum class TTextAlign { Left, Right, Center };

// A header section, status panel, tab or radio-group item.
struct TLaidItem {
    std::string Text;
    TRect Bounds;
    int Control = -1; // a tab's sheet, index into TFormLayout::Controls
};

struct TLaidControl {
    const vcl::TComponent* Component = nullptr;
    std::string Name;
    std::string ClassName;
    TControlKind Kind = TControlKind::Other;
    int Parent = -1; // index into TFormLayout::Controls; -1 for the form
    TRect Bounds; // in the form's client area
    TRect ClientArea; // where aligned children go
    TFontSpec Font;
    std::string Text; // Caption, or Text for edits and combo boxes
    char TextLetter = 0; // 'C' or 'T': the language file's key letter for Text
    TTextAlign Alignment = TTextAlign::Left;
    bool AutoSize = false;
    bool WordWrap = false;
    bool Checked = false;
    bool Shown = true; // false on a page control's other pages
    std::vector<TLaidItem> Items;
    std::vector<std::string> Lines; // a memo's lines, a list's items
    int ActiveItem = -1; // the page control's shown tab
};

struct TFormLayout {
    std::string Name;
    std::string Caption;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TFontSpec Font;
    std::vector<TLaidItem> MenuBar; // the main menu's top items, in the bar's coordinates
    std::vector<TLaidControl> Controls; // parents before their children
};

// Classic window metrics, at 96 dpi.
inline constexpr int FrameWidth = 4;
inline constexpr int CaptionBarHeight = 19;
inline constexpr int MenuBarHeight = 19;
inline constexpr int GroupBoxFrame = 2;
inline constexpr int TabTextMargin = 6;
inline constexpr int TabExtraHeight = 7;
inline constexpr int PageMargin = 4;
inline constexpr int MenuItemMargin = 7;
inline constexpr int CheckBoxSize = 13;
inline constexpr int CheckBoxGap = 4; // between the box and the text
inline constexpr int ButtonTextMargin = 4; // the border and focus frame on each side
inline constexpr int HeaderTextMargin = 6;
inline constexpr int StatusTextMargin = 3;
inline constexpr int GroupCaptionMargin = 8;

// Lays out the form that `props.File()` holds, with the texts its
// components hold now, each passed through `decode`.
TFormLayout LayOutForm(const TLayoutProps& props, const TTextMeasure& measure,
    const std::function<std::string(const std::string&, int charset)>& decode);

} // namespace xktrender
