/*
 * Predicts what a language switch would do with each entry of a form's language sections and
 * reports the entries that would do nothing, fail or lose part of their text. CheckEntries walks
 * the entries language by language and runs a short-lived TEntryCheck on each; resource strings
 * are not looked at. A check first settles whether the entry concerns the form itself, then looks
 * at the charset part, and last at the component, its property or its item. Without a loaded
 * component tree, only the checks that need no component are made.
 */
#include <cctype>

#include "Checks.h"
#include "TextOut.h"
#include "component/XKTLang.h"
#include "langfile/LangFile.h"

namespace xktcli {

namespace {

constexpr int HighestCharset = 255;
// Tested before std::stoi, which therefore meets 999 at most and cannot overflow: "0255" is
// refused for its length, "256" for its value.
constexpr std::size_t LongestCharsetNumber = 3;

bool IsCharsetNumber(std::string_view text)
{
    if (text.empty() || text.size() > LongestCharsetNumber)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return std::stoi(std::string(text)) <= HighestCharset;
}

// Gives a view into `key`, valid only as long as the key's text; a key without a dot gives an
// empty one.
std::string_view PropertyLetters(std::string_view key)
{
    const std::size_t dot = key.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : key.substr(dot + 1);
}

std::string UnknownPropertyLetter(std::string_view key)
{
    return Shown(key) + " applies nothing: unknown property letter " + ShownQuoted(PropertyLetters(key))
        + " (C, H or T)";
}

// One entry of a language's form section, checked against what applying
// it does.
class TEntryCheck {
public:
    TEntryCheck(const TFormOfFile& form, const TLanguageOfForm& language, std::uint32_t entryLine,
        std::string_view key, std::string_view value, std::string& line, const TLangFileReport& report)
        : FForm(form)
        , FLanguage(language)
        , FKey(key)
        , FValue(value)
        , FEntry(Parsed(key, value, line))
        , FLine(entryLine)
        , FReport(report)
    {
    }

    void Run();

private:
    // Taken apart as ParseEntry does, all but the text, which only a
    // problem that shows it decodes (Text()): the key's parts and what
    // follows the value's last "|".
    static langfile::TEntry Parsed(std::string_view key, std::string_view value, std::string& line)
    {
        // Leaves the text out, so a long value is not decoded for nothing: key "Button1.C" with
        // value "Save|204" is parsed as "Button1.C=|204", which still yields the key's parts and
        // the charset part. Reusing the caller's string saves an allocation per entry.
        line.assign(key);
        line += '=';
        if (const std::size_t bar = value.rfind('|'); bar != std::string_view::npos)
            line += value.substr(bar);
        return langfile::ParseEntry(line);
    }
    std::string Text() const
    {
        return langfile::ParseEntry(std::string(FKey) + "=" + std::string(FValue)).Text;
    }
    // As messages show it.
    std::string ShownKey() const { return Shown(FKey); }

    // False when the entry is about the form itself or about nothing.
    bool CheckTarget(const std::string& formName);
    void CheckComponent(const vcl::TComponent& component);
    void CheckItem(const vcl::TCollection& items, const char* what, const std::string& component);
    // The place is looked up only for an entry that has a problem.
    void Problem(const std::string& text) const { FReport.Problem(FReport.File().PlaceAt(FLine), text); }

    // Apart from FEntry and FLine, the members are references and views, so the form, the
    // language, the report and the entry's text must outlive the check.
    const TFormOfFile& FForm;
    const TLanguageOfForm& FLanguage;
    const std::string_view FKey;
    const std::string_view FValue;
    const langfile::TEntry FEntry;
    const std::uint32_t FLine; // where the entry stands
    const TLangFileReport& FReport;
};

void TEntryCheck::Run()
{
    // The root component's own name is what keys are compared with; the form name stands in for it
    // when no tree is loaded.
    if (!CheckTarget(FForm.Root ? FForm.Root->Name() : FForm.Form))
        return;
    // Does not return, so an entry can have this problem and a component problem too. For the
    // value "Save|Save the file" the charset part is "Save the file" and the text reads as "Save";
    // the message proposes "Save|Save the file|", whose charset part is empty.
    if (!FEntry.CharsetPart.empty() && !IsCharsetNumber(FEntry.CharsetPart))
        Problem(ShownKey() + ": charset part " + ShownQuoted(FEntry.CharsetPart)
            + " is not a number 0-255, so the text reads as " + ShownQuoted(Text())
            + "; a text holding \"|\" (a hand-typed short|long hint) must end in \"|\" and the charset, if "
              "any: "
            + ShownQuoted(std::string(FValue) + "|"));
    // With no tree to search, a wrong property letter is the only further thing that can be told.
    if (!FForm.Root) {
        if (FEntry.Property == langfile::TEntryProperty::None)
            Problem(UnknownPropertyLetter(FKey));
        return;
    }
    if (const vcl::TComponent* component = FForm.Root->FindComponent(FEntry.ComponentName)) {
        CheckComponent(*component);
        return;
    }
    if (FForm.TypoOf(FLanguage.Language, FKey))
        return; // CheckTypos says it, with the deletion
    const std::string& name = FEntry.ComponentName;
    // Only a key that is just the component's name and one of the three letters is announced as
    // deleted; any other key of a missing component is said to apply nothing.
    const bool deleted
        = SameIniName(FKey, name + ".C") || SameIniName(FKey, name + ".H") || SameIniName(FKey, name + ".T");
    Problem(deleted ? "component " + Shown(name) + " no longer exists: the next switch deletes " + ShownKey()
                    : ShownKey() + " applies nothing: the form has no component " + Shown(name));
}

bool TEntryCheck::CheckTarget(const std::string& formName)
{
    // If the form has no name either, an empty component name equals it and the entry falls
    // through to the form's own case below.
    if (FEntry.ComponentName.empty() && !formName.empty()) {
        Problem(ShownKey()
            + (FKey.find('.') == std::string::npos
                    ? " applies nothing: the key has no \".\" between component and property"
                    : " applies nothing: a component without a name cannot be addressed by a key"));
        return false;
    }
    if (FEntry.ComponentName == formName) {
        if (!FEntry.CharsetPart.empty())
            Problem(ShownKey() + ": the form's caption takes no charset; " + ShownQuoted(FEntry.CharsetPart)
                + " after the last \"|\" is dropped");
        return false;
    }
    // Has to follow the exact comparison: names that get here and still match differ only in a way
    // SameIniName overlooks, such as case.
    if (SameIniName(FEntry.ComponentName, formName)) {
        Problem(ShownKey() + " applies nothing: '" + Shown(FEntry.ComponentName)
            + "' is not the form's name '" + formName + "' (case counts); the next switch deletes it");
        return false;
    }
    return true;
}

void TEntryCheck::CheckComponent(const vcl::TComponent& component)
{
    // Components with text items come first, because their entries pick an item by number and the
    // property checks below do not apply to them.
    if (const XKTLang::TTextItems items = XKTLang::TextItemsOf(&component); items.Items) {
        CheckItem(*items.Items, items.ItemName, component.Name());
        return;
    }
    if (FEntry.Property == langfile::TEntryProperty::None) {
        Problem(UnknownPropertyLetter(FKey));
        return;
    }
    const std::string property(langfile::PropertyName(FEntry.Property));
    const vcl::TPropInfo* prop = vcl::GetPropInfo(component, property);
    // A property that exists but is not of the long string kind is reported just like one that is
    // missing.
    if (!prop || prop->Kind() != vcl::TTypeKind::tkLString)
        Problem(ShownKey() + " applies nothing: " + component.ClassName() + " " + component.Name()
            + " has no string property " + property);
}

void TEntryCheck::CheckItem(const vcl::TCollection& items, const char* what, const std::string& component)
{
    // The same round trip as for numbered names: an empty part, "x" and "02" do not come back
    // unchanged and are reported as no number. With 3 items, "0" to "2" pass, while "3" and "-1"
    // are out of bounds.
    const int n = vcl::StrToIntDef(FEntry.ItemPart, 0);
    if (FEntry.ItemPart.empty() || vcl::IntToStr(n) != FEntry.ItemPart)
        Problem(ShownKey() + ": no item number; the switch sets " + what + " 0 of " + component);
    else if (n < 0 || n >= items.Count())
        Problem(ShownKey() + ": " + component + " has " + std::to_string(items.Count()) + " " + what
            + "(s); the switch fails with 'List index out of bounds (" + FEntry.ItemPart + ")'");
}

} // namespace

void CheckEntries(const TFormOfFile& form, const TLangFileReport& report)
{
    // Each check overwrites this buffer while parsing, so it carries nothing over between entries
    // except its capacity.
    std::string line; // kept from one entry to the next
    for (std::size_t l = 0; l < form.LanguageCount(); ++l) {
        // Kept in a local for the whole inner loop, since `entries` and the checks refer to it.
        const TLanguageOfForm language = form.Language(l);
        const TSectionEntries& entries = language.Entries;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto [key, value] = report.File().EntryAt(entries.Line(i));
            TEntryCheck(form, language, entries.Line(i), key, value, line, report).Run();
        }
    }
}

} // namespace xktcli
