/*
 * Lists the properties a panel publishes and supplies the factory for creating one.
 */
#include "ExtCtrls.h"

namespace vcl {

const TClassInfo& TPanel::StaticClass()
{
    static const TClassInfo info("TPanel", &TWinControl::StaticClass(),
        { CaptionProp(), HintProp(), FontProp() }, FactoryOf<TPanel>());
    return info;
}

} // namespace vcl
