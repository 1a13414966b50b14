/*
 * Registers the platform's classes, first a fixed list and then those PaletteClasses returns, so
 * that the form builder can find them by the name a file gives. The builder calls this once,
 * before it makes its first component.
 */
#include "FormClasses.h"

#include "ComCtrls.h"
#include "ExtCtrls.h"
#include "Forms.h"
#include "Menus.h"
#include "PaletteClasses.h"
#include "StdCtrls.h"

namespace vcl {

void RegisterStandardClasses()
{
    // One line per class: a class added to the platform is added here.
    const TClassInfo* const standardClasses[] = {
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
    };
    for (const TClassInfo* info : standardClasses)
        RegisterClass(*info);
    // A class returned here needs no line above. One in neither list, and not registered
    // elsewhere, gets a substitute from the builder.
    for (const TClassInfo* info : PaletteClasses())
        RegisterClass(*info);
}

} // namespace vcl
