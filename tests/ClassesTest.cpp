/*
 * Checks how components are owned, named, refused and described by run-time class information, and
 * how string lists, collections and small system helpers treat ordinary and odd input. Component
 * tests create their components under a TForm, then look at the effect through the owner, through
 * published properties or through the message of an exception. The two local classes serve the
 * test of a refused creation: one throws after construction, the other shows whose name the
 * message carries. The string list tests compare stored lines and name lookups with literal
 * results or with a plain vector edited in step. The tests share no fixture, so their order does
 * not matter.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "TestSupport.h"
#include "vcl/ComCtrls.h"
#include "vcl/FormClasses.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

using namespace vcl;
using xkttest::TOddControl;

namespace {

// Refuses any owner that already owns a component, naming its run-time class.
class TPicky : public TComponent {
    // The class needs a StaticClass of its own, defined below the classes; it is what ClassName()
    // and the property lookups go by.
    VCL_CLASS(TPicky)
public:
    // Construction itself succeeds under any owner. The refusal waits for AfterConstruction, when
    // the component is already in the owner's list.
    explicit TPicky(TComponent* owner)
        : TComponent(owner)
        , FPayload(std::make_unique<TStringList>())
    {
    }
    // Runs once the whole object is built, so ClassName() gives the most derived class. Thrown
    // from the constructor instead, the message for a TPickier could name only the base class.
    void AfterConstruction() override
    {
        // The new component is itself counted, so 1 means that it is alone. Under a form that
        // already holds one button the count is 2, and the creation is refused. Without an owner
        // there is nothing to check.
        if (Owner() && Owner()->ComponentCount() > 1)
            throw Exception(ClassName() + " wants to be alone");
    }

private:
    // Gives a refused component something on the heap that has to be released along with it.
    std::unique_ptr<TStringList> FPayload;
};

// Adds nothing but a class name of its own: the constructor and the check are inherited, so the
// message shows which class the base's check sees at run time.
class TPickier : public TPicky {
    VCL_CLASS(TPickier)
public:
    using TPicky::TPicky;
};

const TClassInfo& TPicky::StaticClass()
{
    // Built at the first call and kept for the rest of the run, so the address stays valid for
    // classes that name it as their parent. The empty list means no published properties beyond
    // the inherited ones.
    static const TClassInfo info("TPicky", &TComponent::StaticClass(), {});
    return info;
}

const TClassInfo& TPickier::StaticClass()
{
    // The parent is TPicky, not TComponent: a walk up the chain must pass each class in turn.
    static const TClassInfo info("TPickier", &TPicky::StaticClass(), {});
    return info;
}

} // namespace

TEST(ComponentTest, OwnerKeepsCreationOrderAndFreesWhatItOwns)
{
    // The form is on the heap and has no owner, so the unique_ptr alone frees it, and with it the
    // label that is left at the end.
    auto form = std::make_unique<TForm>(nullptr);
    TButton* a = Create<TButton>(form.get());
    TLabel* b = Create<TLabel>(form.get());
    a->SetName("OkButton");
    b->SetName("InfoLabel");
    ASSERT_EQ(form->ComponentCount(), 2);
    EXPECT_EQ(form->Components(0), a);
    EXPECT_EQ(form->Components(1), b);
    EXPECT_THROW(form->Components(2), EListError);
    // Deleting an owned component directly must take it out of the owner's list. Otherwise the
    // form would free it a second time, and b would not move from index 1 to index 0.
    delete a;
    ASSERT_EQ(form->ComponentCount(), 1);
    EXPECT_EQ(form->Components(0), b);
    EXPECT_EQ(form->FindComponent("OkButton"), nullptr);
}

TEST(ComponentTest, FindComponentIgnoresCaseAndNeverFindsTheEmptyName)
{
    TForm form(nullptr);
    TButton* button = Create<TButton>(&form);
    // Its name is empty, so a search that simply compared names would return this button for "".
    Create<TButton>(&form); // unnamed
    button->SetName("OkButton");
    EXPECT_EQ(form.FindComponent("okbutton"), button);
    EXPECT_EQ(form.FindComponent("OKBUTTON"), button);
    EXPECT_EQ(form.FindComponent(""), nullptr);
    // Renaming must drop the old name from the search as well as add the new one.
    button->SetName("Renamed");
    EXPECT_EQ(form.FindComponent("OkButton"), nullptr);
    EXPECT_EQ(form.FindComponent("renamed"), button);
}

TEST(ComponentTest, NameClashIsRefused)
{
    TForm form(nullptr);
    Create<TButton>(&form)->SetName("Button1");
    TButton* other = Create<TButton>(&form);
    try {
        // Differs from the first button's name only in case, which is enough for a clash. The
        // message repeats the spelling asked for, not the one already in use.
        other->SetName("BUTTON1");
        FAIL() << "expected EComponentError";
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "A component named BUTTON1 already exists");
    }
    // A refused name leaves the old one in place, here the empty name of a new component.
    EXPECT_EQ(other->Name(), "");
}

TEST(ComponentTest, RefusedCreationLeavesTheOwnerAsItWasAndNamesTheDerivedClass)
{
    TForm form(nullptr);
    TButton* first = Create<TButton>(&form);
    try {
        // The form already owns a button, so the check in AfterConstruction sees two components
        // and throws. Nothing is returned to the caller, so the half-accepted component must be
        // destroyed on the way out.
        Create<TPickier>(&form);
        FAIL() << "expected a refusal";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "TPickier wants to be alone");
    }
    // The refused component was in the list when it threw; its destruction has to remove it again
    // and leave the earlier button at its index.
    ASSERT_EQ(form.ComponentCount(), 1);
    EXPECT_EQ(form.Components(0), first);
}

TEST(ComponentTest, DesigningStateReachesOwnedComponents)
{
    TForm form(nullptr);
    // Set before the button exists: a component created later takes the state over from its owner.
    // The second call then checks the other way, a change that reaches a component already owned.
    form.SetDesigning(true);
    TButton* later = Create<TButton>(&form);
    EXPECT_TRUE(later->IsDesigning());
    form.SetDesigning(false);
    EXPECT_FALSE(later->IsDesigning());
}

TEST(TypInfoTest, LookupByNameIgnoresCaseAndWalksUpTheClassChain)
{
    TForm form(nullptr);
    TButton& button = *Create<TButton>(&form);
    const TPropInfo* caption = GetPropInfo(button, "caption");
    ASSERT_NE(caption, nullptr);
    // The search ignores case, but the property found keeps its declared spelling.
    EXPECT_EQ(caption->Name, "Caption");
    EXPECT_EQ(caption->Kind(), TTypeKind::tkLString);
    const TPropInfo* name = GetPropInfo(button, "NAME");
    ASSERT_NE(name, nullptr);
    // Writing through the property information must go through the component's own setter. A write
    // straight to the field would leave the form unable to find the button by its new name.
    SetStrProp(button, *name, "OkButton");
    EXPECT_EQ(form.FindComponent("okbutton"), &button); // through the setter
    // A button's text is published as Caption only; asking for Text or for an empty name gives
    // null, not an exception.
    EXPECT_EQ(GetPropInfo(button, "Text"), nullptr);
    EXPECT_EQ(GetPropInfo(button, ""), nullptr);
}

TEST(TypInfoTest, PublishedSetsFollowThePlatform)
{
    struct TCase {
        // A reference to the class information, so the lookups below need no instance of the
        // class.
        const TClassInfo& Class;
        std::vector<const char*> Present;
        std::vector<const char*> Absent;
    };
    // Both lists matter. A property missing from a class loses its texts, and one published too
    // many would add texts under a wrong name: TEdit has Text but no Caption, TMemo has Lines but
    // neither of the two.
    const TCase cases[] = {
        { TForm::StaticClass(), { "Caption", "Hint", "Font" }, { "Text" } },
        { TEdit::StaticClass(), { "Text", "Hint", "Font" }, { "Caption" } },
        { TMemo::StaticClass(), { "Lines", "Hint", "Font" }, { "Text", "Caption" } },
        { TMenuItem::StaticClass(), { "Caption", "Hint" }, { "Font", "Text" } },
        { THeaderControl::StaticClass(), { "Sections", "Hint", "Font" }, { "Caption" } },
        { TStatusBar::StaticClass(), { "Panels", "SimpleText", "Hint", "Font" }, { "Caption" } },
    };
    for (const TCase& c : cases) {
        for (const char* p : c.Present)
            EXPECT_NE(c.Class.FindProp(p), nullptr) << c.Class.Name() << "." << p;
        for (const char* p : c.Absent)
            EXPECT_EQ(c.Class.FindProp(p), nullptr) << c.Class.Name() << "." << p;
    }
}

// The classes of the palette pages forms use, with the texts and the font
// each publishes: what a capture takes from them even where the form file
// leaves a text empty.
TEST(TypInfoTest, PaletteClassesPublishTheirTextsAndFont)
{
    struct TCase {
        const char* Class;
        // Names separated by one blank, in the order Caption, Hint, Text, Font, since the string
        // built in the loop is compared with this one whole.
        const char* Published; // of Caption, Hint, Text, Font
    };
    const TCase cases[] = {
        { "TSpeedButton", "Caption Hint Font" },
        { "TBitBtn", "Caption Hint Font" },
        { "TStaticText", "Caption Hint Font" },
        { "TRadioGroup", "Caption Hint Font" },
        { "TCheckListBox", "Hint Font" },
        { "TListBox", "Hint Font" },
        { "TScrollBox", "Hint Font" },
        { "TPageControl", "Hint Font" },
        { "TTabSheet", "Caption Hint Font" },
        { "TTabControl", "Hint Font" },
        { "TToolBar", "Caption Hint Font" },
        { "TToolButton", "Caption Hint" },
        { "TCoolBar", "Hint Font" },
        { "TTrackBar", "Hint" },
        { "TProgressBar", "Hint" },
        { "TUpDown", "Hint" },
        { "TDateTimePicker", "Hint Font" },
        { "TTreeView", "Hint Font" },
        { "TListView", "Hint Font" },
        { "TRichEdit", "Hint Font" },
        { "TMaskEdit", "Hint Text Font" },
        { "TLabeledEdit", "Hint Text Font" },
        { "TButtonedEdit", "Hint Text Font" },
        { "TImage", "Hint" },
        { "TShape", "Hint" },
        { "TBevel", "Hint" },
        { "TSplitter", "Hint" },
        { "TPage", "Caption Hint" },
        { "TTimer", "" },
        { "TActionList", "" },
        { "TAction", "Caption Hint" },
        { "TOpenDialog", "" },
        { "TSaveDialog", "" },
        { "TFontDialog", "Font" },
        { "TColorDialog", "" },
        { "TPrintDialog", "" },
        { "TFrame", "Hint Font" },
        { "TPanel", "Caption Hint Font" },
        { "TButton", "Caption Hint Font" },
        { "TEdit", "Hint Text Font" },
    };
    // Must come before the first FindClass, which looks the classes up by name among those
    // registered.
    RegisterStandardClasses();
    TForm form(nullptr);
    for (const TCase& c : cases) {
        const TClassInfo* info = FindClass(c.Class);
        ASSERT_NE(info, nullptr) << c.Class;
        ASSERT_TRUE(info->CanCreate()) << c.Class;
        // The form owns the instance and frees it at the end of the test, so the loop deletes
        // nothing.
        TComponent* component = info->CreateInstance(&form);
        EXPECT_EQ(component->ClassName(), c.Class);
        std::string published;
        for (const char* p : { "Caption", "Hint", "Text", "Font" })
            if (const TPropInfo* prop = GetPropInfo(*component, p)) {
                published += (published.empty() ? "" : " ") + std::string(p);
                if (std::string_view(p) == "Font") {
                    // Font is an object property. It must yield an object that publishes Charset,
                    // not just exist; its value is not a string, so it takes no part in the
                    // writing and reading of texts.
                    EXPECT_NE(GetPropInfo(*GetObjectProp(*component, *prop), "Charset"), nullptr) << c.Class;
                } else {
                    SetStrProp(*component, *prop, std::string(p) + " of " + c.Class);
                }
            }
        EXPECT_EQ(published, c.Published) << c.Class;
        // Read back only after all the texts are written. Two properties that shared one field
        // would pass if each were read right after its own write; here the later write would show
        // in the earlier property.
        for (const char* p : { "Caption", "Hint", "Text" }) {
            if (GetPropInfo(*component, p)) {
                EXPECT_EQ(GetStrProp(*component, p), std::string(p) + " of " + c.Class);
            }
        }
    }
    EXPECT_TRUE(FindClass("TBitBtn")->InheritsFrom(TButton::StaticClass()));
}

TEST(TypInfoTest, KindsAndObjectProperties)
{
    TForm form(nullptr);
    // A control whose Caption and Hint have other kinds than usual: a short string and an integer.
    // Code that takes a property for a text by its name alone would go wrong on it.
    TOddControl& odd = *Create<TOddControl>(&form);
    EXPECT_EQ(GetPropInfo(odd, "Caption")->Kind(), TTypeKind::tkString);
    const TPropInfo* hint = GetPropInfo(odd, "Hint");
    EXPECT_EQ(hint->Kind(), TTypeKind::tkInteger);
    // An integer property read as a string comes back as its decimal digits; writing one back
    // needs text that is a number, so "x" is refused.
    EXPECT_EQ(GetStrProp(odd, *hint), "7");
    EXPECT_THROW(SetStrProp(odd, *hint, "x"), EPropertyError);

    TButton& button = *Create<TButton>(&form);
    TPersistent* font = GetObjectProp(button, "Font");
    ASSERT_EQ(font, button.Font());
    const TPropInfo* charset = GetPropInfo(*font, "Charset");
    // 260 is 256 + 4, so 4 is left when only the low byte is kept. The value is cut, not refused.
    SetOrdProp(*font, *charset, 260); // a byte: low 8 bits
    EXPECT_EQ(button.Font()->Charset(), 4);
    // The ordinal value of an object property is the address of the object.
    EXPECT_EQ(GetOrdProp(button, *GetPropInfo(button, "Font")), reinterpret_cast<std::intptr_t>(font));
}

TEST(StringsTest, NamesAndValuesTakeTheFirstMatchIgnoringCase)
{
    TStringList list;
    // Line ends of all three kinds are mixed: CR LF, LF and CR alone each end one line. The six
    // lines are at index 0 to 5, with the two spellings of "confirm" at 1 and 2, and the last one
    // needs no line end.
    list.SetText("1=File not found\r\nConfirm=Quit?|Sure\nconfirm=second\r=empty name\rplain\r\n5=");
    ASSERT_EQ(list.Count(), 6);
    EXPECT_EQ(list.Values("CONFIRM"), "Quit?|Sure");
    EXPECT_EQ(list.IndexOfName("confirm"), 1);
    // An empty name is a name like any other when a line starts with "=".
    EXPECT_EQ(list.Values(""), "empty name");
    EXPECT_EQ(list.Values("plain"), ""); // a line without "=" has no value
    EXPECT_EQ(list.Values("5"), "");
    // Names are compared as text, not as numbers, so "05" does not find the line "5=".
    EXPECT_EQ(list.IndexOfName("05"), -1);
    EXPECT_EQ(list.Names(0), "1");
    // Removes the first of the two "confirm" lines. A lookup that still used the old positions
    // would miss the second, which has moved from index 2 to 1.
    list.Delete(1);
    EXPECT_EQ(list.Values("confirm"), "second"); // the index follows changes
    // No line has this name, so the value becomes a new line at the end.
    list.SetValues("new", "x");
    EXPECT_EQ(list[list.Count() - 1], "new=x");
    // The first line is 16 bytes long and its line end two more. Text() writes CR LF whatever the
    // line ends were in the text set.
    EXPECT_EQ(list.Text().substr(0, 18), "1=File not found\r\n");
}

// Names folded beyond ASCII, and a list large enough that names share
// places in the index, each found as its first line.
TEST(StringsTest, NamesMatchByTheLocaleFoldingInALargeList)
{
    TStringList list;
    // Each line's index equals the number in its name, from 0 to 4999, so the four lines added
    // next stand at 5000 to 5003.
    for (int i = 0; i < 5000; ++i)
        list.Add("name" + IntToStr(i) + "=" + IntToStr(i));
    for (const char* line : { "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2=upper Cyrillic",
             "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82=lower Cyrillic", "\xC3\x84rger=Latin-1",
             "NAME17=again" })
        list.Add(line);
    struct TCase {
        const char* Name;
        int Index;
    };
    // "name17" must give 17 and not 5003, where the same name stands again in upper case. The
    // lower-case Cyrillic name gives 5000, though the line at 5001 has exactly its spelling: the
    // first match counts, not the closest one. The last name is only the beginning of an existing
    // one and finds nothing.
    for (const TCase& c : std::initializer_list<TCase> { { "NaMe0", 0 }, { "name4999", 4999 },
             { "name17", 17 }, { "name5000", -1 },
             { "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
                 5000 }, // privet: the first line, in upper case
             { "\xC3\xA4RGER", 5002 }, { "\xC3\xA4rge", -1 } })
        EXPECT_EQ(list.IndexOfName(c.Name), c.Index) << c.Name;
}

TEST(StringsTest, SortedListIgnoresDuplicatesKeepingTheFirstSpelling)
{
    TStringList list;
    list.SetSorted(true);
    // Six adds leave four lines: "English" and "RUSSIAN" are dropped without an error because
    // their other spellings came first.
    for (const char* s : { "Russian", "english", "", "English", "Deutsch", "RUSSIAN" })
        list.Add(s);
    ASSERT_EQ(list.Count(), 4);
    EXPECT_EQ(list[0], "");
    EXPECT_EQ(list[1], "Deutsch");
    EXPECT_EQ(list[2], "english");
    EXPECT_EQ(list[3], "Russian");
    // A position chosen by the caller could break the order, so a sorted list takes new lines
    // through Add alone.
    EXPECT_THROW(list.Insert(0, "x"), EListError);

    TStringList strict;
    // With dupError the second spelling raises an error where the first list dropped it silently.
    strict.SetDuplicates(TDuplicates::dupError);
    strict.SetSorted(true);
    strict.Add("a");
    EXPECT_THROW(strict.Add("A"), EListError);
}

TEST(StringsTest, LocaleCaseFoldingCoversCyrillicAndLatin1)
{
    EXPECT_EQ(AnsiLowerCase("ÄÖÜ Straße"), "äöü straße");
    EXPECT_EQ(AnsiLowerCase("РУССКИЙ Ёж"), "русский ёж");
    EXPECT_TRUE(AnsiSameText("Русский", "РУССКИЙ"));
    // Bytes that form no valid UTF-8 pass through unchanged, neither dropped nor replaced.
    EXPECT_EQ(AnsiLowerCase("\xff\xc3"), "\xff\xc3"); // not UTF-8: bytes stay
}

TEST(StringsTest, CompareTextOrdersAsTheLowerCaseCopiesDo)
{
    // ASCII that folding moves past "[" and "_", letters folded beyond
    // ASCII, bytes that are not UTF-8, and prefixes of each other.
    const char* const texts[] = { "", "a", "A", "ab", "aB", "AbC", "b", "Z", "[", "_", "z", "{", "a_", "A[",
        "Ä", "ä", "aÄ", "Aä", "aä1", "AÄ", "Ab\xff", "aB\xc3", "a\xc3\x84", "é", "É", "e", "Русский",
        "РУССКИЙ", "русскийa", "Ё", "е", "\xff", "\xc3", "İ", "i", "Straße", "STRASSE" };
    // Only the sign of a comparison has a meaning, so both results are reduced to -1, 0 or 1
    // before they are compared.
    const auto sign = [](int n) { return (n > 0) - (n < 0); };
    // Pairs are taken in both directions and with themselves, which also checks that swapping the
    // arguments reverses the sign.
    for (const char* a : texts)
        for (const char* b : texts)
            EXPECT_EQ(sign(AnsiCompareText(a, b)), sign(AnsiLowerCase(a).compare(AnsiLowerCase(b))))
                << '"' << a << "\" against \"" << b << '"';
}

// Adds, inserts, replacements and deletions of lines short and long (past
// a block of the store, with NUL bytes, names repeated in other cases),
// enough of them that the store is rebuilt many times, against a vector.
TEST(StringsTest, LinesOfEverySizeUpToALongLineReadBackAsAdded)
{
    // Each size first in a fresh list, and all of them growing in one.
    TStringList growing;
    // Steps of 7 give 601 lines, from the empty one to one of 4200 bytes, so the line at index i
    // is i * 7 bytes long.
    for (std::size_t size = 0; size <= 4200; size += 7) {
        // The letter changes with the size, so a line read from a neighbour's place differs in
        // content as well as in length.
        const std::string line(size, static_cast<char>('a' + size % 26));
        TStringList fresh;
        fresh.Add(line);
        growing.Add(line);
        ASSERT_EQ(fresh[0], line) << size;
    }
    // The earlier lines are looked at again after all the later ones were added: growing must not
    // move or cut them.
    for (int i = 0; i < growing.Count(); ++i) {
        ASSERT_EQ(growing[i].size(), static_cast<std::size_t>(i) * 7) << i;
    }
}

TEST(StringsTest, EditsKeepEveryLineAsAVectorOfStringsWould)
{
    // The seed is fixed and the generator's sequence is laid down by the standard, so a failing
    // step fails again at the same number.
    std::mt19937 random(19);
    const auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    const auto makeLine = [&] {
        // Only 300 numbers for thousands of lines, so names repeat often, and the first match
        // changes as lines come and go.
        const std::string n = std::to_string(pick(300));
        switch (pick(8)) {
        case 0:
            return std::string();
        case 1:
            return "K" + n + "=upper";
        case 2:
            return "plain" + n;
        case 3:
            return "k" + n + "=" + std::string(5000 + pick(3000), 'l');
        case 4:
            return pick(20) == 0 ? "k" + n + "=" + std::string(200000, 'h') : "k" + n + "=v";
        // The length is given because the literal would otherwise end at its NUL byte and leave
        // just "k".
        case 5:
            return std::string("k\0", 2) + n + "=nul";
        case 6:
            return "k" + n + "=" + std::string(pick(4200), 'm');
        default:
            return "k" + n + "=" + n;
        }
    };
    // The plain search that the list's index must agree with: from the top, skipping lines without
    // "=", and comparing names without regard to case.
    const auto firstNamed = [](const std::vector<std::string>& lines, std::string_view name) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const std::size_t eq = lines[i].find('=');
            if (eq != std::string::npos && AnsiSameText(std::string_view(lines[i]).substr(0, eq), name))
                return static_cast<int>(i);
        }
        return -1;
    };
    TStringList list;
    std::vector<std::string> model;
    for (int step = 0; step < 6000; ++step) {
        const std::string line = makeLine();
        // May equal the number of lines, which is right for an insertion at the end. Replacing and
        // deleting reduce it by the size, so that it names an existing line.
        const std::size_t at = pick(model.size() + 1);
        // An empty list can only be added to: the remainder by a size of zero is undefined.
        switch (model.empty() ? 0 : pick(5)) {
        case 0:
            list.Add(line);
            model.push_back(line);
            break;
        case 1:
            list.Insert(static_cast<int>(at), line);
            model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), line);
            break;
        case 2:
        case 3:
            list.Put(static_cast<int>(at % model.size()), line);
            model[at % model.size()] = line;
            break;
        default:
            list.Delete(static_cast<int>(at % model.size()));
            model.erase(model.begin() + static_cast<std::ptrdiff_t>(at % model.size()));
        }
        // Without "=" the whole line is taken as the name. Such a line is not a match itself, so
        // both sides then usually give -1.
        const std::string name = line.substr(0, line.find('='));
        ASSERT_EQ(list.IndexOfName(name), firstNamed(model, name)) << "step " << step;
        // The lookup is compared at each step, the whole content only at every 500th to keep the
        // run short.
        if (step % 500 == 0) {
            ASSERT_EQ(std::vector<std::string>(list.begin(), list.end()), model) << "step " << step;
        }
    }
    ASSERT_EQ(list.Count(), static_cast<int>(model.size()));
    for (int i = 0; i < list.Count(); ++i) {
        ASSERT_EQ(list[i], model[static_cast<std::size_t>(i)]) << i;
    }

    list.AddStrings(list); // a list may add its own lines
    // The copy is needed because a vector must not insert a range of its own elements.
    const std::vector<std::string> before = model;
    model.insert(model.end(), before.begin(), before.end());
    list.SetSorted(true);
    // Sorting an existing list keeps its duplicates, and lines that differ only in case stay in
    // the order they had. An unstable sort would leave their order open and the comparison could
    // fail.
    std::stable_sort(model.begin(), model.end(),
        [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
    EXPECT_EQ(std::vector<std::string>(list.begin(), list.end()), model);
}

TEST(CollectionTest, IndexOutsideTheItemsRaisesListError)
{
    TForm form(nullptr);
    TStatusBar& bar = *Create<TStatusBar>(&form);
    for (int i = 0; i < 3; ++i)
        bar.Panels()->Add()->SetText("p" + std::to_string(i));
    EXPECT_EQ(bar.Panels()->Items(2)->Text(), "p2");
    EXPECT_EQ(bar.Panels()->Items(1)->Index(), 1);
    // The first index past the end, one further out and a negative one. The message repeats the
    // index as it was given.
    for (int bad : { 3, 7, -1 }) {
        try {
            bar.Panels()->Items(bad);
            FAIL() << bad;
        } catch (const EListError& e) {
            EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(bad) + ")");
        }
    }
}

TEST(SystemTest, PathsAndNumbers)
{
    EXPECT_EQ(ExtractFilePath("C:\\Apps\\demo.exe"), "C:\\Apps\\");
    // A drive with its colon counts as the path even without a backslash.
    EXPECT_EQ(ExtractFilePath("C:demo.exe"), "C:");
    EXPECT_EQ(ExtractFilePath("/usr/bin/demo"), "/usr/bin/");
    EXPECT_EQ(ExtractFilePath("demo"), "");
    EXPECT_EQ(StrToIntDef("-12", 1), -12);
    EXPECT_EQ(StrToIntDef("+3", 1), 3);
    // Text that is not wholly a number gives the default: empty, letters, digits followed by a
    // letter, a leading blank, and a value too large for an int.
    for (const char* bad : { "", "abc", "12x", " 1", "99999999999" })
        EXPECT_EQ(StrToIntDef(bad, 1), 1) << bad;
    // Matches are taken from the left and do not overlap: of three tildes the first two are
    // replaced and the third stays.
    EXPECT_EQ(StringReplace("a~~~b~~", "~~", "\r\n"), "a\r\n~b\r\n");
    EXPECT_FALSE(ParamStr(0).empty());
}
