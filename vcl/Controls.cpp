/*
 * Builds the class information for the two control base classes and the property entries their
 * descendants reuse. Both base tables are empty, so a stored caption or font is published only by
 * a derived class that lists its entry.
 */
#include "Controls.h"

namespace vcl {

const TClassInfo& TControl::StaticClass()
{
    static const TClassInfo info("TControl", &TComponent::StaticClass(), {});
    return info;
}

const TClassInfo& TWinControl::StaticClass()
{
    static const TClassInfo info("TWinControl", &TControl::StaticClass(), {});
    return info;
}

TControl::TControl(TComponent* owner)
    : TComponent(owner)
    , FFont(std::make_unique<TFont>())
{
}

// Copies into the font the control already owns, so a pointer from Font() stays valid.
void TControl::SetFont(const TFont& font)
{
    FFont->SetCharset(font.Charset());
    FFont->SetName(font.Name());
}

TPropInfo TControl::CaptionProp()
{
    return props::String<TControl>("Caption", &TControl::FCaption);
}

TPropInfo TControl::HintProp()
{
    return props::String<TControl>("Hint", &TControl::FHint);
}

TPropInfo TControl::TextProp()
{
    return props::String<TControl>("Text", &TControl::FText);
}

TPropInfo TControl::FontProp()
{
    return props::Object<TControl, TFont>("Font", &TControl::Font, &TControl::SetFont);
}

} // namespace vcl
