// Platform stand-in: the Controls unit. The storage every control shares;
// each control class publishes the part of it the platform publishes for it.
// No painting, no windows.
#pragma once

#include <memory>
#include <string>

#include "Classes.h"
#include "Graphics.h"

namespace vcl {

class TWinControl;

class TControl : public TComponent {
    VCL_CLASS(TControl)
public:
    explicit TControl(TComponent* owner);

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& caption) { FCaption = caption; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& hint) { FHint = hint; }
    const std::string& Text() const { return FText; }
    void SetText(const std::string& text) { FText = text; }
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont& font);

    // The control this one sits in, as nested in its form file.
    TWinControl* Parent() const { return FParent; }
    void SetParent(TWinControl* parent) { FParent = parent; }

protected:
    // Property table entries for the published subset of the above.
    static TPropInfo CaptionProp();
    static TPropInfo HintProp();
    static TPropInfo TextProp();
    static TPropInfo FontProp();

private:
    std::string FCaption;
    std::string FHint;
    std::string FText;
    std::unique_ptr<TFont> FFont;
    TWinControl* FParent = nullptr;
};

class TWinControl : public TControl {
    VCL_CLASS(TWinControl)
public:
    using TControl::TControl;
};

} // namespace vcl
