#include "XKTLangReg.h"

#include "XKTLang.h"
#include "vcl/DesignIntf.h"

namespace XKTLang {

namespace {

// Offers the first selected component's Languages, unsorted, and assigns a
// chosen or typed name through SetActiveLanguage on every selected component.
class TLanguageSelector : public vcl::TPropertyEditor {
public:
    using TPropertyEditor::TPropertyEditor;

    vcl::TPropertyAttributes GetAttributes() const override
    {
        return { vcl::paValueList, vcl::paMultiSelect };
    }

    std::string GetValue() const override { return GetStrValue(); }

    void GetValues(const vcl::TGetStrProc& proc) const override
    {
        const TXKTLang& lang = vcl::As<TXKTLang>(GetComponent(0));
        for (const std::string& language : *lang.Languages())
            proc(language);
    }

    // Also for the name already shown: every assignment is a full switch.
    void SetValue(const std::string& value) override { SetStrValue(value); }
};

} // namespace

void Register()
{
    RegisterClasses();
    vcl::RegisterComponents("XKT", { &TXKTLang::StaticClass() });
    vcl::RegisterPropertyEditor(TypeInfoLanguage(), &TXKTLang::StaticClass(), "",
        vcl::PropertyEditorClassOf<TLanguageSelector>("TLanguageSelector"));
}

} // namespace XKTLang
