// The designer side: palette, property-editor registry and object inspector,
// and TXKTLang's registration with its language selector.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "component/XKTLang.h"
#include "component/XKTLangReg.h"
#include "vcl/DesignIntf.h"
#include "vcl/Forms.h"
#include "vcl/IniFiles.h"
#include "vcl/StdCtrls.h"

namespace vcl {
// Exercises a design-time registry, its component palette and an object inspector, first with
// small classes declared here and then with TXKTLang and the language selector that
// XKTLang::Register adds. A test fills a TDesignRegistry of its own, or uses the global one, puts
// a TObjectInspector on it, selects objects and then asks for properties by name; which editor
// answers depends on the registrations. Select has to come first, since names are resolved against
// the selection. The switch tests at the end run the whole path: a value set in the inspector
// reaches two selected components, which store to and read from one language file.
void PrintTo(const TPropertyAttributes& attributes, std::ostream* os)
{
    *os << attributes.ToString();
}
} // namespace vcl

using namespace vcl;
using XKTLang::TXKTLang;
using XKTLang::TypeInfoLanguage;
using xkttest::Named;
using xkttest::TDerivedLang;
using xkttest::TTempDir;
using xkttest::WriteFile;

namespace {

// A derived class that publishes a second TLanguage property.
class TTwoLanguageLang : public TXKTLang {
    VCL_CLASS(TTwoLanguageLang)
public:
    using TXKTLang::TXKTLang;
    // The property over this field is published with a null setter, so the field is all that
    // stands behind it.
    std::string FFallbackLanguage;
};

// The class record is a function-local static, built on the first call, and its address is the
// identity of the class: the tests and the registry work with &StaticClass(). Naming TXKTLang's
// record as parent puts this class in TXKTLang's line, so registrations made for TXKTLang reach it
// too.
const TClassInfo& TTwoLanguageLang::StaticClass()
{
    // The last argument gives the property the TLanguage type. Title of TProbe leaves it out and
    // is found under TypeInfoString() instead, so without it the selector would not match here.
    static const TClassInfo info("TTwoLanguageLang", &TXKTLang::StaticClass(),
        { props::String<TTwoLanguageLang>(
            "FallbackLanguage", &TTwoLanguageLang::FFallbackLanguage, nullptr, TypeInfoLanguage()) });
    return info;
}

// Publishes a TLanguage property without being a TXKTLang.
class TLanguageHolder : public TComponent {
    VCL_CLASS(TLanguageHolder)
public:
    using TComponent::TComponent;
    std::string FLanguage;
};

// The parent is TComponent, so an editor registered for TXKTLang does not apply here, although the
// property has the same name and the same type as TXKTLang's ActiveLanguage.
const TClassInfo& TLanguageHolder::StaticClass()
{
    static const TClassInfo info("TLanguageHolder", &TComponent::StaticClass(),
        { props::String<TLanguageHolder>(
            "ActiveLanguage", &TLanguageHolder::FLanguage, nullptr, TypeInfoLanguage()) });
    return info;
}

// Records every assignment of Title through its setter.
class TProbe : public TComponent {
    VCL_CLASS(TProbe)
public:
    TProbe(TComponent* owner, std::vector<std::string>& log)
        : TComponent(owner)
        , FLog(log)
    {
    }
    // The object's name goes in front of the value so that several probes can share one log: after
    // SetName("First"), the value "typed" is logged as "First:typed".
    void SetTitle(const std::string& value)
    {
        FLog.push_back(Name() + ":" + value);
        FTitle = value;
    }
    // Public so that a test can give a start value without going through SetTitle and leaving an
    // entry in the log.
    std::string FTitle;
    // Backs the one property of integer type, so a registration for TypeInfoInteger() changes the
    // editor of Count and leaves Title with the default one.
    int FCount = 3;

private:
    // A reference shared between probes, so the vector has to outlive them; the tests declare the
    // log before the probes. The order of its entries is the order in which the objects were set.
    std::vector<std::string>& FLog;
};

const TClassInfo& TProbe::StaticClass()
{
    // Title names SetTitle beside its field, which is what makes an assignment from the inspector
    // show up in the log. The inspector shows the properties in the order of this table, after the
    // inherited Name.
    static const TClassInfo info("TProbe", &TComponent::StaticClass(),
        {
            props::String<TProbe>("Title", &TProbe::FTitle, &TProbe::SetTitle),
            props::Ordinal<TProbe, int>("Count", &TProbe::FCount, TypeInfoInteger()),
        });
    return info;
}

// An editor with the given attributes that offers a fixed list of values.
class TFixedValuesEditor : public TPropertyEditor {
public:
    TFixedValuesEditor(std::vector<TInstProp> selection, TPropertyAttributes attributes)
        : TPropertyEditor(std::move(selection))
        , FAttributes(attributes)
    {
    }
    // Hands back what the registration was given, so one editor class can stand for a sorted, an
    // unsorted, a read-only or a single-object editor.
    TPropertyAttributes GetAttributes() const override { return FAttributes; }
    void GetValues(const TGetStrProc& proc) const override
    {
        // The order and the mixed case matter. Sorting by character codes would give Gamma, alpha,
        // beta, because capitals come before small letters; sorting without regard to case gives
        // alpha, beta, Gamma; the editor's own order is beta, Gamma, alpha. The drop-down test can
        // therefore tell the three apart.
        for (const char* v : { "beta", "Gamma", "alpha" })
            proc(v);
    }

private:
    TPropertyAttributes FAttributes;
};

// Makes what a registry stores for an editor: a name to report and a factory to call with the
// selection.
TPropertyEditorClass FixedValuesEditorClass(TPropertyAttributes attributes)
{
    return { "TFixedValuesEditor",
        [attributes](std::vector<TInstProp> selection) -> std::unique_ptr<TPropertyEditor> {
            // The attributes are captured by value, so the factory still works after this function
            // has returned. Each call makes a new editor, which the caller owns.
            return std::make_unique<TFixedValuesEditor>(std::move(selection), attributes);
        } };
}

// Turns the inspector's view into strings such as "Title=TPropertyEditor". One vector comparison
// then checks which properties are shown, in which order, and with which editor.
std::vector<std::string> EditorNames(const TObjectInspector& inspector)
{
    std::vector<std::string> names;
    // A shown property that no registration matches still has an editor class, the default
    // TPropertyEditor, and the dereference below counts on that.
    for (const std::string& p : inspector.PropertyNames())
        names.push_back(p + "=" + inspector.EditorClass(p)->Name);
    return names;
}

// ---- The platform's registry and inspector

TEST(DesignerRegistryTest, MatchesByTypeIdentityClassLineAndName)
{
    // The two records agree in every field and differ only in their address. A registry that
    // compared type names would find the registration for alpha when asked about alphaTwin; the
    // case "type by identity, not by name" expects it not to.
    static const TTypeInfo alpha { TTypeKind::tkLString, "TAlpha", {}, {}, nullptr };
    static const TTypeInfo alphaTwin { TTypeKind::tkLString, "TAlpha", {}, {}, nullptr };
    // Four classes of one line, from ancestor to descendant, so that "nearer" in the cases below
    // means further down this list.
    const TClassInfo* component = &TComponent::StaticClass();
    const TClassInfo* control = &TControl::StaticClass();
    const TClassInfo* winControl = &TWinControl::StaticClass();
    const TClassInfo* button = &TButton::StaticClass();
    // One call of RegisterPropertyEditor. A null Class stands for any class, and an empty Property
    // for any property name.
    struct TRegistration {
        const TTypeInfo* Type;
        const TClassInfo* Class;
        const char* Property;
        const char* Editor;
    };
    // The registrations are made in the order given, then a single lookup is made with Type, Class
    // and Property.
    struct TCase {
        const char* Name;
        std::vector<TRegistration> Registrations;
        const TTypeInfo* Type;
        const TClassInfo* Class;
        const char* Property;
        const char* Expected; // null: no registered editor
    };
    // The cases fix the precedence. A registration with a property name beats one for a nearer
    // class, a nearer class beats an ancestor whichever came first, a class beats no class, and of
    // two equal registrations the later wins. In "a name before a nearer class", E1 is registered
    // for TButton itself and E2 for its distant ancestor TComponent but with the name Caption;
    // looking up Caption on TButton gives E2.
    const TCase cases[] = {
        { "the class itself", { { &alpha, control, "", "E1" } }, &alpha, control, "Caption", "E1" },
        { "a derived class", { { &alpha, control, "", "E1" } }, &alpha, button, "Caption", "E1" },
        { "not an ancestor", { { &alpha, button, "", "E1" } }, &alpha, control, "Caption", nullptr },
        { "type by identity, not by name", { { &alpha, control, "", "E1" } }, &alphaTwin, control, "Caption",
            nullptr },
        { "property name ignoring case", { { &alpha, control, "Caption", "E1" } }, &alpha, button, "CAPTION",
            "E1" },
        { "another property name", { { &alpha, control, "Caption", "E1" } }, &alpha, button, "Hint",
            nullptr },
        { "any class", { { &alpha, nullptr, "", "E1" } }, &alpha, component, "Tag", "E1" },
        { "nearer class, registered first", { { &alpha, button, "", "E1" }, { &alpha, control, "", "E2" } },
            &alpha, button, "Caption", "E1" },
        { "nearer class, registered last", { { &alpha, control, "", "E2" }, { &alpha, button, "", "E1" } },
            &alpha, button, "Caption", "E1" },
        { "a nearer class only where it matches",
            { { &alpha, control, "", "E2" }, { &alpha, button, "", "E1" } }, &alpha, winControl, "Caption",
            "E2" },
        { "a class before any class", { { &alpha, control, "", "E1" }, { &alpha, nullptr, "", "E2" } },
            &alpha, button, "Caption", "E1" },
        { "a name before a nearer class",
            { { &alpha, button, "", "E1" }, { &alpha, component, "Caption", "E2" } }, &alpha, button,
            "Caption", "E2" },
        { "the same registration again", { { &alpha, control, "", "E1" }, { &alpha, control, "", "E2" } },
            &alpha, button, "Caption", "E2" },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new registry for each case, because a registration left over from an earlier one could
        // answer the lookup.
        TDesignRegistry registry;
        // The editor is the same class throughout and only its registered name differs, so the
        // name found tells which registration won.
        for (const TRegistration& r : c.Registrations)
            registry.RegisterPropertyEditor(
                *r.Type, r.Class, r.Property, PropertyEditorClassOf<TPropertyEditor>(r.Editor));
        const TPropertyEditorClass* found = registry.FindPropertyEditor(*c.Type, *c.Class, c.Property);
        // A null result is compared as the text "(none)". Making the right side a std::string also
        // has the contents compared and not two char pointers.
        EXPECT_EQ(found ? found->Name.c_str() : "(none)", std::string(c.Expected ? c.Expected : "(none)"));
    }
}

// Page names are matched without regard to case, while the page keeps the spelling of its first
// registration. That is why "standard" and "STANDARD" below both mean the page listed as
// "Standard".
TEST(DesignerPaletteTest, KeepsPagesInOrderAndEachClassOnce)
{
    TDesignRegistry registry;
    registry.RegisterComponents("Standard", { &TButton::StaticClass(), &TLabel::StaticClass() });
    registry.RegisterComponents("Additional", { &TEdit::StaticClass() });
    // Extends the first page and opens no third one. TCheckBox is appended after TButton and
    // TLabel, but TEdit is already on Additional and stays there, so the list expected for
    // Standard has three classes.
    registry.RegisterComponents("standard", { &TCheckBox::StaticClass(), &TEdit::StaticClass() });

    EXPECT_EQ(registry.PalettePages(), (std::vector<std::string> { "Standard", "Additional" }));
    EXPECT_EQ(registry.PaletteComponents("STANDARD"),
        (std::vector<const TClassInfo*> {
            &TButton::StaticClass(), &TLabel::StaticClass(), &TCheckBox::StaticClass() }));
    EXPECT_EQ(
        registry.PaletteComponents("Additional"), (std::vector<const TClassInfo*> { &TEdit::StaticClass() }));
    // A page nobody registered gives an empty list and no exception.
    EXPECT_TRUE(registry.PaletteComponents("Win32").empty());
}

TEST(DesignerInspectorTest, SetsTheValueThroughTheSetterOnEverySelectedObject)
{
    std::vector<std::string> log;
    TProbe first(nullptr, log);
    TProbe second(nullptr, log);
    first.SetName("First");
    second.SetName("Second");
    // Set through the field, so the log is still empty when the inspector writes and can be
    // compared whole at the end.
    first.FTitle = "shown";
    TDesignRegistry registry;
    TObjectInspector inspector(registry);
    inspector.Select({ &first, &second });

    // The property is looked up without regard to case, but the editor reports the published
    // spelling, "Title".
    const std::unique_ptr<TPropertyEditor> editor = inspector.CreateEditor("title");
    EXPECT_EQ(editor->GetName(), "Title");
    EXPECT_EQ(editor->PropCount(), 2);
    EXPECT_EQ(editor->GetComponent(0), &first);
    EXPECT_EQ(editor->GetComponent(1), &second);
    // Components are numbered from 0 to PropCount() - 1 in the order of the selection, so with two
    // objects the index 2 is the first one out of range.
    EXPECT_THROW(editor->GetComponent(2), EListError);
    // The second probe's title is still empty at this point, so the two objects differ. What is
    // shown is the first object's value, not a blank for a mixed selection.
    EXPECT_EQ(editor->GetStrValue(), "shown");
    EXPECT_EQ(inspector.GetValue("Title"), "shown");

    inspector.SetValue("Title", "typed");
    // One entry per object, in the order of selection, shows that the setter ran exactly once on
    // each and that the field was not written behind its back.
    EXPECT_EQ(log, (std::vector<std::string> { "First:typed", "Second:typed" }));
    EXPECT_EQ(second.FTitle, "typed");
}

TEST(DesignerInspectorTest, ShowsWhatEverySelectedObjectPublishesWithOneEditor)
{
    std::vector<std::string> log;
    TProbe probe(nullptr, log);
    TProbe other(nullptr, log);
    TButton button(nullptr);
    TDesignRegistry registry;
    // The empty attribute set leaves out paMultiSelect. Count therefore gets this editor for a
    // single object and disappears as soon as two are selected, even if both are probes.
    registry.RegisterPropertyEditor(
        TypeInfoInteger(), &TProbe::StaticClass(), "", FixedValuesEditorClass({}));
    TObjectInspector inspector(registry);
    struct TCase {
        const char* Name;
        std::vector<TPersistent*> Selection;
        std::vector<std::string> Expected;
    };
    // A property is shown when each selected object publishes it and, for more than one object,
    // when its editor has paMultiSelect. For a probe with a button only Name remains: Title and
    // Count fail the first condition, and the button's own properties fail it from the other side.
    const TCase cases[] = {
        { "one object", { &probe },
            { "Name=TPropertyEditor", "Title=TPropertyEditor", "Count=TFixedValuesEditor" } },
        { "an editor without paMultiSelect hides its property", { &probe, &other },
            { "Name=TPropertyEditor", "Title=TPropertyEditor" } },
        { "only what both classes publish", { &probe, &button }, { "Name=TPropertyEditor" } },
        { "nothing selected", {}, {} },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        inspector.Select(c.Selection);
        EXPECT_EQ(EditorNames(inspector), c.Expected);
    }
    // TButton publishes no Title, so the property exists on the first object but is not shown. The
    // message has to name the class of that first object, TProbe.
    inspector.Select({ &probe, &button });
    try {
        inspector.CreateEditor("Title");
        // FAIL ends the test function with a recorded failure and does not throw EPropertyError,
        // so the handler below cannot take it for the expected error.
        FAIL() << "expected EPropertyError";
    } catch (const EPropertyError& e) {
        EXPECT_STREQ(e.what(), "Property TProbe.Title is not shown for the selection");
    }
}

TEST(DesignerInspectorTest, DropDownFollowsTheEditorsAttributes)
{
    std::vector<std::string> log;
    TProbe probe(nullptr, log);
    struct TCase {
        const char* Name;
        TPropertyAttributes Attributes;
        std::vector<std::string> Expected;
    };
    // The editor would offer its three values in each case. Without paValueList the inspector must
    // not show them, and paSortList orders the list after the editor has supplied it.
    const TCase cases[] = {
        { "no value list", {}, {} },
        { "in the editor's order", { paValueList }, { "beta", "Gamma", "alpha" } },
        { "sorted ignoring case", { paValueList, paSortList }, { "alpha", "beta", "Gamma" } },
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TDesignRegistry registry;
        // A null class with a property name: the registration applies to Title of whatever class
        // publishes it with the plain string type.
        registry.RegisterPropertyEditor(
            TypeInfoString(), nullptr, "Title", FixedValuesEditorClass(c.Attributes));
        TObjectInspector inspector(registry);
        inspector.Select({ &probe });
        EXPECT_EQ(inspector.GetValues("Title"), c.Expected);
    }
}

TEST(DesignerInspectorTest, RefusesToTypeIntoAReadOnlyValue)
{
    std::vector<std::string> log;
    TProbe probe(nullptr, log);
    TDesignRegistry registry;
    registry.RegisterPropertyEditor(
        TypeInfoString(), nullptr, "Title", FixedValuesEditorClass({ paReadOnly }));
    TObjectInspector inspector(registry);
    inspector.Select({ &probe });
    try {
        inspector.SetValue("Title", "typed");
        FAIL() << "expected EPropertyError";
    } catch (const EPropertyError& e) {
        EXPECT_STREQ(e.what(), "Property TProbe.Title is read-only");
    }
    // The refusal has to come before the setter is called; an error raised after the assignment
    // would leave "First"-style entries here.
    EXPECT_TRUE(log.empty());
}

// ---- TXKTLang in the designer

class TRegisteredTest : public ::testing::Test {
protected:
    // Runs once before the first test of a suite and fills the global registry, which keeps its
    // contents for the rest of the process. Suites derived from this class run it again, so
    // Register has to bear being repeated.
    static void SetUpTestSuite() { XKTLang::Register(); }
};

using TDesignerRegisterTest = TRegisteredTest;

TEST_F(TDesignerRegisterTest, PutsTXKTLangOnThePalettePageXKT)
{
    // A further call after the one in the suite's setup. The exact comparison below then shows
    // that TXKTLang is still listed only once on its page.
    XKTLang::Register();
    const std::vector<std::string> pages = DesignRegistry().PalettePages();
    // Only the presence of the page is checked, because the global registry is shared and other
    // pages may stand beside it.
    EXPECT_NE(std::find(pages.begin(), pages.end(), "XKT"), pages.end());
    EXPECT_EQ(DesignRegistry().PaletteComponents("XKT"),
        (std::vector<const TClassInfo*> { &TXKTLang::StaticClass() }));
    EXPECT_EQ(FindClass("TXKTLang"), &TXKTLang::StaticClass());
}

TEST_F(TDesignerRegisterTest, TheSelectorEditsActiveLanguageAndNothingElse)
{
    TForm form(nullptr);
    form.SetDesigning(true);
    TXKTLang* lang = Named<TXKTLang>(&form, "XKTLang1");
    // Both components are called XKTLang1, and component names are unique within one owner, so the
    // second needs a form of its own.
    TForm otherForm(nullptr);
    otherForm.SetDesigning(true);
    TXKTLang* derived = Named<TDerivedLang>(&otherForm, "XKTLang1");
    // Built without a registry, the inspector works on the global one that Register filled.
    TObjectInspector inspector;
    const std::vector<std::vector<TPersistent*>> selections { { lang }, { derived }, { lang, derived } };
    for (const auto& selection : selections) {
        SCOPED_TRACE(selection.back()->ClassName() + " of " + std::to_string(selection.size()));
        inspector.Select(selection);
        std::vector<std::string> expected;
        // The expectation is taken from TXKTLang's own property table, so a property published
        // later is covered at once, with the default editor. The same list is expected for the
        // derived class and for both objects together, which also shows that no property drops out
        // of a multiple selection.
        for (const TPropInfo* p : TXKTLang::StaticClass().AllProps())
            expected.push_back(
                p->Name + (p->Name == "ActiveLanguage" ? "=TLanguageSelector" : "=TPropertyEditor"));
        EXPECT_EQ(EditorNames(inspector), expected);
        // paSortList has to be absent, since the drop-down keeps the order of the language list,
        // and paMultiSelect has to be present, or ActiveLanguage would vanish when two components
        // are selected.
        EXPECT_EQ(inspector.CreateEditor("activelanguage")->GetAttributes(),
            (TPropertyAttributes { paValueList, paMultiSelect }));
    }
}

TEST_F(TDesignerRegisterTest, TheSelectorIsRegisteredForEveryTLanguagePropertyOfTheClassLine)
{
    TForm form(nullptr);
    form.SetDesigning(true);
    TObjectInspector inspector;
    inspector.Select({ Named<TTwoLanguageLang>(&form, "XKTLang1") });
    EXPECT_EQ(inspector.EditorClass("ActiveLanguage")->Name, "TLanguageSelector");
    // TXKTLang does not publish this property, so the registration cannot be tied to the name
    // ActiveLanguage. It matches by the TLanguage type and by the class line, which
    // TTwoLanguageLang belongs to.
    EXPECT_EQ(inspector.EditorClass("FallbackLanguage")->Name, "TLanguageSelector");
}

TEST_F(TDesignerRegisterTest, DropDownListsLanguagesOfTheFirstSelectedInListOrder)
{
    TForm form(nullptr);
    form.SetDesigning(true);
    TXKTLang* lang = Named<TXKTLang>(&form, "XKTLang1");
    TForm otherForm(nullptr);
    otherForm.SetDesigning(true);
    TXKTLang* other = Named<TXKTLang>(&otherForm, "XKTLang1");
    // This language belongs to the second selected component and must not turn up in any of the
    // lists below.
    other->Languages()->Add("Other");
    struct TCase {
        const char* Name;
        std::vector<std::string> Languages;
    };
    const TCase cases[] = {
        { "in order", { "English", "German", "Russian" } },
        { "not sorted", { "Russian", "english", "German" } },
        { "empty", {} },
    };
    TObjectInspector inspector;
    // The selection is made once and the language list is changed afterwards, so the values have
    // to be read from the component at each call; a list kept from the time of selection would
    // fail from the first case on.
    inspector.Select({ lang, other });
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        lang->Languages()->Clear();
        for (const std::string& l : c.Languages)
            lang->Languages()->Add(l);
        EXPECT_EQ(inspector.GetValues("ActiveLanguage"), c.Languages);
    }
}

TEST_F(TDesignerRegisterTest, DropDownOfAnotherClassIsAnInvalidCast)
{
    TLanguageHolder holder(nullptr);
    const TPropertyEditorClass* selector
        = DesignRegistry().FindPropertyEditor(TypeInfoLanguage(), TXKTLang::StaticClass(), "ActiveLanguage");
    ASSERT_NE(selector, nullptr);
    TObjectInspector inspector;
    inspector.Select({ &holder });
    // Name and type of the property fit the selector's registration and the class does not, so the
    // default editor answers.
    EXPECT_EQ(inspector.EditorClass("ActiveLanguage")->Name, "TPropertyEditor");

    // Someone registers the selector for a class outside TXKTLang's line.
    TDesignRegistry registry;
    registry.RegisterPropertyEditor(TypeInfoLanguage(), &TLanguageHolder::StaticClass(), "", *selector);
    TObjectInspector foreign(registry);
    // Select stands outside the try block, where an exception would fail the test. The cast error
    // therefore has to come from asking for the values, when the editor needs a TXKTLang and finds
    // a TLanguageHolder.
    foreign.Select({ &holder });
    try {
        foreign.GetValues("ActiveLanguage");
        FAIL() << "expected EInvalidCast";
    } catch (const EInvalidCast& e) {
        EXPECT_STREQ(e.what(), "Invalid class typecast");
    }
}

TEST_F(TDesignerRegisterTest, DropDownShowsAHandWrittenLanguageOnceLangFileIsAssignedAgain)
{
    TTempDir dir;
    const std::string path = dir.File("lang.ini");
    // German stands before English in the file, yet the list expected below starts with English:
    // the order of the sections does not carry over to the drop-down.
    WriteFile(
        path, "[German.MainForm]\r\nMainForm.C=Bearbeiten\r\n[English.MainForm]\r\nMainForm.C=Editor\r\n");
    TForm form(nullptr);
    form.SetDesigning(true);
    form.SetName("MainForm");
    TXKTLang* lang = Named<TXKTLang>(&form, "XKTLang1");
    // Scan is on before LangFile is assigned, and it is that assignment which then fills the
    // language list from the file's sections.
    lang->SetScan(true);
    TObjectInspector inspector;
    inspector.Select({ lang });
    inspector.SetValue("LangFile", path);
    EXPECT_EQ(inspector.GetValues("ActiveLanguage"), (std::vector<std::string> { "English", "German" }));

    // The old content is read completely before WriteFile is entered, so writing to the same path
    // does not lose it. The component gets no notice of the change, and the next line expects the
    // old list.
    WriteFile(path, xkttest::ReadFile(path) + "[French.MainForm]\r\nMainForm.C=Editeur\r\n");
    EXPECT_EQ(inspector.GetValues("ActiveLanguage"), (std::vector<std::string> { "English", "German" }));
    // The same path is assigned again, so the setter must not stop early because the value is
    // unchanged; otherwise French would never appear.
    inspector.SetValue("LangFile", path);
    EXPECT_EQ(
        inspector.GetValues("ActiveLanguage"), (std::vector<std::string> { "English", "French", "German" }));
}

// Two designed forms on one language file, both of their TXKTLang selected;
// each form starts in one language, then the developer edits a button's
// caption and enters a language in the inspector.
struct TSwitchCase {
    // Becomes part of the test's name in gtest, which takes letters, digits and underscores there,
    // and has to be unique among the cases.
    const char* Name;
    std::vector<std::string> Languages;
    // May be the same as Entered. Entering the language already shown must still store the edited
    // captions and apply the language.
    const char* Start;
    const char* Entered;
    // The button captions after the switch.
    const char* MainButton;
    const char* AboutButton;
};

// gtest finds this overload through the argument's namespace, so it has to stay in the same
// namespace as TSwitchCase.
void PrintTo(const TSwitchCase& c, std::ostream* os)
{
    *os << c.Name;
}

class TDesignerSwitchTest : public TRegisteredTest, public ::testing::WithParamInterface<TSwitchCase> {
protected:
    // Declared first because Path is built from it. Members are destroyed in reverse order, so the
    // directory also outlasts the forms that work on the file in it.
    TTempDir Dir;
    std::string Path = Dir.File("lang.ini");
    TForm MainForm { nullptr };
    TForm AboutForm { nullptr };
    TXKTLang* MainLang = nullptr;
    TXKTLang* AboutLang = nullptr;
    TButton* MainButton = nullptr;
    TButton* AboutButton = nullptr;

    void SetUp() override
    {
        // Both forms have an OkButton, with different texts in each section, so a component that
        // read or wrote the other form's section would show the wrong caption.
        WriteFile(Path,
            "[English.MainForm]\r\nMainForm.C=Editor\r\nOkButton.C=OK\r\n"
            "[German.MainForm]\r\nMainForm.C=Bearbeiten\r\nOkButton.C=Los\r\n"
            "[English.AboutForm]\r\nAboutForm.C=About\r\nOkButton.C=Close\r\n"
            "[German.AboutForm]\r\nAboutForm.C=Info\r\nOkButton.C=Fertig\r\n");
        SetUpForm(MainForm, "MainForm", MainLang, MainButton);
        SetUpForm(AboutForm, "AboutForm", AboutLang, AboutButton);
    }

    void SetUpForm(TForm& form, const char* name, TXKTLang*& lang, TButton*& button)
    {
        form.SetDesigning(true);
        form.SetName(name);
        lang = Named<TXKTLang>(&form, "XKTLang1");
        button = Named<TButton>(&form, "OkButton");
        // The file is set before the language, so that choosing the start language already has
        // sections to work with.
        lang->SetLngFile(Path);
        for (const std::string& l : GetParam().Languages)
            lang->Languages()->Add(l);
        lang->SetActiveLanguage(GetParam().Start);
    }

    // Opens the file anew at each call and so sees what is on disk, not what a component holds in
    // memory. The default text tells a missing key from an empty value.
    std::string Stored(const std::string& section, const std::string& key) const
    {
        return TIniFile(Path).ReadString(section, key, "(missing)");
    }
};

TEST_P(TDesignerSwitchTest, CapturesThenAppliesOnEverySelectedComponent)
{
    const TSwitchCase& c = GetParam();
    const std::string entered = std::string(c.Entered) + ".";
    // Stands for the developer's edits. They exist only in the buttons so far; the file still
    // holds the texts written in SetUp.
    MainButton->SetCaption("Okay");
    AboutButton->SetCaption("Done");
    // Entries of components a form does not own go when a language is applied.
    {
        // The entries are on disk once UpdateFile has run. Their disappearance later proves that
        // the language was really applied to both forms, even in the case where it was already the
        // active one.
        TIniFile ini(Path);
        ini.WriteString(entered + "MainForm", "Ghost.C", "Boo");
        ini.WriteString(entered + "AboutForm", "Ghost.C", "Boo");
        ini.UpdateFile();
    }
    TObjectInspector inspector;
    inspector.Select({ MainLang, AboutLang });
    EXPECT_EQ(inspector.GetValue("ActiveLanguage"), c.Start);

    inspector.SetValue("ActiveLanguage", c.Entered);

    const std::string start = std::string(c.Start) + ".";
    // The edits must be stored under the start language before the entered one is applied, or they
    // would be overwritten. With English to German, "Okay" goes to English.MainForm and the button
    // then shows "Los". With German to German, "Okay" replaces "Los" in German.MainForm and is
    // what gets applied, so the button keeps it.
    EXPECT_EQ(Stored(start + "MainForm", "OkButton.C"), "Okay");
    EXPECT_EQ(Stored(start + "AboutForm", "OkButton.C"), "Done");
    EXPECT_EQ(Stored(entered + "MainForm", "Ghost.C"), "(missing)");
    EXPECT_EQ(Stored(entered + "AboutForm", "Ghost.C"), "(missing)");
    // The form captions are the same in both cases because both enter German, and no test edits
    // them.
    EXPECT_EQ(MainForm.Caption(), "Bearbeiten");
    EXPECT_EQ(AboutForm.Caption(), "Info");
    EXPECT_EQ(MainButton->Caption(), c.MainButton);
    EXPECT_EQ(AboutButton->Caption(), c.AboutButton);
    EXPECT_EQ(MainLang->ActiveLanguage(), c.Entered);
    EXPECT_EQ(AboutLang->ActiveLanguage(), c.Entered);
}

INSTANTIATE_TEST_SUITE_P(Designer, TDesignerSwitchTest,
    ::testing::Values(TSwitchCase { "HandTypedNameWithEmptyList", {}, "English", "German", "Los", "Fertig" },
        // The captured edits are what the repeated language then applies.
        TSwitchCase { "NameAlreadyShown", { "English", "German" }, "German", "German", "Okay", "Done" }),
    [](const ::testing::TestParamInfo<TSwitchCase>& info) { return std::string(info.param.Name); });

} // namespace
