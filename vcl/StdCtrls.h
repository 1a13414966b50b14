// Platform stand-in: the StdCtrls unit.
#pragma once

#include "Controls.h"

namespace vcl {

// Captioned controls: Caption, Hint, Font.
class TButton : public TWinControl {
    VCL_CLASS(TButton)
public:
    using TWinControl::TWinControl;
};

class TLabel : public TControl {
    VCL_CLASS(TLabel)
public:
    using TControl::TControl;
};

class TCheckBox : public TWinControl {
    VCL_CLASS(TCheckBox)
public:
    using TWinControl::TWinControl;
};

class TRadioButton : public TWinControl {
    VCL_CLASS(TRadioButton)
public:
    using TWinControl::TWinControl;
};

class TGroupBox : public TWinControl {
    VCL_CLASS(TGroupBox)
public:
    using TWinControl::TWinControl;
};

// Text controls: Text, Hint, Font.
class TEdit : public TWinControl {
    VCL_CLASS(TEdit)
public:
    using TWinControl::TWinControl;
};

// Text, Hint, Font and its Items.
class TComboBox : public TWinControl {
    VCL_CLASS(TComboBox)
public:
    explicit TComboBox(TComponent* owner);
    TStrings* Items() const { return FItems.get(); }
    void SetItems(const TStrings& items) { FItems->Assign(items); }

private:
    std::unique_ptr<TStringList> FItems;
};

// Lines, Hint, Font; its Text is not published.
class TMemo : public TWinControl {
    VCL_CLASS(TMemo)
public:
    explicit TMemo(TComponent* owner);
    TStrings* Lines() const { return FLines.get(); }
    void SetLines(const TStrings& lines) { FLines->Assign(lines); }

private:
    std::unique_ptr<TStringList> FLines;
};

} // namespace vcl
