// Platform stand-in: the Forms unit.
#pragma once

#include "Controls.h"

namespace vcl {

// Caption, Hint, Font. Owns every component of its form file.
class TForm : public TWinControl {
    VCL_CLASS(TForm)
public:
    using TWinControl::TWinControl;
};

// Hint, Font. A frame placed on a form (`inline` in its form file) owns the
// components inside it, not the form.
class TFrame : public TWinControl {
    VCL_CLASS(TFrame)
public:
    using TWinControl::TWinControl;
};

// An owner of non-visual components that is not a form.
class TDataModule : public TComponent {
    VCL_CLASS(TDataModule)
public:
    using TComponent::TComponent;
};

} // namespace vcl
