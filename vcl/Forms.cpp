/*
 * Builds one class record per form-level class on first call; asking for the parent's record in
 * the initializer makes it exist first.
 */
#include "Forms.h"

namespace vcl {

const TClassInfo& TCustomForm::StaticClass()
{
    // No factory is passed here, whereas TForm, TFrame and TDataModule each hand over FactoryOf
    // for themselves.
    static const TClassInfo info("TCustomForm", &TWinControl::StaticClass(), {});
    return info;
}

const TClassInfo& TForm::StaticClass()
{
    static const TClassInfo info(
        "TForm", &TCustomForm::StaticClass(), { CaptionProp(), HintProp(), FontProp() }, FactoryOf<TForm>());
    return info;
}

const TClassInfo& TFrame::StaticClass()
{
    static const TClassInfo info(
        "TFrame", &TWinControl::StaticClass(), { HintProp(), FontProp() }, FactoryOf<TFrame>());
    return info;
}

const TClassInfo& TDataModule::StaticClass()
{
    static const TClassInfo info("TDataModule", &TComponent::StaticClass(), {}, FactoryOf<TDataModule>());
    return info;
}

} // namespace vcl
