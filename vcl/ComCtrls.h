// Platform stand-in: the ComCtrls unit. Header controls and status bars,
// whose items are numbered from 0.
#pragma once

#include "Controls.h"

namespace vcl {

// An item of a header control or status bar: Text and Width.
class TTextItem : public TCollectionItem {
public:
    const std::string& Text() const { return FText; }
    void SetText(const std::string& text) { FText = text; }

protected:
    static std::vector<TPropInfo> ItemProps();

private:
    std::string FText;
    int FWidth = 50;
};

class THeaderSection : public TTextItem {
    VCL_CLASS(THeaderSection)
};

class THeaderSections : public TTypedCollection<THeaderSection> {
    VCL_CLASS(THeaderSections)
};

// Sections, Hint, Font; no Caption.
class THeaderControl : public TWinControl {
    VCL_CLASS(THeaderControl)
public:
    explicit THeaderControl(TComponent* owner);
    THeaderSections* Sections() const { return FSections.get(); }

private:
    std::unique_ptr<THeaderSections> FSections;
};

class TStatusPanel : public TTextItem {
    VCL_CLASS(TStatusPanel)
};

class TStatusPanels : public TTypedCollection<TStatusPanel> {
    VCL_CLASS(TStatusPanels)
};

// Panels, SimpleText, Hint, Font.
class TStatusBar : public TWinControl {
    VCL_CLASS(TStatusBar)
public:
    explicit TStatusBar(TComponent* owner);
    TStatusPanels* Panels() const { return FPanels.get(); }
    const std::string& SimpleText() const { return FSimpleText; }
    void SetSimpleText(const std::string& text) { FSimpleText = text; }

private:
    std::unique_ptr<TStatusPanels> FPanels;
    std::string FSimpleText;
};

} // namespace vcl
