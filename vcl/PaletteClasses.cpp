/*
 * Turns a constant table of component names into runtime class information, so that many palette
 * classes share three C++ types. On the first call PaletteClasses walks the table: each row picks
 * a storage type by its base, AddClass turns the row's flags into properties and stores a
 * TClassInfo, and a pointer to it joins the result. The factory in each TClassInfo hands that same
 * object to the components it makes, which return it from ClassType, so these objects must not
 * move once made.
 */
#include "PaletteClasses.h"

#include <deque>
#include <memory>

#include "Controls.h"
#include "Graphics.h"
#include "StdCtrls.h"

namespace vcl {

namespace {

// Bits that a table row joins with |: Text | Hint | FontProp is 4 + 2 + 8 = 14, which Props tests
// one bit at a time.
enum TPublished : unsigned { Caption = 1, Hint = 2, Text = 4, FontProp = 8 };

enum class TBase {
    Graphic, // a control without a window of its own (TGraphicControl)
    Windowed, // a control with one (TWinControl)
    NonVisual, // a component that is not a control
};

struct TPaletteClass {
    const char* Name;
    TBase Base;
    unsigned Published;
    // A function and not a pointer to the information, since the table is constexpr and
    // StaticClass makes its object only at run time.
    const TClassInfo* (*Ancestor)() = nullptr; // a stand-in class it derives from, if any
};

// For TBitBtn, whose row sets no flags because TButton's information already lists Caption, Hint
// and Font. It changes only the recorded ancestor: the object made is a
// TPaletteControl<TWinControl>, so it must not be cast to TButton.
const TClassInfo* ButtonClass()
{
    return &TButton::StaticClass();
}

// Hint is published by every control; a non-visual component has none
// unless it is an action.
constexpr TPaletteClass Table[] = {
    // Standard
    { "TListBox", TBase::Windowed, Hint | FontProp },
    { "TScrollBar", TBase::Windowed, Hint },
    { "TRadioGroup", TBase::Windowed, Caption | Hint | FontProp },
    { "TActionList", TBase::NonVisual, 0 },
    // Additional
    { "TBitBtn", TBase::Windowed, 0, ButtonClass },
    { "TSpeedButton", TBase::Graphic, Caption | Hint | FontProp },
    { "TMaskEdit", TBase::Windowed, Text | Hint | FontProp },
    { "TStringGrid", TBase::Windowed, Hint | FontProp },
    { "TDrawGrid", TBase::Windowed, Hint | FontProp },
    { "TImage", TBase::Graphic, Hint },
    { "TShape", TBase::Graphic, Hint },
    { "TBevel", TBase::Graphic, Hint },
    { "TScrollBox", TBase::Windowed, Hint | FontProp },
    { "TCheckListBox", TBase::Windowed, Hint | FontProp },
    { "TSplitter", TBase::Graphic, Hint },
    { "TStaticText", TBase::Windowed, Caption | Hint | FontProp },
    { "TLabeledEdit", TBase::Windowed, Text | Hint | FontProp },
    { "TButtonedEdit", TBase::Windowed, Text | Hint | FontProp },
    { "TColorBox", TBase::Windowed, Hint | FontProp },
    { "TColorListBox", TBase::Windowed, Hint | FontProp },
    // Win32
    { "TTabControl", TBase::Windowed, Hint | FontProp },
    { "TPageControl", TBase::Windowed, Hint | FontProp },
    { "TTabSheet", TBase::Windowed, Caption | Hint | FontProp },
    { "TImageList", TBase::NonVisual, 0 },
    { "TRichEdit", TBase::Windowed, Hint | FontProp },
    { "TTrackBar", TBase::Windowed, Hint },
    { "TProgressBar", TBase::Windowed, Hint },
    { "TUpDown", TBase::Windowed, Hint },
    { "TAnimate", TBase::Windowed, Hint },
    { "TDateTimePicker", TBase::Windowed, Hint | FontProp },
    { "TMonthCalendar", TBase::Windowed, Hint | FontProp },
    { "TTreeView", TBase::Windowed, Hint | FontProp },
    { "TListView", TBase::Windowed, Hint | FontProp },
    { "TToolBar", TBase::Windowed, Caption | Hint | FontProp },
    { "TToolButton", TBase::Graphic, Caption | Hint },
    { "TCoolBar", TBase::Windowed, Hint | FontProp },
    // System
    { "TTimer", TBase::NonVisual, 0 },
    { "TPaintBox", TBase::Graphic, Hint | FontProp },
    // Win 3.1
    { "TNotebook", TBase::Windowed, Hint | FontProp },
    { "TPage", TBase::Windowed, Caption | Hint },
    // Dialogs
    { "TOpenDialog", TBase::NonVisual, 0 },
    { "TSaveDialog", TBase::NonVisual, 0 },
    { "TFontDialog", TBase::NonVisual, FontProp },
    { "TColorDialog", TBase::NonVisual, 0 },
    { "TPrintDialog", TBase::NonVisual, 0 },
    { "TPrinterSetupDialog", TBase::NonVisual, 0 },
    { "TFindDialog", TBase::NonVisual, 0 },
    { "TReplaceDialog", TBase::NonVisual, 0 },
    // Action lists
    { "TAction", TBase::NonVisual, Caption | Hint },
};

// A control of a palette class: the stand-in's control storage under the
// class's name.
template <class Base> class TPaletteControl : public Base {
public:
    TPaletteControl(TComponent* owner, const TClassInfo& info)
        : Base(owner)
        , FInfo(info)
    {
    }
    const TClassInfo& ClassType() const override { return FInfo; }

    static std::vector<TPropInfo> Props(unsigned published)
    {
        std::vector<TPropInfo> props;
        // The bare names are the flags above; the qualified TControl::FontProp() is the function
        // that describes the property. The order of the properties is fixed here, whatever the
        // order in the row.
        if (published & Caption)
            props.push_back(TControl::CaptionProp());
        if (published & Text)
            props.push_back(TControl::TextProp());
        if (published & Hint)
            props.push_back(TControl::HintProp());
        if (published & FontProp)
            props.push_back(TControl::FontProp());
        return props;
    }

private:
    // Not owned: the information must outlive the control.
    const TClassInfo& FInfo;
};

// A non-visual component of a palette class: an action's texts, a font
// dialog's font.
class TPaletteComponent : public TComponent {
public:
    // Each component gets a font and two strings whatever its class; Props decides which are
    // published. For TTimer, with no flags, none is.
    TPaletteComponent(TComponent* owner, const TClassInfo& info)
        : TComponent(owner)
        , FFont(std::make_unique<TFont>())
        , FInfo(info)
    {
    }
    const TClassInfo& ClassType() const override { return FInfo; }
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont& font)
    {
        // Copies into the font already owned, so a pointer from Font() stays valid; only the
        // character set and the name are taken over.
        FFont->SetCharset(font.Charset());
        FFont->SetName(font.Name());
    }

    static std::vector<TPropInfo> Props(unsigned published)
    {
        std::vector<TPropInfo> props;
        if (published & Caption)
            props.push_back(props::String<TPaletteComponent>("Caption", &TPaletteComponent::FCaption));
        if (published & Hint)
            props.push_back(props::String<TPaletteComponent>("Hint", &TPaletteComponent::FHint));
        if (published & FontProp)
            props.push_back(props::Object<TPaletteComponent, TFont>(
                "Font", &TPaletteComponent::Font, &TPaletteComponent::SetFont));
        return props;
    }

private:
    std::string FCaption;
    std::string FHint;
    std::unique_ptr<TFont> FFont;
    const TClassInfo& FInfo;
};

template <class T>
void AddClass(std::deque<TClassInfo>& infos, const TPaletteClass& c, const TClassInfo& parent)
{
    // Taken before the element is added, because the factory passed to its constructor must name
    // an element that does not exist yet: the first row's factory uses infos[0].
    const std::size_t index = infos.size();
    // A row's own ancestor wins over the default parent for its base. The factory keeps a
    // reference to `infos`, so the deque must outlive every call of it.
    infos.emplace_back(c.Name, c.Ancestor ? c.Ancestor() : &parent, T::Props(c.Published),
        [&infos, index](TComponent* owner) -> TComponent* { return Create<T>(owner, infos[index]); });
}

} // namespace

const std::vector<const TClassInfo*>& PaletteClasses()
{
    // A deque, since adding at its end leaves references to earlier elements valid; a growing
    // vector would move them and break the pointers in `made`. Declared before `classes`, so it is
    // made first and destroyed last.
    static std::deque<TClassInfo> infos;
    // Other threads that call during this first run wait for it to finish, so filling `infos`
    // needs no lock.
    static const std::vector<const TClassInfo*> classes = [] {
        std::vector<const TClassInfo*> made;
        for (const TPaletteClass& c : Table) {
            switch (c.Base) {
            case TBase::Graphic:
                AddClass<TPaletteControl<TControl>>(infos, c, TControl::StaticClass());
                break;
            case TBase::Windowed:
                AddClass<TPaletteControl<TWinControl>>(infos, c, TWinControl::StaticClass());
                break;
            case TBase::NonVisual:
                AddClass<TPaletteComponent>(infos, c, TComponent::StaticClass());
                break;
            }
            made.push_back(&infos.back());
        }
        return made;
    }();
    return classes;
}

} // namespace vcl
