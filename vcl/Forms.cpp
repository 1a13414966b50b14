#include "Forms.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Menus.h"
#include "StdCtrls.h"

namespace vcl {

const TClassInfo& TForm::StaticClass()
{
    static const TClassInfo info("TForm", &TWinControl::StaticClass(), { CaptionProp(), HintProp(), FontProp() },
        FactoryOf<TForm>());
    return info;
}

const TClassInfo& TFrame::StaticClass()
{
    static const TClassInfo info("TFrame", &TWinControl::StaticClass(), { HintProp(), FontProp() },
        FactoryOf<TFrame>());
    return info;
}

const TClassInfo& TDataModule::StaticClass()
{
    static const TClassInfo info("TDataModule", &TComponent::StaticClass(), {}, FactoryOf<TDataModule>());
    return info;
}

void RegisterStandardClasses()
{
    for (const TClassInfo* info : {
             &TForm::StaticClass(),
             &TFrame::StaticClass(),
             &TDataModule::StaticClass(),
             &TButton::StaticClass(),
             &TLabel::StaticClass(),
             &TCheckBox::StaticClass(),
             &TRadioButton::StaticClass(),
             &TGroupBox::StaticClass(),
             &TEdit::StaticClass(),
             &TComboBox::StaticClass(),
             &TMemo::StaticClass(),
             &TPanel::StaticClass(),
             &TMenuItem::StaticClass(),
             &TMainMenu::StaticClass(),
             &TPopupMenu::StaticClass(),
             &THeaderControl::StaticClass(),
             &TStatusBar::StaticClass(),
         })
        RegisterClass(*info);
}

} // namespace vcl
