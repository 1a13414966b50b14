/*
 * Exercises the reading and writing of form text: a form is parsed from a string or a stored file,
 * its component tree is inspected, some values are changed, and the text written back is compared
 * with what went in. The central rule checked is that untouched text comes back byte for byte,
 * while a changed value replaces just its own lines. Small component classes defined at the top
 * log their construction, setter calls and Loaded into one shared event list, so a test that
 * compares that list clears it before reading. These classes are registered during static
 * initialisation, because the reader has to find them by the class names used in the form texts.
 * The later tests feed broken, truncated, mutated and oversized input and expect an EFormFileError
 * with an exact position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "vcl/ComCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/FormClasses.h"
#include "vcl/FormFiles.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

namespace {

// The one log the recording classes append to. It lives inside the function so that it is
// constructed on first use, whichever code asks first. Nothing empties it between tests, so a test
// that compares it must call clear() before it reads a form.
std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

// "L" while loading, "D" while designing.
std::string StateOf(const TComponent& c)
{
    // The bitwise & binds tighter than ?:, so the flag is tested before a letter is chosen. The
    // result has two characters in a fixed order: "L-" is loading at run time, "-D" is designing
    // but not loading, "LD" is both.
    return std::string(c.ComponentState() & csLoading ? "L" : "-") + (c.IsDesigning() ? "D" : "-");
}

// The position of a name in the list is its ordinal: rmOff is 0, rmOn is 1 and rmAuto is 2. Tests
// compare FMode with these numbers, so reordering the names changes their meaning.
const TTypeInfo& TypeInfoRecMode()
{
    static const TTypeInfo info { TTypeKind::tkEnumeration, "TRecMode", { "rmOff", "rmOn", "rmAuto" }, {},
        nullptr };
    return info;
}

// The position of a name is its bit number in the stored integer: rsBold is bit 0, rsItalic bit 1
// and rsUnderline bit 2. [rsBold, rsUnderline] is therefore 0b101, and 0b110 is written as
// [rsItalic, rsUnderline].
const TTypeInfo& TypeInfoRecStyles()
{
    static const TTypeInfo info { TTypeKind::tkSet, "TRecStyles", { "rsBold", "rsItalic", "rsUnderline" }, {},
        nullptr };
    return info;
}

// Records its construction, each setter call with the state at that moment,
// and Loaded. Its Version, like the localisation component's, discards
// what it is given.
class TRecorder : public TComponent {
    VCL_CLASS(TRecorder)
public:
    // Both owned objects are created here, before any property is read, because the reader fills a
    // string list in place through Items() instead of handing over a new one.
    explicit TRecorder(TComponent* owner)
        : TComponent(owner)
        , FItems(std::make_unique<TStringList>())
        , FSections(std::make_unique<THeaderSections>())
    {
    }
    // The entry carries no name, so two recorders leave identical entries. In a plain read it is
    // "create --": the loading flag is not yet set at this point, though a designing flag already
    // is.
    void AfterConstruction() override { Events().push_back("create " + StateOf(*this)); }
    // The title doubles as a switch for what happens here, which lets a form text choose the
    // behaviour. The entry is logged before the title is examined, so a Loaded that throws has
    // still left its trace.
    void Loaded() override
    {
        TComponent::Loaded();
        Events().push_back(Name() + ".Loaded");
        // Makes loading fail after the properties were read successfully. The LoadedRaises case
        // expects the reader to turn this into an error placed at the object's header.
        if (FTitle == "unloadable")
            throw Exception("nothing to load");
        // Changes a published value behind the file's back: a Count of 1 in the text becomes 2 in
        // the object. The writer must not mistake that for a change made by the program.
        if (FTitle == "counted")
            ++FCount;
    }

    // The list stays owned by the recorder, so the pointer is valid only as long as the component
    // is. The same holds for Sections().
    TStrings* Items() const { return FItems.get(); }
    THeaderSections* Sections() const { return FSections.get(); }

    // These fields are public so that tests can read and change the values behind the properties
    // directly, without going through a setter and adding an entry to the log.
    std::string FTitle;
    bool FEnabled = false;
    int FCount = 0;
    int FMode = 0;
    int FStyles = 0;
    double FRatio = 0;
    TFontCharset FCharset = DEFAULT_CHARSET;
    // Keeps this initial value, since the Version setter never stores into it. Reading '1.0' from
    // a form thus leaves the property at "2.0".
    std::string FVersion = "2.0";
    // An event property is kept as the handler's name in text form. Rec1Change is read as
    // "Rec1Change", and nil as an empty string.
    std::string FOnChange;

private:
    // Builds entries such as "Rec1.Title=first L-". The component's name is part of the entry, so
    // it must be set before the first property is assigned.
    void Record(const std::string& prop, const std::string& value)
    {
        Events().push_back(Name() + "." + prop + "=" + value + " " + StateOf(*this));
    }
    // The call is logged before the value is judged, so a refused title appears in the log
    // although FTitle keeps its former value. The exception text ends up in the reader's message
    // as "error reading R.Title: titles may not refuse".
    void SetTitle(const std::string& value)
    {
        Record("Title", value);
        if (value == "refuse")
            throw Exception("titles may not refuse");
        FTitle = value;
    }
    void SetEnabled(bool value)
    {
        Record("Enabled", value ? "True" : "False");
        FEnabled = value;
    }
    // Logs the fixed word "setter" rather than the contents, so a test can look for the mere fact
    // that this was called. Reading a form is expected to fill the existing list and never to come
    // through here.
    void SetItems(const TStrings& value)
    {
        Record("Items", "setter");
        FItems->Assign(value);
    }
    // Logs the value and drops it. The property then differs from the file text right after
    // reading, which is the situation ASetterThatDiscardsItsValueKeepsTheFileText needs.
    void SetVersion(const std::string& value) { Record("Version", value); }

    std::unique_ptr<TStringList> FItems;
    std::unique_ptr<THeaderSections> FSections;
};

// Describes the published properties by name, type and access. Properties listed with a setter,
// such as Title, Items, Enabled and Version, leave log entries when they are read, whereas those
// bound to a field alone, such as Count or Mode, change without a trace.
const TClassInfo& TRecorder::StaticClass()
{
    // The floating-point property gets its two accessors by hand. Their static_casts are valid
    // only for a TRecorder, which holds because this description is used in TRecorder's class info
    // and nowhere else.
    TPropInfo ratio = props::Named("Ratio", TypeInfoDouble());
    ratio.GetFloat = [](const TPersistent& o) { return static_cast<const TRecorder&>(o).FRatio; };
    ratio.SetFloat = [](TPersistent& o, double v) { static_cast<TRecorder&>(o).FRatio = v; };
    // A function-local static is initialised once, on the first call. Asking for
    // TComponent::StaticClass() inside the initialiser makes sure the parent's description exists
    // before this one refers to it.
    static const TClassInfo info("TRecorder", &TComponent::StaticClass(),
        {
            props::String<TRecorder>("Title", &TRecorder::FTitle, &TRecorder::SetTitle),
            props::Object<TRecorder, TStrings>("Items", &TRecorder::Items, &TRecorder::SetItems),
            props::Ordinal<TRecorder, bool>(
                "Enabled", &TRecorder::FEnabled, TypeInfoBoolean(), &TRecorder::SetEnabled),
            props::Ordinal<TRecorder, int>("Count", &TRecorder::FCount, TypeInfoInteger()),
            props::Ordinal<TRecorder, int>("Mode", &TRecorder::FMode, TypeInfoRecMode()),
            props::Ordinal<TRecorder, int>("Styles", &TRecorder::FStyles, TypeInfoRecStyles()),
            std::move(ratio),
            props::Ordinal<TRecorder, TFontCharset>("Charset", &TRecorder::FCharset, TypeInfoFontCharset()),
            props::Object<TRecorder, THeaderSections>("Sections", &TRecorder::Sections),
            props::String<TRecorder>("Version", &TRecorder::FVersion, &TRecorder::SetVersion),
            props::String<TRecorder>("OnChange", &TRecorder::FOnChange, nullptr, TypeInfoMethod()),
        },
        FactoryOf<TRecorder>());
    return info;
}

// Lets a test see when the root's Loaded runs compared with that of its components. It publishes
// no properties of its own and logs only Loaded, so its construction leaves no entry.
class TRecordingForm : public TForm {
    VCL_CLASS(TRecordingForm)
public:
    using TForm::TForm;
    void Loaded() override
    {
        TForm::Loaded();
        Events().push_back(Name() + ".Loaded");
    }
};

const TClassInfo& TRecordingForm::StaticClass()
{
    static const TClassInfo info("TRecordingForm", &TForm::StaticClass(), {}, FactoryOf<TRecordingForm>());
    return info;
}

// Refuses to be the second of its kind on an owner, as the localisation component does.
class TLoner : public TComponent {
    VCL_CLASS(TLoner)
public:
    using TComponent::TComponent;
    // Counts the TLoner objects in the owner's list, which already includes this one: the first
    // finds 1 and passes, the second finds 2 and throws. It needs an owner, because the owner's
    // list is what it walks.
    void AfterConstruction() override
    {
        int count = 0;
        // The comparison yields 0 or 1, which is added to the count, so components of other
        // classes add nothing.
        for (int i = 0; i < Owner()->ComponentCount(); ++i)
            count += dynamic_cast<TLoner*>(Owner()->Components(i)) != nullptr;
        if (count > 1)
            throw Exception("Only single instance of " + ClassName() + " is permitted to exist on form");
    }
};

const TClassInfo& TLoner::StaticClass()
{
    static const TClassInfo info("TLoner", &TComponent::StaticClass(), {}, FactoryOf<TLoner>());
    return info;
}

// The constant exists for its initialiser, which registers the classes before the tests run.
// Without it TRecorder, TRecordingForm and TLoner would be unknown names to the reader, and none
// of their setters or Loaded methods would take part.
const bool FixturesRegistered = [] {
    RegisterStandardClasses();
    RegisterClass(TRecorder::StaticClass());
    RegisterClass(TRecordingForm::StaticClass());
    RegisterClass(TLoner::StaticClass());
    return true;
}();

// Parses under the fixed name "test.dfm", which reappears in error messages and is spelled out in
// the test that checks a refused write.
std::unique_ptr<TFormFile> Read(const std::string& text, const TFormReadOptions& options = {})
{
    return TFormFile::Parse(text, "test.dfm", options);
}

// Searches the file's components across all owners, including those inside frames, and takes the
// first match in file order. Where a form and a frame both have a Button1, use FindComponent on
// the intended owner instead.
template <class T> T& Get(const TFormFile& file, const std::string& name)
{
    for (TComponent* c : file.FileComponents())
        if (c->Name() == name)
            return As<T>(c);
    // A missing name raises an exception instead of returning null, so the test fails with the
    // name in the message rather than crashing on the reference.
    throw std::runtime_error("no component " + name);
}

// Each piece keeps its line break, so joining the pieces gives the original text again. The
// remainder after the last break is pushed too, even when empty: "a\nb\n" becomes "a\n", "b\n" and
// "".
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The length nl + 1 - start takes in the '\n' itself. A CR LF text is split at the '\n' as
    // well, so its lines end in "\r\n" and a changed line break counts as a changed line.
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        lines.push_back(text.substr(start, nl + 1 - start));
    lines.push_back(text.substr(start));
    return lines;
}

// The lines of `after` that differ from `before`, which has as many lines.
std::vector<std::string> ChangedLines(const std::string& before, const std::string& after)
{
    // Lines are compared by position. One inserted or removed line would shift all that follow, so
    // this suits only changes that keep the number of lines; edits that alter it are compared as
    // whole texts elsewhere.
    std::vector<std::string> a = SplitLines(before), b = SplitLines(after);
    // An unequal line count is reported but does not stop the function, which is why the loop
    // below runs only to the shorter of the two lengths.
    EXPECT_EQ(a.size(), b.size());
    std::vector<std::string> changed;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] != b[i])
            changed.push_back(b[i]);
    return changed;
}

// ---- Ownership and parenthood

TEST(FormFileTest, EveryNestedObjectIsOwnedByTheRootInFileOrder)
{
    auto file = Read(R"(object Form1: TForm
  object Panel1: TPanel
    object Button1: TButton
    end
    object GroupBox1: TGroupBox
      object CheckBox1: TCheckBox
      end
    end
  end
  object Label1: TLabel
  end
end
)");
    TComponent* root = file->Root();
    EXPECT_EQ(root->ClassName(), "TForm");
    EXPECT_EQ(root->Name(), "Form1");
    std::vector<std::string> owned;
    // Ownership is flat although the text is nested: CheckBox1 sits three levels down and still
    // has the form as its owner. The order is that of the headers in the text, a container before
    // its contents.
    for (int i = 0; i < root->ComponentCount(); ++i) {
        owned.push_back(root->Components(i)->Name());
        EXPECT_EQ(root->Components(i)->Owner(), root);
    }
    EXPECT_EQ(owned, (std::vector<std::string> { "Panel1", "Button1", "GroupBox1", "CheckBox1", "Label1" }));
    // Five owned components and the root itself make six. The root comes first, because its header
    // does.
    ASSERT_EQ(file->FileComponents().size(), 6u);
    EXPECT_EQ(file->FileComponents().front(), root);
}

// Parenthood follows the nesting, unlike ownership, which stays with the form. Both are checked on
// Edit1: its parent is Sheet1 and its owner is the form.
TEST(FormFileTest, ControlsGetTheWindowedControlTheyAreNestedInAsParent)
{
    auto file = Read(R"(object Form1: TForm
  object Panel1: TPanel
    object Button1: TButton
    end
    object GroupBox1: TGroupBox
      object CheckBox1: TCheckBox
      end
    end
    object Label1: TLabel
    end
  end
  object Pages: TPageControl
    object Sheet1: TTabSheet
      object Edit1: TEdit
      end
    end
  end
end
)");
    auto& form = As<TForm>(file->Root());
    auto& panel = Get<TPanel>(*file, "Panel1");
    auto& group = Get<TGroupBox>(*file, "GroupBox1");
    EXPECT_EQ(panel.Parent(), &form);
    EXPECT_EQ(Get<TButton>(*file, "Button1").Parent(), &panel);
    EXPECT_EQ(group.Parent(), &panel);
    EXPECT_EQ(Get<TCheckBox>(*file, "CheckBox1").Parent(), &group);
    // A label can be a child of the panel but is never a parent itself, so only its own Parent()
    // is of interest here.
    EXPECT_EQ(Get<TLabel>(*file, "Label1").Parent(), &panel);
    // The palette's page control and its sheets are windowed controls too.
    auto* sheet = dynamic_cast<TWinControl*>(file->Root()->FindComponent("Sheet1"));
    // Stops the test here if the sheet is missing or is not a windowed control, since the next
    // line dereferences the pointer.
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->Parent(), file->Root()->FindComponent("Pages"));
    EXPECT_EQ(Get<TEdit>(*file, "Edit1").Parent(), sheet);
    EXPECT_EQ(Get<TEdit>(*file, "Edit1").Owner(), &form);
    EXPECT_EQ(form.Parent(), nullptr);
}

// Menu items form a tree of their own beside the ownership list. File1 and Help1 land in the
// menu's Items, and the three items nested in File1 become its children in file order.
TEST(FormFileTest, MenuItemsAreAddedToTheirMenuOrItem)
{
    auto file = Read(R"(object Form1: TForm
  object MainMenu1: TMainMenu
    object File1: TMenuItem
      Caption = '&File'
      object Open1: TMenuItem
        Caption = '&Open'
      end
      object N1: TMenuItem
        Caption = '-'
      end
      object Exit1: TMenuItem
        Caption = 'E&xit'
      end
    end
    object Help1: TMenuItem
      Caption = '&Help'
    end
  end
end
)");
    auto& menu = Get<TMainMenu>(*file, "MainMenu1");
    // Fatal, like the count check on File1 below, because the lines that follow index into the
    // list.
    ASSERT_EQ(menu.Items()->Count(), 2);
    TMenuItem* fileItem = menu.Items()->Items(0);
    EXPECT_EQ(fileItem->Name(), "File1");
    EXPECT_EQ(menu.Items()->Items(1)->Caption(), "&Help");
    ASSERT_EQ(fileItem->Count(), 3);
    EXPECT_EQ(fileItem->Items(0)->Caption(), "&Open");
    EXPECT_EQ(fileItem->Items(1)->Caption(), "-");
    EXPECT_EQ(fileItem->Items(2)->Name(), "Exit1");
    // Being a child of File1 does not make the item owned by it: the form owns nested menu items
    // just as it owns nested controls.
    for (int i = 0; i < fileItem->Count(); ++i)
        EXPECT_EQ(fileItem->Items(i)->Owner(), file->Root());
}

// An inline object starts a new owner, so names need to be unique only within it. Button1 can
// therefore occur both on the form and in Frame1, and the nested frame Inner in turn owns Edit1.
TEST(FormFileTest, AnInlineFrameOwnsWhatIsNestedInIt)
{
    auto file = Read(R"(object Form1: TForm
  object Before: TButton
  end
  inline Frame1: TFrameSearch
    Left = 8
    inherited Panel1: TPanel [0]
      inherited Button1: TButton
        Caption = 'Go'
      end
    end
    inline Inner: TFrameInner
      inherited Edit1: TEdit
      end
    end
  end
  object Button1: TButton
  end
end
)");
    TComponent* root = file->Root();
    auto& frame = Get<TFrame>(*file, "Frame1");
    EXPECT_EQ(frame.ClassName(), "TFrameSearch");
    EXPECT_EQ(frame.Owner(), root);
    EXPECT_EQ(frame.Parent(), root);
    // The same name on the form and in the frame: each owner has its own names.
    auto& frameButton = As<TButton>(frame.FindComponent("Button1"));
    EXPECT_EQ(frameButton.Caption(), "Go");
    EXPECT_EQ(frameButton.Parent(), frame.FindComponent("Panel1"));
    ASSERT_NE(root->FindComponent("Button1"), nullptr);
    EXPECT_NE(root->FindComponent("Button1"), &frameButton);
    auto& inner = As<TFrame>(frame.FindComponent("Inner"));
    EXPECT_EQ(inner.FindComponent("Edit1")->Owner(), &inner);
    EXPECT_EQ(As<TEdit>(inner.FindComponent("Edit1")).Parent(), &inner);

    std::vector<std::string> owned;
    for (int i = 0; i < root->ComponentCount(); ++i)
        owned.push_back(root->Components(i)->Name());
    // The form owns only what stands directly under it here; nothing from inside the frame shows
    // up in this list.
    EXPECT_EQ(owned, (std::vector<std::string> { "Before", "Frame1", "Button1" }));
    // Panel1, Button1 and Inner make three. Edit1 is not counted, because it belongs to Inner.
    EXPECT_EQ(frame.ComponentCount(), 3);
}

// ---- Setters, lists, Loaded

TEST(FormFileTest, PropertiesGoThroughTheirSettersInFileOrderAndLoadedFollowsAll)
{
    // Other tests create recorders too, so entries left by them must be removed before the
    // comparison with an exact list.
    Events().clear();
    auto file = Read(R"(object Form1: TRecordingForm
  object Rec1: TRecorder
    Title = 'first'
    Items.Strings = (
      'one'
      'two')
    Enabled = True
    Version = '1.0'
  end
  object Rec2: TRecorder
    Enabled = False
    Title = 'second'
  end
end
)");
    // The order carries the rules. Creation precedes the properties, which arrive in the order of
    // the text, so Rec2 gets Enabled before Title. The Loaded calls come after both objects are
    // complete, root first. Items leaves no entry, because its strings go straight into the
    // existing list.
    EXPECT_EQ(Events(),
        (std::vector<std::string> {
            "create --",
            "Rec1.Title=first L-",
            "Rec1.Enabled=True L-",
            "Rec1.Version=1.0 L-",
            "create --",
            "Rec2.Enabled=False L-",
            "Rec2.Title=second L-",
            "Form1.Loaded",
            "Rec1.Loaded",
            "Rec2.Loaded",
        }));
    auto& rec1 = Get<TRecorder>(*file, "Rec1");
    EXPECT_EQ(rec1.FTitle, "first");
    EXPECT_TRUE(rec1.FEnabled);
    EXPECT_EQ(rec1.Items()->Text(), "one\r\ntwo\r\n");
    // The loading flag must be gone from every component once the read has returned, the form
    // included.
    for (TComponent* c : file->FileComponents())
        EXPECT_EQ(StateOf(*c), "--") << c->Name();
}

// The first option switches designing on. It must already be visible in AfterConstruction, before
// any property, and must also reach components inside an inline frame.
TEST(FormFileTest, DesigningMarksEveryComponentFromItsConstructionOn)
{
    Events().clear();
    auto file = Read(R"(object Form1: TForm
  inline Frame1: TSomeFrame
    object Rec1: TRecorder
      Title = 'x'
    end
  end
end
)",
        TFormReadOptions { true, std::nullopt });
    // "-D" at creation turns into "LD" while the title is set. The frame itself writes no entries,
    // since its class is not one of the recording ones.
    EXPECT_EQ(Events(), (std::vector<std::string> { "create -D", "Rec1.Title=x LD", "Rec1.Loaded" }));
    for (TComponent* c : file->FileComponents())
        EXPECT_TRUE(c->IsDesigning()) << c->Name();
}

TEST(FormFileTest, TStringsAreFilledInPlace)
{
    Events().clear();
    auto file = Read(R"(object Form1: TForm
  object Rec1: TRecorder
    Items.Strings = (
      'Name=Value'
      ''
      'a' +
        'b'#9'c')
  end
  object Combo: TComboBox
    Items.Strings = (
      'only')
  end
end
)");
    auto& rec = Get<TRecorder>(*file, "Rec1");
    // The text shows four quoted lines but three strings: the '+' joins 'a' with the line after
    // it, giving "ab\tc", where #9 is the tab. The empty string '' counts as an entry.
    ASSERT_EQ(rec.Items()->Count(), 3);
    EXPECT_EQ(rec.Items()->Values("Name"), "Value");
    EXPECT_EQ(rec.Items()->Strings(1), "");
    EXPECT_EQ(rec.Items()->Strings(2), "ab\tc");
    // Looks for the exact entry SetItems would have written while loading. A count of 0 shows that
    // the list was not assigned through its setter.
    EXPECT_EQ(std::count(Events().begin(), Events().end(), "Rec1.Items=setter L-"), 0);
    EXPECT_EQ(Get<TComboBox>(*file, "Combo").Items()->Text(), "only\r\n");
}

// The two recorders cover alternative spellings of the same kinds of value. $FF is read as 255,
// RMON matches rmOn regardless of case and gives 1, an empty set is 0, and a charset may be a name
// or a plain number.
TEST(FormFileTest, OrdinalFloatAndSetPropertiesTakeTheirTextForms)
{
    auto file = Read(R"(object Form1: TForm
  object Rec1: TRecorder
    Count = -42
    Mode = rmAuto
    Styles = [rsBold, rsUnderline]
    Ratio = 1.5
    Charset = RUSSIAN_CHARSET
    OnChange = Rec1Change
  end
  object Rec2: TRecorder
    Count = $FF
    Mode = RMON
    Styles = []
    Ratio = 2
    Charset = 238
    OnChange = nil
  end
end
)");
    auto& rec1 = Get<TRecorder>(*file, "Rec1");
    EXPECT_EQ(rec1.FCount, -42);
    EXPECT_EQ(rec1.FMode, 2);
    // rsBold is bit 0 and rsUnderline bit 2, so the set becomes 1 + 4 = 5.
    EXPECT_EQ(rec1.FStyles, 0b101);
    EXPECT_EQ(rec1.FRatio, 1.5);
    EXPECT_EQ(rec1.FCharset, RUSSIAN_CHARSET);
    EXPECT_EQ(rec1.FOnChange, "Rec1Change");
    auto& rec2 = Get<TRecorder>(*file, "Rec2");
    EXPECT_EQ(rec2.FCount, 255);
    EXPECT_EQ(rec2.FMode, 1);
    EXPECT_EQ(rec2.FStyles, 0);
    EXPECT_EQ(rec2.FRatio, 2.0);
    EXPECT_EQ(rec2.FCharset, EASTEUROPE_CHARSET);
    EXPECT_EQ(rec2.FOnChange, "");
}

// Unchanged values keep the file's spelling, here $10, 1.50 and 204. Once changed, they are
// written in one standard form: 17 in decimal, rmAuto and GREEK_CHARSET by name, and the set's
// elements in the order of their bits.
TEST(FormFileTest, ChangedOrdinalFloatAndSetValuesAreWrittenByName)
{
    std::string text = "object Form1: TForm\n"
                       "  object Rec1: TRecorder\n"
                       "    Count = $10\n"
                       "    Mode = rmOn\n"
                       "    Styles = []\n"
                       "    Ratio = 1.50\n"
                       "    Charset = 204\n"
                       "  end\n"
                       "end\n";
    auto file = Read(text);
    EXPECT_EQ(file->Write(), text);
    auto& rec = Get<TRecorder>(*file, "Rec1");
    // The fields are assigned directly, with no setter or notification involved, so the writer has
    // to discover the changes by looking at the current property values.
    rec.FCount = 17;
    rec.FMode = 2;
    rec.FStyles = 0b110;
    rec.FRatio = 0.25;
    rec.FCharset = GREEK_CHARSET;
    EXPECT_EQ(file->Write(),
        "object Form1: TForm\n"
        "  object Rec1: TRecorder\n"
        "    Count = 17\n"
        "    Mode = rmAuto\n"
        "    Styles = [rsItalic, rsUnderline]\n"
        "    Ratio = 0.25\n"
        "    Charset = GREEK_CHARSET\n"
        "  end\n"
        "end\n");
}

TEST(FormFileTest, ASetterThatDiscardsItsValueKeepsTheFileText)
{
    std::string text = "object Form1: TForm\n  object Rec1: TRecorder\n    Version = '1.0'\n  end\nend\n";
    auto file = Read(text);
    // The object says "2.0" while the file says '1.0'. The writer may not take this difference for
    // a change, or every such property would be rewritten on the first save.
    EXPECT_EQ(GetStrProp(Get<TRecorder>(*file, "Rec1"), "Version"), "2.0");
    EXPECT_EQ(file->Write(), text);
}

// ---- String syntax

struct TStringCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores. The same applies to the names in the other case tables.
    const char* Name;
    std::string Literal;
    std::string Value;
};

class FormFileStringTest : public testing::TestWithParam<TStringCase> { };

// The literal is placed after "Caption = " and may itself span several lines. Besides the value,
// the test checks that the literal is written back exactly as spelled, even where a shorter
// spelling of the same value exists.
TEST_P(FormFileStringTest, ReadsTheValue)
{
    const TStringCase& c = GetParam();
    auto file = Read("object Form1: TForm\n  Caption = " + c.Literal + "\nend\n");
    EXPECT_EQ(As<TForm>(file->Root()).Caption(), c.Value);
    EXPECT_EQ(file->Write(), file->Text());
}

// Codes after # are UTF-16 units and are stored as UTF-8: #233 gives C3 A9. A surrogate pair is
// joined, so #55357#56832 is 0x10000 + 61 * 1024 + 512 = U+1F600, or F0 9F 98 80. Bytes inside
// quotes are copied as they are, valid UTF-8 or not. The value with a NUL needs an explicit length
// of 3, and the "e" stands in a literal of its own because it would otherwise be taken as part of
// the hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(FormFileTest, FormFileStringTest,
    testing::Values(TStringCase { "Plain", "'Hello'", "Hello" }, TStringCase { "Empty", "''", "" },
        TStringCase { "DoubledQuote", "'don''t'", "don't" }, TStringCase { "OnlyAQuote", "''''", "'" },
        TStringCase { "CodesBetweenPieces", "'a'#13#10'b'", "a\r\nb" },
        TStringCase { "CodesOnly", "#72#105", "Hi" }, TStringCase { "HexadecimalCode", "#$41'B'", "AB" },
        TStringCase { "NulCode", "'a'#0'b'", std::string("a\0b", 3) },
        TStringCase { "PlusContinuation", "'abc' +\n    'def'", "abcdef" },
        TStringCase { "PlusBetweenCodes", "'a' +\n    #13#10 +\n    'b'", "a\r\nb" },
        TStringCase { "PlusOnOneLine", "'a' + 'b'", "ab" },
        TStringCase { "CrLfBetweenPieces", "'a' +\r\n  'b'", "ab" },
        TStringCase { "Latin1Code", "#233't'#233", "\xC3\xA9t\xC3\xA9" },
        TStringCase { "Code128", "#128", "\xC2\x80" },
        TStringCase { "CyrillicCodes", "#1055#1088#1080", "\xD0\x9F\xD1\x80\xD0\xB8" },
        TStringCase { "EuroSign", "#8364", "\xE2\x82\xAC" },
        TStringCase { "LastBmpCode", "#65535", "\xEF\xBF\xBF" },
        TStringCase { "SurrogatePair", "#55357#56832", "\xF0\x9F\x98\x80" },
        TStringCase { "RawUtf8StaysBytes",
            "'Gr\xC3\xBC\xC3\x9F"
            "e'",
            "Gr\xC3\xBC\xC3\x9F"
            "e" },
        TStringCase { "RawAnsiStaysBytes", "'\xE9t\xE9'", "\xE9t\xE9" }),
    [](const testing::TestParamInfo<TStringCase>& info) { return std::string(info.param.Name); });

// The expected text starts directly after the '=' and so includes the following space. That
// matters for long values, where the space is followed by a line break instead of a quote.
struct TWriteCase {
    const char* Name;
    std::string Value;
    std::string Written; // after "Caption ="
};

class FormFileWriteStringTest : public testing::TestWithParam<TWriteCase> { };

// Replaces a known caption so that the writer must produce the literal itself. Reading the result
// again proves that the spelling chosen still means the same value.
TEST_P(FormFileWriteStringTest, WritesTheValueAsTheIdeDoes)
{
    const TWriteCase& c = GetParam();
    auto file = Read("object Form1: TForm\n  Caption = 'before'\nend\n");
    As<TForm>(file->Root()).SetCaption(c.Value);
    std::string written = file->Write();
    EXPECT_EQ(written, "object Form1: TForm\n  Caption =" + c.Written + "\nend\n");
    auto again = Read(written);
    EXPECT_EQ(As<TForm>(again->Root()).Caption(), c.Value);
}

// Printable ASCII goes in quotes and other characters as # codes, except that bytes which are not
// valid UTF-8 stay raw. A piece holds at most 64 characters, counted as characters and not bytes:
// 63 letters and two Cyrillic ones make 65, so the second #1055 moves to a new line. A value of
// exactly 64 stays on the property's line, while a longer one starts on the line below.
INSTANTIATE_TEST_SUITE_P(FormFileTest, FormFileWriteStringTest,
    testing::Values(TWriteCase { "Ascii", "Hello, world", " 'Hello, world'" },
        TWriteCase { "Empty", "", " ''" }, TWriteCase { "Quote", "it's", " 'it''s'" },
        TWriteCase { "LineBreak", "a\r\nb", " 'a'#13#10'b'" }, TWriteCase { "TrailingTab", "x\t", " 'x'#9" },
        TWriteCase { "OnlyCodes", "\r\n", " #13#10" }, TWriteCase { "Delete", "\x7F", " #127" },
        TWriteCase { "Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8!", " #1055#1088#1080'!'" },
        TWriteCase { "OutsideTheBmp", "\xF0\x9F\x98\x80", " #55357#56832" },
        TWriteCase { "NotUtf8StaysBytes", "\xE9t\xE9", " '\xE9t\xE9'" },
        TWriteCase { "LongSplitIntoPieces", std::string(64, 'a') + std::string(6, 'b'),
            " \n    '" + std::string(64, 'a') + "' +\n    'bbbbbb'" },
        TWriteCase { "PiecesCountCharacters", std::string(63, 'a') + "\xD0\x9F\xD0\x9F",
            " \n    '" + std::string(63, 'a') + "'#1055 +\n    #1055" },
        TWriteCase { "ExactlyOnePiece", std::string(64, 'z'), " '" + std::string(64, 'z') + "'" }),
    [](const testing::TestParamInfo<TWriteCase>& info) { return std::string(info.param.Name); });

// ---- Collections and binary data

TEST(FormFileTest, CollectionItemsAreReadIntoTheCollection)
{
    auto file = Read(R"(object Form1: TForm
  object Header: THeaderControl
    Sections = <
      item
        ImageIndex = -1
        Text = 'Name'
        Width = 120
      end
      item
        Text = 'Size'
      end>
  end
  object Status: TStatusBar
    Panels = <>
    SimpleText = 'Ready'
  end
end
)");
    THeaderSections* sections = Get<THeaderControl>(*file, "Header").Sections();
    ASSERT_EQ(sections->Count(), 2);
    EXPECT_EQ(sections->Items(0)->Text(), "Name");
    // Width is fetched through its property description, which also shows that collection items
    // publish properties the way components do.
    EXPECT_EQ(GetOrdProp(*sections->Items(0), *GetPropInfo(*sections->Items(0), "Width")), 120);
    EXPECT_EQ(sections->Items(1)->Text(), "Size");
    auto& status = Get<TStatusBar>(*file, "Status");
    // The empty listing <> is a valid collection with no items, not a missing value.
    EXPECT_EQ(status.Panels()->Count(), 0);
    EXPECT_EQ(status.SimpleText(), "Ready");
    EXPECT_EQ(file->Write(), file->Text());
}

// With the number of items unchanged, items are matched by position and edited in place. That
// keeps the ImageIndex line, which a full rewrite of the collection would lose.
TEST(FormFileTest, AChangedItemChangesOnlyItsLine)
{
    auto file = Read(R"(object Form1: TForm
  object Header: THeaderControl
    Sections = <
      item
        ImageIndex = -1
        Text = 'Name'
        Width = 120
      end
      item
        Width = 60
      end>
  end
end
)");
    THeaderSections* sections = Get<THeaderControl>(*file, "Header").Sections();
    sections->Items(0)->SetText("Nom");
    // The second item has no Text line in the file, so one is added to it, above its Width.
    sections->Items(1)->SetText("Taille");
    EXPECT_EQ(file->Write(), R"(object Form1: TForm
  object Header: THeaderControl
    Sections = <
      item
        ImageIndex = -1
        Text = 'Nom'
        Width = 120
      end
      item
        Text = 'Taille'
        Width = 60
      end>
  end
end
)");
}

// Adding or removing an item gives up the line-by-line matching and writes the collection from its
// live items. The ImageIndex line disappears with the old text, and the new item is listed with a
// Width of 50 that the test never set. The Hint after the collection is untouched.
TEST(FormFileTest, ACollectionWithAnotherItemCountIsWrittenWhole)
{
    auto file = Read(R"(object Form1: TForm
  object Header: THeaderControl
    Sections = <
      item
        ImageIndex = -1
        Text = 'Name'
        Width = 120
      end>
    Hint = 'h'
  end
end
)");
    THeaderSections* sections = Get<THeaderControl>(*file, "Header").Sections();
    sections->Add()->SetText("Size");
    EXPECT_EQ(file->Write(), R"(object Form1: TForm
  object Header: THeaderControl
    Sections = <
      item
        Text = 'Name'
        Width = 120
      end
      item
        Text = 'Size'
        Width = 50
      end>
    Hint = 'h'
  end
end
)");
    sections->Clear();
    // An emptied collection is written as <>. The property is not dropped, and the line after it
    // stays where it was.
    EXPECT_NE(file->Write().find("    Sections = <>\n    Hint = 'h'\n"), std::string::npos);
}

// The platform reads a collection listed twice into its last listing: the
// earlier one is kept as text, whether the collection changes or not.
struct TTwiceListedCase {
    const char* Name;
    std::string First;
    std::string Last;
};

class FormFileTwiceListedTest : public testing::TestWithParam<TTwiceListedCase> { };

// An empty argument gives "Sections = <>". Otherwise the items must begin with a line break,
// because they follow the '<' directly.
std::string SectionsListing(const std::string& items)
{
    return "    Sections = <" + items + ">\n";
}

// The first listing must survive word for word even after an item is added, and the new item must
// go into the last one. Reading the result again then gives the same number of items as the live
// collection.
TEST_P(FormFileTwiceListedTest, TheFirstListingIsKeptAndTheLastHoldsTheItems)
{
    const TTwiceListedCase& c = GetParam();
    const std::string head = "object Form1: TForm\n  object Header: THeaderControl\n";
    const std::string tail = "  end\nend\n";
    auto file = Read(head + SectionsListing(c.First) + SectionsListing(c.Last) + tail);
    EXPECT_EQ(file->Write(), file->Text());
    THeaderSections* sections = Get<THeaderControl>(*file, "Header").Sections();
    sections->Add()->SetText("New");
    std::string written = file->Write();
    // Compares the text up to the end of the first listing only. What follows it is checked by
    // reading it again, not by its spelling.
    EXPECT_EQ(
        written.substr(0, head.size() + SectionsListing(c.First).size()), head + SectionsListing(c.First));
    auto again = Read(written);
    THeaderSections* read = Get<THeaderControl>(*again, "Header").Sections();
    ASSERT_EQ(read->Count(), sections->Count());
    EXPECT_EQ(read->Items(read->Count() - 1)->Text(), "New");
}

// The pairs vary the item counts: equal, more in the first listing, none in the last and none in
// the first. Matching items against the wrong listing would show up in one of these.
INSTANTIATE_TEST_SUITE_P(FormFileTest, FormFileTwiceListedTest,
    testing::Values(TTwiceListedCase { "SameCount", "\n      item\n        Text = 'a'\n      end",
                        "\n      item\n        Text = 'b'\n      end" },
        TTwiceListedCase { "MoreItemsFirst",
            "\n      item\n        Text = 'a'\n      end\n      item\n        Text = 'c'\n      end",
            "\n      item\n        Text = 'b'\n      end" },
        TTwiceListedCase { "EmptyLast", "\n      item\n        Text = 'a'\n      end", "" },
        TTwiceListedCase { "EmptyFirst", "", "\n      item\n        Width = 7\n      end" }),
    [](const testing::TestParamInfo<TTwiceListedCase>& info) { return std::string(info.param.Name); });

// The title "counted" makes Loaded raise the 1 from the file to 2, and the file is still written
// with 1. After the program sets 5, both Count lines are rewritten, so neither listing keeps the
// old number.
TEST(FormFileTest, AValueLoadedChangesIsWrittenAsReadUntilTheProgramChangesIt)
{
    const std::string text
        = "object Form1: TForm\n  object Rec1: TRecorder\n    Title = 'counted'\n    Count = 1\n"
          "    Count = 1\n  end\nend\n";
    auto file = Read(text);
    auto& rec = Get<TRecorder>(*file, "Rec1");
    EXPECT_EQ(rec.FCount, 2);
    EXPECT_EQ(file->Write(), text);
    rec.FCount = 5;
    EXPECT_EQ(file->Write(),
        "object Form1: TForm\n  object Rec1: TRecorder\n    Title = 'counted'\n    Count = 5\n"
        "    Count = 5\n  end\nend\n");
}

// None of this is interpreted beyond its syntax. The uneven layout of the hexadecimal lines and
// the position of the closing brace have to survive, along with a collection and an empty block
// that belong to no published property.
TEST(FormFileTest, BinaryDataAndUnknownCollectionsAreKept)
{
    std::string text = "object Form1: TForm\n"
                       "  object Image1: TImage\n"
                       "    Picture.Data = {\n"
                       "      0954506E67496D616765\n"
                       "      89504E47}\n"
                       "    Columns = <\n"
                       "      item\n"
                       "        Caption = 'Col'\n"
                       "        Data = {00}\n"
                       "      end>\n"
                       "    Empty = {}\n"
                       "  end\n"
                       "end\n";
    auto file = Read(text);
    EXPECT_EQ(file->Write(), text);
}

// ---- Unknown classes and properties

TEST(FormFileTest, AnUnknownClassKeepsItsNameAndPublishesItsStrings)
{
    std::string text = R"(object Form1: TMyForm
  Left = 10
  Caption = 'Main'
  HelpFile = 'app.hlp'
  object Action1: TMyAction
    Category = 'File'
    Caption = '&Open'
    Hint = 'Open|Opens a file'
    ImageIndex = 3
    ShortCut = 16463
    Visible = False
    OnExecute = Action1Execute
    SecondaryShortCuts.Strings = (
      'Ctrl+O')
  end
end
)";
    auto file = Read(text);
    TComponent* root = file->Root();
    EXPECT_EQ(root->ClassName(), "TMyForm");
    EXPECT_TRUE(root->InheritsFrom(TForm::StaticClass()));
    EXPECT_EQ(As<TForm>(root).Caption(), "Main");
    EXPECT_EQ(GetStrProp(*root, "HelpFile"), "app.hlp");
    // The class made up for this file does not enter the registry, so it cannot be found by name
    // afterwards.
    EXPECT_EQ(FindClass("TMyForm"), nullptr);

    TComponent* action = root->FindComponent("Action1");
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->ClassName(), "TMyAction");
    EXPECT_EQ(action->ClassType().Parent(), &TComponent::StaticClass());
    // Properties whose value in the file is a plain string become readable and writable by name,
    // although no class declares them.
    for (const char* name : { "Category", "Caption", "Hint" }) {
        const TPropInfo* prop = GetPropInfo(*action, name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_EQ(prop->Kind(), TTypeKind::tkLString) << name;
    }
    EXPECT_EQ(GetStrProp(*action, "Hint"), "Open|Opens a file");
    // Numbers, Booleans, identifiers and string lists of an unknown class stay unpublished. They
    // exist as file text only, and the write check below shows that they are kept.
    for (const char* name : { "ImageIndex", "ShortCut", "Visible", "OnExecute", "SecondaryShortCuts" })
        EXPECT_EQ(GetPropInfo(*action, name), nullptr) << name;
    EXPECT_EQ(file->Write(), text);

    // A property published just for this file takes part in writing like a declared one: the new
    // value changes its single line.
    SetStrProp(*action, "Caption", "&Ouvrir");
    EXPECT_EQ(ChangedLines(text, file->Write()), (std::vector<std::string> { "    Caption = '&Ouvrir'\n" }));
}

// A root of an unknown class is a TForm, with its Caption, only where its
// own lines show a form; a data module's or a frame's root has no Caption.
TEST(FormFileTest, AnUnknownRootPublishesCaptionOnlyWhenItsLinesShowAForm)
{
    struct TCase {
        const char* Lines;
        bool IsForm;
    };
    // Caption, a client size, PixelsPerInch with TextHeight, or a border style in any letter case
    // marks a form. Position and size alone do not, since a frame has them too, and OldCreateOrder
    // or TabOrder does not either. The cases with Caption inside an item, a nested object or a
    // string list make sure that only the root's own property names are considered.
    const TCase cases[] = {
        { "  Caption = 'Main'\n", true },
        { "  ClientHeight = 200\n  ClientWidth = 300\n", true },
        { "  Left = 0\n  Top = 0\n  Width = 320\n  Height = 240\n  PixelsPerInch = 96\n  TextHeight = 13\n",
            true },
        { "  borderstyle = bsDialog\n", true },
        { "  OldCreateOrder = False\n  Height = 150\n  Width = 215\n", false },
        { "  Left = 0\n  Top = 0\n  Width = 320\n  Height = 240\n  TabOrder = 0\n", false },
        // Only the root's own lines count, not those of an item or a nested object.
        { "  Items = <\n    item\n      Caption = 'x'\n    end>\n  object Label1: TLabel\n    Caption = "
          "'y'\n  end\n",
            false },
        { "  Lines.Strings = (\n    'Caption')\n", false },
        { "", false },
    };
    for (const TCase& c : cases) {
        const std::string text = std::string("object Root1: TRoot1\n") + c.Lines + "end\n";
        auto file = Read(text);
        TComponent* root = file->Root();
        EXPECT_EQ(root->InheritsFrom(TForm::StaticClass()), c.IsForm) << c.Lines;
        // Even a root that does not look like a form descends from TCustomForm. The distinction
        // lies one step lower, in whether it is a TForm and publishes Caption.
        EXPECT_TRUE(root->InheritsFrom(TCustomForm::StaticClass())) << c.Lines;
        EXPECT_EQ(GetPropInfo(*root, "Caption") != nullptr, c.IsForm) << c.Lines;
        EXPECT_EQ(file->Write(), text);
    }
}

TEST(FormFileTest, UnknownPropertiesOfKnownClassesAreKept)
{
    // Uses CR LF breaks, odd spacing around '=' and an exponent in a number, since kept lines must
    // come back with their spelling and not merely with the same meaning.
    std::string text = "object Form1: TForm\r\n"
                       "  Font.Charset = DEFAULT_CHARSET\r\n"
                       "  Font.Color = clWindowText\r\n"
                       "  Font.Height = -11\r\n"
                       "  Font.Name = 'Tahoma'\r\n"
                       "  Font.Style = [fsBold, fsItalic]\r\n"
                       "  Menu = MainMenu1\r\n"
                       "  object Button1: TButton\r\n"
                       "    Left   =   8\r\n"
                       "    Caption = 'OK'\r\n"
                       "    Default = True\r\n"
                       "    ModalResult = 1\r\n"
                       "    OnClick = Button1Click\r\n"
                       "    Constraints.MinWidth = 1.5E2\r\n"
                       "  end\r\n"
                       "end\r\n";
    auto file = Read(text);
    auto& form = As<TForm>(file->Root());
    EXPECT_EQ(form.Font()->Name(), "Tahoma");
    EXPECT_EQ(form.Font()->Charset(), DEFAULT_CHARSET);
    EXPECT_EQ(file->Write(), text);

    // One change goes to a property of the nested Font object and one to a component's own
    // property. Each must alter one line and leave the Font lines around it alone.
    form.Font()->SetCharset(RUSSIAN_CHARSET);
    Get<TButton>(*file, "Button1").SetCaption("Ja");
    EXPECT_EQ(ChangedLines(text, file->Write()),
        (std::vector<std::string> { "  Font.Charset = RUSSIAN_CHARSET\r\n", "    Caption = 'Ja'\r\n" }));
}

// ---- What the writer adds and leaves out

TEST(FormFileTest, APublishedPropertyTheFileLacksIsAddedWhenItChanges)
{
    auto file = Read(R"(object Form1: TForm
  object Button1: TButton
    Left = 8
    Hint = 'h'
    TabOrder = 0
  end
  object Memo1: TMemo
  end
  object Header1: THeaderControl
    Align = alTop
  end
end
)");
    // Taken before any change, this shows that properties missing from the file are not added
    // merely because the objects have values for them.
    std::string unchanged = file->Write();
    EXPECT_EQ(unchanged, file->Text());
    auto& button = Get<TButton>(*file, "Button1");
    button.SetCaption("OK");
    button.Font()->SetCharset(GREEK_CHARSET);
    Get<TMemo>(*file, "Memo1").Lines()->Add("first");
    Get<THeaderControl>(*file, "Header1").Sections()->Add()->SetText("Name");
    // The added lines go to definite places: Caption between Left and Hint, and Font.Charset after
    // the last existing property. A list and a collection missing from the file are added in full,
    // the new section with its Width of 50.
    EXPECT_EQ(file->Write(), R"(object Form1: TForm
  object Button1: TButton
    Left = 8
    Caption = 'OK'
    Hint = 'h'
    TabOrder = 0
    Font.Charset = GREEK_CHARSET
  end
  object Memo1: TMemo
    Lines.Strings = (
      'first')
  end
  object Header1: THeaderControl
    Align = alTop
    Sections = <
      item
        Text = 'Name'
        Width = 50
      end>
  end
end
)");
}

TEST(FormFileTest, ComponentsTheFileDidNotContainAreNotWritten)
{
    std::string text = "object Form1: TForm\n  object Rec1: TRecorder\n    Title = 't'\n  end\nend\n";
    auto file = Read(text);
    // The component is owned by the form and would be found by name, yet it has no place in the
    // text. Ownership alone does not make the writer output it.
    TComponent* added = Create<TRecorder>(file->Root());
    added->SetName("Added");
    SetStrProp(*added, "Title", "new");
    EXPECT_FALSE(file->IsFromFile(added));
    EXPECT_TRUE(file->IsFromFile(file->Root()));
    EXPECT_TRUE(file->IsFromFile(file->Root()->FindComponent("Rec1")));
    EXPECT_EQ(file->Write(), text);
}

TEST(FormFileTest, ARenamedComponentChangesItsHeader)
{
    // The first header has an unusual space before its colon and the second has no name at all.
    // Renaming rewrites the header in the standard form, which gives the nameless label a name and
    // a colon.
    auto file = Read("object Form1: TForm\n  object Button1 : TButton\n  end\n  object TLabel\n  end\nend\n");
    file->Root()->FindComponent("Button1")->SetName("ButtonOk");
    // Reached by its index, because a component without a name cannot be looked up by one. Index 1
    // is the second object in file order.
    file->Root()->Components(1)->SetName("LabelTitle");
    EXPECT_EQ(file->Write(),
        "object Form1: TForm\n  object ButtonOk: TButton\n  end\n  object LabelTitle: TLabel\n  end\nend\n");
}

// Unlike a collection of the same size, a changed list is not patched line by line. The 65
// characters are split into 64 and 1 joined by '+', which is still one entry, and an emptied list
// is written as ().
TEST(FormFileTest, AChangedListIsWrittenWhole)
{
    auto file
        = Read("object Form1: TForm\n  object Memo1: TMemo\n    Lines.Strings = (\n      'a')\n  end\nend\n");
    TStrings* lines = Get<TMemo>(*file, "Memo1").Lines();
    lines->Add("don't");
    lines->Add(std::string(65, 'x'));
    EXPECT_EQ(file->Write(),
        "object Form1: TForm\n  object Memo1: TMemo\n    Lines.Strings = (\n      'a'\n      'don''t'\n      "
        "'" + std::string(64, 'x')
            + "' +\n      'x')\n  end\nend\n");
    lines->Clear();
    EXPECT_EQ(
        file->Write(), "object Form1: TForm\n  object Memo1: TMemo\n    Lines.Strings = ()\n  end\nend\n");
}

TEST(FormFileTest, AChangedValueThatCouldNotBeReadAgainIsRefused)
{
    auto file = Read("object Form1: TForm\n  Caption = 'x'\nend\n");
    // One byte above the limit the reader accepts, so the written form could not be opened again.
    // The writer has to refuse instead of producing it.
    As<TForm>(file->Root()).SetCaption(std::string(MaxFormStringLength + 1, 'a'));
    try {
        file->Write();
        FAIL() << "no error";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.Line(), 0);
        EXPECT_EQ(e.Message(), "test.dfm: cannot write Form1.Caption: string longer than 1048576 bytes");
    }
    // Exactly at the limit the same file object can still be written and read back, so the earlier
    // refusal has left it usable.
    As<TForm>(file->Root()).SetCaption(std::string(MaxFormStringLength, 'a'));
    EXPECT_EQ(As<TForm>(Read(file->Write())->Root()).Caption().size(), MaxFormStringLength);
}

// ---- A realistic form

std::string MainFormPath()
{
    // XKT_TEST_DATA is a string macro supplied from outside the code and names the directory that
    // holds the stored forms.
    return std::string(XKT_TEST_DATA) + "/forms/MainForm.dfm";
}

// One way of encoding the same form: the bytes put in front of it and the line break used
// throughout. The empty Bom means no mark.
struct TVariant {
    const char* Name;
    std::string Bom;
    std::string LineBreak;
};

class FormFileRealisticTest : public testing::TestWithParam<TVariant> {
protected:
    // The stored form (CR LF, no BOM) in this variant's bytes.
    static std::string Bytes()
    {
        const TVariant& v = GetParam();
        // The mark is added after the line breaks have been replaced and is not touched by the
        // replacement. For the CR LF variant the replacement changes nothing.
        return v.Bom + StringReplace(xkttest::ReadFile(MainFormPath()), "\r\n", v.LineBreak);
    }
};

TEST_P(FormFileRealisticTest, IsWrittenBackByteIdentical)
{
    std::string bytes = Bytes();
    // Guards against a stored form that is missing its contents, with which the comparison below
    // would prove little.
    ASSERT_GT(bytes.size(), 4000u);
    auto file = TFormFile::Parse(bytes, "MainForm.dfm");
    EXPECT_EQ(file->Write(), bytes);
}

TEST_P(FormFileRealisticTest, OneChangedCaptionChangesOneLine)
{
    std::string bytes = Bytes();
    auto file = TFormFile::Parse(bytes, "MainForm.dfm");
    SetStrProp(*file->Root()->FindComponent("MenuFileOpen"), "Caption", "&Open a file...");
    // The line break is part of each compared line, so a rewritten line must use the variant's own
    // break. A '\n' written into a CR LF file would fail here.
    EXPECT_EQ(ChangedLines(bytes, file->Write()),
        (std::vector<std::string> { "        Caption = '&Open a file...'" + GetParam().LineBreak }));
}

// Changes texts in five different places: a label, an action, a header section, a status panel and
// a control inside a frame. Items(1) and Items(0) count from zero, so these are the second section
// and the first panel.
TEST_P(FormFileRealisticTest, TranslatedTextsChangeOnlyTheirLines)
{
    std::string bytes = Bytes();
    const std::string& eol = GetParam().LineBreak;
    auto file = TFormFile::Parse(bytes, "MainForm.dfm");
    TComponent* root = file->Root();
    SetStrProp(*root->FindComponent("LabelRussian"), "Caption", "\xD0\x9D\xD0\xB0\xD0\xB9\xD1\x82\xD0\xB8:");
    SetStrProp(*root->FindComponent("ActionFind"), "Hint", "Find|Finds the files");
    As<THeaderControl>(root->FindComponent("HeaderControl1")).Sections()->Items(1)->SetText("Taille");
    As<TStatusBar>(root->FindComponent("StatusBar1")).Panels()->Items(0)->SetText("Bereit");
    auto& frame = As<TFrame>(root->FindComponent("FrameOptions"));
    SetStrProp(*frame.FindComponent("CheckBoxCase"), "Caption", "Gro\xC3\x9F/klein");
    // The expected lines stand in the order of the file, not in the order of the assignments
    // above. Non-ASCII letters come out as codes: the Russian word as #1053 to #1080 and the sharp
    // s as #223.
    EXPECT_EQ(ChangedLines(bytes, file->Write()),
        (std::vector<std::string> {
            "        Text = 'Taille'" + eol,
            "      Caption = #1053#1072#1081#1090#1080':'" + eol,
            "        Caption = 'Gro'#223'/klein'" + eol,
            "        Text = 'Bereit'" + eol,
            "      Hint = 'Find|Finds the files'" + eol,
        }));
}

TEST_P(FormFileRealisticTest, AMultiLineHintIsRewrittenInPlace)
{
    std::string bytes = Bytes();
    const std::string& eol = GetParam().LineBreak;
    auto file = TFormFile::Parse(bytes, "MainForm.dfm");
    auto& edit = As<TEdit>(file->Root()->FindComponent("EditFind"));
    EXPECT_EQ(edit.Hint(),
        "Type a part of the file name. The search ignores case and finds every file whose name contains the "
        "text.");
    // The old hint takes three lines and the new one a single line, so the line counts differ and
    // the test compares whole texts instead of using ChangedLines.
    edit.SetHint("Short");
    std::string oldHint = "      Hint = " + eol
        + "        'Type a part of the file name. The search ignores case and finds ' +" + eol
        + "        'every file whose name contains the text.'" + eol;
    std::string written = file->Write();
    EXPECT_EQ(written, StringReplace(bytes, oldHint, "      Hint = 'Short'" + eol));
    // The second change starts from the text as read, not from the shortened version just written.
    // The 100 characters split into 64 and 36, with the value beginning on its own line.
    edit.SetHint(std::string(100, '-'));
    EXPECT_EQ(file->Write(),
        StringReplace(bytes, oldHint,
            "      Hint = " + eol + "        '" + std::string(64, '-') + "' +" + eol + "        '"
                + std::string(36, '-') + "'" + eol));
}

// Covers both line breaks, each with and without a byte order mark, giving four runs for every
// test of this fixture.
INSTANTIATE_TEST_SUITE_P(FormFileTest, FormFileRealisticTest,
    testing::Values(TVariant { "CrLf", "", "\r\n" }, TVariant { "Lf", "", "\n" },
        TVariant { "BomCrLf", "\xEF\xBB\xBF", "\r\n" }, TVariant { "BomLf", "\xEF\xBB\xBF", "\n" }),
    [](const testing::TestParamInfo<TVariant>& info) { return std::string(info.param.Name); });

TEST(FormFileTest, TheRealisticFormHasItsComponentsTextsAndStructure)
{
    auto file = TFormFile::Load(MainFormPath());
    std::string text = file->Text();
    TComponent* root = file->Root();
    EXPECT_EQ(root->ClassName(), "TMainForm");
    EXPECT_EQ(As<TForm>(root).Caption(), "File Finder \xE2\x80\x94 XKT demo");

    // Every object header in the file, in file order, is a component.
    std::vector<std::string> headers;
    // Finds names independently of the parser by scanning the raw text for a keyword, a name and a
    // colon. The second group is the name, which is collected in file order for the comparison.
    std::regex header(R"((object|inherited|inline) (\w+): )");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), header); it != std::sregex_iterator(); ++it)
        headers.push_back((*it)[2]);
    std::vector<std::string> names;
    for (TComponent* c : file->FileComponents())
        names.push_back(c->Name());
    EXPECT_EQ(names, headers);
    // The root, 26 components owned by it and 4 owned by the frame make 31, which agrees with the
    // two counts checked further down.
    ASSERT_EQ(names.size(), 31u);

    auto& frame = As<TFrame>(root->FindComponent("FrameOptions"));
    for (TComponent* c : file->FileComponents()) {
        if (c == root)
            continue;
        // rfind with a start position of 0 can match only at the beginning, so it tests for the
        // prefix "CheckBox". These names are the ones nested in FrameOptions, and the frame must
        // own them instead of the form.
        bool inFrame = c->Name() == "GroupBoxOptions" || c->Name().rfind("CheckBox", 0) == 0
            || c->Name() == "ComboBoxScope";
        // The cast gives both branches of the conditional the same pointer type, TComponent*.
        EXPECT_EQ(c->Owner(), inFrame ? static_cast<TComponent*>(&frame) : root) << c->Name();
    }
    EXPECT_EQ(frame.ComponentCount(), 4);
    EXPECT_EQ(root->ComponentCount(), 26);

    auto& group = As<TGroupBox>(frame.FindComponent("GroupBoxOptions"));
    EXPECT_EQ(group.Parent(), &frame);
    EXPECT_EQ(As<TComboBox>(frame.FindComponent("ComboBoxScope")).Parent(), &group);
    EXPECT_EQ(As<TComboBox>(frame.FindComponent("ComboBoxScope")).Items()->Count(), 3);
    EXPECT_EQ(As<TLabel>(root->FindComponent("LabelFind")).Parent(), root->FindComponent("PanelSearch"));

    auto& russian = As<TLabel>(root->FindComponent("LabelRussian"));
    EXPECT_EQ(russian.Caption(), "\xD0\x9F\xD0\xBE\xD0\xB8\xD1\x81\xD0\xBA:");
    EXPECT_EQ(russian.Font()->Charset(), RUSSIAN_CHARSET);

    THeaderSections* sections = As<THeaderControl>(root->FindComponent("HeaderControl1")).Sections();
    ASSERT_EQ(sections->Count(), 3);
    EXPECT_EQ(sections->Items(2)->Text(), "Modified");
    TStatusPanels* panels = As<TStatusBar>(root->FindComponent("StatusBar1")).Panels();
    ASSERT_EQ(panels->Count(), 3);
    // A panel with an empty text still counts as an item, so the panel after it keeps index 2.
    EXPECT_EQ(panels->Items(1)->Text(), "");
    EXPECT_EQ(panels->Items(2)->Text(), "\xE2\x84\x96 0");

    TStrings* notes = As<TMemo>(root->FindComponent("MemoNotes")).Lines();
    ASSERT_EQ(notes->Count(), 4);
    EXPECT_EQ(notes->Strings(1), "Double-click a file to open it; press Ctrl+C to copy its 'full' path.");
    EXPECT_EQ(notes->Strings(3), "Tab\tseparated\tcolumns are kept.");

    auto& menu = As<TMainMenu>(root->FindComponent("MainMenu1"));
    ASSERT_EQ(menu.Items()->Count(), 2);
    TMenuItem* fileMenu = menu.Items()->Items(0);
    ASSERT_EQ(fileMenu->Count(), 4);
    // Follows the tree two levels down: the second entry of the first menu has a submenu, whose
    // first item is checked.
    EXPECT_EQ(fileMenu->Items(1)->Items(0)->Caption(), "&Clear the list");
    EXPECT_EQ(fileMenu->Items(2)->Caption(), "-");
    EXPECT_EQ(menu.Items()->Items(1)->Items(0)->Hint(), "About|Shows the version\r\nand the authors");

    TComponent* actionExit = root->FindComponent("ActionExit");
    EXPECT_EQ(actionExit->ClassName(), "TAction");
    EXPECT_EQ(GetStrProp(*actionExit, "Caption"), "E&xit");
    EXPECT_EQ(GetStrProp(*root->FindComponent("SpeedButtonClear"), "Hint"), "Clear the search");
}

// Parses every prefix that stops short of the final "end". Each must raise an EFormFileError with
// a real line number; another type of exception would escape the catch and fail the test.
TEST(FormFileTest, EveryTruncationOfTheRealisticFormFailsCleanly)
{
    std::string text = xkttest::ReadFile(MainFormPath());
    // Up to the root's own "end", after which the form is whole.
    std::size_t whole = text.rfind("end") + 3;
    for (std::size_t size = 0; size < whole; ++size) {
        try {
            TFormFile::Parse(text.substr(0, size), "cut.dfm");
            // Records the failure without leaving the loop, so one run lists all the sizes that
            // were wrongly accepted.
            ADD_FAILURE() << "a form cut after " << size << " bytes was read";
        } catch (const EFormFileError& e) {
            EXPECT_GE(e.Line(), 1) << size;
        }
    }
}

// Each byte of a small form replaced by each of the characters that steer
// the reader: the result is either refused with a position or, when it is
// still a form, written back as it was.
TEST(FormFileTest, AMutatedFormIsRefusedOrWrittenBackUnchanged)
{
    // Contains one of each construct the reader knows: joined strings with codes, binary data, a
    // set, a string list, nested objects and a collection whose item holds a negative number with
    // an exponent. A mutation can therefore hit any of them.
    const std::string form = "object Form1: TForm\r\n"
                             "  Caption = 'A'#13#10'b' +\r\n"
                             "    'c'\r\n"
                             "  Data = {0A0B}\r\n"
                             "  Style = [a, b]\r\n"
                             "  object Memo1: TMemo\r\n"
                             "    Lines.Strings = (\r\n"
                             "      'x')\r\n"
                             "  end\r\n"
                             "  object Header1: THeaderControl\r\n"
                             "    Sections = <\r\n"
                             "      item\r\n"
                             "        Text = 'S'\r\n"
                             "        Width = -1.5e3\r\n"
                             "      end>\r\n"
                             "  end\r\n"
                             "end\r\n";
    int read = 0;
    for (std::size_t at = 0; at < form.size(); ++at) {
        // Besides punctuation the set holds a digit, blanks, both line break characters, two
        // letters and a byte above ASCII. Each is tried at each position.
        for (char c : std::string("'#+({<[]>})=:,.$-0 \r\nxe\x80")) {
            std::string text = form;
            text[at] = c;
            try {
                auto file = TFormFile::Parse(text, "mutant.dfm");
                // A mutant that still parses may mean something else, but it must come back
                // unchanged. The position and the character's code are printed to identify the
                // mutant that failed.
                EXPECT_EQ(file->Write(), text) << at << " " << int(c);
                ++read;
            } catch (const EFormFileError& e) {
                EXPECT_GE(e.Line(), 1) << at << " " << int(c);
            }
        }
    }
    // Some replacements equal the character already there, so at least those forms must be
    // readable. A reader that refused everything would pass the loop but fail here.
    EXPECT_GT(read, 0);
}

TEST(FormFileTest, SavingReplacesTheFileWhole)
{
    xkttest::TTempDir dir;
    std::string path = dir.File("Main.dfm");
    xkttest::WriteFile(path, xkttest::ReadFile(MainFormPath()));
    auto file = TFormFile::Load(path);
    EXPECT_EQ(file->FileName(), path);
    SetStrProp(*file->Root()->FindComponent("ActionExit"), "Caption", "&Quit");
    file->SaveToFile(path);
    // The file on disk must hold exactly what Write() returns, with no conversion of line breaks
    // on the way.
    EXPECT_EQ(xkttest::ReadFile(path), file->Write());
    std::vector<std::string> entries;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
        entries.push_back(entry.path().filename().string());
    // The directory holds only the form afterwards, so a helper file that saving might use may not
    // be left behind.
    EXPECT_EQ(entries, (std::vector<std::string> { "Main.dfm" }));

    try {
        file->SaveToFile(dir.File("missing/Main.dfm"));
        FAIL() << "no error";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.FileName(), dir.File("missing/Main.dfm"));
        EXPECT_EQ(e.Line(), 0);
    }
}

// An open failure is reported by the same exception type as a syntax error, but with line and
// column 0, and its message has no position between the path and the text.
TEST(FormFileTest, AFileThatCannotBeOpenedIsNamed)
{
    xkttest::TTempDir dir;
    std::string path = dir.File("none.dfm");
    try {
        TFormFile::Load(path);
        FAIL() << "no error";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.Message(), path + ": cannot open the file");
        EXPECT_EQ(e.FileName(), path);
        EXPECT_EQ(e.Line(), 0);
        EXPECT_EQ(e.Column(), 0);
    }
}

// ---- Malformed input

struct TMalformedCase {
    const char* Name;
    std::string Text;
    // Line and Column count from 1, unlike the 0 used for errors without a position.
    int Line;
    int Column;
    std::string Message;
};

class FormFileMalformedTest : public testing::TestWithParam<TMalformedCase> { };

// Text() is the bare description, and Message() puts the file name, line and column in front of
// it, as in "bad.dfm:2:11: '=' expected".
TEST_P(FormFileMalformedTest, NamesFileLineAndColumn)
{
    const TMalformedCase& c = GetParam();
    try {
        TFormFile::Parse(c.Text, "bad.dfm");
        FAIL() << "no error";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.FileName(), "bad.dfm");
        EXPECT_EQ(e.Line(), c.Line);
        EXPECT_EQ(e.Column(), c.Column);
        EXPECT_EQ(e.Text(), c.Message);
        EXPECT_EQ(e.Message(),
            "bad.dfm:" + std::to_string(c.Line) + ":" + std::to_string(c.Column) + ": " + c.Message);
    }
}

const std::string Head = "object Form1: TForm\n";

INSTANTIATE_TEST_SUITE_P(FormFileTest, FormFileMalformedTest,
    testing::Values(TMalformedCase { "Empty", "", 1, 1, "'object', 'inherited' or 'inline' expected" },
        TMalformedCase {
            "NoObject", "form Form1: TForm\nend\n", 1, 1, "'object', 'inherited' or 'inline' expected" },
        TMalformedCase { "MissingEnd", Head, 2, 1, "'end' expected" },
        TMalformedCase { "TextAfterTheRoot", Head + "end\nend\n", 3, 1, "end of file expected" },
        TMalformedCase {
            "MissingClass", Head + "  object Button1:\n  end\nend\n", 3, 3, "class name expected" },
        TMalformedCase { "DottedName", Head + "  object A.B: TButton\n  end\nend\n", 2, 10,
            "invalid component name 'A.B'" },
        TMalformedCase { "DuplicateName",
            Head + "  object A: TButton\n  end\n  object A: TLabel\n  end\nend\n", 4, 10,
            "A component named A already exists" },
        TMalformedCase { "PropertyAfterChild", Head + "  object A: TButton\n  end\n  Caption = 'x'\nend\n", 4,
            3, "'end' expected" },
        TMalformedCase { "MissingEquals", Head + "  Caption 'x'\nend\n", 2, 11, "'=' expected" },
        TMalformedCase { "MissingValue", Head + "  Caption =\nend\n", 3, 1, "value expected" },
        TMalformedCase {
            "UnterminatedString", Head + "  Caption = 'abc\nend\n", 2, 13, "unterminated string" },
        TMalformedCase {
            "HashWithoutCode", Head + "  Caption = 'a'#\nend\n", 2, 16, "character code expected after '#'" },
        TMalformedCase {
            "CodeOutOfRange", Head + "  Caption = #65536\nend\n", 2, 13, "character code out of range" },
        TMalformedCase {
            "HighSurrogateAlone", Head + "  Caption = #55357'x'\nend\n", 2, 13, "unpaired surrogate #55357" },
        TMalformedCase {
            "LowSurrogateAlone", Head + "  Caption = 'x'#56832\nend\n", 2, 16, "unpaired surrogate #56832" },
        TMalformedCase { "TwoHighSurrogates", Head + "  Caption = #55357#55357\nend\n", 2, 13,
            "unpaired surrogate #55357" },
        TMalformedCase {
            "PlusWithoutString", Head + "  Caption = 'a' +\nend\n", 3, 1, "string expected after '+'" },
        TMalformedCase {
            "PlusBeforeNumber", Head + "  Caption = 'a' + 5\nend\n", 2, 19, "string expected after '+'" },
        TMalformedCase {
            "OddHexDigits", Head + "  Data = {ABC}\nend\n", 2, 10, "odd number of hexadecimal digits" },
        TMalformedCase { "NotHex", Head + "  Data = {12G4}\nend\n", 2, 13, "hexadecimal digit expected" },
        TMalformedCase { "UnterminatedBinary", Head + "  Data = {1234\n", 2, 10, "unterminated binary data" },
        TMalformedCase { "LettersAfterNumber", Head + "  Left = 12abc\nend\n", 2, 10, "invalid number" },
        TMalformedCase {
            "IntegerTooLarge", Head + "  Left = 99999999999999999999\nend\n", 2, 10, "integer out of range" },
        TMalformedCase {
            "HexTooLarge", Head + "  Left = $1FFFFFFFFFFFFFFFF\nend\n", 2, 10, "integer out of range" },
        TMalformedCase { "StrayCharacter", Head + "  Left = @\nend\n", 2, 10, "unexpected character" },
        TMalformedCase { "DotWithoutName", Head + "  Font. = 1\nend\n", 2, 7, "unexpected character" },
        TMalformedCase { "KeywordAsValue", Head + "  Caption = end\n", 2, 13, "value expected" },
        TMalformedCase {
            "UnterminatedList", Head + "  Items.Strings = (\n    'a'\nend\n", 4, 1, "')' expected" },
        TMalformedCase { "ItemWithoutEnd", Head + "  Sections = <\n    item\n      Text = 'a'\n    >\nend\n",
            5, 5, "'end' expected" },
        TMalformedCase {
            "CollectionWithoutClose", Head + "  Sections = <\nend\n", 3, 1, "'item' or '>' expected" },
        TMalformedCase { "SetWithoutComma", Head + "  Style = [a b]\nend\n", 2, 14, "',' or ']' expected" },
        TMalformedCase { "SetOfStrings", Head + "  Style = [a, 'b']\nend\n", 2, 15, "set element expected" },
        TMalformedCase { "StringForKnownString", Head + "  Caption = 5\nend\n", 2, 13,
            "invalid value for Form1.Caption: string expected" },
        TMalformedCase { "CollectionForAString", Head + "  Caption = <>\nend\n", 2, 13,
            "invalid value for Form1.Caption: not a collection" },
        TMalformedCase { "NumberForAList",
            Head + "  object C: TComboBox\n    Items.Strings = (\n      1)\n  end\nend\n", 4, 7,
            "invalid value for C.Items.Strings: string expected" },
        TMalformedCase { "UnknownBoolean", Head + "  object R: TRecorder\n    Enabled = Maybe\n  end\nend\n",
            3, 15, "invalid value for R.Enabled: Boolean value expected" },
        TMalformedCase { "UnknownSetElement",
            Head + "  object R: TRecorder\n    Styles = [rsBold, rsStrike]\n  end\nend\n", 3, 23,
            "invalid value for R.Styles: not an element of TRecStyles" },
        TMalformedCase { "UnknownCharsetName",
            Head + "  object R: TRecorder\n    Charset = KLINGON_CHARSET\n  end\nend\n", 3, 15,
            "invalid value for R.Charset: integer expected" },
        TMalformedCase { "SetterRaises", Head + "  object R: TRecorder\n    Title = 'refuse'\n  end\nend\n",
            3, 5, "error reading R.Title: titles may not refuse" },
        TMalformedCase { "LoadedRaises",
            Head + "  object R: TRecorder\n    Title = 'unloadable'\n  end\nend\n", 2, 3,
            "error loading R: nothing to load" },
        TMalformedCase { "CreationRefused",
            Head + "  object L1: TLoner\n  end\n  object L2: TLoner\n  end\nend\n", 4, 3,
            "cannot create a TLoner: Only single instance of TLoner is permitted to exist on form" },
        TMalformedCase {
            "CrLfLines", "object Form1: TForm\r\n  Caption = 'abc\r\nend\r\n", 2, 13, "unterminated string" },
        TMalformedCase { "CrLines", "object Form1: TForm\r  Left = @\rend\r", 2, 10, "unexpected character" },
        TMalformedCase { "BomIsNoColumn",
            "\xEF\xBB\xBF"
            "objekt Form1: TForm\nend\n",
            1, 1, "'object', 'inherited' or 'inline' expected" },
        TMalformedCase {
            "NulByte", Head + std::string("  Left = 1\0\nend\n", 16), 2, 11, "unexpected character" }),
    [](const testing::TestParamInfo<TMalformedCase>& info) { return std::string(info.param.Name); });

// ---- Limits

// Objects nested `depth` deep, the root included; each name is unique.
std::string NestedObjects(int depth)
{
    // Object i is indented by 2 * i blanks, and the second loop closes them from the inside out.
    // Depth 2 gives "object O0", an indented "object O1", an indented "end" and the final "end".
    // The tests compute error positions from this layout.
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += std::string(2 * i, ' ') + "object O" + std::to_string(i) + ": TBox\n";
    for (int i = depth - 1; i >= 0; --i)
        text += std::string(2 * i, ' ') + "end\n";
    return text;
}

TEST(FormFileTest, NestingStopsAtTheLimit)
{
    auto file = TFormFile::Parse(NestedObjects(MaxFormNesting), "deep.dfm");
    EXPECT_EQ(file->FileComponents().size(), std::size_t(MaxFormNesting));
    try {
        TFormFile::Parse(NestedObjects(MaxFormNesting + 1), "deep.dfm");
        FAIL() << "no error";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.Line(), MaxFormNesting + 1);
        EXPECT_EQ(e.Column(), 2 * MaxFormNesting + 1);
        EXPECT_EQ(e.Text(), "nested deeper than 64 levels");
    }
}

TEST(FormFileTest, ListsAndCollectionItemsCountAsLevels)
{
    // The root is level 1, so lists nested MaxFormNesting - 1 deep fit.
    auto lists = [](int depth) {
        // Nine characters stand before the first parenthesis, so it is at column 10. With 64 of
        // them the last is one level too deep and stands at column 10 + 63 = 73, which the check
        // below expects.
        return "object F: TForm\n  Data = " + std::string(depth, '(') + std::string(depth, ')') + "\nend\n";
    };
    EXPECT_NO_THROW(TFormFile::Parse(lists(MaxFormNesting - 1), "lists.dfm"));
    try {
        TFormFile::Parse(lists(MaxFormNesting), "lists.dfm");
        FAIL() << "no error";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.Line(), 2);
        EXPECT_EQ(e.Column(), 10 + MaxFormNesting - 1);
    }
    std::string deepItem = NestedObjects(MaxFormNesting - 1);
    // The leading line break pins the search to an "end" with exactly this indentation, which is
    // the innermost object's. Inserting one character later puts the collection on its own lines
    // inside that object.
    std::size_t innermost = deepItem.find("\n" + std::string(2 * (MaxFormNesting - 2), ' ') + "end");
    // With one object fewer than the limit, the item takes the last level allowed. The collection
    // around it adds no level of its own, or this form would be refused.
    deepItem.insert(innermost + 1, "Cols = <\nitem\nend>\n");
    try {
        TFormFile::Parse(deepItem, "items.dfm");
    } catch (const EFormFileError& e) {
        FAIL() << e.Message();
    }
    deepItem = NestedObjects(MaxFormNesting);
    innermost = deepItem.find("\n" + std::string(2 * (MaxFormNesting - 1), ' ') + "end");
    deepItem.insert(innermost + 1, "Cols = <\nitem\nend>\n");
    try {
        TFormFile::Parse(deepItem, "items.dfm");
        FAIL() << "no error";
    } catch (const EFormFileError& e) {
        // The headers fill the first MaxFormNesting lines, "Cols = <" is the next and "item" the
        // one after it. The inserted text is not indented, hence column 1.
        EXPECT_EQ(e.Line(), MaxFormNesting + 2);
        EXPECT_EQ(e.Column(), 1);
        EXPECT_EQ(e.Text(), "nested deeper than 64 levels");
    }
}

// The limit counts a line's bytes without its break or a leading byte order mark. In the form with
// a mark, "object F: TForm " has 16 characters and "end" has 3, so MaxFormLineLength - 19 blanks
// fill the line exactly; counting the mark's three bytes would push it over.
TEST(FormFileTest, LinesStopAtTheLimit)
{
    std::string prefix = "  Caption = '";
    auto withLine = [&](std::size_t length) {
        // Subtracting the prefix and the closing quote makes the caption line exactly `length`
        // bytes long.
        return "object F: TForm\n" + prefix + std::string(length - prefix.size() - 1, 'x') + "'\nend\n";
    };
    auto file = TFormFile::Parse(withLine(MaxFormLineLength), "long.dfm");
    EXPECT_EQ(As<TForm>(file->Root()).Caption().size(), MaxFormLineLength - prefix.size() - 1);
    // A BOM is not part of the first line.
    EXPECT_NO_THROW(TFormFile::Parse("\xEF\xBB\xBF"
                                     "object F: TForm "
            + std::string(MaxFormLineLength - 19, ' ') + "end\n",
        "bom.dfm"));
    try {
        TFormFile::Parse(withLine(MaxFormLineLength + 1), "long.dfm");
        FAIL() << "no error";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.Line(), 2);
        // Points to the first byte beyond the limit.
        EXPECT_EQ(e.Column(), int(MaxFormLineLength) + 1);
        EXPECT_EQ(e.Text(), "line longer than 65536 bytes");
    }
}

TEST(FormFileTest, StringsStopAtTheLimit)
{
    // A string of the maximum size cannot stand on one line, because the line limit is lower. Half
    // a line's limit per piece leaves room for the indentation, quotes and '+'.
    const std::size_t piece = 32768;
    auto withPieces = [&](std::size_t count, const std::string& last) {
        std::string text = "object F: TForm\n  Caption = \n";
        for (std::size_t i = 0; i < count; ++i)
            text += "    '" + std::string(piece, 'x') + "' +\n";
        return text + "    " + last + "\nend\n";
    };
    // 1048576 / 32768 gives 32 pieces that add up to exactly the limit.
    std::size_t count = MaxFormStringLength / piece;
    // The last piece ends in '+', so another string has to follow. The empty one satisfies the
    // syntax without adding a character.
    auto file = TFormFile::Parse(withPieces(count, "''"), "long.dfm");
    EXPECT_EQ(As<TForm>(file->Root()).Caption().size(), MaxFormStringLength);
    EXPECT_EQ(file->Write(), file->Text());
    try {
        TFormFile::Parse(withPieces(count, "#33"), "long.dfm");
        FAIL() << "no error";
    } catch (const EFormFileError& e) {
        EXPECT_EQ(e.Line(), int(count) + 3);
        EXPECT_EQ(e.Column(), 5);
        EXPECT_EQ(e.Text(), "string longer than 1048576 bytes");
    }
}

// What the platform lays out by is kept as text only; the file still tells
// it, in classes registered or not, and inside collection items.
TEST(FormFileTest, FileValuesOfPropertiesNobodyPublishes)
{
    auto file = Read("object F: TForm\r\n"
                     "  ClientWidth = 300\r\n"
                     "  Font.Style = [fsBold, fsItalic]\r\n"
                     "  object Box: TNeverRegisteredBox\r\n"
                     "    Align = alClient\r\n"
                     "    Caption = 'A'#13#10'b' +\r\n"
                     "      ' c'\r\n"
                     "    object Ok: TButton\r\n"
                     "      Left = -8\r\n"
                     "      Caption = 'OK'\r\n"
                     "    end\r\n"
                     "  end\r\n"
                     "  object H: THeaderControl\r\n"
                     "    Sections = <\r\n"
                     "      item\r\n"
                     "        Width = 40\r\n"
                     "      end\r\n"
                     "      item\r\n"
                     "        Text = 'x'\r\n"
                     "      end>\r\n"
                     "  end\r\n"
                     "end\r\n");
    TComponent& form = *file->Root();
    TComponent& box = Get<TComponent>(*file, "Box");
    TComponent& ok = Get<TComponent>(*file, "Ok");
    TComponent& header = Get<TComponent>(*file, "H");
    // The root has no enclosing object in the file, so it has no file parent. For the others this
    // is the object whose lines surround theirs, whether or not its class is registered.
    EXPECT_EQ(file->FileParent(form), nullptr);
    EXPECT_EQ(file->FileParent(box), &form);
    EXPECT_EQ(file->FileParent(ok), &box);

    using K = TFormValue::TKind;
    // Spelled in lower case on purpose: the file writes ClientWidth, and the lookup ignores case.
    auto width = file->FileValue(form, "clientwidth");
    ASSERT_TRUE(width);
    EXPECT_EQ(width->Kind, K::Integer);
    EXPECT_EQ(width->Int, 300);
    EXPECT_EQ(width->Line, 2);
    auto style = file->FileValue(form, "Font.Style");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->Kind, K::Set);
    EXPECT_EQ(style->Elements, (std::vector<std::string> { "fsBold", "fsItalic" }));
    auto align = file->FileValue(box, "Align");
    ASSERT_TRUE(align);
    EXPECT_EQ(align->Kind, K::Ident);
    EXPECT_EQ(align->Text, "alClient");
    auto caption = file->FileValue(box, "Caption");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->Kind, K::String);
    EXPECT_EQ(caption->Text, "A\r\nb c");
    EXPECT_EQ(caption->Line, 6);
    EXPECT_EQ(file->FileValue(ok, "Left")->Int, -8);
    EXPECT_EQ(file->FileValue(header, "Sections")->Kind, K::Collection);
    // Items are numbered from 0 in file order. Here the first has only a Width and the second only
    // a Text.
    EXPECT_EQ(file->FileItemValue(header, "Sections", 0, "Width")->Int, 40);
    EXPECT_EQ(file->FileItemValue(header, "Sections", 1, "Text")->Text, "x");

    // A property the text does not mention gives an empty result instead of a default. An index
    // outside the collection, negative or too large, and a collection the object does not list
    // give the same and raise nothing.
    EXPECT_FALSE(file->FileValue(ok, "Top"));
    EXPECT_FALSE(file->FileValue(ok, "Font.Style"));
    EXPECT_FALSE(file->FileItemValue(header, "Sections", 1, "Width"));
    EXPECT_FALSE(file->FileItemValue(header, "Sections", 2, "Width"));
    EXPECT_FALSE(file->FileItemValue(header, "Sections", -1, "Width"));
    EXPECT_FALSE(file->FileItemValue(header, "Panels", 0, "Width"));
    // This button was never part of the form, so both lookups must answer with nothing instead of
    // failing.
    TButton stranger(nullptr);
    EXPECT_FALSE(file->FileValue(stranger, "Left"));
    EXPECT_EQ(file->FileParent(stranger), nullptr);
}

} // namespace
