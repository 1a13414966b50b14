/*
 * Describes header controls and status bars to the streaming system and gives each control its own
 * item collection. Each StaticClass builds its description on the first call, linked to a
 * parent's, and returns that same object afterwards. Only the two controls pass a factory; items
 * are made by their collection.
 */
#include "ComCtrls.h"

namespace vcl {

std::vector<TPropInfo> TTextItem::ItemProps()
{
    return {
        props::String<TTextItem>("Text", &TTextItem::FText),
        props::Ordinal<TTextItem, int>("Width", &TTextItem::FWidth, TypeInfoInteger()),
    };
}

const TClassInfo& THeaderSection::StaticClass()
{
    // TTextItem declares no class info of its own, so the parent is TCollectionItem and the shared
    // Text and Width are listed by each item class.
    static const TClassInfo info("THeaderSection", &TCollectionItem::StaticClass(), ItemProps());
    return info;
}

const TClassInfo& TStatusPanel::StaticClass()
{
    static const TClassInfo info("TStatusPanel", &TCollectionItem::StaticClass(), ItemProps());
    return info;
}

const TClassInfo& THeaderSections::StaticClass()
{
    static const TClassInfo info("THeaderSections", &TCollection::StaticClass(), {});
    return info;
}

const TClassInfo& TStatusPanels::StaticClass()
{
    static const TClassInfo info("TStatusPanels", &TCollection::StaticClass(), {});
    return info;
}

// The collection exists from construction, so Sections() has an object to return before any
// property is read.
THeaderControl::THeaderControl(TComponent* owner)
    : TWinControl(owner)
    , FSections(std::make_unique<THeaderSections>())
{
}

const TClassInfo& THeaderControl::StaticClass()
{
    static const TClassInfo info("THeaderControl", &TWinControl::StaticClass(),
        { props::Object<THeaderControl, THeaderSections>("Sections", &THeaderControl::Sections), HintProp(),
            FontProp() },
        FactoryOf<THeaderControl>());
    return info;
}

TStatusBar::TStatusBar(TComponent* owner)
    : TWinControl(owner)
    , FPanels(std::make_unique<TStatusPanels>())
{
}

const TClassInfo& TStatusBar::StaticClass()
{
    // SimpleText is bound to its field, Panels to a getter, as the control keeps ownership.
    static const TClassInfo info("TStatusBar", &TWinControl::StaticClass(),
        { props::Object<TStatusBar, TStatusPanels>("Panels", &TStatusBar::Panels),
            props::String<TStatusBar>("SimpleText", &TStatusBar::FSimpleText), HintProp(), FontProp() },
        FactoryOf<TStatusBar>());
    return info;
}

} // namespace vcl
