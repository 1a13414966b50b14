// Platform stand-in: the Menus unit.
#pragma once

#include <vector>

#include "Classes.h"

namespace vcl {

// Caption and Hint; no Font. Nested items are its children.
class TMenuItem : public TComponent {
    VCL_CLASS(TMenuItem)
public:
    using TComponent::TComponent;

    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& caption) { FCaption = caption; }
    const std::string& Hint() const { return FHint; }
    void SetHint(const std::string& hint) { FHint = hint; }

    int Count() const { return static_cast<int>(FItems.size()); }
    // EListError outside 0..Count()-1.
    TMenuItem* Items(int index) const;
    void Add(TMenuItem* item) { FItems.push_back(item); }

private:
    std::string FCaption;
    std::string FHint;
    std::vector<TMenuItem*> FItems; // owned by the form, not by the item
};

// A menu: its top-level items.
class TMenu : public TComponent {
    VCL_CLASS(TMenu)
public:
    explicit TMenu(TComponent* owner);
    TMenuItem* Items() const { return FItems.get(); }

private:
    std::unique_ptr<TMenuItem> FItems;
};

class TMainMenu : public TMenu {
    VCL_CLASS(TMainMenu)
public:
    using TMenu::TMenu;
};

class TPopupMenu : public TMenu {
    VCL_CLASS(TPopupMenu)
public:
    using TMenu::TMenu;
};

} // namespace vcl
