// What the drawing knows of the platform's control classes: the kind of
// control a class draws as, and the defaults its form files leave out.
#pragma once

#include <string_view>

#include "vcl/Classes.h"

namespace xktrender {

enum class TControlKind {
    Form,
    Label,
    Button,
    Edit,
    Memo,
    ComboBox,
    ListBox,
    CheckBox,
    RadioButton,
    GroupBox,
    RadioGroup,
    Panel,
    PageControl,
    TabSheet,
    StatusBar,
    HeaderControl,
    ToolBar,
    SpeedButton,
    Bevel,
    Image,
    Other, // a control the table lacks: drawn as a plain frame
    NonVisual, // menus, the language component, lists of images: not drawn
};

// Align in the order the platform places aligned controls.
enum class TAlign { None, Top, Bottom, Left, Right, Client };

struct TControlClass {
    std::string_view ClassName;
    TControlKind Kind;
    TAlign Align = TAlign::None; // Align when the file does not state it
    int Width = 0; // Width and Height when the file does not state them
    int Height = 0;
    bool AutoSize = false;
};

// The entry of the class or its nearest ancestor the table has; for a class
// nobody registered, looked up by the name the file gives. A component the
// table lacks is a control of kind Other when its file places it (`placed`:
// it states Left or Top), else NonVisual.
TControlClass ControlClassOf(const vcl::TComponent& component, bool placed);

// "alTop" and so on; None for names it does not know.
TAlign AlignFromName(std::string_view name);

} // namespace xktrender
