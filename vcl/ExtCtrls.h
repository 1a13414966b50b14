// Platform stand-in: the ExtCtrls unit.
#pragma once

#include "Controls.h"

namespace vcl {

// Caption, Hint, Font.
class TPanel : public TWinControl {
    VCL_CLASS(TPanel)
public:
    using TWinControl::TWinControl;
};

} // namespace vcl
