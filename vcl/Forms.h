// Platform stand-in: the Forms unit.
#pragma once

#include "Controls.h"

namespace vcl {

// The base of every form; publishes nothing of its own. A form file's root
// whose class is unknown and whose lines show no form is one: a data
// module or a frame, which has no Caption.
class TCustomForm : public TWinControl {
    VCL_CLASS(TCustomForm)
public:
    using TWinControl::TWinControl;
};

// Caption, Hint, Font. Owns every component of its form file.
class TForm : public TCustomForm {
    VCL_CLASS(TForm)
public:
    using TCustomForm::TCustomForm;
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
