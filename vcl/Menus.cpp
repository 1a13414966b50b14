/*
 * Builds the class information of menus and their items and gives each menu its root item. Each
 * StaticClass keeps its object in a local static and calls its parent's StaticClass while making
 * it, so no start-up order has to be arranged.
 */
#include "Menus.h"

namespace vcl {

const TClassInfo& TMenuItem::StaticClass()
{
    static const TClassInfo info("TMenuItem", &TComponent::StaticClass(),
        {
            props::String<TMenuItem>("Caption", &TMenuItem::FCaption),
            props::String<TMenuItem>("Hint", &TMenuItem::FHint),
        },
        FactoryOf<TMenuItem>());
    return info;
}

TMenuItem* TMenuItem::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError::IndexOutOfBounds(index);
    return FItems[index];
}

// The root item has no owner component; the menu's unique_ptr deletes it.
TMenu::TMenu(TComponent* owner)
    : TComponent(owner)
    , FItems(std::make_unique<TMenuItem>(nullptr))
{
}

const TClassInfo& TMenu::StaticClass()
{
    // TMenu gets no factory; its two subclasses do.
    static const TClassInfo info("TMenu", &TComponent::StaticClass(), {});
    return info;
}

const TClassInfo& TMainMenu::StaticClass()
{
    static const TClassInfo info("TMainMenu", &TMenu::StaticClass(), {}, FactoryOf<TMainMenu>());
    return info;
}

const TClassInfo& TPopupMenu::StaticClass()
{
    static const TClassInfo info("TPopupMenu", &TMenu::StaticClass(), {}, FactoryOf<TPopupMenu>());
    return info;
}

} // namespace vcl
