/*
 * Defines the class information of the standard controls and creates the string lists that two of
 * them hold. Each StaticClass joins a parent, the published properties and a factory in a local
 * static made on first use.
 */
#include "StdCtrls.h"

namespace vcl {

// `#Class` makes the registered name from the C++ name, so the two cannot differ: TLabel gives
// "TLabel".
#define VCL_CAPTIONED_CONTROL(Class, Parent)                                                                 \
    const TClassInfo& Class::StaticClass()                                                                   \
    {                                                                                                        \
        static const TClassInfo info(                                                                        \
            #Class, &Parent::StaticClass(), { CaptionProp(), HintProp(), FontProp() }, FactoryOf<Class>());  \
        return info;                                                                                         \
    }

VCL_CAPTIONED_CONTROL(TButton, TWinControl)
VCL_CAPTIONED_CONTROL(TLabel, TControl)
VCL_CAPTIONED_CONTROL(TCheckBox, TWinControl)
VCL_CAPTIONED_CONTROL(TRadioButton, TWinControl)
VCL_CAPTIONED_CONTROL(TGroupBox, TWinControl)

#undef VCL_CAPTIONED_CONTROL

const TClassInfo& TEdit::StaticClass()
{
    static const TClassInfo info(
        "TEdit", &TWinControl::StaticClass(), { TextProp(), HintProp(), FontProp() }, FactoryOf<TEdit>());
    return info;
}

// The list exists from construction on, so Items() is not null and SetItems can assign into it
// unchecked.
TComboBox::TComboBox(TComponent* owner)
    : TWinControl(owner)
    , FItems(std::make_unique<TStringList>())
{
}

const TClassInfo& TComboBox::StaticClass()
{
    // Items is read as a pointer to the owned list and set by assigning into it, so the list
    // object stays the same.
    static const TClassInfo info("TComboBox", &TWinControl::StaticClass(),
        { TextProp(), HintProp(), FontProp(),
            props::Object<TComboBox, TStrings>("Items", &TComboBox::Items, &TComboBox::SetItems) },
        FactoryOf<TComboBox>());
    return info;
}

TMemo::TMemo(TComponent* owner)
    : TWinControl(owner)
    , FLines(std::make_unique<TStringList>())
{
}

const TClassInfo& TMemo::StaticClass()
{
    // Lines stands where TEdit has Text, read and set the way TComboBox does its Items.
    static const TClassInfo info("TMemo", &TWinControl::StaticClass(),
        { props::Object<TMemo, TStrings>("Lines", &TMemo::Lines, &TMemo::SetLines), HintProp(), FontProp() },
        FactoryOf<TMemo>());
    return info;
}

} // namespace vcl
