/*
 * Answers, from a fixed table, what kind of control a component draws as and which size, align and
 * auto-size it has where its form file is silent. ControlClassOf climbs from the component's class
 * through its ancestors and takes the first one FindEntry knows, so a near ancestor wins over a
 * far one. AlignFromName is a separate lookup that turns an Align value, as a form file writes it,
 * into a TAlign. Both lookups ignore letter case.
 */
#include "ControlClasses.h"

#include <array>

#include "vcl/TypInfo.h"

namespace xktrender {

namespace {

using K = TControlKind;

// Sizes and aligns are those a control dropped from the palette has.
constexpr std::array Classes {
    TControlClass { "TForm", K::Form, TAlign::None, 0, 0, false },
    TControlClass { "TFrame", K::Panel, TAlign::None, 320, 240, false },
    TControlClass { "TLabel", K::Label, TAlign::None, 0, 0, true },
    TControlClass { "TStaticText", K::Label, TAlign::None, 0, 0, true },
    TControlClass { "TButton", K::Button, TAlign::None, 75, 25, false },
    TControlClass { "TBitBtn", K::Button, TAlign::None, 75, 25, false },
    TControlClass { "TSpeedButton", K::SpeedButton, TAlign::None, 23, 22, false },
    TControlClass { "TToolButton", K::SpeedButton, TAlign::None, 23, 22, false },
    TControlClass { "TEdit", K::Edit, TAlign::None, 121, 21, false },
    TControlClass { "TMaskEdit", K::Edit, TAlign::None, 121, 21, false },
    TControlClass { "TSpinEdit", K::Edit, TAlign::None, 121, 22, false },
    TControlClass { "TMemo", K::Memo, TAlign::None, 185, 89, false },
    TControlClass { "TRichEdit", K::Memo, TAlign::None, 185, 89, false },
    TControlClass { "TComboBox", K::ComboBox, TAlign::None, 145, 21, false },
    TControlClass { "TListBox", K::ListBox, TAlign::None, 121, 97, false },
    TControlClass { "TCheckListBox", K::ListBox, TAlign::None, 121, 97, false },
    TControlClass { "TCheckBox", K::CheckBox, TAlign::None, 97, 17, false },
    TControlClass { "TRadioButton", K::RadioButton, TAlign::None, 113, 17, false },
    TControlClass { "TGroupBox", K::GroupBox, TAlign::None, 185, 105, false },
    TControlClass { "TRadioGroup", K::RadioGroup, TAlign::None, 185, 105, false },
    TControlClass { "TPanel", K::Panel, TAlign::None, 185, 41, false },
    TControlClass { "TScrollBox", K::Panel, TAlign::None, 185, 41, false },
    TControlClass { "TPageControl", K::PageControl, TAlign::None, 289, 193, false },
    TControlClass { "TTabSheet", K::TabSheet, TAlign::None, 0, 0, false },
    TControlClass { "TStatusBar", K::StatusBar, TAlign::Bottom, 0, 19, false },
    TControlClass { "THeaderControl", K::HeaderControl, TAlign::Top, 0, 17, false },
    TControlClass { "TToolBar", K::ToolBar, TAlign::Top, 0, 29, false },
    TControlClass { "TCoolBar", K::ToolBar, TAlign::Top, 0, 25, false },
    TControlClass { "TBevel", K::Bevel, TAlign::None, 50, 50, false },
    TControlClass { "TImage", K::Image, TAlign::None, 105, 105, false },
    TControlClass { "TPaintBox", K::Image, TAlign::None, 105, 105, false },
    TControlClass { "TShape", K::Image, TAlign::None, 65, 65, false },
    TControlClass { "TMainMenu", K::NonVisual },
    TControlClass { "TPopupMenu", K::NonVisual },
    TControlClass { "TMenuItem", K::NonVisual },
    TControlClass { "TXKTLang", K::NonVisual },
};

// The pointer leads into the static table and stays good for the whole run; null means the table
// lacks the name. The first match ends the scan, so of two rows with one name the upper would
// count.
const TControlClass* FindEntry(std::string_view name)
{
    for (const TControlClass& c : Classes)
        if (vcl::AnsiSameText(c.ClassName, name))
            return &c;
    return nullptr;
}

} // namespace

TControlClass ControlClassOf(const vcl::TComponent& component, bool placed)
{
    // The component's own class comes first, so a form class derived from TForm, itself not in the
    // table, passes one step up and gets the TForm row.
    for (const vcl::TClassInfo* info = &component.ClassType(); info; info = info->Parent())
        if (const TControlClass* entry = FindEntry(info->Name()))
            return *entry;
    // The result carries the component's own class name and a size of 0 by 0, so such a control is
    // only as large as its file states.
    return { component.ClassType().Name(), placed ? K::Other : K::NonVisual, TAlign::None, 0, 0, false };
}

TAlign AlignFromName(std::string_view name)
{
    constexpr std::array<std::pair<std::string_view, TAlign>, 5> names { {
        { "alTop", TAlign::Top },
        { "alBottom", TAlign::Bottom },
        { "alLeft", TAlign::Left },
        { "alRight", TAlign::Right },
        { "alClient", TAlign::Client },
    } };
    for (const auto& [n, align] : names)
        if (vcl::AnsiSameText(n, name))
            return align;
    // "alNone" is not in the list: it ends here like an unknown name, with the right result.
    return TAlign::None;
}

} // namespace xktrender
